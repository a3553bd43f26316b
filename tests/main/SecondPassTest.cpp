#include "MainFixture.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/recovery/JournalEntry.h"
#include "platform/recovery/RecordingRepair.h"
#include "platform/recovery/RecoveryJournal.h"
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

// A first pass that filled the disk has no room for its index; the second pass fails for the
// same reason and the first pass is kept. It plays, but without its index and length until
// the next start finishes it: the journal must name it for that start, and with room again it
// can be finished.
TEST_F(MainWindowTest, AFirstPassCutShortByAFullDiskIsLeftForTheNextStartToFinish) {
    const int codec = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    const int soundCodec = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
    if (codec < 0 || soundCodec < 0)
        GTEST_SKIP() << "the encoder is not installed";
    configure("Codec", "CompressionMode", "2");
    configure("Codec", "CompressionType", "2");
    configure("Codec", "VideoCodec", QString::number(codec));
    configure("Codec", "AudioCodec", QString::number(soundCodec));
    configure("Capture", "EnableAudioRecording", "1");
    TfrmMain& w = create();
    QTest::mouseClick(w.btnOD, Qt::LeftButton);
    ASSERT_TRUE(waitPreviewing());
    w.VideoGrabber->setVideoSizeIndex(
        int(w.VideoGrabber->VideoSizes().indexOf(QStringLiteral("1920x1080"))));
    ASSERT_TRUE(waitPreviewing());
    const QString folder = GlobalVars.State(Mode::OD).Path;
    SmallDisk disk(folder, "size=9m");
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small file system needs root";
    // Room for well under a second of the camera's pictures.
    const QString filler = folder + QStringLiteral("filler");
    ASSERT_TRUE(disk.fill(filler, 2'500'000));

    QTest::mouseClick(w.btnODStart, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    const QString recording = w.FLastRecording;
    // The full disk stops the recording and then the second pass: a message for each.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return w.findChildren<QMessageBox*>(QStringLiteral("captureMessage")).size() >= 2 &&
                   w.isEnabled() && !w.VideoGrabber->IsRecording() &&
                   !w.VideoGrabber->IsReencoding();
        },
        std::chrono::seconds(90)));
    ASSERT_TRUE(QFileInfo::exists(recording));
    ASSERT_FALSE(RecordingRepair::isFinished(recording)) << "the muxer found room after all";

    // The journal names the kept file for the next start.
    const QDir journal(RecoveryJournal::defaultFolder());
    QStringList naming;
    for (const QString& name : journal.entryList(QDir::Files)) {
        QFile file(journal.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        JournalEntry entry;
        QString error;
        if (JournalEntry::fromJson(file.readAll(), &entry, &error) && entry.file == recording &&
            entry.finalName == recording && entry.stage == JournalEntry::Stage::Recording)
            naming << journal.filePath(name);
    }
    ASSERT_EQ(naming.size(), 1) << journal.entryList(QDir::Files).join(u' ').toStdString();

    // With room again, what that start does finishes the file.
    ASSERT_TRUE(QFile::remove(filler));
    QString error;
    EXPECT_NE(RecordingRepair::repair(recording, &error), RecordingRepair::Outcome::Failed)
        << error.toStdString();
    EXPECT_TRUE(RecordingRepair::isFinished(recording));
    EXPECT_GT(discoverDurationMs(recording), 300);
    QFile::remove(naming.first());
}
