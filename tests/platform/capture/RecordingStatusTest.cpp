#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"
#include "support/SmallDisk.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/pipeline/FrameDropMonitor.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

namespace {

// The largest difference of a channel between two colours.
int colourDistance(QRgb a, QRgb b) {
    return qMax(qAbs(qRed(a) - qRed(b)),
                qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

} // namespace

TEST(FrameDropRule, GapsOfMoreThanOneAndAHalfFramesCountTheMissingFrames) {
    const qint64 d = 33'333'333; // 30 frames a second
    struct Case {
        const char* name;
        qint64 earlier, later, duration, missing;
    } const cases[] = {
        {"next frame", 0, d, d, 0},
        {"late within jitter", 0, d * 3 / 2, d, 0},
        {"one missing", 0, d * 8 / 5, d, 1},
        {"two missing", 5 * d, 8 * d, d, 2},
        {"a stall of 45 frames", d, 47 * d, d, 45},
        {"no frame before", -1, d, d, 0},
        {"time going back", 4 * d, 2 * d, d, 0},
        {"no frame rate", 0, 10 * d, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameDropMonitor::missingBetween(c.earlier, c.later, c.duration), c.missing)
            << c.name;
}

TEST_F(CaptureTest, StallingSourceIsCountedAndNeverDrawnIntoTheFile) {
    CaptureSettings settings = engine->settings();
    settings.RecordingMethod = rm_AVI;
    settings.CompressionMode = cm_NoCompression;
    engine->setSettings(settings);
    // One second in, the camera delivers nothing for a second and a half.
    const int stallFrames = 45;
    SimulatedDevices::setStall({30, stallFrames});

    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->RecordingTime() >= 5'000'000; }));
    const RecordingStatus early = engine->recordingStatus();
    EXPECT_TRUE(early.recording);
    EXPECT_GE(early.elapsed, 5'000'000);
    // The stall shows as soon as the first frame after it arrives; the clock runs on.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->recordingStatus().droppedBySource > 0; },
                                     std::chrono::seconds(60)));
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->RecordingTime() >= 40'000'000; },
                                     std::chrono::seconds(60)));
    const RecordingStatus during = engine->recordingStatus();
    EXPECT_GT(during.elapsed, early.elapsed + 25'000'000);
    EXPECT_NEAR(during.droppedBySource, stallFrames, 2);
    EXPECT_EQ(during.droppedByWriter, 0);
    engine->StopRecording();
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    ASSERT_TRUE(completed.at(0).at(1).toBool());

    // After the end the status stays with the last recording.
    const RecordingStatus after = engine->recordingStatus();
    EXPECT_FALSE(after.recording);
    EXPECT_GE(after.elapsed, during.elapsed);
    EXPECT_EQ(after.droppedBySource, during.droppedBySource);

    // The file has a frame for every frame time of the recorded time, the lost ones too: they
    // are the frame before them repeated, so the picture keeps its time.
    const QString file = completed.at(0).at(0).toString();
    const MediaInfo ff = ffprobe(file);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    const double spanFrames = after.elapsed / 1e7 * 30;
    EXPECT_NEAR(double(ff.videoFrames), spanFrames, 3);

    // The status is drawn over the picture by the window, never into the frames: the top right
    // of the test camera's picture is colour bars, so every column there is one colour from
    // the top down to the middle of the picture in every frame of the file.
    const QSize size(320, 240);
    const QList<QImage> frames = decodedFrames(file, size);
    ASSERT_EQ(frames.size(), ff.videoFrames);
    const auto uniform = [&](const QImage& frame) {
        for (int x = size.width() / 2; x < size.width(); ++x) {
            const QRgb below = frame.pixel(x, size.height() / 2);
            for (int y = 0; y < size.height() / 3; ++y)
                if (colourDistance(frame.pixel(x, y), below) > 24)
                    return false;
        }
        return true;
    };
    int marked = 0;
    for (const QImage& frame : frames)
        marked += uniform(frame) ? 0 : 1;
    EXPECT_EQ(marked, 0);
    // A status written into a frame there would be seen: a dark box with light strokes of
    // text (fonts need a window system; this engine test has none).
    QImage stamped = frames.first().convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&stamped);
        painter.fillRect(QRect(200, 8, 112, 30), QColor(0, 0, 0, 190));
        for (int x = 206; x < 306; x += 7)
            painter.fillRect(QRect(x, 14, 2, 16), Qt::white);
    }
    EXPECT_FALSE(uniform(stamped));
}

TEST_F(CaptureTest, StatusStartsAfreshWithEachRecording) {
    SimulatedDevices::setStall({10, 20});
    const Recorded first = record(1.5);
    ASSERT_TRUE(first.success);
    EXPECT_NEAR(engine->recordingStatus().droppedBySource, 20, 2);

    SimulatedDevices::setStall({});
    ASSERT_TRUE(engine->StartRecording());
    const RecordingStatus fresh = engine->recordingStatus();
    EXPECT_TRUE(fresh.recording);
    EXPECT_EQ(fresh.elapsed, 0);
    EXPECT_EQ(fresh.dropped(), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->RecordingTime() >= 10'000'000; }));
    EXPECT_EQ(engine->recordingStatus().droppedBySource, 0);
    engine->StopRecording();
}

TEST_F(CaptureTest, StallOfACodedSourceIsCountedToo) {
    // The camera's Motion-JPEG pictures and the camcorder's DV frames, both stored untouched:
    // the frames are counted where they leave the device, before anything is decoded.
    struct Case {
        const char* device;
        bool mjpeg;
    } const cases[] = {{"Kavori Test Camcorder", false}, {"Kavori Test Camera", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        CaptureSettings settings = engine->settings();
        settings.CompressionMode = cm_CompressOnTheFly;
        settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
        engine->setSettings(settings);
        selectVideo(QString::fromLatin1(c.device));
        if (c.mjpeg) {
            engine->setVideoSize(QSize(1280, 720));
            const int mjpg = int(engine->VideoSubtypes().indexOf(QStringLiteral("MJPG")));
            ASSERT_GT(mjpg, 0);
            engine->setVideoSubtype(mjpg);
        }
        SimulatedDevices::setStall({10, 20});
        bool untouched = false;
        const QMetaObject::Connection connection =
            QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted,
                             [&] { untouched = engine->IsRecordingUntouched(); });
        const Recorded r = record(1.5);
        QObject::disconnect(connection);
        ASSERT_TRUE(r.success);
        EXPECT_TRUE(untouched);
        EXPECT_NEAR(engine->recordingStatus().droppedBySource, 20, 2);
    }
}

// The time the disk has left follows the file's growth: on a small disk, the free space at
// the rate the file grows, the rate measured here from the file's size as the engine's own
// samples come; a raw recording writes at the rate expected of its settings.
TEST_F(CaptureTest, DiskTimeLeftIsTheFreeSpaceAtTheFilesRate) {
    const QString small = folder() + QStringLiteral("small");
    const SmallDisk disk(small, "size=64m");
    if (!disk.ok())
        GTEST_SKIP() << "a small file system needs root to mount";
    engine->setStoragePath(small);
    CaptureSettings settings = engine->settings();
    settings.RecordingMethod = rm_AVI;
    settings.CompressionMode = cm_NoCompression;
    engine->setSettings(settings);
    const double expected = engine->ExpectedRecordingRate();
    EXPECT_NEAR(expected, 320 * 240 * 1.5 * 30, 1);
    EXPECT_EQ(engine->recordingStatus().secondsLeft, -1);

    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    const QString file = engine->RecordingFileName();
    // The figure appears once the rate has been measured over a few seconds.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->recordingStatus().secondsLeft >= 0; }));
    QElapsedTimer clock;
    clock.start();
    const qint64 firstSize = QFileInfo(file).size();
    const qint64 firstFree = engine->recordingStatus().diskFree;
    // The engine's next sample.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return engine->recordingStatus().diskFree != firstFree; }, std::chrono::seconds(20)));
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double measured = (QFileInfo(file).size() - firstSize) / seconds;
    const RecordingStatus status = engine->recordingStatus();
    engine->StopRecording();
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));

    EXPECT_TRUE(status.recording);
    EXPECT_NEAR(status.bytesPerSecond, measured, measured * 0.15);
    EXPECT_NEAR(measured, expected, expected * 0.15);
    EXPECT_GT(status.diskFree, 0);
    EXPECT_LT(status.diskFree, 64 * 1024 * 1024);
    const double left = status.diskFree / measured;
    EXPECT_NEAR(double(status.secondsLeft), left, 1 + left * 0.15);
    EXPECT_EQ(engine->recordingStatus().secondsLeft, -1) << "after the recording";
}
