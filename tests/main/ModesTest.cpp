/*
 * Checks what each mode shows and enables, using a table of expected flags per mode that a
 * parameterised test runs once for each Mode. Further tests cover re-entering a mode, sorting the
 * simulated devices into kinds, the window showing before device listing, File Browse taking over
 * folders, the three capture-button looks, Home hover texts and full screen. Modes are entered by
 * triggering the window's actions; modeNames and modeAction rely on the Mode enum's order DV, TV,
 * OD, FileBrowse, Home.
 */
#include "MainFixture.h"
#include "lang/ResStr.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include "platform/widgets/VideoWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace {

// One row per mode. toolbar and the nav flags are checked for every mode; connectEnabled, newPath,
// selectPath, play and the panel flags only outside Home; home, logo and work for every mode.
struct ModeCase {
    Mode mode;
    bool toolbar, connectEnabled, newPath, selectPath, play, home, logo, work;
    bool navDV, navTV, navOD, navBF;
    bool panelDV, panelTV, panelOD, panelBF;
};

// What each mode shows, hides, enables and disables, entered from Home.
const ModeCase modeCases[] = {
    //  mode tool  conn  new    sel    play   home   logo   work  nav DV TV OD BF    panels
    {Mode::DV, true, true, true, false, false, true, false, true, false, true, true, true, true,
     false, false, false},
    {Mode::TV, true, true, true, false, false, true, false, true, true, false, true, true, false,
     true, false, false},
    {Mode::OD, true, true, true, false, false, true, false, true, true, true, false, true, false,
     false, true, false},
    {Mode::FileBrowse, true, false, false, true, true, true, false, true, true, true, true, false,
     false, false, false, true},
    {Mode::Home, false, true, true, false, false, false, true, false, true, true, true, true, false,
     false, false, false},
};

// Indexed by the Mode value, so its order must follow the enum; it gives both the printed value
// and the test names.
const char* const modeNames[] = {"DV", "TV", "OD", "BF", "Home"};

// Lets gtest print a row by its mode name instead of raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << modeNames[size_t(c.mode)];
}

// Relies on the same enum order as modeNames.
QAction* modeAction(TfrmMain& w, Mode mode) {
    QAction* actions[] = {w.ActionDVCapture, w.ActionTVTunerCapture, w.ActionOtherDeviceCapture,
                          w.ActionFileBrowse, w.ActionHome};
    return actions[size_t(mode)];
}

} // namespace

class ModeTable : public MainWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTable, EnteringTheModeFromHome) {
    const ModeCase c = GetParam();
    TfrmMain& w = create();
    if (c.mode == Mode::Home) // leave Home first, so Home is entered for real
        w.ActionOtherDeviceCapture->trigger();
    // Drops the calls made while the window was made (and while leaving Home), so only this
    // switch's calls are compared.
    library->calls.clear();
    modeAction(w, c.mode)->trigger();

    EXPECT_EQ(GlobalVars.Mode, c.mode);
    // The toolbar buttons are shown together or hidden together.
    for (QWidget* b : {(QWidget*)w.btnEmail, (QWidget*)w.btnSetting, (QWidget*)w.btnDeviceSetting,
                       (QWidget*)w.btnConnect, (QWidget*)w.btnFullScreen})
        EXPECT_EQ(b->isVisible(), c.toolbar) << b->objectName().toStdString();
    // The remaining toolbar, panel and storage checks apply only to the four working modes.
    if (c.mode != Mode::Home) {
        EXPECT_EQ(w.btnConnect->isEnabled(), c.connectEnabled);
        EXPECT_EQ(w.btnDeviceSetting->isEnabled(), c.connectEnabled);
        EXPECT_EQ(w.btnNewPath->isVisible(), c.newPath);
        EXPECT_EQ(w.btnNewPath->isEnabled(), c.newPath);
        EXPECT_EQ(w.btnSelectPath->isVisible(), c.selectPath);
        EXPECT_EQ(w.ActionPlay->isEnabled(), c.play);
        EXPECT_EQ(w.pnlDVCommand->isVisible(), c.panelDV);
        EXPECT_EQ(w.pnlTVCommand->isVisible(), c.panelTV);
        EXPECT_EQ(w.pnlODCommand->isVisible(), c.panelOD);
        EXPECT_EQ(w.pnlBFCommand->isVisible(), c.panelBF);
        // Filter 3 at start: "All" is the pressed one.
        EXPECT_FALSE(w.btnShowAll->isEnabled());
        EXPECT_TRUE(w.btnShowImage->isEnabled());
        EXPECT_TRUE(w.btnShowVideo->isEnabled());
        // Each capture mode's engine storage must be that mode's folder; File Browse uses its own
        // state's path.
        const QString expectedStorage = c.mode == Mode::DV   ? GlobalVars.State(Mode::DV).Path
                                        : c.mode == Mode::TV ? GlobalVars.State(Mode::TV).Path
                                        : c.mode == Mode::OD
                                            ? GlobalVars.State(Mode::OD).Path
                                            : GlobalVars.State(Mode::FileBrowse).Path;
        EXPECT_EQ(w.VideoGrabber->StoragePath(), expectedStorage);
    }
    EXPECT_EQ(w.btnHome->isVisible(), c.home);
    EXPECT_EQ(w.imgSoftName->isVisible(), c.logo);
    EXPECT_EQ(w.pnlDV->isVisible(), c.work);
    EXPECT_EQ(w.pnlHome->isVisible(), !c.work);
    EXPECT_EQ(w.mniDV->isEnabled(), c.navDV);
    EXPECT_EQ(w.mniTV->isEnabled(), c.navTV);
    EXPECT_EQ(w.mniOD->isEnabled(), c.navOD);
    EXPECT_EQ(w.mniBF->isEnabled(), c.navBF);
    // Every mode change rebuilds the folder list and the view through the library.
    EXPECT_EQ(library->calls, QStringList({"FillFolderList", "ClearView", "ShowFolderFiles"}));
    // Capture modes preview; Home and File Browse leave the engine stopped.
    EXPECT_EQ(w.VideoGrabber->IsPreviewing(), IsCaptureMode(c.mode));
}

// Names each instance after its mode, for example MainWindow/ModeTable.EnteringTheModeFromHome/OD.
INSTANTIATE_TEST_SUITE_P(MainWindow, ModeTable, ::testing::ValuesIn(modeCases),
                         [](const auto& info) {
                             return std::string(modeNames[size_t(info.param.mode)]);
                         });

TEST_F(MainWindowTest, EnteringTheCurrentModeAgainChangesNothing) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    library->calls.clear();
    int previewStarts = 0;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnPreviewStarted, [&] { ++previewStarts; });
    // The same mode is re-entered both through its menu item and through its action.
    w.mniOD->trigger();
    w.ActionOtherDeviceCapture->trigger();
    QCoreApplication::processEvents();
    // No library calls and no new preview start: re-entering the current mode rebuilds nothing.
    EXPECT_TRUE(library->calls.isEmpty());
    EXPECT_EQ(previewStarts, 0);
    EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
}

TEST_F(MainWindowTest, DevicesAreSortedIntoTheirKinds) {
    // Index 7 for the DV video device and -1 for the OD audio device are both expected to be
    // replaced by 0 below.
    configure("Device", "DVVideoDevice", "7");
    configure("Device", "ODAudioDevice", "-1");
    create();
    EXPECT_TRUE(GlobalVars.State(Mode::DV).VideoList.contains("Kavori Test Camcorder"));
    EXPECT_TRUE(GlobalVars.State(Mode::TV).VideoList.contains("Kavori Test Tuner"));
    EXPECT_TRUE(GlobalVars.State(Mode::OD).VideoList.contains("Kavori Test Camera"));
    // The TV audio list starts with the TV cards themselves, then the TV audio devices.
    ASSERT_GE(GlobalVars.State(Mode::TV).AudioList.size(),
              GlobalVars.State(Mode::TV).VideoList.size() + 1);
    // The first VideoList.size() entries of the TV audio list must be exactly the TV video
    // devices, in the same order.
    EXPECT_EQ(
        GlobalVars.State(Mode::TV).AudioList.mid(0, GlobalVars.State(Mode::TV).VideoList.size()),
        GlobalVars.State(Mode::TV).VideoList);
    EXPECT_TRUE(GlobalVars.State(Mode::TV).AudioList.contains("Kavori Test Tuner Audio"));
    EXPECT_TRUE(GlobalVars.State(Mode::OD).AudioList.contains("Kavori Test Microphone"));
    EXPECT_FALSE(GlobalVars.State(Mode::OD).AudioList.contains("Kavori Test Tuner Audio"));
    // DV and OD share one audio list, and it holds no tuner audio.
    EXPECT_EQ(GlobalVars.State(Mode::DV).AudioList, GlobalVars.State(Mode::OD).AudioList);
    // Kinds with devices: indexes from Capture.ini are replaced by 0.
    EXPECT_EQ(GlobalVars.State(Mode::DV).VideoDevice, 0);
    EXPECT_EQ(GlobalVars.State(Mode::OD).AudioDevice, 0);
    EXPECT_TRUE(window->btnDV->isEnabled());
    EXPECT_TRUE(window->mniDV->isVisible());
}

// The window is shown before GStreamer's set-up and the device listing, which follow behind
// it; once they are done Home offers the kinds that have devices and the codec indexes read
// from Capture.ini are checked against the encoders, as in a window made in one go.
TEST_F(MainWindowTest, HomeIsShownBeforeTheDevicesAreListed) {
    configure("Codec", "VideoCodec", "100000"); // no such encoder: reads as the first
    configure("Codec", "AudioCodec", "1");
    // Writes the configuration without create(), so the window can be checked before it is shown
    // and before it is ready.
    writeConfig();
    window = std::make_unique<TfrmMain>(plugins);
    EXPECT_FALSE(window->IsReady());
    EXPECT_FALSE(window->VideoGrabber->IsStartedUp());
    int readySignals = 0;
    QObject::connect(window.get(), &TfrmMain::ready, [&] { ++readySignals; });
    bool startedUpWhenShown = true;
    QObject::connect(window.get(), &TfrmMain::shown,
                     [&] { startedUpWhenShown = window->VideoGrabber->IsStartedUp(); });
    window->show();
    // Until listing finishes, the kind cards are disabled and their menu items hidden.
    EXPECT_FALSE(window->btnOD->isEnabled());
    EXPECT_FALSE(window->mniOD->isVisible());
    ASSERT_TRUE(testsupport::waitFor([&] { return window->IsReady(); }));
    // The shown signal fires before the engine has started up, so start-up runs behind the visible
    // window.
    EXPECT_FALSE(startedUpWhenShown);
    // ready must fire exactly once.
    EXPECT_EQ(readySignals, 1);
    for (PictureButton* kind : {window->btnDV, window->btnTV, window->btnOD})
        EXPECT_TRUE(kind->isEnabled());
    EXPECT_TRUE(window->mniOD->isVisible());
    EXPECT_EQ(GlobalVars.State(Mode::OD).VideoDevice, 0);
    // At least two audio encoders are needed for index 1 to be valid and kept, unlike the
    // out-of-range video index, which becomes 0.
    ASSERT_GE(window->VideoGrabber->AudioCompressorsCount(), 2);
    EXPECT_EQ(window->VideoGrabber->settings().VideoCompressor, 0);
    EXPECT_EQ(window->VideoGrabber->settings().AudioCompressor, 1);
}

TEST_F(MainWindowTest, EnteringACaptureModeSelectsTheFirstDeviceOfTheKind) {
    TfrmMain& w = create();
    const struct {
        QAction* action;
        const char* device;
    } cases[] = {{w.ActionDVCapture, "Kavori Test Camcorder"},
                 {w.ActionTVTunerCapture, "Kavori Test Tuner"},
                 {w.ActionOtherDeviceCapture, "Kavori Test Camera"}};
    for (const auto& c : cases) {
        c.action->trigger();
        EXPECT_EQ(w.VideoGrabber->VideoDeviceName(w.VideoGrabber->VideoDevice()),
                  QString::fromLatin1(c.device));
    }
}

TEST_F(MainWindowTest, FileBrowseTakesTheFolderSetOfTheKindLeft) {
    TfrmMain& w = create();
    // A non-default TV folder and folder index, set before entering TV, must be carried into File
    // Browse.
    GlobalVars.State(Mode::TV).Path = storage + "TV/Mine/";
    GlobalVars.State(Mode::TV).PathIndex = 2;
    w.ActionTVTunerCapture->trigger();
    w.ActionFileBrowse->trigger();
    EXPECT_EQ(GlobalVars.State(Mode::FileBrowse).Path, storage + "TV/Mine/");
    EXPECT_EQ(GlobalVars.State(Mode::FileBrowse).Folder, GlobalVars.State(Mode::TV).Folder);
    EXPECT_EQ(GlobalVars.State(Mode::FileBrowse).DefaultFolder,
              GlobalVars.State(Mode::TV).DefaultFolder);
    EXPECT_EQ(GlobalVars.State(Mode::FileBrowse).PathIndex, 2);
    // The Select menu disables only the kind whose folders File Browse took.
    EXPECT_TRUE(w.mniSelect_DV->isEnabled());
    EXPECT_FALSE(w.mniSelect_TV->isEnabled());
    EXPECT_TRUE(w.mniSelect_OD->isEnabled());
    EXPECT_FALSE(w.VideoGrabber->IsPreviewing());

    // From Home with a camera present: the other-device folders.
    w.ActionHome->trigger();
    w.ActionFileBrowse->trigger();
    EXPECT_EQ(GlobalVars.State(Mode::FileBrowse).Folder, GlobalVars.State(Mode::OD).Folder);
    EXPECT_FALSE(w.mniSelect_OD->isEnabled());

    w.mniSelect_DV->trigger();
    // Kind 0 is Mode::DV in the enum order that modeNames follows.
    EXPECT_EQ(library->calls.last(), QStringLiteral("SelectBrowseKind 0"));
}

TEST_F(MainWindowTest, CaptureLooks) {
    TfrmMain& w = create();
    struct Buttons {
        QAction* enter;
        PictureButton* start;
        PictureButton* shot;
    } modes[] = {{w.ActionDVCapture, w.btnDVStart, w.btnDVShotFrame},
                 {w.ActionTVTunerCapture, w.btnTVStart, w.btnTVShotFrame},
                 {w.ActionOtherDeviceCapture, w.btnODStart, w.btnODShotFrame}};
    const struct {
        int look;
        bool enabled;
        const QString* start;
        const QString* connect;
    } looks[] = {{0, true, &IDS_MAIN_BUTTON_STARTRECORDING, &IDS_MAIN_BUTTON_DISCONNECT},
                 {1, true, &IDS_MAIN_BUTTON_STOPRECORDING, &IDS_MAIN_BUTTON_DISCONNECT},
                 {2, false, &IDS_MAIN_BUTTON_STARTRECORDING, &IDS_MAIN_BUTTON_CONNECT}};
    // Each capture mode is entered, then each look is applied to it in turn.
    for (const Buttons& m : modes) {
        m.enter->trigger();
        for (const auto& l : looks) {
            // Look 0 is connected and idle, 1 is recording, and 2 is disconnected, which disables
            // start, shot and the DV command button.
            w.UpdateCaptureButtons(l.look);
            SCOPED_TRACE(
                QString("mode %1 look %2").arg(int(GlobalVars.Mode)).arg(l.look).toStdString());
            EXPECT_EQ(m.start->isEnabled(), l.enabled);
            EXPECT_EQ(m.start->text(), *l.start);
            EXPECT_EQ(m.start->hint(), *l.start);
            EXPECT_EQ(m.shot->isEnabled(), l.enabled);
            EXPECT_EQ(w.btnConnect->hint(), *l.connect);
            // btnConnect carries its text only as a hint, never as a caption.
            EXPECT_TRUE(w.btnConnect->text().isEmpty());
            if (GlobalVars.Mode == Mode::DV) {
                EXPECT_EQ(w.btnDVCommand->isEnabled(), l.enabled);
            }
        }
    }
    // Home and File Browse: the call changes nothing.
    for (QAction* other : {w.ActionFileBrowse, w.ActionHome}) {
        other->trigger();
        const QString hint = w.btnConnect->hint();
        const bool odStart = w.btnODStart->isEnabled();
        // Passes a look that would change the hint if it were applied, so an unchanged hint proves
        // the call was ignored.
        w.UpdateCaptureButtons(hint == IDS_MAIN_BUTTON_CONNECT ? 0 : 2);
        EXPECT_EQ(w.btnConnect->hint(), hint);
        EXPECT_EQ(w.btnODStart->isEnabled(), odStart);
    }
}

TEST_F(MainWindowTest, HomeHoverTexts) {
    TfrmMain& w = create();
    const struct {
        PictureButton* button;
        const QString* text;
    } cases[] = {{w.btnDV, &IDS_MAIN_LABEL_DVEXPLAIN},
                 {w.btnTV, &IDS_MAIN_LABEL_TVEXPLAIN},
                 {w.btnOD, &IDS_MAIN_LABEL_OTHERDEVICEEXPLAIN},
                 {w.btnBF, &IDS_MAIN_LABEL_BROWSEFILEEXPLAIN}};
    for (const auto& c : cases) {
        QEvent enter(QEvent::Enter);
        // Enter and Leave are sent directly to each card, with no real mouse movement; Leave must
        // restore "Ready!".
        QCoreApplication::sendEvent(c.button, &enter);
        EXPECT_EQ(w.lblExplain->text(), *c.text);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(c.button, &leave);
        EXPECT_EQ(w.lblExplain->text(), QStringLiteral("Ready!"));
    }
}

// Every request fills the screen and every return docks the video where it was, however
// often and by whichever way: the button, a double click on the video, Escape.
TEST_F(MainWindowTest, FullScreenFillsTheScreenOnEveryRequest) {
    using Way = void (*)(TfrmMain&);
    // Each way is a plain function, so a case can pair any request with any return.
    const Way button = [](TfrmMain& w) { w.ActionFullScreen->trigger(); };
    const Way doubleClick = [](TfrmMain& w) {
        QTest::mouseDClick(w.VideoView, Qt::LeftButton, {}, w.VideoView->rect().center());
    };
    const Way escape = [](TfrmMain& w) { QTest::keyClick(w.VideoView, Qt::Key_Escape); };
    struct Case {
        const char* name;
        Way request, back;
    };
    const Case cases[] = {
        {"button, Escape", button, escape},
        {"button, button", button, button},
        {"double click, Escape", doubleClick, escape},
        {"double click, double click", doubleClick, doubleClick},
    };
    TfrmMain& w = create();
    for (Mode mode : {Mode::OD, Mode::DV}) {
        (mode == Mode::OD ? w.ActionOtherDeviceCapture : w.ActionDVCapture)->trigger();
        // Recorded before the first request, so every return is compared with the first docked
        // place, not the previous one.
        const QRect docked = w.VideoView->geometry();
        ASSERT_FALSE(docked.isEmpty());
        const QRect screen = w.screen()->geometry();
        // Three rounds of four cases each check that repeated requests keep working, not only the
        // first.
        for (int round = 1; round <= 3; ++round) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(modeNames[size_t(mode)]) + ", " + c.name + ", round " +
                             std::to_string(round));
                c.request(w);
                EXPECT_TRUE(w.VideoGrabber->Display_FullScreen());
                // Stops the case if the video did not become a top-level window, since the
                // geometry checks below would be meaningless.
                ASSERT_TRUE(w.VideoView->isWindow());
                EXPECT_TRUE(testsupport::waitFor(
                    [&] { return w.VideoView->isVisible() && w.VideoView->geometry() == screen; },
                    std::chrono::seconds(20)))
                    << "full screen at " << w.VideoView->geometry().width() << "x"
                    << w.VideoView->geometry().height() << "+" << w.VideoView->x() << "+"
                    << w.VideoView->y();
                EXPECT_TRUE(w.VideoView->isFullScreen());

                c.back(w);
                EXPECT_FALSE(w.VideoGrabber->Display_FullScreen());
                // Back in the window, the video must be a child of pnlImage again, at its original
                // geometry.
                ASSERT_EQ(w.VideoView->parentWidget(), w.pnlImage);
                EXPECT_TRUE(w.VideoView->isVisible());
                EXPECT_EQ(w.VideoView->geometry(), docked);
                EXPECT_FALSE(w.VideoView->isFullScreen());
            }
        }
    }
}
