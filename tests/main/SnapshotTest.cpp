/*
 * Tests how single shots, bursts and timed shots reach disk and the library view. BurstTest and
 * TimedShotTest set compression mode 0, shot type 1 (the tests expect .jpg files) and a burst of
 * one before create. setBurst then changes the burst on the live engine. Finished frames are
 * counted through OnFrameCaptureCompleted, and folders are checked with picturesIn or filesBelow.
 * The last test feeds AppendCapturedFile a table of filters and files and checks what the
 * fixture's library receives and whether it scrolls.
 */
#include "MainFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// Pictures directly in the folder, sorted by name; subfolders are not searched.
QStringList picturesIn(const QString& folder) {
    return QDir(folder).entryList({"*.jpg", "*.bmp"}, QDir::Files, QDir::Name);
}

// Every file below a folder, however deep.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class BurstTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        configure("Codec", "CompressionMode", "0");
        configure("Shot", "ShotImageType", "1");
        configure("Shot", "BurstCount", "1");
    }
    // Copies the settings, edits the two burst fields and writes the whole set back.
    void setBurst(TfrmMain& w, int count, int interval) {
        CaptureSettings settings = w.VideoGrabber->settings();
        settings.BurstCount = count;
        settings.BurstInterval = interval;
        w.VideoGrabber->setSettings(settings);
    }
};

TEST_F(BurstTest, AFrameGoesToTheFolderOfTheModeItIsTakenIn) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    // Home before the shot, so the burst is armed while no stream runs.
    w.ActionHome->trigger();
    QStringList files;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted,
                     [&](const QString& name) { files << name; });
    // F2 in Home arms the burst; it waits for the camcorder's stream.
    w.actShotFrame->trigger();
    EXPECT_TRUE(w.VideoGrabber->BurstMode());
    w.ActionDVCapture->trigger();
    // The frame comes only once DV streams. It must be filed under DV, where it was taken, not
    // under OD, where the window was before Home.
    ASSERT_TRUE(testsupport::waitFor([&] { return files.size() == 1; }));
    // absolutePath drops the trailing slash that mode paths keep, hence the added '/'.
    EXPECT_EQ(QFileInfo(files.first()).absolutePath() + u'/', GlobalVars.State(Mode::DV).Path);
    EXPECT_EQ(picturesIn(GlobalVars.State(Mode::DV).Path).size(), 1);
    EXPECT_TRUE(picturesIn(GlobalVars.State(Mode::OD).Path).isEmpty());
}

TEST_F(BurstTest, ABurstUnderWayEndsWhenTheUserLeavesOrDisconnects) {
    TfrmMain& w = create();
    const struct {
        const char* name;
        QAction* action;
    } cases[] = {
        {"Home", w.ActionHome},
        {"File Browse", w.ActionFileBrowse},
        {"DV", w.ActionDVCapture},
        {"Disconnect", w.ActionDisconnect},
    };
    // Each case starts from Home and then OD, so every burst begins in the same previewing state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.ActionHome->trigger();
        w.ActionOtherDeviceCapture->trigger();
        ASSERT_TRUE(waitPreviewing());
        // A long burst: its second frame would come half a minute after the first.
        setBurst(w, 50, MaxBurstInterval);
        int arrived = 0;
        auto connection = QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted,
                                           [&] { ++arrived; });
        w.actShotFrame->trigger();
        // Only after the first frame is the burst known to be under way.
        ASSERT_TRUE(testsupport::waitFor([&] { return arrived == 1; }));
        // Disconnected before arrived goes out of scope, so frames in later iterations do not
        // write to a dead local.
        QObject::disconnect(connection);
        EXPECT_TRUE(w.VideoGrabber->BurstMode());
        c.action->trigger();
        EXPECT_FALSE(w.VideoGrabber->BurstMode());
        // A case that leaves the window disconnected (the state asserted as 2 elsewhere after a
        // disconnect) is reconnected by the same action, ready for the next case.
        if (w.FCaptureState == 2)
            w.ActionDisconnect->trigger();
    }
}

TEST_F(BurstTest, NothingIsWrittenWhileTheModeHasNoFolder) {
    // A fresh profile before the folder list has named the current folder.
    configure("General", "OD_Path", "");
    // The working directory moves to an empty folder, so a shot written against an empty, relative
    // path would show up there.
    const QString work = root.path() + QStringLiteral("/work/");
    ASSERT_TRUE(QDir().mkpath(work));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    ASSERT_TRUE(w.VideoGrabber->StoragePath().isEmpty());
    QList<bool> results;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted,
                     [&](const QString&, TFrameCaptureDest, bool ok) { results << ok; });
    // The view is cleared and its scroll count noted, so items or scrolls caused by these shots
    // can be detected.
    library->items.clear();
    const int scrolls = library->scrolls;
    setBurst(w, 3, 0);
    w.actShotFrame->trigger();
    EXPECT_TRUE(testsupport::waitFor([&] { return results.size() == 3; }));
    // Calls the timer's slot directly for a fourth attempt, instead of waiting for its interval.
    GlobalVars.EnableAutoShotFrame = true;
    w.tmrAutoShotFrameTimer();
    EXPECT_TRUE(testsupport::waitFor([&] { return results.size() == 4; }));
    QDir::setCurrent(previous);
    // All four attempts, three from the burst and one timed, must report failure.
    EXPECT_EQ(results, QList<bool>({false, false, false, false}));
    EXPECT_TRUE(filesBelow(work).isEmpty());
    EXPECT_TRUE(filesBelow(storage).isEmpty());
    // Failures never reach the view.
    EXPECT_TRUE(library->items.isEmpty());
    EXPECT_EQ(library->scrolls, scrolls);
}

class TimedShotTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        configure("Codec", "CompressionMode", "0");
        configure("Shot", "ShotImageType", "1");
        configure("Shot", "BurstCount", "1");
    }
    // A manual shot whose file marks that every request made before it has been served.
    void shotAndWait(TfrmMain& w, int expectedTotal) {
        int arrived = 0;
        auto connection = QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted,
                                           [&] { ++arrived; });
        w.actShotFrame->trigger();
        // The manual shot finishes after every earlier request, so the folder count taken
        // afterwards is final.
        EXPECT_TRUE(testsupport::waitFor([&] { return arrived >= 1; }));
        QObject::disconnect(connection);
        // Waits for the files to land, then requires the exact total, so a shot that should not
        // have been taken raises it.
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return picturesIn(GlobalVars.State(Mode::OD).Path).size() >= expectedTotal; }));
        EXPECT_EQ(picturesIn(GlobalVars.State(Mode::OD).Path).size(), expectedTotal);
    }
};

TEST_F(TimedShotTest, TakenOnlyWhenOnAndConnectedInACaptureMode) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());

    // Option off: nothing.
    GlobalVars.EnableAutoShotFrame = false;
    // A tick with the option off must take nothing, so the manual shot gives the only picture.
    w.tmrAutoShotFrameTimer();
    shotAndWait(w, 1);

    // On and connected: one picture per tick, of the chosen type.
    GlobalVars.EnableAutoShotFrame = true;
    int arrived = 0;
    QString file;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted,
                     [&](const QString& name) {
                         ++arrived;
                         file = name;
                     });
    w.tmrAutoShotFrameTimer();
    ASSERT_TRUE(testsupport::waitFor([&] { return arrived == 1; }));
    EXPECT_TRUE(file.endsWith(".jpg"));
    EXPECT_EQ(QFileInfo(file).absolutePath() + u'/', GlobalVars.State(Mode::OD).Path);

    // Disconnected: nothing. Connected again, a shot by hand is the only new picture.
    w.ActionDisconnect->trigger();
    ASSERT_EQ(w.FCaptureState, 2);
    // A tick while disconnected; the second trigger below reconnects.
    w.tmrAutoShotFrameTimer();
    w.ActionDisconnect->trigger();
    ASSERT_TRUE(waitPreviewing());
    // Total 3: the off tick adds none, the on tick one, the disconnected tick none, and this
    // manual shot one.
    shotAndWait(w, 3);
}

TEST_F(TimedShotTest, NothingInFileBrowseOrHome) {
    TfrmMain& w = create();
    GlobalVars.EnableAutoShotFrame = true;
    int arrived = 0;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted, [&] { ++arrived; });
    // Ticks in Home and File Browse come before any capture mode is shown; only the tick in OD may
    // produce a picture.
    w.tmrAutoShotFrameTimer(); // Home
    w.ActionFileBrowse->trigger();
    w.tmrAutoShotFrameTimer(); // File Browse
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    w.tmrAutoShotFrameTimer();
    ASSERT_TRUE(testsupport::waitFor([&] { return arrived >= 1; }));
    EXPECT_EQ(picturesIn(GlobalVars.State(Mode::OD).Path).size(), 1);
    // Still exactly one after the wait: neither earlier tick queued a shot that arrived late.
    EXPECT_EQ(arrived, 1);
}

TEST_F(MainWindowTest, FinishedCapturesReachTheViewByTheirRules) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    const QString f = GlobalVars.State(Mode::OD).Path;
    const QString recording = f + "File261213_100000_000.avi";
    w.FLastRecording = recording;

    // As the expectations show, filter 1 admits pictures only, filter 2 recordings only, and 3
    // both. For a recording, the item is the poster's full path, a bar, and the recording's file
    // name.
    const struct {
        quint8 filter;
        bool recording;
        QString file;
        QString item; // empty: nothing appended
    } cases[] = {
        {3, true, recording, f + "File261213_100000_000.jpg|File261213_100000_000.avi"},
        {1, true, recording, ""},
        {2, true, recording, f + "File261213_100000_000.jpg|File261213_100000_000.avi"},
        {3, true, root.path() + "/elsewhere/x.avi", ""}, // not the engine's folder
        {3, false, f + "File261213_100000_000.jpg", ""}, // poster of the recording started
        {3, false, f + "Shot.jpg", f + "Shot.jpg|Shot.jpg"},
        {1, false, f + "Shot.bmp", f + "Shot.bmp|Shot.bmp"},
        {2, false, f + "Shot.jpg", ""},
    };
    for (const auto& c : cases) {
        // Each case sets the OD filter and clears the view first, so only this call's item and
        // scroll are seen.
        GlobalVars.State(Mode::OD).Filter = c.filter;
        library->items.clear();
        const int scrolls = library->scrolls;
        w.AppendCapturedFile(c.recording, c.file);
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(library->items, c.item.isEmpty() ? QStringList() : QStringList{c.item});
        // A poster ends before the scroll; everything else scrolls to the newest item.
        const bool poster = !c.recording && c.file.endsWith("File261213_100000_000.jpg");
        EXPECT_EQ(library->scrolls, scrolls + (poster ? 0 : 1));
    }

    // In File Browse a picture of its Shot Frame is appended when the view shows its folder
    // and File Browse's filter admits pictures; recordings are not made there.
    w.ActionFileBrowse->trigger();
    const struct {
        quint8 filter;
        bool showsFolder;
        bool recording;
        QString file;
        QString item;
    } browsing[] = {
        {3, true, false, f + "Other.jpg", f + "Other.jpg|Other.jpg"},
        {1, true, false, f + "Other.bmp", f + "Other.bmp|Other.bmp"},
        {2, true, false, f + "Other.jpg", ""},
        {3, false, false, f + "Other.jpg", ""},
        {3, true, false, f + "File261213_100000_000.jpg", ""}, // a poster
        {3, true, true, recording, ""},
    };
    for (const auto& c : browsing) {
        GlobalVars.State(Mode::FileBrowse).Filter = c.filter;
        // showsFolder sets whether the library reports showing the capture folder; without it
        // nothing is appended.
        library->showsFolder = c.showsFolder;
        library->items.clear();
        w.AppendCapturedFile(c.recording, c.file);
        SCOPED_TRACE(c.file.toStdString() + " filter " + std::to_string(c.filter));
        EXPECT_EQ(library->items, c.item.isEmpty() ? QStringList() : QStringList{c.item});
    }
    w.ActionHome->trigger();
    library->items.clear();
    // In Home, even a picture admitted elsewhere is not appended.
    w.AppendCapturedFile(false, f + "Other.jpg");
    EXPECT_TRUE(library->items.isEmpty()) << "Home shows no view";
}
