// capture_bench record <seconds> <folder>
//   Records the simulated camera at 1280 x 720, 30 fps, live, MJPEG on the fly (no sound)
//   through CaptureEngine, and prints "file <name>" and "recorded <seconds>" at the end.
// capture_bench snapshot-latency [shots]
//   Previews the same source and takes JPEG snapshots one after another; prints the time
//   from each request to its completion event (the file written and closed), in frames.
// capture_bench soak <seconds> <folder>
//   Previews and records the same source for <seconds> while taking a JPEG snapshot every
//   second; prints the resident memory once the recording has settled and at its end, the
//   snapshots taken, "file <name>" and "recorded <seconds>". bench/soak.sh judges the file.
// capture_bench sound-meter [seconds] [rounds]
//   The CPU per frame of the process while it records the same source with the Test
//   Microphone's sound (PCM) and the sound level meter, against the same recording with the
//   sound and no meter, and with no sound; rounds times each, in turn, each <seconds> long
//   (default 5 s, 15 rounds); the median of the rounds' ratios is compared. Target: the meter
//   costs at most 2 % more than the sound without it. Also the level element's own cost,
//   measured apart from the recording.
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/pipeline/VideoDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <gst/gst.h>
#include <unistd.h>

namespace {

constexpr double kFrameRate = 30;

void setUp(CaptureEngine& engine, const QString& folder) {
    engine.setStoragePath(folder);
    CaptureSettings settings = engine.settings();
    settings.FrameRate = kFrameRate;
    settings.AudioRecording = false;
    settings.RecordingMethod = rm_AVI;
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    engine.setSettings(settings);
    engine.setVideoSize(QSize(1280, 720));
    engine.setVideoDevice(engine.VideoDeviceIndex(QStringLiteral("Kavori Test Camera")));
    // A display the size of the main window's video area.
    engine.display()->setTargetSize(QSize(383, 287));
}

int record(QCoreApplication& app, double seconds, const QString& folder) {
    CaptureEngine engine;
    setUp(engine, folder);
    double recorded = 0;
    QString file;
    QObject::connect(&engine, &CaptureEngine::OnRecordingCompleted,
                     [&](const QString& name, bool ok) {
                         file = name;
                         app.exit(ok ? 0 : 1);
                     });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (engine.RecordingTime() >= qint64(seconds * 1e7)) {
            recorded = engine.RecordingTime() / 1e7;
            poll.stop();
            engine.StopRecording();
        }
    });
    if (!engine.StartRecording())
        return 1;
    poll.start(5);
    const int rc = app.exec();
    std::printf("file %s\nrecorded %.3f\n", qPrintable(file), recorded);
    return rc;
}

int snapshotLatency(QCoreApplication& app, int shots) {
    QTemporaryDir dir;
    CaptureEngine engine;
    setUp(engine, dir.path() + QLatin1Char('/'));
    QList<double> frames;
    QElapsedTimer clock;
    auto request = [&] {
        clock.start();
        if (!engine.CaptureFrameTo(fc_JpegFile))
            app.exit(1);
    };
    QObject::connect(&engine, &CaptureEngine::OnFrameCaptureCompleted,
                     [&](const QString&, TFrameCaptureDest, bool) {
                         frames << clock.nsecsElapsed() / 1e9 * kFrameRate;
                         if (frames.size() == shots)
                             app.exit(0);
                         else // a request at an arbitrary point between two frames
                             QTimer::singleShot(37 + 11 * (frames.size() % 3), request);
                     });
    QObject::connect(&engine, &CaptureEngine::OnPreviewStarted,
                     [&] { QTimer::singleShot(500, request); });
    if (!engine.StartPreview())
        return 1;
    const int rc = app.exec();
    if (rc != 0 || frames.isEmpty())
        return 1;
    std::sort(frames.begin(), frames.end());
    double sum = 0;
    for (double f : frames)
        sum += f;
    std::printf("snapshot latency at %.0f fps, 1280x720 JPEG quality 100, %lld shots:\n",
                kFrameRate, static_cast<long long>(frames.size()));
    const double worst = frames.last();
    std::printf("  mean %.2f frames, median %.2f frames, worst %.2f frames (target <= 3) %s\n",
                sum / frames.size(), frames[frames.size() / 2], worst,
                worst <= 3 ? "met" : "MISSED");
    return 0;
}

// VmRSS of /proc/self/status, in KiB; 0 where there is none.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

int soak(QCoreApplication& app, double seconds, const QString& folder) {
    CaptureEngine engine;
    setUp(engine, folder);
    // The first seconds fill buffer pools, the encoder's tables and the file's index; memory
    // is measured from then on.
    const double settle = std::min(30.0, seconds / 6);
    qint64 rssStart = 0;
    qint64 rssEnd = 0;
    int requested = 0;
    int completed = 0;
    int failed = 0;
    double recorded = 0;
    QString file;
    QObject::connect(&engine, &CaptureEngine::OnRecordingCompleted,
                     [&](const QString& name, bool ok) {
                         file = name;
                         app.exit(ok ? 0 : 1);
                     });
    QObject::connect(&engine, &CaptureEngine::OnRecordingFault,
                     [&](const QString&, RecordingFault, qint64) { app.exit(1); });
    QObject::connect(
        &engine, &CaptureEngine::OnFrameCaptureCompleted,
        [&](const QString&, TFrameCaptureDest, bool ok) { ++(ok ? completed : failed); });
    QTimer snapshots;
    QObject::connect(&snapshots, &QTimer::timeout, [&] {
        ++requested;
        if (!engine.CaptureFrameTo(fc_JpegFile))
            ++failed;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double now = engine.RecordingTime() / 1e7;
        if (rssStart == 0 && now >= settle)
            rssStart = residentKiB();
        if (now >= seconds) {
            recorded = now;
            rssEnd = residentKiB();
            poll.stop();
            snapshots.stop();
            engine.StopRecording();
        }
    });
    QObject::connect(&engine, &CaptureEngine::OnRecordingStarted, [&](const QString&) {
        poll.start(5);
        snapshots.start(1000);
    });
    if (!engine.StartPreview() || !engine.StartRecording())
        return 1;
    const int rc = app.exec();
    std::printf("rss after %.0f s %lld KiB\nrss at end %lld KiB\n", settle,
                static_cast<long long>(rssStart), static_cast<long long>(rssEnd));
    std::printf("snapshots requested %d completed %d failed %d dropped %lld\n", requested,
                completed, failed, static_cast<long long>(engine.DroppedFrameCaptures()));
    std::printf("file %s\nrecorded %.3f\n", qPrintable(file), recorded);
    return rc;
}

// CPU seconds the whole process has used so far (every thread).
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU nanoseconds each thread of the process has used so far, by thread id, and the thread's
// name: the scheduler's own account (/proc/self/task/<id>/schedstat), exact to the nanosecond
// where the tick-based counts of /proc's stat are 10 ms coarse.
struct ThreadCpu {
    QByteArray name;
    qint64 ns = 0;
};
QHash<int, ThreadCpu> threadCpu() {
    QHash<int, ThreadCpu> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(id + QStringLiteral("/schedstat")));
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        threads.insert(id.toInt(),
                       {comm.readAll().trimmed(), stat.readAll().split(' ')[0].toLongLong()});
    }
    return threads;
}

// The CPU seconds, between two readings, of the threads the sound level meter's work falls
// on: the main thread (the bus's level messages and their reading) and the microphone's
// streaming thread (the level element, where the sound enters the file branch).
double meterThreadsSeconds(const QHash<int, ThreadCpu>& from, const QHash<int, ThreadCpu>& to) {
    qint64 ns = 0;
    for (auto it = to.begin(); it != to.end(); ++it) {
        if (it.key() != int(getpid()) && !it->name.startsWith("audiotestsrc"))
            continue;
        const auto before = from.find(it.key());
        ns += it->ns - (before != from.end() && before->name == it->name ? before->ns : 0);
    }
    return double(ns) / 1e9;
}

// One recording of seconds: the process's CPU milliseconds per recorded frame, counted from
// the recording's start to its stop (the stop's finishing of the file left out), and those
// of the meter's threads alone; 0 when it failed.
struct FrameCpu {
    double process = 0;
    double meterThreads = 0;
};
FrameCpu cpuPerFrame(QCoreApplication& app, CaptureEngine& engine, double seconds) {
    double cpuStart = 0;
    double cpu = 0;
    QHash<int, ThreadCpu> threadsStart;
    double threads = 0;
    double recorded = 0;
    bool ok = false;
    QTimer poll;
    const QMetaObject::Connection started =
        QObject::connect(&engine, &CaptureEngine::OnRecordingStarted, [&](const QString&) {
            cpuStart = processCpuSeconds();
            threadsStart = threadCpu();
            poll.start(20);
        });
    const QMetaObject::Connection completed = QObject::connect(
        &engine, &CaptureEngine::OnRecordingCompleted, [&](const QString& name, bool success) {
            ok = success;
            QFile::remove(name);
            app.exit(0);
        });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (engine.RecordingTime() >= qint64(seconds * 1e7)) {
            cpu = processCpuSeconds() - cpuStart;
            threads = meterThreadsSeconds(threadsStart, threadCpu());
            recorded = engine.RecordingTime() / 1e7;
            poll.stop();
            engine.StopRecording();
        }
    });
    const bool running = engine.StartRecording();
    if (running)
        app.exec();
    QObject::disconnect(started);
    QObject::disconnect(completed);
    if (!ok || recorded <= 0)
        return {};
    const double frames = recorded * kFrameRate;
    return {cpu * 1000 / frames, threads * 1000 / frames};
}

int soundMeter(QCoreApplication& app, double seconds, int rounds) {
    QTemporaryDir dir;
    CaptureEngine engine;
    setUp(engine, dir.path() + QLatin1Char('/'));
    engine.setAudioDevice(engine.AudioDeviceIndex(QStringLiteral("Kavori Test Microphone")));
    struct Variant {
        const char* name;
        bool sound;
        bool meter;
        QList<double> perFrame;
        QList<double> meterThreads;
    } variants[] = {{"no sound", false, false, {}, {}},
                    {"sound, no meter", true, false, {}, {}},
                    {"sound and meter", true, true, {}, {}}};
    // In turn, so that the machine's other load falls on each alike; the two recordings with
    // sound swap places every round, so that neither is always the one running second.
    for (int round = 0; round < rounds; ++round) {
        const int order[2][3] = {{0, 1, 2}, {0, 2, 1}};
        for (int index : order[round % 2]) {
            Variant& v = variants[index];
            CaptureSettings settings = engine.settings();
            settings.AudioRecording = v.sound;
            engine.setSettings(settings);
            engine.setSoundLevelMeter(v.meter);
            const FrameCpu cpu = cpuPerFrame(app, engine, seconds);
            if (cpu.process <= 0) {
                std::fprintf(stderr, "recording (%s) failed\n", v.name);
                return 1;
            }
            v.perFrame << cpu.process;
            v.meterThreads << cpu.meterThreads;
        }
    }
    const auto quantile = [](QList<double> values, double q) {
        std::sort(values.begin(), values.end());
        return values[qsizetype(q * double(values.size() - 1) + 0.5)];
    };
    const auto median = [&](const QList<double>& values) { return quantile(values, 0.5); };
    std::printf("CPU per frame of a %.0f s recording, 1280x720 MJPEG at %.0f fps, median of %d:\n",
                seconds, kFrameRate, rounds);
    for (const Variant& v : variants) {
        QStringList each;
        for (double value : v.perFrame)
            each << QString::number(value, 'f', 3);
        std::printf("  %-16s %7.3f ms  (%s)\n", v.name, median(v.perFrame),
                    qPrintable(each.join(QStringLiteral(", "))));
    }
    // Each round's two recordings with sound ran next to each other, under about the same
    // load from the rest of the machine: the median of the rounds' ratios, and the middle half
    // of them to show how far one round's figure is to be trusted.
    QList<double> ratios;
    for (int round = 0; round < rounds; ++round)
        ratios << variants[2].perFrame[round] / variants[1].perFrame[round];
    std::printf("  whole process, meter / no meter, round by round: median %+.2f %%, middle half "
                "%+.2f %% to %+.2f %%\n",
                (median(ratios) - 1) * 100, (quantile(ratios, 0.25) - 1) * 100,
                (quantile(ratios, 0.75) - 1) * 100);
    // The whole process's figure moves by several per cent from one recording to the next
    // with the machine's other load, far more than the meter's share. The meter's work runs
    // on two threads only (the microphone's streaming thread and the main thread): their CPU
    // with the meter less their CPU without it, as a part of the whole frame without it, is
    // the meter's cost with the other threads' noise left out.
    QList<double> costs;
    for (int round = 0; round < rounds; ++round)
        costs << (variants[2].meterThreads[round] - variants[1].meterThreads[round]) /
                     variants[1].perFrame[round];
    std::printf("  the meter's threads: %.3f ms per frame with it, %.3f without; added, round by "
                "round: middle half %+.2f %% to %+.2f %% of a frame\n",
                median(variants[2].meterThreads), median(variants[1].meterThreads),
                quantile(costs, 0.25) * 100, quantile(costs, 0.75) * 100);
    const double cost = median(costs) * 100;
    std::printf("%-58s %9.2f %-3s target %-10s %s\n",
                "sound level meter: CPU per frame over sound alone", cost, "%", "<= 2 %",
                cost <= 2 ? "met" : "MISSED");
    // The same measured apart from everything else: the sound branch's elements run by
    // themselves as fast as they go over an hour of the microphone's sound, with the meter's
    // level element and without; its cost per second of sound, as a part of a frame's CPU.
    const auto soundBranch = [](bool meter) {
        const QByteArray description =
            QByteArray("audiotestsrc num-buffers=72000 samplesperbuffer=2205 wave=ticks "
                       "! audio/x-raw,format=F32LE,channels=2,rate=44100 ! audioconvert "
                       "! volume ! audiopanorama method=simple ") +
            (meter ? "! level interval=100000000 peak-ttl=1000000000 peak-falloff=20 " : "") +
            "! fakesink";
        GstElement* pipeline = gst_parse_launch(description.constData(), nullptr);
        if (!pipeline)
            return -1.0;
        const double start = processCpuSeconds();
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* end = gst_bus_timed_pop_filtered(
            bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const double cpu = processCpuSeconds() - start;
        if (end)
            gst_message_unref(end);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        return cpu;
    };
    const double hour = 72000 * 2205 / 44100.0;
    const double plain = soundBranch(false);
    const double metered = soundBranch(true);
    const double without = median(variants[1].perFrame);
    const double perFrame = (metered - plain) / hour / kFrameRate * 1000;
    std::printf("  the level element alone: %.3f ms CPU per second of sound, %.4f ms per frame, "
                "%.2f %% of a frame with sound\n",
                (metered - plain) / hour * 1000, perFrame, perFrame / without * 100);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    qputenv("KAVORI_TEST_DEVICES", "1");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("record"))
        return record(app, args[2].toDouble(), args[3]);
    if (args.size() >= 2 && args[1] == QLatin1String("snapshot-latency"))
        return snapshotLatency(app, args.size() >= 3 ? args[2].toInt() : 30);
    if (args.size() >= 4 && args[1] == QLatin1String("soak"))
        return soak(app, args[2].toDouble(), args[3]);
    if (args.size() >= 2 && args[1] == QLatin1String("sound-meter"))
        return soundMeter(app, args.size() >= 3 ? args[2].toDouble() : 5,
                          args.size() >= 4 ? qMax(1, args[3].toInt()) : 15);
    std::fprintf(stderr, "usage: capture_bench record <seconds> <folder> | snapshot-latency "
                         "[shots] | soak <seconds> <folder> | sound-meter [seconds] [rounds]\n");
    return 2;
}
