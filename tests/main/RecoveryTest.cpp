/*
 * Checks what the main window does at start after a recording was cut off, and what it does when
 * the recovery journal cannot be written. In the parameterised test, a child process records in
 * the given compression mode and is killed. A fresh window must then repair the file, show exactly
 * one recoveryMessage that names it, remove the _raw leftovers and keep a poster and a playable
 * file. A start with nothing unfinished must show no message. A journal folder that cannot be made
 * must be reported once across two recordings, and both recordings must still complete.
 */
#include "MainFixture.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"

#include "lang/ResStr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <csignal>

namespace {

// One parameter set: the name used for the instance and in failure output, and the value written
// to Codec/CompressionMode.
struct KilledRecordingCase {
    const char* name;
    const char* compressionMode; // Capture.ini's
};

const KilledRecordingCase killedCases[] = {
    {"CompressOnTheFly", "1"},
    {"CompressAfterRecording", "2"},
};

// gtest finds this overload by argument-dependent lookup, so failures print the case by its name
// instead of its raw bytes.
void PrintTo(const KilledRecordingCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledRecordingTest : public MainWindowTest,
                            public ::testing::WithParamInterface<KilledRecordingCase> {};

} // namespace

// The program killed while it records; its next start repairs the file in the background and
// says so, in one message.
TEST_P(KilledRecordingTest, NextStartRepairsTheFileAndTellsTheUser) {
    // writeConfig must put this on disk before the child starts, since the child is given only
    // programFolder and configFolder.
    configure("Codec", "CompressionMode", QString::fromLatin1(GetParam().compressionMode));
    writeConfig();
    // main_child records in OD mode and, with "signal", says "recording" after 1.5 s.
    QProcess child;
    // Only stderr is forwarded, so stdout stays readable for the line parsing below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(testsupport::binDir() + QStringLiteral("/main_child"),
                {programFolder, configFolder, QStringLiteral("signal")});
    ASSERT_TRUE(child.waitForStarted());
    QString recording;
    bool recorded = false;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // Drains every complete line on each poll. A "started <path>" line gives the file (the
            // text after the 8-character prefix), and once a "recording" line is seen the flag
            // stays set.
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (line.startsWith(QLatin1String("started ")))
                    recording = line.mid(8);
                recorded = recorded || line.startsWith(QLatin1String("recording"));
            }
            return recorded;
        },
        std::chrono::seconds(60)))
        << "the child never recorded";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_FALSE(recording.isEmpty());
    const QFileInfo file(recording);
    // Snapshot of the folder before recovery, to prove afterwards that only _raw files were
    // removed.
    const QStringList before = file.dir().entryList(QDir::Files);

    TfrmMain& w = create();
    QMessageBox* box = nullptr;
    // Recovery runs in the background, so the test polls for up to two minutes for the message.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            box = w.findChild<QMessageBox*>(QStringLiteral("recoveryMessage"));
            return box != nullptr;
        },
        std::chrono::seconds(120)))
        << "no message after the recovery";
    EXPECT_TRUE(box->text().startsWith(MSG_MAIN_RECOVERED)) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QDir::toNativeSeparators(recording)))
        << box->text().toStdString();
    // Exactly one box of that name: the user is told once.
    EXPECT_EQ(w.findChildren<QMessageBox*>(QStringLiteral("recoveryMessage")).size(), 1);
    // By the time the message is shown, the window must no longer report that it is recovering.
    EXPECT_FALSE(w.IsRecovering());

    const QStringList after = file.dir().entryList(QDir::Files);
    for (const QString& name : before) {
        if (!name.contains(QLatin1String("_raw"))) {
            EXPECT_TRUE(after.contains(name)) << name.toStdString() << " was deleted";
        }
    }
    EXPECT_TRUE(after.filter(QStringLiteral("_raw")).isEmpty()) << after.join(u' ').toStdString();
    // completeBaseName drops only the last suffix, so for File_x.avi the poster expected is
    // File_x.jpg.
    EXPECT_TRUE(after.contains(file.completeBaseName() + QStringLiteral(".jpg"))) << "the poster";
    // When ffprobe is unavailable, the stated-length and frame checks are skipped; the discover
    // check below always runs.
    const MediaInfo ff = ffprobe(recording);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_GE(ff.statedDuration, 0.9) << "the file states its length";
        EXPECT_GE(ff.videoFrames, 20);
    }
    const MediaInfo gst = discover(recording);
    EXPECT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_GE(gst.duration, 0.9);
}

// Names each instance after its case, e.g.
// MainWindow/KilledRecordingTest.NextStartRepairsTheFileAndTellsTheUser/CompressOnTheFly.
INSTANTIATE_TEST_SUITE_P(MainWindow, KilledRecordingTest, ::testing::ValuesIn(killedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A start with nothing to recover says nothing.
TEST_F(MainWindowTest, StartWithoutUnfinishedRecordingsShowsNoRecoveryMessage) {
    TfrmMain& w = create();
    // Waits for the check to end first; otherwise a missing box could only mean that it has not
    // come yet.
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.IsRecovering(); }));
    // Lets queued events that could still create the box run before the lookup.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.findChild<QMessageBox*>(QStringLiteral("recoveryMessage")), nullptr);
}

// The recovery journal cannot be written (its folder cannot be made): the recording goes on,
// and the user hears once that it is not protected, not again with the next recording.
TEST_F(MainWindowTest, UnwritableJournalIsToldOnceAndTheRecordingGoesOn) {
    // A file where the journal's folder would go: no folder can be made there, whoever runs.
    const QString state = root.path() + QStringLiteral("/state-is-a-file");
    QFile blocker(state);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Saved so the variable can be restored right after create, leaving the blocked path seen only
    // by the window built here.
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    configure("Codec", "CompressionMode", "0");
    TfrmMain& w = create();
    qputenv("XDG_STATE_HOME", oldState);
    const auto messages = [&] {
        return w.findChildren<QMessageBox*>(QStringLiteral("captureMessage"));
    };
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());

    QStringList recordings;
    // Two rounds: the first must raise the message, and the second must not add another.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Cleared each round so the wait sees this round's file name, not the one from the round
        // before.
        w.FLastRecording.clear();
        w.btnODStart->click();
        ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
        recordings << w.FLastRecording;
        ASSERT_TRUE(testsupport::waitFor([&] {
            return w.VideoGrabber->RecordingTime() >= 10'000'000;
        })) << "the recording goes on";
        ASSERT_TRUE(testsupport::waitFor([&] { return !messages().isEmpty(); }));
        // In round 0 this is the first message; in round 1 it proves that no second one was added.
        ASSERT_EQ(messages().size(), 1);
        const QString text = messages().first()->text();
        // The message names the journal folder under the blocked state path.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(state + QStringLiteral("/kavori"))))
            << text.toStdString();
        EXPECT_TRUE(w.VideoGrabber->IsRecording());
        w.btnODStart->click();
        ASSERT_TRUE(testsupport::waitFor([&] { return !w.VideoGrabber->IsRecording(); }));
        // Back to previewing before the next round clicks start again.
        ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
    }
    // Flushes pending events so a late second message would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages().size(), 1) << "told once, not with every recording";
    for (const QString& recording : recordings)
        EXPECT_GE(discoverDurationMs(recording), 900) << recording.toStdString();
}
