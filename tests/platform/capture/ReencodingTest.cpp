#include "CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/output/Reencoder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

TEST_F(CaptureTest, SecondPassCompressesReportsProgressAndRemovesTheRawFile) {
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_CompressAfterRecording;
    settings.CompressionType = ct_AudioVideo;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    settings.AudioCompressor = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
    settings.AudioRecording = true;
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));

    QStringList order;
    QList<int> percents;
    QString source, destination;
    bool success = false;
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingCompleted,
                     [&](const QString&, bool) { order << "recording completed"; });
    QObject::connect(engine.get(), &CaptureEngine::OnReencodingStarted,
                     [&](const QString& s, const QString& d) {
                         order << "started";
                         source = s;
                         destination = d;
                         EXPECT_TRUE(QFileInfo::exists(s));
                         EXPECT_TRUE(engine->IsReencoding());
                     });
    QObject::connect(engine.get(), &CaptureEngine::OnReencodingProgress,
                     [&](const TReencodingProgress& p) { percents << p.Percent; });
    QObject::connect(engine.get(), &CaptureEngine::OnReencodingCompleted,
                     [&](const QString& s, const QString& d, bool ok) {
                         order << "completed";
                         EXPECT_EQ(s, source);
                         EXPECT_EQ(d, destination);
                         success = ok;
                     });
    const Recorded rec = record(2.0);
    ASSERT_TRUE(testsupport::waitFor([&] { return order.contains("completed"); }));
    EXPECT_EQ(order, QStringList({"recording completed", "started", "completed"}));
    EXPECT_TRUE(success);
    EXPECT_EQ(destination, rec.fileName);
    EXPECT_NE(source, destination);
    EXPECT_FALSE(QFileInfo::exists(source));
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FALSE(engine->IsReencoding());

    const MediaInfo ff = ffprobe(destination);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
        EXPECT_EQ(ff.audioCodec, QStringLiteral("mp3"));
        EXPECT_NEAR(ff.duration, rec.seconds, 0.2);
    }
    const MediaInfo gst = discover(destination);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_NEAR(gst.duration, rec.seconds, 0.2);
}

namespace {

struct BrokenCase {
    const char* label;
    QByteArray content; // of the source file; empty: none
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.label;
}

class FailedSecondPass : public ::testing::TestWithParam<BrokenCase> {};

} // namespace

TEST_P(FailedSecondPass, KeepsTheSourceAndReportsFailure) {
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/File_raw.avi");
    const QString destination = dir.path() + QStringLiteral("/File.avi");
    if (!GetParam().content.isEmpty()) {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    CaptureSettings settings;
    settings.CompressionMode = cm_CompressAfterRecording;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    Reencoder reencoder;
    reencoder.setStallTimeout(std::chrono::seconds(3));
    QSignalSpy completed(&reencoder, &Reencoder::completed);
    QString error;
    if (reencoder.start(source, destination, RecordingFormat::secondPass(settings), settings,
                        &error)) {
        ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
        EXPECT_FALSE(completed.at(0).at(2).toBool());
    } else {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(completed.isEmpty());
    }
    EXPECT_EQ(QFileInfo::exists(source), !GetParam().content.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(destination));
}

INSTANTIATE_TEST_SUITE_P(
    Capture, FailedSecondPass,
    ::testing::Values(BrokenCase{"NotAVideo", QByteArray("RIFF\0\0\0\0AVI LIST", 16).repeated(64)},
                      BrokenCase{"Garbage", QByteArray(70000, 'x')},
                      BrokenCase{"Missing", QByteArray()}),
    [](const auto& info) { return std::string(info.param.label); });
