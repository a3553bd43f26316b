// tape_bench [scene-seconds] [rounds]
//   Capture Whole Tape of the Test Camcorder's tape (three scenes of scene-seconds each, 10 by
//   default, with different recording dates, then the tape's end), on the simulated devices:
//   - CPU per recorded frame with a file at each new scene against one file for the whole
//     tape, in paired rounds (off, on, off, on ...); target at most 1.05 times;
//   - frames lost or repeated at the cuts: the frames of all the files of a split capture one
//     after the other against the frames the camcorder sent (MD5 of each DIF frame), in a run
//     of its own (keeping the sums costs the source an MD5 per frame); target 0;
//   - the files a split capture makes: one a scene.
// CPU is the process's own (user + system, getrusage) from the start of the capture to its
// end; each capture rewinds the tape first (at its start already, that takes no time).
#include "EngineBench.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/WholeTapeCapture.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/devices/simulated/SimulatedCamcorder.h"
#include "platform/devices/simulated/SimulatedTape.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gst/gst.h>

using namespace EngineBench;

namespace {

QList<SimulatedTape::Stretch> benchTape(int seconds) {
    QList<SimulatedTape::Stretch> tape = SimulatedTape::scenesTape();
    tape.removeLast(); // the blank stretch: the tape ends after its third scene
    for (SimulatedTape::Stretch& s : tape) {
        s.frames = qint64(seconds) * SimulatedTape::framesPerSecond;
        s.damaged.clear();
    }
    return tape;
}

struct Capture {
    bool ok = false;
    QStringList files;
    double cpu = 0;
    double wall = 0;
    qint64 frames = 0;
};

Capture capture(CaptureEngine& engine, bool split, int seconds) {
    Capture result;
    SimulatedTape::instance()->load(benchTape(seconds));
    CaptureSettings s = engine.settings();
    s.DV_SplitScenes = split;
    engine.setSettings(s);
    WholeTapeCapture whole(&engine);
    bool finished = false, completed = false;
    QObject::connect(&whole, &WholeTapeCapture::finished, [&] { finished = true; });
    QObject::connect(&engine, &CaptureEngine::OnRecordingStarted,
                     [&](const QString& file) { result.files << file; });
    QObject::connect(&engine, &CaptureEngine::OnSceneFileStarted,
                     [&](const QString& file) { result.files << file; });
    auto done = QObject::connect(&engine, &CaptureEngine::OnRecordingCompleted,
                                 [&](const QString&, bool ok) {
                                     completed = true;
                                     result.ok = ok;
                                 });
    QElapsedTimer clock;
    clock.start();
    const double before = cpuSeconds();
    if (whole.start())
        spin([&] { return finished && completed; }, seconds * 3 * 1000 + 60000);
    result.cpu = cpuSeconds() - before;
    result.wall = clock.elapsed() / 1000.0;
    engine.StopPreview();
    QObject::disconnect(done);
    QObject::disconnect(&engine, nullptr, nullptr, nullptr);
    for (const QString& file : result.files)
        result.frames += qMax<qint64>(0, framesIn(file));
    return result;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("KAVORI_TEST_DEVICES", "1");
    QCoreApplication app(argc, argv);
    gst_init(&argc, &argv);
    const int seconds = argc > 1 ? qMax(2, atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? qMax(1, atoi(argv[2])) : 2;
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        std::printf("ffmpeg is needed to read the files back\n");
        return 1;
    }
    QTemporaryDir dir;
    CaptureEngine engine;
    engine.setStoragePath(dir.path() + '/');
    engine.setVideoDevice(engine.VideoDeviceIndex(QStringLiteral("Kavori Test Camcorder")));
    engine.display()->setTargetSize(QSize(383, 287));
    CaptureSettings s = engine.settings();
    s.RecordingInNativeFormat = true;
    s.AudioRecording = true;
    s.DV_NameByRecordingDate = true;
    engine.setSettings(s);

    double cpuOff = 0, cpuOn = 0;
    qint64 framesOff = 0, framesOn = 0;
    int filesOn = 0;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        const Capture off = capture(engine, false, seconds);
        const Capture on = capture(engine, true, seconds);
        ok = ok && off.ok && on.ok;
        std::printf("round %d: one file  %5.2f CPU s, %lld frames, %zu file(s), %.1f s\n",
                    round + 1, off.cpu, (long long)off.frames, size_t(off.files.size()), off.wall);
        std::printf("round %d: by scene  %5.2f CPU s, %lld frames, %zu file(s), %.1f s\n",
                    round + 1, on.cpu, (long long)on.frames, size_t(on.files.size()), on.wall);
        cpuOff += off.cpu;
        cpuOn += on.cpu;
        framesOff += off.frames;
        framesOn += on.frames;
        filesOn = int(on.files.size());
    }

    // The cuts: every frame sent goes into exactly one file, in order.
    SimulatedCamcorder::keepChecksums(true);
    const Capture compared = capture(engine, true, seconds);
    const QList<QByteArray> sent = SimulatedCamcorder::sentChecksums();
    SimulatedCamcorder::keepChecksums(false);
    QList<QByteArray> recorded;
    for (const QString& file : compared.files)
        recorded += packetSums(file);
    // The preview before the recording sends the same still frames as the recording's start:
    // the recording is matched where the frames sent line up with it best.
    // A frame lost or repeated at a cut shifts every later one: each counts as wrong.
    qint64 wrong = qMax<qsizetype>(1, recorded.size());
    for (qsizetype first = recorded.isEmpty() ? -1 : sent.indexOf(recorded.first()); first >= 0;
         first = sent.indexOf(recorded.first(), first + 1)) {
        qint64 here = 0;
        for (qsizetype i = 0; i < recorded.size(); ++i)
            if (first + i >= sent.size() || recorded[i] != sent[first + i])
                ++here;
        wrong = qMin(wrong, here);
    }

    if (!ok || !compared.ok) {
        std::printf("a capture failed\n");
        return 1;
    }
    const double ratio =
        (cpuOn / qMax<qint64>(framesOn, 1)) / (cpuOff / qMax<qint64>(framesOff, 1));
    std::printf("%-58s %9.3f ms target %-10s\n", "CPU per frame, one file for the whole tape",
                cpuOff / qMax<qint64>(framesOff, 1) * 1000, "");
    std::printf("%-58s %9.3f ms target %-10s\n", "CPU per frame, a file at each new scene",
                cpuOn / qMax<qint64>(framesOn, 1) * 1000, "");
    std::printf("%-58s %9.3f    target %-10s %s\n", "  by scene against one file", ratio, "<= 1.05",
                ratio <= 1.05 ? "met" : "MISSED");
    std::printf("%-58s %9d    target %-10s %s\n", "files of a three-scene tape", filesOn, "3",
                filesOn == 3 ? "met" : "MISSED");
    std::printf("%-58s %9lld    target %-10s %s\n", "frames lost or repeated at the cuts",
                (long long)wrong, "0", wrong == 0 ? "met" : "MISSED");
    return 0;
}
