#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"

#include "platform/capture/output/Containers.h"

#include <QFileInfo>
#include <cmath>

// MP4 and Matroska recordings hold H.264 with AAC resp. Opus, made on the fly or by the second
// pass, and read back alike by ffprobe and by the engine's own player.

namespace {

struct H264Case {
    const char* label;
    TRecordingMethod method;
    TCompressionMode mode;
    bool sound;
    const char* extension;
    const char* audioCodec; // ffprobe's name
};

const H264Case h264Cases[] = {
    {"Mp4OnTheFlyWithSound", rm_MP4, cm_CompressOnTheFly, true, "mp4", "aac"},
    {"Mp4OnTheFlyPictureOnly", rm_MP4, cm_CompressOnTheFly, false, "mp4", ""},
    {"Mp4AfterRecordingWithSound", rm_MP4, cm_CompressAfterRecording, true, "mp4", "aac"},
    {"Mp4AfterRecordingPictureOnly", rm_MP4, cm_CompressAfterRecording, false, "mp4", ""},
    {"MatroskaOnTheFlyWithSound", rm_MKV, cm_CompressOnTheFly, true, "mkv", "opus"},
    {"MatroskaOnTheFlyPictureOnly", rm_MKV, cm_CompressOnTheFly, false, "mkv", ""},
    {"MatroskaAfterRecordingWithSound", rm_MKV, cm_CompressAfterRecording, true, "mkv", "opus"},
    {"MatroskaAfterRecordingPictureOnly", rm_MKV, cm_CompressAfterRecording, false, "mkv", ""},
    // Not compressing is not offered for these types: it compresses on the fly.
    {"Mp4UncompressedAsked", rm_MP4, cm_NoCompression, true, "mp4", "aac"},
};

[[maybe_unused]] void PrintTo(const H264Case& c, std::ostream* os) {
    *os << c.label;
}

class H264Recording : public CaptureTest, public ::testing::WithParamInterface<H264Case> {};

constexpr double oneFrame = 1.0 / 30;

} // namespace

TEST_P(H264Recording, TwoSecondsReadBackAndPlayed) {
    const H264Case& c = GetParam();
    CaptureSettings settings = engine->settings();
    settings.RecordingMethod = c.method;
    settings.CompressionMode = c.mode;
    settings.AudioRecording = c.sound;
    engine->setSettings(settings);
    if (c.sound)
        selectAudio(QStringLiteral("Kavori Test Microphone"));
    QSignalSpy reencoded(engine.get(), &CaptureEngine::OnReencodingCompleted);

    const Recorded rec = record(2.0);
    ASSERT_TRUE(rec.success);
    EXPECT_TRUE(rec.fileName.endsWith(QLatin1Char('.') + QLatin1String(c.extension)))
        << rec.fileName.toStdString();
    if (c.mode == cm_CompressAfterRecording) {
        ASSERT_TRUE(testsupport::waitFor([&] { return reencoded.count() == 1; },
                                         std::chrono::seconds(120)));
        ASSERT_TRUE(reencoded.at(0).at(2).toBool());
        EXPECT_EQ(reencoded.at(0).at(1).toString(), rec.fileName);
        EXPECT_FALSE(QFileInfo::exists(reencoded.at(0).at(0).toString())) << "the first pass";
    }
    ASSERT_TRUE(QFileInfo::exists(rec.fileName));

    const MediaInfo ff = ffprobe(rec.fileName);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec.toStdString(), "h264");
    EXPECT_EQ(ff.width, 320);
    EXPECT_EQ(ff.height, 240);
    EXPECT_NEAR(ff.frameRate, 30, 0.01);
    // The picture is stored in video range and says so.
    EXPECT_EQ(ff.colorRange.toStdString(), "tv");
    EXPECT_EQ(ff.audioStreams, c.sound ? 1 : 0);
    if (c.sound) {
        EXPECT_EQ(ff.audioCodec.toStdString(), c.audioCodec);
    }
    // Every frame recorded is there, at its place: the frames fill the video's span to within
    // one frame, and the span is what was recorded until the stop took effect.
    const double span = videoSpan(rec.fileName);
    EXPECT_NEAR(double(ff.videoFrames) * oneFrame, span, oneFrame);
    EXPECT_GE(span, rec.seconds - 0.2);
    EXPECT_LE(span, rec.seconds + 0.6);
    // The container states the length (the moov of MP4, the segment of Matroska); the sound,
    // where there is some, may start and end a packet apart from the picture.
    EXPECT_NEAR(ff.statedDuration, span, c.sound ? 0.1 : oneFrame);
    if (c.method == rm_MP4) {
        // An ordinary MP4 file, as players like it best: the index with every sample first,
        // then the media data; no fragments, and no room left over from the recording (the
        // second pass's muxer adds its XMP metadata box).
        QStringList boxes = mp4TopLevelBoxes(rec.fileName);
        boxes.removeAll(QStringLiteral("uuid"));
        EXPECT_EQ(boxes, (QStringList{"ftyp", "moov", "mdat"}))
            << mp4TopLevelBoxes(rec.fileName).join(u' ').toStdString();
    }

    // GStreamer seeks in it (to the key frame before the place asked for: the first one).
    const double landed = seekedVideoTime(rec.fileName, 1.0);
    EXPECT_GE(landed, 0.0);
    EXPECT_LE(landed, 1.0);

    // The player opens it, states its length and plays it to its end.
    QSignalSpy opened(engine.get(), &CaptureEngine::OnPlayerOpened);
    QSignalSpy ended(engine.get(), &CaptureEngine::OnPlayerEndOfStream);
    QSignalSpy failed(engine.get(), &CaptureEngine::OnPlayerError);
    engine->setPlayerFileName(rec.fileName);
    ASSERT_TRUE(engine->OpenPlayer());
    ASSERT_TRUE(testsupport::waitFor([&] { return opened.count() == 1 || !failed.isEmpty(); }));
    ASSERT_TRUE(failed.isEmpty()) << failed.at(0).at(0).toString().toStdString();
    ASSERT_TRUE(engine->RunPlayer());
    ASSERT_TRUE(testsupport::waitFor([&] { return ended.count() == 1 || !failed.isEmpty(); },
                                     std::chrono::seconds(60)));
    EXPECT_TRUE(failed.isEmpty());
    // The length the player states is the recording's: the picture's, or the sound's, which
    // may end a packet later.
    EXPECT_GE(engine->PlayerDuration() / 1e7, span - oneFrame);
    EXPECT_LE(engine->PlayerDuration() / 1e7, span + (c.sound ? 0.1 : oneFrame));
    engine->StopPlayer();
}

INSTANTIATE_TEST_SUITE_P(Capture, H264Recording, ::testing::ValuesIn(h264Cases),
                         [](const auto& info) { return std::string(info.param.label); });

// A recording that would outlast the room kept for its MP4 index stops by itself while the
// index still fits: the file is whole and ordinary, and the program hears why.
TEST_F(CaptureTest, Mp4OutlastingItsIndexRoomStopsWhole) {
    CaptureSettings settings = engine->settings();
    settings.RecordingMethod = rm_MP4;
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.AudioRecording = false;
    engine->setSettings(settings);
    // Room for a few seconds of index: the muxer's estimate of the time it lasts, from how
    // fast the index grows, is below the margin from the first index on.
    engine->setLongestIndexReserve(5);
    QSignalSpy fault(engine.get(), &CaptureEngine::OnRecordingFault);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(
        testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(120)));
    ASSERT_EQ(fault.count(), 1);
    EXPECT_EQ(fault.at(0).at(1).value<RecordingFault>(), RecordingFault::WriteFailed);
    const QString file = completed.at(0).at(0).toString();
    EXPECT_EQ(mp4TopLevelBoxes(file), (QStringList{"ftyp", "moov", "mdat"}));
    const MediaInfo ff = ffprobe(file);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    const double span = videoSpan(file);
    EXPECT_GE(span, 2.0);
    EXPECT_NEAR(double(ff.videoFrames) * oneFrame, span, oneFrame);
    EXPECT_NEAR(ff.statedDuration, span, oneFrame);
}

TEST(Containers, IndexRoomLastsAsLongAsTheDiskWithinBounds) {
    const qint64 hour = 3600;
    // Unknown room: the longest.
    EXPECT_EQ(Containers::indexReserveFor(-1, 0, 2), 4 * hour);
    // As long as the disk lasts at the rate, within an hour and four.
    EXPECT_EQ(Containers::indexReserveFor(qint64(1) << 40, 1e6, 2), 4 * hour);
    EXPECT_EQ(Containers::indexReserveFor(qint64(2) * hour * 1000000, 1e6, 2), 2 * hour);
    EXPECT_EQ(Containers::indexReserveFor(qint64(600) * 1000000, 1e6, 2), hour);
    // A nearly full disk gives the index no more than an eighth of its room.
    const qint64 free = 64 * 1024 * 1024;
    const qint64 seconds = Containers::indexReserveFor(free, 1e3, 2);
    EXPECT_LE(Containers::indexReserveBytes(seconds, 2), free / 8);
    EXPECT_GE(seconds, 60);
    // The room counts both halves of the index's place, for each track.
    EXPECT_EQ(Containers::indexReserveBytes(hour, 1) * 2, Containers::indexReserveBytes(hour, 2));
}

TEST(Containers, ExtensionsNameTheirFileTypesBothWays) {
    for (const TRecordingMethod method : {rm_AVI, rm_ASF, rm_MP4, rm_MKV})
        EXPECT_EQ(Containers::fromExtension(Containers::extension(method).toUpper()), method);
    EXPECT_EQ(Containers::fromExtension(QStringLiteral("mov")), rm_AVI);
    EXPECT_FALSE(Containers::audioEncoder(rm_MP4).isEmpty()) << "no AAC encoder installed";
    EXPECT_EQ(Containers::audioEncoder(rm_MKV), QStringLiteral("opusenc"));
    EXPECT_TRUE(Containers::audioEncoder(rm_AVI).isEmpty());
}
