/*
 * Plays pictures and videos in File Browse and checks the transport buttons, the play timer's
 * steps, end of stream and the messages for files that cannot be played. browse() builds the
 * window, enters the OD mode, switches to File Browse and selects Default. selectInOrder marks the
 * files in a given order before Play, and trace() records one line per timer tick and per end of
 * stream, so a whole run is compared as a list. Runs are awaited until playback is idle and its
 * timer stopped.
 */
#include "library/Playback.h"
#include "LibraryFixture.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/ThumbnailLoader.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Clears the selection, then selects the items with the given captions in the given order; a
// caption the view does not show is skipped.
void selectInOrder(ThumbnailView& view, const QStringList& captions) {
    view.clearSelection();
    for (const QString& caption : captions)
        for (int i = 0; i < view.count(); ++i)
            if (view.caption(i) == caption)
                view.selectionModel()->setCurrentIndex(view.model()->index(i, 0),
                                                       QItemSelectionModel::Select);
}

} // namespace

class PlaybackTest : public LibraryTest {
protected:
    TfrmMain& browse() {
        TfrmMain& w = create();
        w.ActionOtherDeviceCapture->trigger();
        w.ActionFileBrowse->trigger();
        // Index 1 is Default, where the tests put their files.
        w.cmbPath->setCurrentIndex(1);
        return w;
    }
    // One line per step of the run: what the timer tick or the end of stream left.
    void trace(TfrmMain& w) {
        // Each line holds the cursor and count, the transport state, whether the command panel is
        // on and the idle flag.
        QObject::connect(w.tmrPlayMediaFiles, &QTimer::timeout, [this, &w] {
            steps << QStringLiteral("tick %1/%2 state %3 panel %4 idle %5")
                         .arg(lib->playback().FPlayCursor)
                         .arg(lib->playback().FPlayCount)
                         .arg(lib->playback().TransportState())
                         .arg(w.pnlBFCommand->isEnabled() ? "on" : "off")
                         .arg(lib->playback().FPlayIdle ? "yes" : "no");
        });
        QObject::connect(w.VideoGrabber, &CaptureEngine::OnPlayerEndOfStream, [this] {
            steps << QStringLiteral("end of stream state %1").arg(lib->playback().TransportState());
        });
    }
    QStringList steps;
};

TEST_F(PlaybackTest, TwoPicturesAndAVideoPlayToTheEnd) {
    const QString folder = storage + "OtherDevices/Default/";
    writeJpeg(folder + "one.jpg", 101, 61, Qt::red);
    writeJpeg(folder + "two.jpg", 101, 61, Qt::green);
    ASSERT_TRUE(writeVideo(folder + "clip.avi", 12));
    // clip.jpg beside clip.avi is its poster, so the view shows three captions, not four.
    writeJpeg(folder + "clip.jpg");
    TfrmMain& w = browse();
    ASSERT_EQ(captions().size(), 3);
    trace(w);
    selectInOrder(view(), {"one.jpg", "two.jpg", "clip.avi"});
    w.ActionPlay->trigger();
    EXPECT_FALSE(lib->playback().FPlayIdle);
    EXPECT_EQ(lib->playback().FPlayList,
              (QStringList{folder + "one.jpg", folder + "two.jpg", folder + "clip.avi"}));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return lib->playback().FPlayIdle && !w.tmrPlayMediaFiles->isActive(); },
        std::chrono::seconds(60)));
    // Each picture takes one tick with the panel off; the video's tick turns the panel on, its end
    // of stream gives state 1, and a last tick goes idle.
    EXPECT_EQ(steps, (QStringList{"tick 1/3 state 2 panel off idle no",
                                  "tick 2/3 state 2 panel off idle no",
                                  "tick 3/3 state 2 panel on idle no", "end of stream state 1",
                                  "tick 3/3 state 1 panel on idle yes"}));
    // Stopped state of the buttons after the run.
    EXPECT_TRUE(w.btnPlay->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_FALSE(w.btnPause->isEnabled());
    EXPECT_FALSE(w.btnBFShotFrame->isEnabled());
    EXPECT_EQ(w.trkPlayProccess->value(), 0);
}

TEST_F(PlaybackTest, ASingleVideoOpensForTheTransportButtons) {
    const QString folder = storage + "OtherDevices/Default/";
    ASSERT_TRUE(writeVideo(folder + "clip.avi", 50));
    writeJpeg(folder + "clip.jpg");
    TfrmMain& w = browse();
    EXPECT_FALSE(w.btnPlay->isEnabled()) << "nothing to play on entering File Browse";
    // Selecting one video opens it in the player at once and enables the transport panel, while
    // the run stays idle.
    selectInOrder(view(), {"clip.avi"});
    EXPECT_TRUE(w.VideoGrabber->IsPlayerOpened());
    EXPECT_EQ(w.VideoGrabber->PlayerFileName(), folder + "clip.avi");
    EXPECT_TRUE(w.pnlBFCommand->isEnabled());
    EXPECT_TRUE(w.btnPlay->isEnabled());
    EXPECT_TRUE(lib->playback().FPlayIdle);

    bool ended = false;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnPlayerEndOfStream, [&] { ended = true; });
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    EXPECT_EQ(lib->playback().TransportState(), 2);
    EXPECT_FALSE(w.btnPlay->isEnabled());
    EXPECT_TRUE(w.btnPause->isEnabled());
    // Waits for progress or for the end, since a short clip may end before the slider moves.
    ASSERT_TRUE(testsupport::waitFor([&] { return w.trkPlayProccess->value() > 0 || ended; }));
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    EXPECT_EQ(lib->playback().TransportState(), 3);
    QTest::mouseClick(w.btnHead, Qt::LeftButton);
    // Head goes back to the start; the check allows a small position rather than exactly zero.
    EXPECT_LT(w.VideoGrabber->PlayerFramePosition(), 1'000'000); // back at the start
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return ended; }));
    EXPECT_EQ(lib->playback().TransportState(), 1);
}

TEST_F(PlaybackTest, AFileThatCannotBePlayedIsSkippedWithAMessage) {
    const QString folder = storage + "OtherDevices/Default/";
    // 20000 bytes of one repeated value under a video name, so the player cannot open it.
    writeFile(folder + "broken.avi", QByteArray(20000, '\x42'));
    writeJpeg(folder + "broken.jpg");
    writeJpeg(folder + "after.jpg");
    TfrmMain& w = browse();
    trace(w);
    selectInOrder(view(), {"broken.avi", "after.jpg"});
    script.messages.clear();
    w.ActionPlay->trigger();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return lib->playback().FPlayIdle && !w.tmrPlayMediaFiles->isActive(); },
        std::chrono::seconds(60)));
    EXPECT_EQ(script.messages, QStringList{"The file \"broken.avi\" cannot be played."});
    // A tick at 2/2 shows the run went on to after.jpg after the message.
    EXPECT_TRUE(steps.contains("tick 2/2 state 2 panel off idle no"))
        << "the picture after it showed";
}

TEST_F(PlaybackTest, NamesThatAreNoUtf8PlayByTheirBytes) {
    const QString folder = storage + "OtherDevices/Default/";
    // The folder's native bytes, so the renames below work on raw file names.
    const QByteArray native = QFile::encodeName(folder);
    writeJpeg(folder + "pic.jpg", 101, 61, Qt::blue);
    ASSERT_TRUE(writeVideo(folder + "clip.avi", 12));
    writeJpeg(folder + "clip.jpg");
    // Latin-1 bytes, as names copied from an old camera card often are.
    for (const char* name : {"pic.jpg", "clip.avi", "clip.jpg"})
        ASSERT_EQ(::rename((native + name).constData(), (native + "\xe9t\xe9-" + name).constData()),
                  0);
    // Whatever text the names decode to, the captions are taken from the view and played in that
    // order.
    TfrmMain& w = browse();
    const QStringList listed = captions();
    ASSERT_EQ(listed.size(), 2);
    trace(w);
    selectInOrder(view(), listed);
    script.messages.clear();
    w.ActionPlay->trigger();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return lib->playback().FPlayIdle && !w.tmrPlayMediaFiles->isActive(); },
        std::chrono::seconds(60)));
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join('\n').toStdString();
    // An end of stream proves the video itself played despite its name.
    EXPECT_TRUE(steps.contains("end of stream state 1")) << steps.join('\n').toStdString();
}

// Shot Frame in File Browse: the picture joins the view once it is written, when File
// Browse's filter admits pictures, and the selection the user made stays.
TEST_F(PlaybackTest, ShotFrameAppendsThePictureAndKeepsTheSelection) {
    const QString folder = storage + "OtherDevices/Default/";
    ASSERT_TRUE(writeVideo(folder + "clip.avi", 250));
    writeJpeg(folder + "clip.jpg");
    writeJpeg(folder + "a.jpg");
    TfrmMain& w = browse();
    QStringList written;
    // Only successful captures are collected.
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted,
                     [&](const QString& file, TFrameCaptureDest, bool success) {
                         if (success)
                             written << file;
                     });
    const struct {
        PictureButton* filterButton;
        bool appended;
    } cases[] = {{w.btnShowAll, true}, {w.btnShowVideo, false}};
    for (const auto& c : cases) {
        // The filter is set first; a button that is not enabled is not clicked.
        if (c.filterButton->isEnabled())
            c.filterButton->click();
        selectInOrder(view(), {"clip.avi"});
        ASSERT_TRUE(w.btnBFShotFrame->isEnabled());
        const QStringList before = captions();
        written.clear();
        // Play starts the clip, then Shot Frame captures from it.
        QTest::mouseClick(w.btnPlay, Qt::LeftButton);
        QTest::mouseClick(w.btnBFShotFrame, Qt::LeftButton);
        ASSERT_TRUE(
            testsupport::waitFor([&] { return !written.isEmpty(); }, std::chrono::seconds(60)));
        ASSERT_TRUE(QFileInfo(written.first()).isFile());
        // The picture lands in the selected folder, Default.
        EXPECT_EQ(QFileInfo(written.first()).absolutePath() + '/', folder);
        const QString name = QFileInfo(written.first()).fileName();
        EXPECT_EQ(captions(), c.appended ? before + QStringList{name} : before) << c.appended;
        ASSERT_EQ(view().selectedItems().size(), 1) << "the selection stays";
        EXPECT_EQ(view().caption(view().selectedItems().first()), "clip.avi");
        // Stop ends this round before the next filter is chosen.
        QTest::mouseClick(w.btnStop, Qt::LeftButton);
    }
    // The picture is where a refill finds it.
    w.btnShowAll->click();
    // Show All refills from disk: clip.avi, a.jpg and the two captured pictures give four.
    EXPECT_EQ(captions().size(), 4);
}

// A double click on a file the player cannot open tells the user once; a new request for it
// tells again.
TEST_F(PlaybackTest, ADoubleClickOnAnUnplayableFileShowsOneMessage) {
    const QString folder = storage + "OtherDevices/Default/";
    writeFile(folder + "broken.avi", QByteArray(20000, '\x42'));
    writeJpeg(folder + "broken.jpg");
    TfrmMain& w = browse();
    // broken.jpg counts as its poster, so only the video is listed.
    ASSERT_EQ(captions(), QStringList{"broken.avi"});
    const QString told = "The file \"broken.avi\" cannot be played.";
    QStringList expected;
    // The expected list grows by one message per double click, so a second message for one request
    // fails the check.
    for (int round = 0; round < 2; ++round) {
        // The double click goes to the centre of the first item.
        const QPoint centre = view().visualRect(view().model()->index(0, 0)).center();
        QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, centre);
        ASSERT_FALSE(lib->playback().FPlayIdle) << "the double click started a run";
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return lib->playback().FPlayIdle && !w.tmrPlayMediaFiles->isActive(); },
            std::chrono::seconds(60)));
        expected << told;
        EXPECT_EQ(script.messages, expected) << "round " << round;
    }
}

// Which folders File Browse's view shows, for the pictures its Shot Frame writes.
TEST_F(PlaybackTest, TheViewShowsTheFoldersOfItsEntry) {
    const QString kind = storage + "OtherDevices/";
    // Trip gets a nested folder, so the cases can show that a user folder does not cover its
    // subfolders.
    QDir().mkpath(kind + "Trip/day 1");
    TfrmMain& w = browse();
    // All covers the kind folder and everything below it, but not another kind or a sibling whose
    // name only starts the same; Default and Trip cover their own folder only.
    const struct {
        const char* entry;
        QString file;
        bool shown;
    } cases[] = {
        {"All", kind + "Default/x.jpg", true},
        {"All", kind + "Trip/day 1/x.jpg", true},
        {"All", kind + "x.jpg", true},
        {"All", storage + "TV/Default/x.jpg", false},
        {"All", storage + "OtherDevicesX/x.jpg", false},
        {"Default", kind + "Default/x.jpg", true},
        {"Default", kind + "Trip/x.jpg", false},
        {"Trip", kind + "Trip/x.jpg", true},
        {"Trip", kind + "Trip/day 1/x.jpg", false},
        {"Trip", kind + "Default/x.jpg", false},
    };
    for (const auto& c : cases) {
        w.cmbPath->setCurrentIndex(w.cmbPath->findText(c.entry));
        EXPECT_EQ(w.library()->ShowsFolderOf(c.file), c.shown)
            << c.entry << " " << qPrintable(c.file);
    }
}
