#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/AsfProfiles.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// ffprobe's stream line "codec,width,height,bit_rate,channels" per stream.
QStringList streamLines(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-show_entries",
                   "stream=codec_name,width,height,bit_rate,channels", "-of", "csv=p=0", file});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The engine's settings with ASF recordings encoded as they are made.
CaptureSettings asfSettings(const CaptureEngine& engine) {
    CaptureSettings settings = engine.settings();
    settings.RecordingMethod = rm_ASF;
    settings.CompressionMode = cm_CompressOnTheFly;
    return settings;
}

} // namespace

// A profile chosen for ASF gives the recording its picture size and its audio bit rate and
// channels; a field set beside it wins over the profile.
TEST_F(CaptureTest, AsfRecordingTakesTheChosenProfile) {
    if (testsupport::findTool(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    struct Case {
        int profile;
        int width; // the field beside the profile, -1 for the profile's own
        int channels;
    };
    for (const Case c : {Case{1, -1, -1}, Case{2, 176, 1}}) {
        SCOPED_TRACE(c.profile);
        const AsfProfile& p = AsfProfiles::all()[c.profile];
        CaptureSettings settings = asfSettings(*engine);
        settings.AudioRecording = true;
        settings.ASFProfile = c.profile;
        settings.ASFVideoWidth = c.width;
        settings.ASFAudioChannels = c.channels;
        engine->setSettings(settings);
        selectAudio(QStringLiteral("Kavori Test Microphone"));

        const Recorded rec = record(2.0);
        ASSERT_TRUE(rec.success);
        ASSERT_TRUE(QFileInfo::exists(rec.fileName));
        const MediaInfo ff = ffprobe(rec.fileName);
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.videoCodec, QStringLiteral("wmv2"));
        EXPECT_EQ(ff.width, c.width > 0 ? c.width : p.width);
        EXPECT_EQ(ff.height, p.height);
        EXPECT_EQ(ff.channels, c.channels > 0 ? c.channels : p.audioChannels);
        const QStringList streams = streamLines(rec.fileName);
        EXPECT_TRUE(streams.filter(QStringLiteral("wmav2"))
                        .value(0)
                        .endsWith(u',' + QString::number(p.audioBitRate)))
            << streams.join(u' ').toStdString();
    }
}

namespace {

double framesPerSecond(const MediaInfo& ff) {
    return ff.duration > 0 ? double(ff.videoFrames) / ff.duration : 0;
}

} // namespace

// The profile's frame rate reaches the file: a faster source is thinned to it; a slower one
// keeps its own rate unless the rate is fixed, which repeats frames up to the profile's.
TEST_F(CaptureTest, AsfRecordingTakesTheProfileFrameRate) {
    if (testsupport::findTool(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    struct Case {
        int profile;
        double sourceRate;
        bool fixed;
        double expected;
    };
    const Case cases[] = {
        {1, 30, false, 15},
        {1, 10, false, 10},
        {1, 10, true, 15},
        {-1, 20, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.profile << " from " << c.sourceRate
                                        << (c.fixed ? " fixed" : ""));
        CaptureSettings settings = asfSettings(*engine);
        settings.ASFProfile = c.profile;
        settings.ASFFixedFrameRate = c.fixed;
        settings.FrameRate = c.sourceRate;
        engine->setSettings(settings);

        const Recorded rec = record(2.0);
        ASSERT_TRUE(rec.success);
        const MediaInfo ff = ffprobe(rec.fileName);
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_NEAR(framesPerSecond(ff), c.expected, c.expected * 0.15)
            << ff.videoFrames << " frames in " << ff.duration << " s";
    }
}

// Each deinterlace mode shapes the file: the half sizes keep one field's lines (half the
// width too for "half size"), the double rates make a frame of every field.
TEST_F(CaptureTest, AsfDeinterlaceModeShapesTheRecording) {
    if (testsupport::findTool(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    struct Case {
        TASFDeinterlaceMode mode;
        int width;
        int height;
        double rate; // 0: not checked
    };
    const Case cases[] = {
        {adm_NotInterlaced, 320, 240, 10},
        {adm_DeinterlaceNormal, 320, 240, 10},
        {adm_DeinterlaceHalfSize, 160, 120, 10},
        {adm_DeinterlaceHalfSizeDoubleRate, 160, 120, 20},
        {adm_DeinterlaceInverseTelecine, 320, 240, 0},
        {adm_DeinterlaceVerticalHalfSizeDoubleRate, 320, 120, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        CaptureSettings settings = asfSettings(*engine);
        settings.FrameRate = 10;
        settings.ASFDeinterlaceMode = c.mode;
        engine->setSettings(settings);

        const Recorded rec = record(2.0);
        ASSERT_TRUE(rec.success);
        const MediaInfo ff = ffprobe(rec.fileName);
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.width, c.width);
        EXPECT_EQ(ff.height, c.height);
        if (c.rate > 0) {
            EXPECT_NEAR(framesPerSecond(ff), c.rate, c.rate * 0.15)
                << ff.videoFrames << " frames in " << ff.duration << " s";
        }
    }
}

// At a low bit rate, a high video quality keeps the frames sharper than the bit rate alone
// would, and the file grows.
TEST_F(CaptureTest, AsfVideoQualityOutweighsTheBitRate) {
    QList<double> bytesPerSecond;
    for (int quality : {0, 100}) {
        SCOPED_TRACE(quality);
        CaptureSettings settings = asfSettings(*engine);
        settings.FrameRate = 10;
        settings.ASFVideoBitRate = 50000;
        settings.ASFVideoMaxKeyFrameSpacing = 1;
        settings.ASFVideoQuality = quality;
        engine->setSettings(settings);
        const Recorded rec = record(2.0);
        ASSERT_TRUE(rec.success);
        const MediaInfo info = discover(rec.fileName);
        ASSERT_TRUE(info.ok) << info.error.toStdString();
        EXPECT_EQ(info.videoStreams, 1);
        bytesPerSecond << QFileInfo(rec.fileName).size() / qMax(0.1, rec.seconds);
    }
    ASSERT_EQ(bytesPerSecond.size(), 2);
    EXPECT_GT(bytesPerSecond[1], bytesPerSecond[0] * 2)
        << bytesPerSecond[0] << " vs " << bytesPerSecond[1] << " bytes a second";
}
