/*
 * Tests when the capture engine stores a camera's compressed pictures in the file as they arrive,
 * rather than decoding and encoding them again. The table tests call recordsUntouched,
 * untouchedIsFinal and drawsOnFrames directly. Their settings come from onTheFly, or from
 * defaults, with one small change per case. The fixture tests drive the engine with the simulated
 * Motion-JPEG camera, read IsRecordingUntouched when OnRecordingStarted fires, and inspect the
 * file with ffprobe. The last test runs the simulated camera in its own pipeline to sum its
 * pictures, then checks each stored video packet against them after the first pass and after the
 * second.
 */
#include "CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/output/UntouchedRecording.h"
#include "support/TestSupport.h"

#include "platform/devices/simulated/SimulatedMjpegCamera.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <linux/videodev2.h>
#include <mutex>
#include <utility>

namespace {

// Builds settings for an AVI with audio and video compressed while recording, using the registry
// index of the named video encoder; most table rows start from this, the DV rows from default
// CaptureSettings.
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
    // Takes s by value, so each row changes its own copy and the shared mjpeg base stays as
    // onTheFly built it.
    const auto with = [](CaptureSettings s, auto change) {
        change(s);
        return s;
    };
    const CaptureSettings mjpeg = onTheFly("jpegenc");
    // Each row carries its own description, so a failing EXPECT_EQ prints which case broke;
    // settings are held by value per row.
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
         false, true},
        {"JPEG source, compression after recording to another codec", SourceCoding::Jpeg,
         with(onTheFly("x264enc"),
              [](CaptureSettings& s) { s.CompressionMode = cm_CompressAfterRecording; }),
         false, true},
        {"JPEG source, compression after recording to ASF", SourceCoding::Jpeg,
         with(mjpeg,
              [](CaptureSettings& s) {
                  s.CompressionMode = cm_CompressAfterRecording;
                  s.RecordingMethod = rm_ASF;
              }),
         false, true},
        {"JPEG source, compression after recording, overlay drawn", SourceCoding::Jpeg,
         with(mjpeg, [](CaptureSettings& s) { s.CompressionMode = cm_CompressAfterRecording; }),
         true, false},
        {"raw source, compression after recording", SourceCoding::Raw,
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
    // By these rows, compression after recording keeps a JPEG source untouched whatever the target
    // codec or container, while on-the-fly needs jpegenc into AVI with video compressed; a DV
    // source depends on RecordingInNativeFormat and AVI, not on drawing.
    for (const auto& c : cases)
        EXPECT_EQ(recordsUntouched(c.coding, c.settings, c.draws), c.untouched) << c.what;
}

// Whether untouched frames are the final file already, or a second pass still has work.
TEST(UntouchedRecordingRule, FinalWithoutASecondPass) {
    // Compression after recording with MP3 sound, then one per-case change; the named video
    // encoder is what the second pass would use.
    const auto after = [](const char* encoder, auto change) {
        CaptureSettings s = onTheFly(encoder);
        s.CompressionMode = cm_CompressAfterRecording;
        s.AudioCompressor = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
        change(s);
        return s;
    };
    // A no-op change, for rows that keep what after() built.
    const auto same = [](CaptureSettings&) {};
    const struct {
        const char* what;
        SourceCoding coding;
        CaptureSettings settings;
        bool withSound;
        bool final;
    } cases[] = {
        {"MJPEG, no sound", SourceCoding::Jpeg, after("jpegenc", same), false, true},
        {"MJPEG, sound compressed", SourceCoding::Jpeg, after("jpegenc", same), true, false},
        {"MJPEG, sound kept as PCM", SourceCoding::Jpeg,
         after("jpegenc", [](CaptureSettings& s) { s.CompressionType = ct_Video; }), true, true},
        {"MJPEG by libav, no sound", SourceCoding::Jpeg, after("avenc_mjpeg", same), false, true},
        {"another codec", SourceCoding::Jpeg, after("x264enc", same), false, false},
        {"MJPEG into ASF", SourceCoding::Jpeg,
         after("jpegenc", [](CaptureSettings& s) { s.RecordingMethod = rm_ASF; }), false, false},
        {"video left raw", SourceCoding::Jpeg,
         after("jpegenc", [](CaptureSettings& s) { s.CompressionType = ct_Audio; }), false, false},
        {"MJPEG on the fly", SourceCoding::Jpeg, onTheFly("jpegenc"), true, true},
        {"DV", SourceCoding::DV, after("x264enc", same), true, true},
    };
    // By these rows, untouched frames are final when the target is MJPEG (jpegenc or avenc_mjpeg)
    // in AVI with video compressed and either no sound or sound left as PCM; on-the-fly MJPEG and
    // DV count as final even with sound.
    for (const auto& c : cases)
        EXPECT_EQ(untouchedIsFinal(c.coding, c.settings, c.withSound), c.final) << c.what;
}

TEST(UntouchedRecordingRule, WhatCountsAsDrawing) {
    // Default settings draw nothing, so only the second argument decides here.
    const CaptureSettings neutral;
    EXPECT_FALSE(drawsOnFrames(neutral, false));
    EXPECT_TRUE(drawsOnFrames(neutral, true));
    // Each change moves one setting off its default; any one alone must count as drawing, even
    // brightness 1 or hue -1.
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
    for (const auto& change : changes) {
        // Fresh defaults each round, so exactly one change is in effect per check.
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
        // No sound, so the file holds only the video stream ffprobe checks.
        s.AudioRecording = false;
        s.FrameRate = 30;
        engine->setSettings(s);
        engine->setVideoSize(QSize(1280, 720));
        // The list holds "default" at index 0, so MJPG must sit above it; the assert in SetUp
        // stops the test and prints every subtype if it is missing.
        const int mjpg = int(engine->VideoSubtypes().indexOf(QStringLiteral("MJPG")));
        ASSERT_GT(mjpg, 0) << engine->VideoSubtypes().join(',').toStdString();
        engine->setVideoSubtype(mjpg);
        // Confirms the engine will ask the device for Motion-JPEG, not a raw format.
        ASSERT_EQ(engine->VideoPixelFormat(), quint32(V4L2_PIX_FMT_MJPEG));
    }
    // Records a second; whether the engine stored the camera's pictures untouched.
    bool recordSecond(MediaInfo* info) {
        bool untouched = false;
        // The flag is read inside the start handler, while the recording runs; the lambda captures
        // by reference and fires during record().
        QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted,
                         [&] { untouched = engine->IsRecordingUntouched(); });
        // Fails the test if recording fails but still runs ffprobe on whatever file name came
        // back.
        const Recorded r = record(1.0);
        EXPECT_TRUE(r.success);
        *info = ffprobe(r.fileName);
        return untouched;
    }
};

TEST_F(MjpegRecording, PicturesAsTheCameraSentThemWhenNothingIsDrawn) {
    MediaInfo ff;
    EXPECT_TRUE(recordSecond(&ff));
    // The untouched flag is checked before this skip, so it is tested even without ffprobe.
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
    EXPECT_EQ(ff.width, 1280);
    EXPECT_EQ(ff.height, 720);
    EXPECT_NEAR(ff.frameRate, 30.0, 0.01);
    // A second at 30 fps gives about 30 frames; 28 leaves room for a couple lost at the start or
    // end.
    EXPECT_GE(ff.videoFrames, 28);
}

// An overlay counts as drawing, so the flag must be false, yet the file is still MJPEG because
// jpegenc encodes the drawn frames.
TEST_F(MjpegRecording, TextOverlayMakesItEncodeAgain) {
    CaptureSettings s = engine->settings();
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String = QStringLiteral("stamped");
    engine->setSettings(s);
    MediaInfo ff;
    EXPECT_FALSE(recordSecond(&ff));
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
    EXPECT_EQ(ff.width, 1280);
}

namespace {

// Handoffs append on the source's streaming thread while the test thread polls the count, so every
// access takes the lock.
struct PictureSums {
    std::mutex lock;
    QList<QByteArray> sums;
};

// Streaming thread of the source: one picture handed over.
void keepPictureSum(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
    auto* state = static_cast<PictureSums*>(data);
    GstMapInfo map;
    // A buffer that cannot be mapped is skipped and adds no sum.
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const QByteArray sum = QCryptographicHash::hash(QByteArrayView(map.data, qsizetype(map.size)),
                                                    QCryptographicHash::Md5);
    // Unmapped before locking, so the lock is held only for the append.
    gst_buffer_unmap(buffer, &map);
    const std::lock_guard guard(state->lock);
    state->sums.append(sum);
}

// MD5 of each picture the Test Camera sends at size: it loops over a second of pictures.
QList<QByteArray> cameraPictures(QSize size) {
    PictureSums state;
    const GstElementPtr pipeline = gstRef(gst_pipeline_new(nullptr));
    GstElement* source = SimulatedMjpegCamera::createSource(size, 30, 0);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!source || !sink)
        return {};
    // With sync off the sink takes buffers as fast as they come, not at clock pace;
    // signal-handoffs is needed for the handoff signal to be emitted.
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, sink, nullptr);
    if (!gst_element_link(source, sink))
        return {};
    // state lives on this stack frame; the pipeline is set to NULL before returning, so no handoff
    // reaches it afterwards.
    g_signal_connect(sink, "handoff", G_CALLBACK(&keepPictureSum), &state);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    // The camera loops over a second of pictures, so 30 at 30 fps covers each distinct one; if the
    // wait gives up, fewer come back and the caller's size assert fails.
    testsupport::waitFor([&] {
        const std::lock_guard guard(state.lock);
        return state.sums.size() >= 30;
    });
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    const std::lock_guard guard(state.lock);
    // Drops any picture that arrived between the wait ending and the pipeline stopping.
    return state.sums.mid(0, 30);
}

} // namespace

// A full-HD webcam on the default settings (compression after recording to MJPEG, sound
// recorded and compressed, "default" subtype): the camera is asked for Motion-JPEG, the first
// pass stores its pictures as they came (a fraction of the raw frames' bytes), and the second
// pass copies them into the final file while it compresses the sound.
TEST_F(CaptureTest, FullHdWebcamOnDefaultSettingsRecordsItsPicturesUntouched) {
    // Only the two encoders are chosen; everything else, including compression after recording and
    // sound, stays at default.
    CaptureSettings settings; // the defaults
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    settings.AudioCompressor = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
    ASSERT_EQ(settings.CompressionMode, cm_CompressAfterRecording);
    ASSERT_TRUE(settings.AudioRecording);
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    engine->setVideoSize(QSize(1920, 1080));
    // Subtype 0 leaves the format choice to the engine, which must pick Motion-JPEG from the
    // camera itself.
    ASSERT_EQ(engine->VideoSubtype(), 0); // "default"

    bool untouched = false;
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted,
                     [&] { untouched = engine->IsRecordingUntouched(); });
    QString firstPass;
    qint64 firstPassBytes = 0;
    MediaInfo firstPassInfo;
    QList<QByteArray> firstPassFrames;
    // Runs when the second pass starts, while the first-pass file still exists; it is gone by the
    // check below.
    QObject::connect(engine.get(), &CaptureEngine::OnReencodingStarted,
                     [&](const QString& source, const QString&) {
                         firstPass = source;
                         firstPassBytes = QFileInfo(source).size();
                         firstPassInfo = ffprobe(source);
                         firstPassFrames = videoPacketChecksums(source);
                     });
    QSignalSpy completed(engine.get(), &CaptureEngine::OnReencodingCompleted);
    const Recorded rec = record(2.0);
    ASSERT_TRUE(rec.success);
    EXPECT_TRUE(untouched);
    // The second pass compresses the sound and may take up to 90 seconds.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(90)));
    // The completion signal's third value must be true.
    EXPECT_TRUE(completed.at(0).at(2).toBool());
    ASSERT_FALSE(firstPass.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(firstPass));

    // An eighth of the raw frames' bytes at most.
    const double rawPerSecond = 1920.0 * 1080 * 1.5 * 30;
    EXPECT_LT(firstPassBytes / rec.seconds, rawPerSecond / 8);
    if (!firstPassInfo.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(firstPassInfo.ok) << firstPassInfo.error.toStdString();
    EXPECT_EQ(firstPassInfo.videoCodec, QStringLiteral("mjpeg"));
    // Each stored picture is one the camera sent, byte for byte.
    const QList<QByteArray> sent = cameraPictures(QSize(1920, 1080));
    ASSERT_EQ(sent.size(), 30);
    // Two seconds at 30 fps is about 60 packets; each must match one of the camera's 30 looping
    // pictures.
    ASSERT_GE(firstPassFrames.size(), 50);
    for (const QByteArray& frame : firstPassFrames)
        ASSERT_TRUE(sent.contains(frame)) << "a stored picture the camera never sent";

    const MediaInfo ff = ffprobe(rec.fileName);
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
    EXPECT_EQ(ff.width, 1920);
    EXPECT_EQ(ff.height, 1080);
    // The second pass compressed the sound to MP3 with lamemp3enc.
    EXPECT_EQ(ff.audioCodec, QStringLiteral("mp3"));
    // The final file must last as long as the recording, within a fifth of a second.
    EXPECT_NEAR(ff.duration, rec.seconds, 0.2);
    // Copied, not encoded again.
    EXPECT_EQ(videoPacketChecksums(rec.fileName), firstPassFrames);
}
