#include "MainFixture.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/widgets/PictureButton.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>

namespace {

enum class Failure { CodecRefuses, DiskFull };

struct FailureCase {
    const char* name;
    Failure failure;
};

class FailedSecondPassInWindow : public MainWindowTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

} // namespace

// A second pass that fails keeps the recording uncompressed under the name the program
// announced for it, and says so: which file, that it is uncompressed, and why.
TEST_P(FailedSecondPassInWindow, KeepsTheRecordingAndTellsWhichFileAndWhy) {
    const FailureCase c = GetParam();
    // H.263 takes only its own few picture sizes: 320 x 240 is refused. A full-HD camera's
    // pictures are copied while the sound is compressed: the second pass needs about as much
    // room again as the first pass took, and the small disk holds only the one.
    const bool full = c.failure == Failure::DiskFull;
    const int codec = EncoderRegistry::indexOfVideo(full ? QStringLiteral("jpegenc")
                                                         : QStringLiteral("avenc_h263"));
    const int soundCodec = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
    if (codec < 0 || soundCodec < 0)
        GTEST_SKIP() << "the encoder is not installed";
    configure("Codec", "CompressionMode", "2");
    configure("Codec", "CompressionType", full ? "2" : "0");
    configure("Codec", "VideoCodec", QString::number(codec));
    configure("Codec", "AudioCodec", QString::number(soundCodec));
    configure("Capture", "EnableAudioRecording", full ? "1" : "0");
    TfrmMain& w = create();
    QTest::mouseClick(w.btnOD, Qt::LeftButton);
    ASSERT_TRUE(waitPreviewing());
    w.VideoGrabber->setVideoSizeIndex(int(w.VideoGrabber->VideoSizes().indexOf(
        full ? QStringLiteral("1920x1080") : QStringLiteral("320x240"))));
    ASSERT_TRUE(waitPreviewing());
    std::unique_ptr<SmallDisk> disk;
    if (full) {
        disk = std::make_unique<SmallDisk>(GlobalVars.State(Mode::OD).Path, "size=9m");
        if (!disk->ok())
            GTEST_SKIP() << "mounting a small file system needs root";
    }

    QTest::mouseClick(w.btnODStart, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    const QString recording = w.FLastRecording;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return w.VideoGrabber->RecordingTime() >= 20'000'000; }));
    QTest::mouseClick(w.btnODStart, Qt::LeftButton);

    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return !w.findChildren<QMessageBox*>(QStringLiteral("captureMessage")).isEmpty() &&
                   w.isEnabled();
        },
        std::chrono::seconds(90)));
    const auto boxes = w.findChildren<QMessageBox*>(QStringLiteral("captureMessage"));
    ASSERT_EQ(boxes.size(), 1);
    // Why: a full disk in its own words; a refused stream as the engine says it.
    const QString text = boxes.first()->text();
    const QStringList parts =
        FormatText(MSG_MAIN_SECONDPASSFAILED,
                   {QDir::toNativeSeparators(recording), QStringLiteral("\x01"),
                    QDir::toNativeSeparators(recording)})
            .split(QChar(1));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(text.startsWith(parts[0]) && text.endsWith(parts[1])) << text.toStdString();
    const QString why = text.mid(parts[0].size(), text.size() - parts[0].size() - parts[1].size());
    EXPECT_FALSE(why.trimmed().isEmpty());
    if (c.failure == Failure::DiskFull) {
        EXPECT_EQ(why, MSG_MAIN_DISKFULL);
    }
    // The first pass, complete, under the announced name; nothing else of it is left.
    EXPECT_GT(discoverDurationMs(recording), 1800);
    const QFileInfo kept(recording);
    EXPECT_EQ(QDir(kept.path()).entryList({kept.completeBaseName() + QStringLiteral("*.avi")}),
              QStringList{kept.fileName()});
}

INSTANTIATE_TEST_SUITE_P(Window, FailedSecondPassInWindow,
                         ::testing::Values(FailureCase{"CodecRefuses", Failure::CodecRefuses},
                                           FailureCase{"DiskFull", Failure::DiskFull}),
                         [](const auto& info) { return std::string(info.param.name); });
