#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/EncoderRegistry.h"

#include <QFileInfo>

namespace {

struct RecordingCase {
    const char* label;
    TRecordingMethod method;
    TCompressionMode mode;
    TCompressionType type;    // which streams on the fly compresses
    const char* videoEncoder; // factory, on the fly
    const char* audioEncoder;
    const char* extension;
    const char* videoCodec; // as ffprobe names it
    const char* audioCodec;
};

const RecordingCase recordingCases[] = {
    {"AviMjpeg", rm_AVI, cm_CompressOnTheFly, ct_AudioVideo, "jpegenc", "lamemp3enc", "avi",
     "mjpeg", "mp3"},
    {"AviX264", rm_AVI, cm_CompressOnTheFly, ct_AudioVideo, "x264enc", "lamemp3enc", "avi", "h264",
     "mp3"},
    {"AviVideoCompressedOnly", rm_AVI, cm_CompressOnTheFly, ct_Video, "jpegenc", "lamemp3enc",
     "avi", "mjpeg", "pcm_s16le"},
    {"AviAudioCompressedOnly", rm_AVI, cm_CompressOnTheFly, ct_Audio, "jpegenc", "lamemp3enc",
     "avi", "rawvideo", "mp3"},
    {"AviUncompressed", rm_AVI, cm_NoCompression, ct_AudioVideo, "", "", "avi", "rawvideo",
     "pcm_s16le"},
    {"Asf", rm_ASF, cm_CompressOnTheFly, ct_AudioVideo, "", "", "asf", "wmv2", "wmav2"},
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const RecordingCase& c, std::ostream* os) {
    *os << c.label;
}

class RecordingFormats : public CaptureTest, public ::testing::WithParamInterface<RecordingCase> {};

} // namespace

TEST_P(RecordingFormats, TwoSecondsReadBackByTwoReaders) {
    const RecordingCase& c = GetParam();
    CaptureSettings settings = engine->settings();
    settings.RecordingMethod = c.method;
    settings.CompressionMode = c.mode;
    settings.CompressionType = c.type;
    settings.AudioRecording = true;
    if (*c.videoEncoder) {
        settings.VideoCompressor =
            EncoderRegistry::indexOfVideo(QString::fromLatin1(c.videoEncoder));
        ASSERT_GE(settings.VideoCompressor, 0) << c.videoEncoder;
    }
    if (*c.audioEncoder) {
        settings.AudioCompressor =
            EncoderRegistry::indexOfAudio(QString::fromLatin1(c.audioEncoder));
        ASSERT_GE(settings.AudioCompressor, 0) << c.audioEncoder;
    }
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));

    const Recorded rec = record(2.0);
    ASSERT_FALSE(rec.fileName.isEmpty());
    EXPECT_TRUE(rec.success);
    EXPECT_TRUE(rec.fileName.endsWith(QLatin1Char('.') + QLatin1String(c.extension)));
    ASSERT_TRUE(QFileInfo::exists(rec.fileName));

    // The file holds what was recorded until the stop took effect: at least the time seen
    // before the stop, and what the source delivered while the stop went through the
    // pipeline (longer on a busy machine), never less.
    const auto recordedLength = [&](double duration) {
        EXPECT_GE(duration, rec.seconds - 0.2);
        EXPECT_LE(duration, rec.seconds + 0.6);
    };
    const MediaInfo gst = discover(rec.fileName);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    recordedLength(gst.duration);
    EXPECT_EQ(gst.videoStreams, 1);
    EXPECT_EQ(gst.audioStreams, 1);

    const MediaInfo ff = ffprobe(rec.fileName);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    recordedLength(ff.duration);
    // Both readers see the same length.
    EXPECT_NEAR(ff.duration, gst.duration, 0.2);
    EXPECT_EQ(ff.videoCodec.toStdString(), c.videoCodec);
    // Every frame of the live source is in the file: none dropped on the way. Measured over
    // the video's own span: on a busy machine the sound may start a little before the first
    // frame, which lengthens the file but drops nothing.
    const double span = videoSpan(rec.fileName);
    EXPECT_GE(span, rec.seconds - 0.3);
    EXPECT_NEAR(double(ff.videoFrames), span * 30, 3);
    EXPECT_EQ(ff.audioCodec.toStdString(), c.audioCodec);
}

INSTANTIATE_TEST_SUITE_P(Capture, RecordingFormats, ::testing::ValuesIn(recordingCases),
                         [](const auto& info) { return std::string(info.param.label); });
