/*
 * Checks the main window's capture states in OD mode: FCaptureState 0 connected and previewing, 1
 * recording, 2 disconnected, moved between by Start and Connect/Disconnect. Further tests check
 * that a mode left and re-entered is in the state its buttons show, and that a missing folder
 * falls back to Default after one warning. Others cover SetStorageRoot resetting the capture
 * folders and the capture setting dialog, replaced through its seam by FakeCaptureSetting, which
 * logs each call. Modal boxes are answered by a 20 ms timer so that a click opening one can
 * return.
 */
#include "MainFixture.h"
#include "lang/ResStr.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

namespace {

// A capture setting dialog that closes at once with the given answer; on OK it applies
// what the test set up.
class FakeCaptureSetting : public CaptureSettingDialogSeam {
public:
    // The log is owned by the test and must outlive the dialog; ok is what execute returns and
    // autoShot is what Apply writes.
    FakeCaptureSetting(bool ok, bool autoShot, QString root, QStringList* log)
        : m_ok(ok), m_autoShot(autoShot), m_root(std::move(root)), m_log(log) {}
    // Each call appends its name, so the test can check the order: Load, execute, and Apply only
    // when accepted.
    void LoadCaptureSettings() override { *m_log << "Load"; }
    bool execute() override {
        *m_log << "execute";
        return m_ok;
    }
    void ApplyCaptureSettings() override {
        *m_log << "Apply";
        // Apply only sets the option; starting or stopping the timer is left to the window.
        GlobalVars.EnableAutoShotFrame = m_autoShot;
    }
    QString storagePath() const override { return m_root; }

private:
    bool m_ok, m_autoShot;
    QString m_root;
    QStringList* m_log;
};

// Unlike a full ready check, the Start text is not compared, only that Start is enabled and the
// Connect button offers Disconnect.
bool lookIsConnected(TfrmMain& w) {
    return w.btnODStart->isEnabled() && w.btnConnect->hint() == IDS_MAIN_BUTTON_DISCONNECT;
}

} // namespace

class CaptureStateTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        configure("Codec", "CompressionMode", "0"); // no second pass: quicker completions
    }
};

TEST_F(CaptureStateTest, StateTable) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    ASSERT_EQ(w.FCaptureState, 0);
    EXPECT_TRUE(lookIsConnected(w));

    // 0, Connect/Disconnect: stop all, disconnected look, state 2.
    w.ActionDisconnect->trigger();
    EXPECT_EQ(w.FCaptureState, 2);
    EXPECT_FALSE(w.VideoGrabber->IsPreviewing());
    EXPECT_FALSE(w.btnODStart->isEnabled());
    EXPECT_EQ(w.btnConnect->hint(), IDS_MAIN_BUTTON_CONNECT);

    // 2, Connect/Disconnect: preview, connected look, state 0.
    w.ActionDisconnect->trigger();
    EXPECT_EQ(w.FCaptureState, 0);
    EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
    EXPECT_TRUE(lookIsConnected(w));

    // 0, Start: recording look, state 1.
    w.btnODStart->click();
    EXPECT_EQ(w.FCaptureState, 1);
    EXPECT_EQ(w.btnODStart->text(), IDS_MAIN_BUTTON_STOPRECORDING);
    // FLastRecording is filled only once the recording really begins, so it is awaited before
    // checking that it lies under the OD folder.
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    EXPECT_TRUE(w.VideoGrabber->IsRecording());
    EXPECT_TRUE(w.FLastRecording.startsWith(GlobalVars.State(Mode::OD).Path));

    // 1, Stop: state 0; the completion restores the connected look and the preview.
    w.btnODStart->click();
    // The state drops to 0 at once, while the preview returns only with the completion, so that is
    // awaited.
    EXPECT_EQ(w.FCaptureState, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
    EXPECT_EQ(w.btnODStart->text(), IDS_MAIN_BUTTON_STARTRECORDING);

    // 1, Connect/Disconnect: ends the recording, disconnected, state 2; no preview follows.
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
    w.ActionDisconnect->trigger();
    EXPECT_EQ(w.FCaptureState, 2);
    EXPECT_FALSE(w.VideoGrabber->IsRecording());
    EXPECT_FALSE(w.btnODStart->isEnabled());
    // Gives the completion of the cut-off recording a chance to arrive; it must not restart the
    // preview in state 2.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.VideoGrabber->IsPreviewing());
}

// A mode left recording or disconnected, for Home, File Browse or another capture mode: what
// runs meanwhile is what the window shows, and back in the mode the state is the one its
// buttons show, so the first press does what it says.
TEST_F(CaptureStateTest, ComingBackTheStateIsTheOneTheButtonsShow) {
    struct Case {
        const char* name;
        bool recording; // else disconnected
        // A pointer to member, so one loop can trigger Home, File Browse or DV capture on the
        // window built later.
        QAction* TfrmMain::*leave;
        bool previewShown; // the mode left for shows a preview
    };
    const Case cases[] = {
        {"recording, Home", true, &TfrmMain::ActionHome, false},
        {"recording, File Browse", true, &TfrmMain::ActionFileBrowse, false},
        {"recording, DV", true, &TfrmMain::ActionDVCapture, true},
        {"disconnected, Home", false, &TfrmMain::ActionHome, false},
        {"disconnected, File Browse", false, &TfrmMain::ActionFileBrowse, false},
        {"disconnected, DV", false, &TfrmMain::ActionDVCapture, true},
    };
    TfrmMain& w = create();
    // Counts completion signals; it is cleared before each stop so that a count of 1 means that
    // stop's own completion.
    QSignalSpy completed(w.VideoGrabber, &CaptureEngine::OnRecordingCompleted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.ActionOtherDeviceCapture->trigger();
        ASSERT_TRUE(waitPreviewing());
        completed.clear();
        if (c.recording) {
            w.btnODStart->click();
            ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
        } else {
            w.ActionDisconnect->trigger();
            ASSERT_EQ(w.FCaptureState, 2);
        }

        (w.*c.leave)->trigger();
        if (c.recording) { // its completion comes after the mode change
            ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; },
                                             std::chrono::seconds(60)));
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.VideoGrabber->IsRecording());
        // DV capture runs its own preview; Home and File Browse run none.
        EXPECT_EQ(w.VideoGrabber->IsPreviewing(), c.previewShown);

        w.ActionOtherDeviceCapture->trigger();
        EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
        EXPECT_TRUE(lookIsConnected(w));
        EXPECT_EQ(w.FCaptureState, 0);
        // The first Start records.
        w.btnODStart->click();
        EXPECT_EQ(w.FCaptureState, 1);
        ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
        completed.clear();
        w.btnODStart->click();
        ASSERT_TRUE(
            testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(60)));
        EXPECT_TRUE(waitPreviewing());
        // ...and the first Disconnect disconnects.
        w.ActionDisconnect->trigger();
        EXPECT_EQ(w.FCaptureState, 2);
        EXPECT_FALSE(w.VideoGrabber->IsPreviewing());
        // Home at the end makes each case enter OD from Home in the same way.
        w.ActionHome->trigger();
    }
}

TEST_F(CaptureStateTest, MissingFolderRecordsIntoDefaultAfterOneMessage) {
    TfrmMain& w = create();
    // Set before entering the mode, to a folder that was never created.
    GlobalVars.State(Mode::OD).Path = storage + "OtherDevices/Gone/";
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    // The combo is filled by hand so index 2 names the missing folder and index 1 names Default,
    // the one expected after the fallback.
    w.cmbPath->addItems({"All", "Default", "Gone"});
    w.cmbPath->setCurrentIndex(2);

    QStringList messages;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages << box->windowTitle() + u'|' + box->text();
            box->accept();
        }
    });
    closer.start(20);
    w.btnODStart->click();
    // Stopped once the click returns, so one collected message means exactly one box was shown
    // during the click.
    closer.stop();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), MSG_APPLICATION_WARNING + u'|' + MSG_MAIN_PATHNOTEXIST);
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, GlobalVars.State(Mode::OD).DefaultFolder);
    EXPECT_EQ(w.VideoGrabber->StoragePath(), GlobalVars.State(Mode::OD).DefaultFolder);
    EXPECT_EQ(w.cmbPath->currentIndex(), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    EXPECT_TRUE(w.FLastRecording.startsWith(GlobalVars.State(Mode::OD).DefaultFolder));
    // Stops the recording the fallback started.
    w.btnODStart->click();
}

TEST_F(MainWindowTest, SetStorageRootResetsTheCaptureFolders) {
    TfrmMain& w = create();
    w.ActionTVTunerCapture->trigger();
    w.ActionFileBrowse->trigger(); // File Browse takes the TV set
    const QString bfPath = GlobalVars.State(Mode::FileBrowse).Path;
    w.ActionOtherDeviceCapture->trigger();
    // A non-zero folder index and a custom OD folder are set, so the reset to index 0 and to
    // Default is visible.
    GlobalVars.State(Mode::DV).PathIndex = 3;
    GlobalVars.State(Mode::OD).Path = storage + "OtherDevices/Mine/";
    // Cleared so only the calls made by SetStorageRoot are compared: the folder list and then the
    // view, once each.
    library->calls.clear();

    const QString newRoot = root.path() + "/new root/";
    w.SetStorageRoot(newRoot);
    for (const char* folder : {"DV/Default", "TV/Default", "OtherDevices/Default"})
        EXPECT_TRUE(QDir(newRoot + folder).exists()) << folder;
    EXPECT_EQ(GlobalVars.StoragePath, newRoot);
    EXPECT_EQ(GlobalVars.State(Mode::DV).Path, newRoot + "DV/Default/");
    EXPECT_EQ(GlobalVars.State(Mode::TV).Path, newRoot + "TV/Default/");
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, newRoot + "OtherDevices/Default/");
    EXPECT_EQ(GlobalVars.State(Mode::DV).PathIndex, 0);
    EXPECT_EQ(GlobalVars.State(Mode::FileBrowse).Path, bfPath);
    EXPECT_EQ(w.VideoGrabber->StoragePath(), GlobalVars.State(Mode::OD).Path);
    EXPECT_EQ(library->calls, QStringList({"FillFolderList", "RefreshView"}));

    // In File Browse the engine keeps the browsed folder.
    w.ActionFileBrowse->trigger();
    w.SetStorageRoot(root.path() + "/third/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), GlobalVars.State(Mode::FileBrowse).Path);
}

TEST_F(MainWindowTest, CaptureSettingDialogSwitchesTheTimedShotTimer) {
    configure("Capture", "EnableAutoShotFrame", "1");
    QStringList log;
    bool ok = false;
    bool autoShot = false;
    QString newRoot;
    // Captures ok, autoShot and newRoot by reference, so each click builds a dialog from the
    // values set just before it.
    plugins.captureSettingDialog = [&](TfrmMain&) {
        return std::make_unique<FakeCaptureSetting>(ok, autoShot, newRoot, &log);
    };
    TfrmMain& w = create();
    // The option is on in Capture.ini, yet the timer waits for the dialog to close once.
    EXPECT_TRUE(GlobalVars.EnableAutoShotFrame);
    EXPECT_FALSE(w.tmrAutoShotFrame->isActive());
    // The timer fires every 10000 ms once started.
    EXPECT_EQ(w.tmrAutoShotFrame->interval(), 10000);

    w.ActionOtherDeviceCapture->trigger();
    w.btnODCaptureSetting->click(); // cancelled: not applied, timer follows the option
    EXPECT_EQ(log, QStringList({"Load", "execute"}));
    // The option is on from Capture.ini, so closing the dialog, even cancelled, starts the timer.
    EXPECT_TRUE(w.tmrAutoShotFrame->isActive());

    ok = true;
    autoShot = false;
    newRoot = root.path() + "/chosen/";
    log.clear();
    w.btnODCaptureSetting->click();
    EXPECT_EQ(log, QStringList({"Load", "execute", "Apply"}));
    EXPECT_FALSE(w.tmrAutoShotFrame->isActive());
    EXPECT_EQ(GlobalVars.StoragePath, newRoot);
    // The window is in OD mode, so the engine moves to the new root's OtherDevices/Default folder.
    EXPECT_EQ(w.VideoGrabber->StoragePath(), newRoot + "OtherDevices/Default/");
}

TEST_F(MainWindowTest, DialogsWithoutTheirModuleDoNothing) {
    // create(false) builds the window the test name calls without the dialogs' module; each
    // trigger must then leave everything as it was.
    TfrmMain& w = create(false);
    w.ActionOtherDeviceCapture->trigger();
    w.ActionSettings->trigger();
    w.ActionDeviceSettings->trigger();
    w.btnODCaptureSetting->click();
    EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
    // No dialog ever closed here, so the timer, which waits for that, stays off.
    EXPECT_FALSE(w.tmrAutoShotFrame->isActive());
}
