#include "CaptureFixture.h"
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
        CaptureSettings settings = engine->settings();
        settings.RecordingMethod = rm_ASF;
        settings.CompressionMode = cm_CompressOnTheFly;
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
