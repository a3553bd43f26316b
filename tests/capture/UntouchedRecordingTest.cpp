/*
 * Checks the rule that decides whether a source's already coded frames go into the file as they
 * arrive, rather than being encoded again. It tests the rule first as plain tables over
 * recordsUntouched and drawsOnFrames, then with real one-second recordings. MjpegRecording sets
 * the camera to 1280 x 720 Motion-JPEG at 30 frames per second. recordSecond notes
 * IsRecordingUntouched when recording starts and probes the finished file with ffprobe; the file
 * checks are skipped when that tool is not installed.
 */
#include "CaptureFixture.h"
#include "MediaProbe.h"

#include "platform/capture/EncoderRegistry.h"
#include "platform/capture/UntouchedRecording.h"
#include "support/TestSupport.h"

#include <linux/videodev2.h>

namespace {

// AVI compressed on the fly for audio and video, with the video encoder looked up by name in
// EncoderRegistry; these are the base settings for the table's JPEG rows.
CaptureSettings onTheFly(const char* encoder) {
    CaptureSettings s;
    s.RecordingMethod = rm_AVI;
    s.CompressionMode = cm_CompressOnTheFly;
    s.CompressionType = ct_AudioVideo;
    s.VideoCompressor = EncoderRegistry::indexOfVideo(QString::fromLatin1(encoder));
    return s;
}

} // namespace

// Source format x codec x what is drawn -> whether the source's frames go into the file as
// they come.
TEST(UntouchedRecordingRule, Table) {
    // Takes the settings by value, changes the copy and returns it, so each row differs from its
    // base in one field only.
    const auto with = [](CaptureSettings s, auto change) {
        change(s);
        return s;
    };
    // The base that every JPEG row changes, or does not change.
    const CaptureSettings mjpeg = onTheFly("jpegenc");
    const struct {
        const char* what;
        SourceCoding coding;
        CaptureSettings settings;
        bool draws;
        bool untouched;
    } cases[] = {
        {"JPEG source, MJPEG on the fly, nothing drawn", SourceCoding::Jpeg, mjpeg, false, true},
        {"JPEG source, overlay or effects drawn", SourceCoding::Jpeg, mjpeg, true, false},
        {"JPEG source, another codec", SourceCoding::Jpeg, onTheFly("x264enc"), false, false},
        {"JPEG source, audio only compressed", SourceCoding::Jpeg,
         with(mjpeg, [](CaptureSettings& s) { s.CompressionType = ct_Audio; }), false, false},
        {"JPEG source, no compression", SourceCoding::Jpeg,
         with(mjpeg, [](CaptureSettings& s) { s.CompressionMode = cm_NoCompression; }), false,
         false},
        {"JPEG source, compression after recording", SourceCoding::Jpeg,
         with(mjpeg, [](CaptureSettings& s) { s.CompressionMode = cm_CompressAfterRecording; }),
         false, false},
        {"JPEG source, ASF", SourceCoding::Jpeg,
         with(mjpeg, [](CaptureSettings& s) { s.RecordingMethod = rm_ASF; }), false, false},
        {"raw source, MJPEG", SourceCoding::Raw, mjpeg, false, false},
        {"DV, native on", SourceCoding::DV, CaptureSettings{}, false, true},
        {"DV, native on, overlay drawn", SourceCoding::DV, CaptureSettings{}, true, true},
        {"DV, native off", SourceCoding::DV,
         with(CaptureSettings{}, [](CaptureSettings& s) { s.RecordingInNativeFormat = false; }),
         false, false},
        {"DV, native on, ASF", SourceCoding::DV,
         with(CaptureSettings{}, [](CaptureSettings& s) { s.RecordingMethod = rm_ASF; }), false,
         false},
    };
    // By these rows, a JPEG source stays untouched only with AVI, on-the-fly audio-and-video
    // compression, the jpegenc encoder and nothing drawn. A DV source stays untouched while native
    // format is on and the method is not ASF, whether or not anything is drawn. The row's text is
    // printed when its expectation fails.
    for (const auto& c : cases)
        EXPECT_EQ(recordsUntouched(c.coding, c.settings, c.draws), c.untouched) << c.what;
}

TEST(UntouchedRecordingRule, WhatCountsAsDrawing) {
    const CaptureSettings neutral;
    // Default settings draw nothing unless the second argument is true.
    EXPECT_FALSE(drawsOnFrames(neutral, false));
    EXPECT_TRUE(drawsOnFrames(neutral, true));
    const std::function<void(CaptureSettings&)> changes[] = {
        [](CaptureSettings& s) { s.TextOverlay_Enabled = true; },
        [](CaptureSettings& s) { s.VideoProcessing_Rotation = rt_180_deg; },
        [](CaptureSettings& s) { s.VideoProcessing_FlipHorizontal = true; },
        [](CaptureSettings& s) { s.VideoProcessing_GrayScale = true; },
        [](CaptureSettings& s) { s.VideoProcessing_InvertColors = true; },
        [](CaptureSettings& s) { s.VideoProcessing_Brightness = 1; },
        [](CaptureSettings& s) { s.VideoProcessing_Hue = -1; },
        [](CaptureSettings& s) { s.VideoProcessing_Deinterlacing = di_FullSize; },
    };
    // Each change alone, on otherwise default settings, counts as drawing.
    for (const auto& change : changes) {
        CaptureSettings s;
        change(s);
        EXPECT_TRUE(drawsOnFrames(s, false));
    }
}

// The Test Camera in its 1280 x 720 Motion-JPEG mode, recorded as MJPEG on the fly.
class MjpegRecording : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        CaptureSettings s = onTheFly("jpegenc");
        s.AudioRecording = false;
        s.FrameRate = 30;
        engine->setSettings(s);
        engine->setVideoSize(QSize(1280, 720));
        // A missing subtype gives -1 and fails here, printing the list the engine offers.
        const int mjpg = int(engine->VideoSubtypes().indexOf(QStringLiteral("MJPG")));
        ASSERT_GT(mjpg, 0) << engine->VideoSubtypes().join(',').toStdString();
        engine->setVideoSubtype(mjpg);
        // Confirms that the camera now delivers Motion-JPEG, the only coding the untouched path
        // needs here.
        ASSERT_EQ(engine->VideoPixelFormat(), quint32(V4L2_PIX_FMT_MJPEG));
    }
    // Records a second; whether the engine stored the camera's pictures untouched.
    bool recordSecond(MediaInfo* info) {
        bool untouched = false;
        QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted,
                         [&] { untouched = engine->IsRecordingUntouched(); });
        // Records for one second and reports the file that was written.
        const Recorded r = record(1.0);
        EXPECT_TRUE(r.success);
        *info = ffprobe(r.fileName);
        return untouched;
    }
};

TEST_F(MjpegRecording, PicturesAsTheCameraSentThemWhenNothingIsDrawn) {
    MediaInfo ff;
    // Nothing is drawn, so the engine keeps the camera's own pictures.
    EXPECT_TRUE(recordSecond(&ff));
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
    EXPECT_EQ(ff.width, 1280);
    EXPECT_EQ(ff.height, 720);
    EXPECT_NEAR(ff.frameRate, 30.0, 0.01);
    // One second at 30 frames per second holds about 30 frames; at least 28 must be in the file.
    EXPECT_GE(ff.videoFrames, 28);
}

TEST_F(MjpegRecording, TextOverlayMakesItEncodeAgain) {
    CaptureSettings s = engine->settings();
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String = QStringLiteral("stamped");
    engine->setSettings(s);
    MediaInfo ff;
    // The overlay counts as drawing, so frames are encoded again, still as MJPEG and at the same
    // width.
    EXPECT_FALSE(recordSecond(&ff));
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
    EXPECT_EQ(ff.width, 1280);
}
