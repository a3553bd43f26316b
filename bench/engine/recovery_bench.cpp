// recovery_bench [seconds] [raw|mjpeg|asf]
//   How long the repair of a recording cut off by SIGKILL takes, and whether the thread that
//   waits for it (the UI thread in the program) stays free meanwhile. A child process
//   (this program with "record") records the simulated camera at 640 x 480, 30 fps with
//   sound (raw video and PCM in AVI, MJPEG on the fly in AVI, or Windows Media in ASF) for the
//   given seconds (default 30) and is killed; the repair then runs on a worker thread while
//   this thread's event loop ticks every 10 ms. Prints the file size, the repair time, the
//   throughput and the longest gap between two ticks, with their targets.
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/recovery/RecordingRepair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gst/gst.h>

namespace {

int record(QCoreApplication& app, const QString& folder, const QString& kind) {
    const bool mjpeg = kind == QLatin1String("mjpeg"), asf = kind == QLatin1String("asf");
    CaptureEngine engine;
    engine.setStoragePath(folder);
    CaptureSettings settings = engine.settings();
    settings.FrameRate = 30;
    settings.AudioRecording = true;
    settings.RecordingMethod = asf ? rm_ASF : rm_AVI;
    settings.CompressionMode = mjpeg || asf ? cm_CompressOnTheFly : cm_NoCompression;
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    engine.setSettings(settings);
    engine.setVideoSize(QSize(640, 480));
    engine.setVideoDevice(engine.VideoDeviceIndex(QStringLiteral("Kavori Test Camera")));
    engine.setAudioDevice(engine.AudioDeviceIndex(QStringLiteral("Kavori Test Microphone")));
    QObject::connect(&engine, &CaptureEngine::OnRecordingStarted, [](const QString& file) {
        std::printf("started %s\n", qPrintable(file));
        std::fflush(stdout);
    });
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("time %.3f\n", engine.RecordingTime() / 1e7);
        std::fflush(stdout);
    });
    report.start(100);
    if (!engine.StartRecording())
        return 1;
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    qputenv("KAVORI_TEST_DEVICES", "1");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("record"))
        return record(app, args[2], args[3]);

    const double seconds = args.size() > 1 ? args[1].toDouble() : 30.0;
    const QString kind = args.size() > 2 ? args[2] : QStringLiteral("raw");
    QTemporaryDir dir;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("record"), dir.path() + u'/', kind});
    QString file;
    double recorded = 0;
    QElapsedTimer bound;
    bound.start();
    while (recorded < seconds && bound.elapsed() < (seconds + 120) * 1000) {
        child.waitForReadyRead(1000);
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QLatin1String("started ")))
                file = line.mid(8);
            else if (line.startsWith(QLatin1String("time ")))
                recorded = line.mid(5).toDouble();
        }
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    if (file.isEmpty() || recorded < seconds) {
        std::fprintf(stderr, "the recording did not run\n");
        return 1;
    }
    const qint64 size = QFileInfo(file).size();

    // The repair on a worker thread, this thread's loop ticking as the UI thread's would.
    RecordingRepair::Outcome outcome = RecordingRepair::Outcome::Failed;
    QString error;
    qint64 repairMs = 0;
    QThread* worker = QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        outcome = RecordingRepair::repair(file, &error);
        repairMs = timer.elapsed();
    });
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (ticks++ > 0)
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    QObject::connect(worker, &QThread::finished, &app, &QCoreApplication::quit);
    tick.start(10);
    sinceTick.start();
    worker->start();
    app.exec();
    worker->wait();
    delete worker;

    std::printf("recording      %s, %.1f s recorded, killed, %.1f MB\n", qPrintable(kind), recorded,
                size / 1e6);
    std::printf("repair         %s in %lld ms (%.0f MB/s; %.1f x real time)\n",
                outcome == RecordingRepair::Outcome::Repaired ? "repaired" : qPrintable(error),
                repairMs, size / 1e3 / std::max<qint64>(repairMs, 1),
                recorded * 1000 / std::max<qint64>(repairMs, 1));
    std::printf("event loop     %d ticks, longest gap %lld ms (target: under 50 ms, the window "
                "stays responsive) %s\n",
                ticks, longestGap, longestGap < 50 ? "met" : "MISSED");
    return outcome == RecordingRepair::Outcome::Repaired ? 0 : 1;
}
