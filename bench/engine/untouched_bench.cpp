// untouched_bench [dv-seconds] [mjpeg-seconds] [default-settings-seconds] [dv-rounds]
//   CPU per recorded frame of the untouched paths against the decode + re-encode paths,
//   side by side in one process, on the simulated devices:
// Each is measured with the picture shown, and again with it out of sight (the window
// minimized), when the pictures are decoded only for what the file needs.
//   - DV: the Test Camcorder (PAL DV, 25 fps, sound) playing its tape, recorded with native
//     format on, then off (decoded and encoded to MJPEG on the fly, as before), and the
//     preview alone: what each recording costs above the preview is compared, in rounds of
//     the three (the verdict is the median of the rounds' ratios); then a short
//     native recording whose frames are compared with the frames the camcorder sent (MD5 of
//     each DIF frame).
//   - MJPEG: the Test Camera at 1920 x 1080, 30 fps in its Motion-JPEG mode, recorded as
//     MJPEG on the fly: untouched, then decoded and encoded again (the text overlay switched
//     on with nothing to draw, which rules out untouched frames and draws nothing); frames
//     in the file against frames expected.
//   - Default settings: the Test Camera at 1920 x 1080 with the "default" subtype, compressed
//     after recording to MJPEG: the bytes per second the first pass writes against raw
//     frames, and its CPU against a decoded first pass of the same camera.
// CPU is the process's own (user + system, getrusage) from the recording's start to its
// stop, and for the preview alone from its start to its stop, so that the pipeline's own
// start and stop are on both sides of the subtraction; a settling preview runs first each
// time so that the simulated devices' stored pictures are made before anything is measured.
#include "EngineBench.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/devices/simulated/SimulatedCamcorder.h"
#include "platform/devices/simulated/SimulatedTape.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gst/gst.h>
#include <linux/videodev2.h>
#include <vector>

using namespace EngineBench;

namespace {

struct Run {
    bool ok = false;
    QString file;
    double seconds = 0;
    double cpu = 0;
    bool untouched = false;
};

// Previews for a moment (the stored pictures get made), then records for seconds; with
// shown false the picture is out of sight (the window minimized) while it records.
Run recordFor(CaptureEngine& engine, double seconds, bool shown = true) {
    Run run;
    engine.display()->setShown(true);
    bool previewing = false, started = false, completed = false;
    auto c1 =
        QObject::connect(&engine, &CaptureEngine::OnPreviewStarted, [&] { previewing = true; });
    auto c2 = QObject::connect(&engine, &CaptureEngine::OnRecordingStarted, [&] {
        started = true;
        run.untouched = engine.IsRecordingUntouched();
    });
    auto c3 = QObject::connect(&engine, &CaptureEngine::OnRecordingCompleted,
                               [&](const QString& name, bool ok) {
                                   completed = true;
                                   run.file = name;
                                   run.ok = ok;
                               });
    if (engine.StartPreview() && spin([&] { return previewing; }, 60000)) {
        QElapsedTimer settle;
        settle.start();
        spin([&] { return settle.elapsed() > 1500; }, 3000);
        engine.StopPreview();
        engine.display()->setShown(shown);
        const double before = cpuSeconds();
        if (engine.StartRecording() && spin([&] { return started; }, 30000) &&
            spin([&] { return engine.RecordingTime() >= qint64(seconds * 1e7); },
                 int(seconds * 1000) + 30000)) {
            run.seconds = engine.RecordingTime() / 1e7;
            engine.StopRecording();
            run.cpu = cpuSeconds() - before;
            spin([&] { return completed; }, 30000);
        }
    }
    engine.display()->setShown(true);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return run;
}

// The preview alone for seconds, measured as recordFor measures a recording: after the same
// settling preview, from the start of a new preview to its stop, so that what the pipeline's
// own start and stop cost is in both and a recording's own cost is what remains above this.
// Frames are the source's nominal rate over the time from the preview's start to its stop.
Run previewFor(CaptureEngine& engine, double seconds, bool shown = true) {
    Run run;
    engine.display()->setShown(true);
    bool previewing = false;
    auto c1 =
        QObject::connect(&engine, &CaptureEngine::OnPreviewStarted, [&] { previewing = true; });
    if (engine.StartPreview() && spin([&] { return previewing; }, 60000)) {
        QElapsedTimer clock;
        clock.start();
        spin([&] { return clock.elapsed() > 1500; }, 3000);
        engine.StopPreview();
        engine.display()->setShown(shown);
        previewing = false;
        const double before = cpuSeconds();
        if (engine.StartPreview() && spin([&] { return previewing; }, 60000)) {
            clock.restart();
            spin([&] { return clock.elapsed() >= qint64(seconds * 1000); },
                 int(seconds * 1000) + 5000);
            run.seconds = clock.elapsed() / 1000.0;
            engine.StopPreview();
            run.cpu = cpuSeconds() - before;
            run.ok = true;
        }
    }
    engine.display()->setShown(true);
    QObject::disconnect(c1);
    return run;
}

void setCommon(CaptureEngine& engine, const QString& folder, const QString& device) {
    engine.setStoragePath(folder);
    engine.setVideoDevice(engine.VideoDeviceIndex(device));
    engine.display()->setTargetSize(QSize(383, 287)); // the main window's video area
}

CaptureSettings mjpegOnTheFly(CaptureSettings s) {
    s.RecordingMethod = rm_AVI;
    s.CompressionMode = cm_CompressOnTheFly;
    s.CompressionType = ct_Video;
    s.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    return s;
}

void report(const char* name, const Run& run, qint64 frames, double fps) {
    std::printf("  %-34s %s, %6.2f CPU s for %lld frames: %.2f ms CPU per frame\n", name,
                run.untouched ? "untouched" : "decoded  ", run.cpu, (long long)frames,
                frames > 0 ? run.cpu / frames * 1000 : 0.0);
    (void)fps;
}

double perFrameRatio(const Run& a, qint64 aFrames, const Run& b, qint64 bFrames) {
    return (a.cpu / std::max<qint64>(aFrames, 1)) / (b.cpu / std::max<qint64>(bFrames, 1));
}

// What a recording costs per frame above the preview alone (the same picture shown or hidden
// without a file), a against b.
double ownCostRatio(const Run& a, qint64 aFrames, const Run& b, qint64 bFrames, const Run& preview,
                    qint64 previewFrames) {
    const auto perFrame = [](const Run& run, qint64 frames) {
        return run.cpu / std::max<qint64>(frames, 1);
    };
    const double base = perFrame(preview, previewFrames);
    return (perFrame(a, aFrames) - base) / (perFrame(b, bFrames) - base);
}

// One ratio with its target and whether this run met it.
void verdict(const char* what, double ratio, double target) {
    std::printf("  %s: %.3f (target <= %.3g) %s\n", what, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

// One round of the DV comparison: the preview alone, the native recording and the decoded
// one, each with the picture shown and hidden, one after the other so that the machine's
// other load falls on all of them alike.
struct DVRound {
    Run preview, previewHidden, native, nativeHidden, decoded, decodedHidden;
    qint64 nativeFrames = 0, decodedFrames = 0, nativeHiddenFrames = 0, decodedHiddenFrames = 0;
    bool ok() const {
        return preview.ok && previewHidden.ok && native.ok && decoded.ok && nativeHidden.ok &&
               decodedHidden.ok && native.untouched && nativeHidden.untouched &&
               !decoded.untouched && !decodedHidden.untouched;
    }
    qint64 previewFrames() const { return qint64(preview.seconds * 25 + 0.5); }
    qint64 previewHiddenFrames() const { return qint64(previewHidden.seconds * 25 + 0.5); }
    double shownRatio() const {
        return ownCostRatio(native, nativeFrames, decoded, decodedFrames, preview, previewFrames());
    }
    double hiddenRatio() const {
        return ownCostRatio(nativeHidden, nativeHiddenFrames, decodedHidden, decodedHiddenFrames,
                            previewHidden, previewHiddenFrames());
    }
};

DVRound dvRound(CaptureEngine& engine, CaptureSettings s, double seconds) {
    DVRound r;
    s.RecordingInNativeFormat = true;
    engine.setSettings(s);
    r.preview = previewFor(engine, seconds);
    r.previewHidden = previewFor(engine, seconds, false);
    r.native = recordFor(engine, seconds);
    r.nativeHidden = recordFor(engine, seconds, false);
    s.RecordingInNativeFormat = false;
    engine.setSettings(s);
    r.decoded = recordFor(engine, seconds);
    r.decodedHidden = recordFor(engine, seconds, false);
    r.nativeFrames = framesIn(r.native.file);
    r.decodedFrames = framesIn(r.decoded.file);
    r.nativeHiddenFrames = framesIn(r.nativeHidden.file);
    r.decodedHiddenFrames = framesIn(r.decodedHidden.file);
    return r;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QByteArray listed(const std::vector<double>& values) {
    QByteArray text;
    for (double v : values)
        text += (text.isEmpty() ? "" : " ") + QByteArray::number(v, 'f', 3);
    return text;
}

int benchDV(double seconds, int rounds, const QString& folder) {
    CaptureEngine engine;
    setCommon(engine, folder, QStringLiteral("Kavori Test Camcorder"));
    CaptureSettings s = mjpegOnTheFly(engine.settings());
    s.AudioRecording = true;
    SimulatedTape::instance()->reset(0);
    SimulatedTape::instance()->send({Avc::Play, Avc::PlayForward});

    std::printf("DV, Test Camcorder PAL 720x576 25 fps with sound, %.0f s each, %d rounds:\n",
                seconds, rounds);
    std::vector<double> shown, hidden;
    for (int round = 1; round <= rounds; ++round) {
        const DVRound r = dvRound(engine, s, seconds);
        if (!r.ok()) {
            std::printf("DV: a recording failed\n");
            return 1;
        }
        std::printf(" round %d:\n", round);
        report("preview alone", r.preview, r.previewFrames(), 25);
        report("native format on", r.native, r.nativeFrames, 25);
        report("native format off (MJPEG on the fly)", r.decoded, r.decodedFrames, 25);
        report("preview alone, window minimized", r.previewHidden, r.previewHiddenFrames(), 25);
        report("native, window minimized", r.nativeHidden, r.nativeHiddenFrames, 25);
        report("native off, window minimized", r.decodedHidden, r.decodedHiddenFrames, 25);
        std::printf("  whole process, native / decoded: %.3f shown, %.3f minimized\n",
                    perFrameRatio(r.native, r.nativeFrames, r.decoded, r.decodedFrames),
                    perFrameRatio(r.nativeHidden, r.nativeHiddenFrames, r.decodedHidden,
                                  r.decodedHiddenFrames));
        std::printf("  recording's own cost, native / decoded: %.3f shown, %.3f minimized\n",
                    r.shownRatio(), r.hiddenRatio());
        shown.push_back(r.shownRatio());
        hidden.push_back(r.hiddenRatio());
    }
    // The byte comparison has a recording of its own: keeping the sums costs the source an
    // MD5 per frame, which the measured runs should not carry.
    s.RecordingInNativeFormat = true;
    engine.setSettings(s);
    SimulatedCamcorder::keepChecksums(true);
    const Run compared = recordFor(engine, 3);
    const QList<QByteArray> sent = SimulatedCamcorder::sentChecksums();
    SimulatedCamcorder::keepChecksums(false);
    if (!compared.ok)
        return 1;
    const QList<QByteArray> recorded = packetSums(compared.file);
    const qsizetype first = recorded.isEmpty() ? -1 : sent.indexOf(recorded.first());
    bool identical = first >= 0 && first + recorded.size() <= sent.size();
    for (qsizetype i = 0; identical && i < recorded.size(); ++i)
        identical = recorded[i] == sent[first + i];
    const QByteArray shownRounds = "(rounds: " + listed(shown) + ")";
    const QByteArray hiddenRounds = "(rounds: " + listed(hidden) + ")";
    verdict("recording's own cost (above the preview alone), native / decoded, median",
            medianOf(shown), 0.2);
    std::printf("    %s\n", shownRounds.constData());
    verdict("recording's own cost, native / decoded, window minimized, median", medianOf(hidden),
            0.2);
    std::printf("    %s\n", hiddenRounds.constData());
    std::printf("  native frames byte-identical to the camcorder's: %s (%lld frames compared)\n",
                identical ? "yes" : "NO", (long long)recorded.size());
    return identical ? 0 : 1;
}

int benchMjpeg(double seconds, const QString& folder) {
    CaptureEngine engine;
    setCommon(engine, folder, QStringLiteral("Kavori Test Camera"));
    CaptureSettings s = mjpegOnTheFly(engine.settings());
    s.AudioRecording = false;
    s.FrameRate = 30;
    engine.setSettings(s);
    engine.setVideoSize(QSize(1920, 1080));
    engine.setVideoSubtype(int(engine.VideoSubtypes().indexOf(QStringLiteral("MJPG"))));
    if (engine.VideoPixelFormat() != V4L2_PIX_FMT_MJPEG) {
        std::printf("MJPEG: the Test Camera has no MJPG format\n");
        return 1;
    }
    const Run untouched = recordFor(engine, seconds);
    const Run untouchedHidden = recordFor(engine, seconds, false);
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String.clear();
    engine.setSettings(s);
    const Run decoded = recordFor(engine, seconds);
    const Run decodedHidden = recordFor(engine, seconds, false);
    if (!untouched.ok || !decoded.ok || !untouchedHidden.ok || !decodedHidden.ok ||
        !untouched.untouched || decoded.untouched) {
        std::printf("MJPEG: a recording failed\n");
        return 1;
    }
    const qint64 untouchedFrames = framesIn(untouched.file);
    const qint64 decodedFrames = framesIn(decoded.file);
    const qint64 untouchedHiddenFrames = framesIn(untouchedHidden.file);
    const qint64 decodedHiddenFrames = framesIn(decodedHidden.file);
    const qint64 untouchedExpected = qint64(untouched.seconds * 30 + 0.5);
    const qint64 decodedExpected = qint64(decoded.seconds * 30 + 0.5);
    const qint64 hiddenExpected = qint64(untouchedHidden.seconds * 30 + 0.5);
    std::printf("MJPEG, Test Camera 1920x1080 30 fps, %.0f s each:\n", seconds);
    report("camera's pictures untouched", untouched, untouchedFrames, 30);
    report("decoded and encoded again", decoded, decodedFrames, 30);
    verdict("ratio untouched / decoded, picture shown",
            perFrameRatio(untouched, untouchedFrames, decoded, decodedFrames), 0.3);
    report("untouched, window minimized", untouchedHidden, untouchedHiddenFrames, 30);
    report("decoded, window minimized", decodedHidden, decodedHiddenFrames, 30);
    verdict(
        "ratio untouched / decoded, window minimized",
        perFrameRatio(untouchedHidden, untouchedHiddenFrames, decodedHidden, decodedHiddenFrames),
        0.3);
    const qint64 droppedShown = untouchedExpected - untouchedFrames;
    const qint64 droppedHidden = hiddenExpected - untouchedHiddenFrames;
    std::printf("  frames dropped: untouched %lld and %lld minimized (target 0) %s, decoded %lld\n",
                (long long)droppedShown, (long long)droppedHidden,
                droppedShown <= 0 && droppedHidden <= 0 ? "met" : "MISSED",
                (long long)(decodedExpected - decodedFrames));
    return untouchedExpected - untouchedFrames <= 0 && hiddenExpected - untouchedHiddenFrames <= 0
               ? 0
               : 1;
}

// The first pass of a compression after recording on the default settings, from the same
// camera: the size of what it writes per second and its CPU, then the second pass's time.
struct FirstPass {
    Run run;
    qint64 bytes = 0;
    double secondPassSeconds = 0;
    bool secondPassOk = false;
};

FirstPass recordFirstPass(CaptureEngine& engine, double seconds) {
    FirstPass pass;
    bool reencoded = false;
    QElapsedTimer secondPass;
    auto c1 = QObject::connect(&engine, &CaptureEngine::OnReencodingStarted,
                               [&](const QString& source, const QString&) {
                                   pass.bytes = QFileInfo(source).size();
                                   secondPass.start();
                               });
    auto c2 = QObject::connect(&engine, &CaptureEngine::OnReencodingCompleted,
                               [&](const QString&, const QString&, bool ok) {
                                   reencoded = true;
                                   pass.secondPassOk = ok;
                                   pass.secondPassSeconds = secondPass.elapsed() / 1000.0;
                               });
    bool secondPassStarted = false;
    auto c3 = QObject::connect(&engine, &CaptureEngine::OnReencodingStarted,
                               [&] { secondPassStarted = true; });
    pass.run = recordFor(engine, seconds);
    // Without a second pass (the first pass is the final file) nothing more comes.
    if (spin([&] { return secondPassStarted; }, 2000))
        spin([&] { return reencoded; }, 600000);
    QObject::disconnect(c3);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return pass;
}

int benchDefaultSettings(double seconds, const QString& folder) {
    CaptureEngine engine;
    setCommon(engine, folder, QStringLiteral("Kavori Test Camera"));
    CaptureSettings s; // compression after recording, sound recorded and compressed
    s.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    s.AudioCompressor = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
    engine.setAudioDevice(engine.AudioDeviceIndex(QStringLiteral("Kavori Test Microphone")));
    s.FrameRate = 30;
    engine.setSettings(s);
    engine.setVideoSize(QSize(1920, 1080)); // subtype "default"
    const FirstPass untouched = recordFirstPass(engine, seconds);
    // The decoded first pass, for comparison: the text overlay switched on with nothing to
    // draw rules out untouched frames and draws nothing; the camera still sends MJPEG.
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String.clear();
    engine.setSettings(s);
    const FirstPass decoded = recordFirstPass(engine, seconds);
    if (!untouched.run.ok || !decoded.run.ok || !untouched.run.untouched || decoded.run.untouched) {
        std::printf("default settings: a recording failed\n");
        return 1;
    }
    const double raw = 1920.0 * 1080 * 1.5 * 30; // I420 bytes per second
    const double untouchedRate = untouched.bytes / untouched.run.seconds;
    const double decodedRate = decoded.bytes / decoded.run.seconds;
    const qint64 untouchedFrames = framesIn(untouched.run.file);
    const qint64 decodedFrames = framesIn(decoded.run.file);
    std::printf("Default settings (compress after recording, MJPEG), Test Camera 1920x1080 "
                "\"default\" subtype, %.0f s each:\n",
                seconds);
    std::printf("  first pass untouched: %6.2f MB/s written, %.3f of raw (target <= 0.125) %s, "
                "%6.2f CPU s; second pass %.1f s (%s)\n",
                untouchedRate / 1e6, untouchedRate / raw,
                untouchedRate <= raw / 8 ? "met" : "MISSED", untouched.run.cpu,
                untouched.secondPassSeconds, untouched.secondPassOk ? "ok" : "FAILED");
    std::printf("  first pass decoded:   %6.2f MB/s written, %.3f of raw, %6.2f CPU s; second "
                "pass %.1f s (%s)\n",
                decodedRate / 1e6, decodedRate / raw, decoded.run.cpu, decoded.secondPassSeconds,
                decoded.secondPassOk ? "ok" : "FAILED");
    verdict("first-pass CPU ratio untouched / decoded",
            perFrameRatio(untouched.run, untouchedFrames, decoded.run, decodedFrames), 0.3);
    return untouchedRate <= raw / 8 && untouched.secondPassOk && decoded.secondPassOk ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    qputenv("KAVORI_TEST_DEVICES", "1");
    QCoreApplication app(argc, argv);
    const double dvSeconds = argc > 1 ? std::atof(argv[1]) : 20;
    const int dvRounds = argc > 4 ? std::atoi(argv[4]) : 3;
    const double mjpegSeconds = argc > 2 ? std::atof(argv[2]) : 20;
    const double defaultSeconds = argc > 3 ? std::atof(argv[3]) : 20;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    int rc = 0;
    if (dvSeconds > 0)
        rc |= benchDV(dvSeconds, qMax(1, dvRounds), folder);
    if (mjpegSeconds > 0)
        rc |= benchMjpeg(mjpegSeconds, folder);
    if (defaultSeconds > 0)
        rc |= benchDefaultSettings(defaultSeconds, folder);
    return rc;
}
