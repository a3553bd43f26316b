// capture_child devices [--test-devices]
// Prints the video devices, then the audio devices, one name a line.
// capture_child record <folder>
//               <avi-raw|avi-mjpeg|avi-after|avi-after-killed|asf|asf-after|asf-after-killed|
//                mp4|mp4-after|mkv|mkv-after>
//               [file-size-limit-bytes] [--no-sound] [--stop-after=<ms>]
// Records the simulated camera into <folder> and reports on stdout, one line each:
//   started <file>        the recording runs
//   time <seconds>        recorded so far, every 100 ms
//   completed <0|1>       the recording ended (1: success); the process then exits 0
// avi-after compresses after recording into JPEG video at quality 60 and MP3 sound (raw first
// pass, then the second pass, after which the process exits); avi-after-killed stops its recording
// after 2 s and kills itself (SIGKILL) as soon as the second pass has started, printing
// "second-pass <file>" first. The asf modes record Windows Media into ASF, on the fly or
// through the same second pass; the mp4 and mkv modes record H.264 into MP4 resp. Matroska.
// Recordings note their files in the recovery journal under $XDG_STATE_HOME. With a file-size
// limit, writes beyond it fail (SIGXFSZ is ignored) like a full disk. --no-sound records the
// picture alone. --stop-after stops the recording once it has run for that long by the wall clock
// (a user pressing Stop), printing "stopping" before the stop and "stop-took <ms>" when the stop
// call returned. A fault the engine reports prints "fault <number>" (a start that failed:
// "start-failed <number>"), and the frames the source lost print as "dropped <frames>" before
// "completed".
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/recovery/RecoveryJournal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTime>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gst/gst.h>
#include <sys/resource.h>

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args[1] == QLatin1String("devices")) {
        CaptureEngine engine;
        for (int i = 0; i < engine.VideoDevicesCount(); ++i)
            std::printf("video %s\n", qPrintable(engine.VideoDeviceName(i)));
        for (int i = 0; i < engine.AudioDevicesCount(); ++i)
            std::printf("audio %s\n", qPrintable(engine.AudioDeviceName(i)));
        return 0;
    }
    if (args.size() < 4 || args[1] != QLatin1String("record"))
        return 2;
    bool sound = true;
    int stopAfterMs = -1;
    for (const QString& option : args.mid(4)) {
        if (option == QLatin1String("--no-sound")) {
            sound = false;
        } else if (option.startsWith(QLatin1String("--stop-after="))) {
            stopAfterMs = option.mid(13).toInt();
        } else {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(option.toLongLong());
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
        }
    }
    CaptureEngine engine;
    engine.setJournalFolder(RecoveryJournal::defaultFolder());
    engine.setStoragePath(args[2]);
    const QString mode = args[3];
    const bool afterRecording = mode.contains(QLatin1String("-after"));
    const bool killInSecondPass = mode.endsWith(QLatin1String("-after-killed"));
    CaptureSettings settings = engine.settings();
    settings.FrameRate = 30;
    settings.AudioRecording = sound;
    settings.RecordingMethod = mode.startsWith(QLatin1String("asf"))   ? rm_ASF
                               : mode.startsWith(QLatin1String("mp4")) ? rm_MP4
                               : mode.startsWith(QLatin1String("mkv")) ? rm_MKV
                                                                       : rm_AVI;
    if (mode == QLatin1String("avi-mjpeg") || mode == QLatin1String("asf") ||
        mode == QLatin1String("mp4") || mode == QLatin1String("mkv")) {
        settings.CompressionMode = cm_CompressOnTheFly;
        settings.CompressionType = ct_Video;
        settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    } else if (afterRecording) {
        settings.CompressionMode = cm_CompressAfterRecording;
        settings.CompressionType = ct_AudioVideo;
        settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
        settings.AudioCompressor = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
        settings.EncoderProperties[QStringLiteral("jpegenc")][QStringLiteral("quality")] =
            QStringLiteral("60");
    } else {
        settings.CompressionMode = cm_NoCompression;
    }
    engine.setSettings(settings);
    engine.setVideoSize(QSize(320, 240));
    engine.setVideoDevice(engine.VideoDeviceIndex(QStringLiteral("Kavori Test Camera")));
    engine.setAudioDevice(engine.AudioDeviceIndex(QStringLiteral("Kavori Test Microphone")));

    QObject::connect(&engine, &CaptureEngine::OnRecordingStarted, [](const QString& file) {
        std::printf("started %s\n", qPrintable(file));
        std::fflush(stdout);
    });
    QElapsedTimer sinceStart;
    QObject::connect(&engine, &CaptureEngine::OnRecordingStarted, [&] { sinceStart.start(); });
    QObject::connect(&engine, &CaptureEngine::OnRecordingFault,
                     [](const QString&, RecordingFault fault, qint64) {
                         std::printf("fault %d\n", int(fault));
                         std::fflush(stdout);
                     });
    QObject::connect(&engine, &CaptureEngine::OnRecordingStartFailed,
                     [](const QString&, RecordingFault fault) {
                         std::printf("start-failed %d\n", int(fault));
                         std::fflush(stdout);
                     });
    QObject::connect(&engine, &CaptureEngine::OnRecordingCompleted, [&](const QString&, bool ok) {
        std::printf("dropped %lld\n", qlonglong(engine.recordingStatus().droppedBySource));
        std::printf("completed %d\n", ok ? 1 : 0);
        std::fflush(stdout);
        if (!afterRecording)
            app.quit();
    });
    QObject::connect(&engine, &CaptureEngine::OnReencodingStarted,
                     [&](const QString&, const QString& destination) {
                         if (!killInSecondPass)
                             return;
                         std::printf("second-pass %s\n", qPrintable(destination));
                         std::fflush(stdout);
                         ::raise(SIGKILL);
                     });
    QObject::connect(&engine, &CaptureEngine::OnReencodingCompleted, &app, &QCoreApplication::quit);
    QObject::connect(&engine, &CaptureEngine::OnLog, [](const QString& message) {
        std::fprintf(stderr, "log %s %s\n", qPrintable(QTime::currentTime().toString("ss.zzz")),
                     qPrintable(message));
    });
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        if (engine.IsRecording()) {
            std::printf("time %.3f\n", engine.RecordingTime() / 1e7);
            std::fflush(stdout);
            if (killInSecondPass && engine.RecordingTime() >= 20000000)
                engine.StopRecording();
            if (stopAfterMs >= 0 && sinceStart.isValid() && sinceStart.elapsed() >= stopAfterMs) {
                std::printf("stopping\n");
                std::fflush(stdout);
                QElapsedTimer stop;
                stop.start();
                engine.StopRecording();
                std::printf("stop-took %lld\n", qlonglong(stop.elapsed()));
                std::fflush(stdout);
            }
        }
    });
    report.start(100);
    // A bound, so a fault that never ends the recording shows as a failed test, not a hang.
    QTimer::singleShot(60000, &app, [&] { app.exit(3); });
    if (!engine.StartRecording()) {
        // The engine tells why from the event loop.
        QCoreApplication::processEvents();
        return 4;
    }
    return app.exec();
}
