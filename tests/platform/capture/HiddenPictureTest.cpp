#include "CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "support/TestSupport.h"

#include <QImageReader>
#include <linux/videodev2.h>

namespace {

// A source and what runs on it, while the picture goes out of sight and comes back.
struct HiddenCase {
    const char* name;
    const char* device;
    QSize size;         // the stream's size; empty for the device's own
    bool mjpeg;         // the camera's Motion-JPEG mode
    bool nativeDV;      // native format on
    bool recording;     // a recording, else a preview
    bool untouched;     // the recording stores the source's own frames
    bool skipsDecoding; // nothing but the screen needs the decoded pictures
    QSize snapshotSize; // a snapshot taken while hidden is full size
};

class HiddenPicture : public CaptureTest, public ::testing::WithParamInterface<HiddenCase> {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        const HiddenCase& c = GetParam();
        SimulatedTape::instance()->reset(0);
        SimulatedTape::instance()->send({Avc::Play, Avc::PlayForward});
        selectVideo(QString::fromLatin1(c.device));
        CaptureSettings s = engine->settings();
        s.RecordingMethod = rm_AVI;
        s.CompressionMode = cm_CompressOnTheFly;
        s.CompressionType = ct_Video;
        s.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
        s.RecordingInNativeFormat = c.nativeDV;
        engine->setSettings(s);
        engine->setVideoSize(c.size);
        if (c.mjpeg) {
            const int mjpg = int(engine->VideoSubtypes().indexOf(QStringLiteral("MJPG")));
            ASSERT_GT(mjpg, 0);
            engine->setVideoSubtype(mjpg);
            ASSERT_EQ(engine->VideoPixelFormat(), quint32(V4L2_PIX_FMT_MJPEG));
        }
    }
    void TearDown() override {
        CaptureTest::TearDown();
        SimulatedTape::instance()->reset();
    }
};

TEST_P(HiddenPicture, NothingReachesTheScreenUnseenWhileFileAndSnapshotsGoOn) {
    const HiddenCase& c = GetParam();
    VideoDisplay* display = engine->display();
    // Taken as the video widget takes them: the display signals again only once taken.
    int shown = 0;
    QObject::connect(display, &VideoDisplay::frameAvailable, [&] {
        if (!display->takeFrame().isNull())
            ++shown;
    });
    QSignalSpy recordingStarted(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy previewStarted(engine.get(), &CaptureEngine::OnPreviewStarted);
    QSignalSpy& started = c.recording ? recordingStarted : previewStarted;
    ASSERT_TRUE(c.recording ? engine->StartRecording() : engine->StartPreview());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return shown >= 3; }));
    if (c.recording) {
        EXPECT_EQ(engine->IsRecordingUntouched(), c.untouched);
    }

    // Out of sight (the window minimized): the stream goes on, the screen gets nothing. One
    // frame may already be past the gate when it closes.
    display->setShown(false);
    const int shownFrames = shown;
    const qint64 hiddenAt = engine->RecordingTime();
    if (c.recording) {
        ASSERT_TRUE(testsupport::waitFor([&] { return engine->RecordingTime() > hiddenAt + 1e7; }));
    }

    // A snapshot still gets a whole frame of its own.
    QSignalSpy shot(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    const QString picture = folder() + QStringLiteral("unseen.jpg");
    ASSERT_TRUE(engine->CaptureFrameTo(fc_JpegFile, picture));
    ASSERT_TRUE(testsupport::waitFor([&] { return shot.count() == 1; }));
    EXPECT_TRUE(shot.at(0).at(2).toBool());
    EXPECT_EQ(QImageReader(picture).size(), c.snapshotSize);
    QCoreApplication::processEvents();
    EXPECT_LE(shown - shownFrames, 1) << "frames were shown while out of sight";
    // Where only the screen needed them, the frames were not even decoded; a file encoded
    // from the pictures still has them all.
    const qint64 skipped = engine->PicturesSkippedUnseen();
    if (c.skipsDecoding) {
        const qint64 wanted = c.recording ? 20 : 3;
        EXPECT_TRUE(testsupport::waitFor([&] { return engine->PicturesSkippedUnseen() >= wanted; }))
            << skipped;
    } else {
        EXPECT_EQ(skipped, 0);
    }

    // Back in sight: the picture moves again.
    display->setShown(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return shown >= shownFrames + 4; }));

    if (!c.recording) {
        engine->StopPreview();
        return;
    }
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    const double seconds = engine->RecordingTime() / 1e7;
    engine->StopRecording();
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    ASSERT_TRUE(completed.at(0).at(1).toBool());
    const MediaInfo ff = ffprobe(completed.at(0).at(0).toString());
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    // Every frame reached the file, unseen or not: the recorded time is there, and the frames
    // fill the video's span.
    const double fps = QByteArray(c.device).contains("Camcorder") ? 25.0 : 30.0;
    const double span = videoSpan(completed.at(0).at(0).toString());
    EXPECT_GE(span, seconds - 0.3);
    EXPECT_NEAR(double(ff.videoFrames), span * fps, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, HiddenPicture,
    ::testing::Values(HiddenCase{"NativeDV", "Kavori Test Camcorder", QSize(), false, true, true,
                                 true, true, QSize(720, 576)},
                      HiddenCase{"DecodedDV", "Kavori Test Camcorder", QSize(), false, false, true,
                                 false, false, QSize(720, 576)},
                      HiddenCase{"UntouchedMjpeg", "Kavori Test Camera", QSize(1280, 720), true,
                                 false, true, true, true, QSize(1280, 720)},
                      HiddenCase{"RawPreview", "Kavori Test Camera", QSize(320, 240), false, false,
                                 false, false, true, QSize(320, 240)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
