/*
 * Builds the frameless 640×480 main window in code and drives its start-up. The constructor makes
 * the capture engine with a deferred start-up, then the actions, the fixed-geometry controls, the
 * menus, timers, skin targets and engine connections. FormCreate then loads defaults, Capture.ini,
 * the texts and the skin, and leaves only the Home page usable. On the first show, showEvent
 * starts the engine's start-up behind the visible window; OnStartedUp reaches FinishStartup, which
 * checks the codec indexes again, lists the devices and enables each capture kind that has one.
 * eventFilter keeps the docked panels laid out and handles hovering over the Home cards and the
 * full-screen video's close and Escape.
 */
#include "main/MainUnit.h"

#include "core/Config.h"
#include "core/FolderSelection.h"
#include "dialogs/FormWaiting.h"
#include "lang/ResStr.h"
#include "library/MediaLibrary.h"
#include "main/OverlayPicture.h"
#include "platform/desktop/WindowCloseRequests.h"
#include "platform/recovery/RecoveryJournal.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/SkinBackground.h"
#include "platform/widgets/VideoWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <climits>

namespace {

// The parent owns the new button; the fixed rectangle is the built-in layout, which docking and
// skins may change later.
PictureButton* makeButton(QWidget* parent, const char* name, int left, int top, int width,
                          int height) {
    auto* button = new PictureButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, height);
    return button;
}

ImagePanel* makePanel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* panel = new ImagePanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(left, top, width, height);
    return panel;
}

// Adding the action to owner is what lets its shortcut fire at all; an empty sequence leaves the
// action without a shortcut.
QAction* makeAction(QWidget* owner, const char* name, const QString& caption,
                    const QKeySequence& shortcut = QKeySequence()) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Shortcuts work anywhere in the window, whichever control has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    return action;
}

// The menu owns the returned item; callers connect its triggered signal themselves.
QAction* makeItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

// A click triggers the action, so the button, the shortcut and any menu item all reach the same
// handler.
void bind(PictureButton* button, QAction* action) {
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

// Capture.ini names a picture that is there but cannot be loaded: the application's
// standard error box, as a start-up with a damaged overlay picture always showed.
void reportConfigError(const QString& message) {
    MessageBoxes::desktop().show(nullptr, QMessageBox::Critical, ProductName, message);
}

} // namespace

// FOverlay exists before the body runs, because the engine's frame overlay draws with it.
TfrmMain::TfrmMain(const MainPlugins& plugins, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FPlugins(plugins),
      FOverlay(std::make_unique<OverlayPicture>()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProductName);
    QFont tahoma = font();
    tahoma.setPointSize(8);
    setFont(tahoma);
    // The fixed size matches imgMain's 640×480 background and the absolute coordinates used in
    // CreateControls.
    setFixedSize(640, 480);

    // Deferred: nothing is started here; showEvent calls BeginStartUp once the window is visible,
    // and OnStartedUp leads to FinishStartup.
    VideoGrabber = new CaptureEngine(this, CaptureEngine::StartUp::Deferred);
    connect(VideoGrabber, &CaptureEngine::OnStartedUp, this, &TfrmMain::FinishStartup);
    VideoGrabber->setJournalFolder(RecoveryJournal::defaultFolder());
    // The order matters. The actions must exist before CreateControls binds buttons to them.
    // btnSelectPath must exist before CreateMenus connects it. FillSkinTargets copies controls
    // that CreateControls made. ConnectEngine uses VideoView and the timers. FormCreate comes last
    // because it needs all of these.
    CreateActions();
    CreateControls();
    CreateMenus();
    CreateTimers();
    FillSkinTargets();
    FillLibraryControls();
    ConnectEngine();
    FormCreate();

    connect(qApp, &QGuiApplication::commitDataRequest, this, &TfrmMain::commitDataRequest);
    // Whatever ends the event loop (a quit from elsewhere, the last window closed) still
    // finalises a recording and saves the settings before the window goes away.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TfrmMain::ShutDown);
    // Paired with RemoveEndHandlers in the destructor.
    InstallEndHandlers();
}

// ShutDown runs here as well as from aboutToQuit, so a window destroyed without quitting the
// application still finalises.
TfrmMain::~TfrmMain() {
    ShutDown();
    RemoveEndHandlers();
    // The engine goes before the overlay picture its streaming thread draws with.
    VideoGrabber->setOnFrameOverlayUsingDC(nullptr);
    delete VideoGrabber;
    VideoGrabber = nullptr;
    delete frmWaiting;
}

void TfrmMain::CreateControls() {
    // A full-window background, lowered at the end of this method so that every other control
    // draws above it.
    imgMain = new SkinBackground(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setGeometry(0, 0, 640, 480);

    imgSoftName = makePanel(this, "imgSoftName", 204, 28, 306, 62);
    imgSoftName->setDragsWindow(true);

    // The title-row buttons along the top right, raised at the end of this method above the pages.
    btnClose = makeButton(this, "btnClose", 614, 2, 19, 20);
    btnHelp = makeButton(this, "btnHelp", 593, 2, 19, 20);
    btnMin = makeButton(this, "btnMin", 573, 2, 19, 20);
    btnHome = makeButton(this, "btnHome", 217, 32, 54, 54);
    btnEmail = makeButton(this, "btnEmail", 290, 32, 54, 54);
    btnSetting = makeButton(this, "btnSetting", 355, 28, 54, 54);
    btnDeviceSetting = makeButton(this, "btnDeviceSetting", 436, 28, 54, 54);
    btnFullScreen = makeButton(this, "btnFullScreen", 485, 32, 54, 54);
    btnConnect = makeButton(this, "btnConnect", 526, 16, 54, 54);

    // Home page.
    pnlHome = makePanel(this, "pnlHome", 5, 146, 632, 325);
    pnlHome->setAutoSizeToPicture(true);
    btnDV = makeButton(pnlHome, "btnDV", 56, 72, 108, 108);
    btnTV = makeButton(pnlHome, "btnTV", 200, 68, 108, 108);
    btnOD = makeButton(pnlHome, "btnOD", 348, 60, 108, 108);
    btnBF = makeButton(pnlHome, "btnBF", 480, 52, 108, 108);
    btnBF->setCentered(true);
    lblExplain = new QLabel(pnlHome);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    lblExplain->setGeometry(60, 246, 489, 27);
    lblExplain->setAlignment(Qt::AlignCenter);
    QFont explainFont = font();
    explainFont.setPointSize(10);
    explainFont.setBold(true);
    lblExplain->setFont(explainFont);
    QPalette explainPalette = lblExplain->palette();
    explainPalette.setColor(QPalette::WindowText, QColor(0, 10, 134));
    lblExplain->setPalette(explainPalette);
    // Enter and Leave on the cards reach eventFilter, which passes them to btnDVMouseEnter and
    // btnDVMouseExit.
    for (PictureButton* button : {btnDV, btnTV, btnOD, btnBF})
        button->installEventFilter(this);
    // The mode cards' names and the page's title are drawn in the user's language where the
    // skin places them (a skin with the words in its pictures does not).
    QFont captionFont = font();
    captionFont.setPixelSize(12);
    captionFont.setBold(true);
    for (PictureButton* button : {btnDV, btnTV, btnOD, btnBF}) {
        button->setFont(captionFont);
        button->setCaptionWordWrap(true);
        button->setCaptionVisible(false);
    }
    lblWhatToDo = new QLabel(pnlHome);
    lblWhatToDo->setObjectName(QStringLiteral("lblWhatToDo"));
    lblWhatToDo->setAlignment(Qt::AlignCenter);
    QFont titleFont = font();
    titleFont.setPixelSize(11);
    titleFont.setCapitalization(QFont::AllUppercase);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    lblWhatToDo->setFont(titleFont);
    // It starts hidden and without a geometry; only the skin decides whether and where it shows.
    lblWhatToDo->hide();

    // Work page: browse column.
    pnlDV = makePanel(this, "pnlDV", 1, 80, 638, 394);
    pnlDV->setAutoSizeToPicture(true);
    // The browse column takes the left part of the work page; pnlWorkSpace starts at x 255.
    pnlBrowse = makePanel(pnlDV, "pnlBrowse", 14, 0, 213, 389);
    pnlPathCommand = makePanel(pnlBrowse, "pnlPathCommand", 0, 0, 213, 40);
    cmbPath = new QComboBox(pnlPathCommand);
    cmbPath->setObjectName(QStringLiteral("cmbPath"));
    cmbPath->setGeometry(4, 8, 117, 23);
    btnSelectPath = makeButton(pnlPathCommand, "btnSelectPath", 125, 8, 29, 23);
    // btnSelectPath and btnNewPath share one rectangle.
    btnNewPath = makeButton(pnlPathCommand, "btnNewPath", 125, 8, 29, 23);
    btnRenamePath = makeButton(pnlPathCommand, "btnRenamePath", 155, 8, 29, 23);
    btnDeletePath = makeButton(pnlPathCommand, "btnDeletePath", 184, 8, 29, 23);
    pnlBrowseCommand = makePanel(pnlBrowse, "pnlBrowseCommand", 0, 352, 213, 37);
    btnShowAll = makeButton(pnlBrowseCommand, "btnShowAll", 4, 4, 33, 29);
    btnShowImage = makeButton(pnlBrowseCommand, "btnShowImage", 47, 4, 33, 29);
    btnShowVideo = makeButton(pnlBrowseCommand, "btnShowVideo", 88, 4, 33, 29);
    // FolderSelection reports the entry it selected. The callback shows that entry in cmbPath
    // without raising cmbPath's change signal, and enables rename and delete only for user
    // folders. An index below 0 or past the list's end, such as 0 on an empty list, changes
    // nothing.
    FFolderSelection =
        std::make_unique<FolderSelection>(GlobalVars, *VideoGrabber, [this](int entry) {
            // Without a library the list stays empty.
            if (entry < 0 || entry >= cmbPath->count())
                return;
            if (cmbPath->currentIndex() != entry) {
                const QSignalBlocker blocker(cmbPath);
                cmbPath->setCurrentIndex(entry);
            }
            // Entries below FolderEntry::FirstUser cannot be renamed or deleted.
            const bool user = entry >= FolderEntry::FirstUser;
            btnRenamePath->setEnabled(user);
            btnDeletePath->setEnabled(user);
        });
    // The library is optional; FLibrary stays null without the plugin, and later code tests it
    // before each use.
    if (FPlugins.library)
        FLibrary = FPlugins.library(*this);
    if (FLibrary && FLibrary->view()) {
        imvViewer = FLibrary->view();
        // The library's view becomes a child of the browse column.
        imvViewer->setParent(pnlBrowse);
    } else {
        // Without a library the column keeps an empty white view area.
        imvViewer = new QWidget(pnlBrowse);
        imvViewer->setAutoFillBackground(true);
        QPalette white = imvViewer->palette();
        white.setColor(QPalette::Window, Qt::white);
        imvViewer->setPalette(white);
    }
    imvViewer->setObjectName(QStringLiteral("imvViewer"));
    // Resize, Show and Hide on these three panels make eventFilter call DockBrowseColumn.
    for (QWidget* watched :
         {static_cast<QWidget*>(pnlBrowse), static_cast<QWidget*>(pnlPathCommand),
          static_cast<QWidget*>(pnlBrowseCommand)})
        watched->installEventFilter(this);

    // Work page: video area and the command bars docked below it.
    pnlWorkSpace = makePanel(pnlDV, "pnlWorkSpace", 255, 0, 383, 394);
    pnlImage = new QWidget(pnlWorkSpace);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    pnlImage->setAutoFillBackground(true);
    QPalette black = pnlImage->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlImage->setPalette(black);
    // VideoView draws the engine's display; the window filters its events for the full-screen
    // Escape and close handling.
    VideoView = new VideoWidget(pnlImage);
    VideoView->setObjectName(QStringLiteral("VideoView"));
    VideoView->setDisplay(VideoGrabber->display());
    VideoView->installEventFilter(this);
    // pnlImage is watched so that a change in its size or visibility docks the work space again.
    pnlImage->installEventFilter(this);

    // Each command bar ends at the work space's bottom edge: 339+55, 342+52, 340+54 and, for
    // pnlBFCommand, 337+57 each make 394, the height of pnlWorkSpace.
    pnlDVCommand = makePanel(pnlWorkSpace, "pnlDVCommand", 0, 339, 383, 55);
    btnDVCaptureSetting = makeButton(pnlDVCommand, "btnDVCaptureSetting", 10, 20, 130, 26);
    btnDVCommand = makeButton(pnlDVCommand, "btnDVCommand", 150, 20, 26, 26);
    btnDVStart = makeButton(pnlDVCommand, "btnDVStart", 200, 20, 60, 26);
    btnDVShotFrame = makeButton(pnlDVCommand, "btnDVShotFrame", 290, 20, 80, 26);

    pnlTVCommand = makePanel(pnlWorkSpace, "pnlTVCommand", 0, 342, 383, 52);
    btnTVCaptureSetting = makeButton(pnlTVCommand, "btnTVCaptureSetting", 10, 20, 130, 26);
    btnTVStart = makeButton(pnlTVCommand, "btnTVStart", 190, 20, 60, 26);
    btnTVShotFrame = makeButton(pnlTVCommand, "btnTVShotFrame", 280, 20, 80, 26);

    pnlODCommand = makePanel(pnlWorkSpace, "pnlODCommand", 0, 340, 383, 54);
    btnODCaptureSetting = makeButton(pnlODCommand, "btnODCaptureSetting", 10, 20, 130, 26);
    btnODStart = makeButton(pnlODCommand, "btnODStart", 190, 20, 60, 26);
    btnODShotFrame = makeButton(pnlODCommand, "btnODShotFrame", 280, 20, 80, 26);
    // The capture setting caption sits right of the button's icon; captions on the dark
    // command bars are light, dimmed while the button is disabled.
    for (PictureButton* button : {btnDVCaptureSetting, btnTVCaptureSetting, btnODCaptureSetting})
        button->setCaptionRect(QRect(26, 0, 100, 26));
    // The Start caption sits right of the button's recording light, so a longer word of
    // another language does not run over it.
    for (PictureButton* button : {btnDVStart, btnTVStart, btnODStart})
        button->setCaptionRect(QRect(18, 0, 41, 26));
    // Active and Inactive share the light text, so the captions do not change when the window
    // loses focus; Disabled uses the dimmer blue-grey.
    for (PictureButton* button : {btnDVCaptureSetting, btnTVCaptureSetting, btnODCaptureSetting,
                                  btnDVStart, btnTVStart, btnODStart}) {
        QPalette light = button->palette();
        light.setColor(QPalette::Active, QPalette::ButtonText, QColor(0xEE, 0xF3, 0xF9));
        light.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0xEE, 0xF3, 0xF9));
        light.setColor(QPalette::Active, QPalette::BrightText, QColor(0xEE, 0xF3, 0xF9));
        light.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7D, 0x8B, 0xA0));
        button->setPalette(light);
    }

    pnlBFCommand = makePanel(pnlWorkSpace, "pnlBFCommand", 0, 337, 383, 57);
    trkPlayProccess = new QSlider(Qt::Horizontal, pnlBFCommand);
    trkPlayProccess->setObjectName(QStringLiteral("trkPlayProccess"));
    trkPlayProccess->setGeometry(4, 4, 375, 20);
    trkPlayProccess->setTickPosition(QSlider::NoTicks);
    btnHead = makeButton(pnlBFCommand, "btnHead", 4, 29, 26, 26);
    btnBack = makeButton(pnlBFCommand, "btnBack", 39, 29, 26, 26);
    btnPause = makeButton(pnlBFCommand, "btnPause", 74, 29, 26, 26);
    btnPlay = makeButton(pnlBFCommand, "btnPlay", 109, 29, 26, 26);
    btnStop = makeButton(pnlBFCommand, "btnStop", 143, 29, 26, 26);
    btnRewinds = makeButton(pnlBFCommand, "btnRewinds", 179, 29, 26, 26);
    btnFastForwards = makeButton(pnlBFCommand, "btnFastForwards", 213, 29, 26, 26);
    btnEnd = makeButton(pnlBFCommand, "btnEnd", 248, 29, 26, 26);
    btnBFShotFrame = makeButton(pnlBFCommand, "btnBFShotFrame", 305, 30, 80, 26);
    btnBFShotFrame->setCentered(true);

    // A change in any of these panels' size or visibility makes eventFilter call DockWorkSpace.
    for (ImagePanel* panel : {pnlWorkSpace, pnlDVCommand, pnlTVCommand, pnlODCommand, pnlBFCommand})
        panel->installEventFilter(this);

    // Buttons bound to actions.
    bind(btnClose, ActionClose);
    bind(btnHome, ActionHome);
    bind(btnEmail, ActionEmail);
    bind(btnSetting, ActionSettings);
    bind(btnDeviceSetting, ActionDeviceSettings);
    bind(btnFullScreen, ActionFullScreen);
    // The button's hint switches between connect and disconnect (ApplyMainTexts), but a click
    // always triggers ActionDisconnect.
    bind(btnConnect, ActionDisconnect);
    bind(btnDV, ActionDVCapture);
    bind(btnTV, ActionTVTunerCapture);
    bind(btnOD, ActionOtherDeviceCapture);
    bind(btnBF, ActionFileBrowse);
    // The three capture bars' shot buttons go through actShotFrame (F2), while btnBFShotFrame has
    // its own click handler; both paths end in StartBurst.
    for (PictureButton* shot : {btnDVShotFrame, btnTVShotFrame, btnODShotFrame})
        bind(shot, actShotFrame);
    connect(btnMin, &QAbstractButton::clicked, this, &TfrmMain::btnMinClick);
    connect(btnHelp, &QAbstractButton::clicked, this, &TfrmMain::btnHelpClick);
    connect(btnDVStart, &QAbstractButton::clicked, this, &TfrmMain::btnDVStartClick);
    connect(btnTVStart, &QAbstractButton::clicked, this, &TfrmMain::btnTVStartClick);
    connect(btnODStart, &QAbstractButton::clicked, this, &TfrmMain::btnODStartClick);
    connect(btnDVCaptureSetting, &QAbstractButton::clicked, this,
            &TfrmMain::btnDVCaptureSettingClick);
    connect(btnTVCaptureSetting, &QAbstractButton::clicked, this,
            &TfrmMain::btnTVCaptureSettingClick);
    connect(btnODCaptureSetting, &QAbstractButton::clicked, this,
            &TfrmMain::btnODCaptureSettingClick);
    connect(btnDVCommand, &QAbstractButton::clicked, this, &TfrmMain::btnDVCommandClick);
    connect(btnBFShotFrame, &QAbstractButton::clicked, this, &TfrmMain::btnBFShotFrameClick);
    connect(VideoView, &VideoWidget::doubleClicked, this, &TfrmMain::VideoGrabberDblClick);

    // Start-up order of the built-in design: the background at the back, the pages above it,
    // the title-row buttons on top.
    imgMain->lower();
    // Each raise puts its button above the ones raised before it, so the title row ends up in
    // front of the pages.
    for (PictureButton* button : {btnClose, btnHelp, btnMin, btnHome, btnEmail, btnSetting,
                                  btnDeviceSetting, btnFullScreen, btnConnect})
        button->raise();
}

// The captions are English defaults. The Navigate items copy them in CreateMenus, and
// ApplyMainTexts later replaces the menu texts, including those of the file actions that the File
// menu shares.
void TfrmMain::CreateActions() {
    ActionDVCapture = makeAction(this, "ActionDVCapture", QStringLiteral("DV Capture"));
    ActionTVTunerCapture =
        makeAction(this, "ActionTVTunerCapture", QStringLiteral("TV Tuner Capture"));
    ActionOtherDeviceCapture =
        makeAction(this, "ActionOtherDeviceCapture", QStringLiteral("Other Device Capture"));
    ActionFileBrowse = makeAction(this, "ActionFileBrowse", QStringLiteral("File Browse"));
    ActionHome = makeAction(this, "ActionHome", QStringLiteral("Home"));
    ActionEmail = makeAction(this, "ActionEmail", QStringLiteral("E-Mail"));
    ActionPrint = makeAction(this, "ActionPrint", QStringLiteral("Print"));
    ActionSettings = makeAction(this, "ActionSettings", QStringLiteral("Settings"));
    ActionDeviceSettings =
        makeAction(this, "ActionDeviceSettings", QStringLiteral("Device Setting"));
    ActionDisconnect = makeAction(this, "ActionDisconnect", QStringLiteral("Disconnect"));
    ActionFullScreen = makeAction(this, "ActionFullScreen", QStringLiteral("Full Screen"));
    ActionNavigate = makeAction(this, "ActionNavigate", QStringLiteral("Navigate"));
    ActionClose = makeAction(this, "ActionClose", QStringLiteral("Close"));
    ActionHelp =
        makeAction(this, "ActionHelp", QStringLiteral("Help Content"), QKeySequence(Qt::Key_F1));
    ActionOpen =
        makeAction(this, "ActionOpen", QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionCopy =
        makeAction(this, "ActionCopy", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionDelete =
        makeAction(this, "ActionDelete", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete));
    ActionRename =
        makeAction(this, "ActionRename", QStringLiteral("Rename"), QKeySequence(Qt::Key_F3));
    ActionPlay =
        makeAction(this, "ActionPlay", QStringLiteral("Play"), QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionRefresh =
        makeAction(this, "ActionRefresh", QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5));
    actShotFrame =
        makeAction(this, "actShotFrame", QStringLiteral("Shot Frame"), QKeySequence(Qt::Key_F2));

    connect(ActionDVCapture, &QAction::triggered, this, &TfrmMain::ActionDVCaptureExecute);
    connect(ActionTVTunerCapture, &QAction::triggered, this,
            &TfrmMain::ActionTVTunerCaptureExecute);
    connect(ActionOtherDeviceCapture, &QAction::triggered, this,
            &TfrmMain::ActionOtherDeviceCaptureExecute);
    connect(ActionFileBrowse, &QAction::triggered, this, &TfrmMain::ActionFileBrowseExecute);
    connect(ActionHome, &QAction::triggered, this, &TfrmMain::ActionHomeExecute);
    connect(ActionEmail, &QAction::triggered, this, &TfrmMain::ActionEmailExecute);
    connect(ActionSettings, &QAction::triggered, this, &TfrmMain::ActionSettingsExecute);
    connect(ActionDeviceSettings, &QAction::triggered, this,
            &TfrmMain::ActionDeviceSettingsExecute);
    connect(ActionDisconnect, &QAction::triggered, this, &TfrmMain::ActionDisconnectExecute);
    connect(ActionFullScreen, &QAction::triggered, this, &TfrmMain::ActionFullScreenExecute);
    connect(ActionNavigate, &QAction::triggered, this, &TfrmMain::ActionNavigateExecute);
    connect(ActionClose, &QAction::triggered, this, &TfrmMain::ActionCloseExecute);
    connect(ActionHelp, &QAction::triggered, this, &TfrmMain::ActionHelpExecute);
    connect(actShotFrame, &QAction::triggered, this, &TfrmMain::actShotFrameExecute);
    // ActionPrint does nothing; ActionOpen, ActionCopy, ActionDelete, ActionRename,
    // ActionPlay and ActionRefresh are the media library's, which connects them itself.
}

void TfrmMain::CreateMenus() {
    PopupMenuNavigate = new QMenu(this);
    PopupMenuNavigate->setObjectName(QStringLiteral("PopupMenuNavigate"));
    // The items copy the actions' captions once at creation and are not linked to them; triggering
    // an item triggers its action.
    mniDV = makeItem(PopupMenuNavigate, "mniDV", ActionDVCapture->text());
    mniTV = makeItem(PopupMenuNavigate, "mniTV", ActionTVTunerCapture->text());
    mniOD = makeItem(PopupMenuNavigate, "mniOD", ActionOtherDeviceCapture->text());
    mniBF = makeItem(PopupMenuNavigate, "mniBF", ActionFileBrowse->text());
    connect(mniDV, &QAction::triggered, ActionDVCapture, &QAction::trigger);
    connect(mniTV, &QAction::triggered, ActionTVTunerCapture, &QAction::trigger);
    connect(mniOD, &QAction::triggered, ActionOtherDeviceCapture, &QAction::trigger);
    connect(mniBF, &QAction::triggered, ActionFileBrowse, &QAction::trigger);

    mnuSelectDeviceType = new QMenu(this);
    mnuSelectDeviceType->setObjectName(QStringLiteral("mnuSelectDeviceType"));
    mniSelect_DV = makeItem(mnuSelectDeviceType, "mniSelect_DV", QStringLiteral("&Digital Video"));
    mniSelect_TV = makeItem(mnuSelectDeviceType, "mniSelect_TV", QStringLiteral("&TV Tuner"));
    mniSelect_OD = makeItem(mnuSelectDeviceType, "mniSelect_OD", QStringLiteral("&Others"));
    connect(mniSelect_DV, &QAction::triggered, this, &TfrmMain::mniSelect_DVClick);
    connect(mniSelect_TV, &QAction::triggered, this, &TfrmMain::mniSelect_TVClick);
    connect(mniSelect_OD, &QAction::triggered, this, &TfrmMain::mniSelect_ODClick);
    // The menu opens one pixel below the button's lower edge: for the 23-pixel-high button, 24
    // pixels below its top.
    connect(btnSelectPath, &QAbstractButton::clicked, this, [this] {
        mnuSelectDeviceType->popup(
            btnSelectPath->mapToGlobal(QPoint(0, btnSelectPath->height() + 1)));
    });

    mnuHelp = new QMenu(this);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mniHelp = makeItem(mnuHelp, "mniHelp", QStringLiteral("Help Content"));
    mniHelp->setShortcut(ActionHelp->shortcut());
    // The window's own ActionHelp owns F1; the menu only shows the key.
    mniHelp->setShortcutContext(Qt::WidgetShortcut);
    connect(mniHelp, &QAction::triggered, ActionHelp, &QAction::trigger);
    mnuHelp->addSeparator();
    mnuLanguage = mnuHelp->addMenu(QStringLiteral("Language"));
    mnuLanguage->setObjectName(QStringLiteral("mnuLanguage"));
    mniOnlineResources =
        makeItem(mnuHelp, "mniOnlineResources", QStringLiteral("Online Resources"));
    connect(mniOnlineResources, &QAction::triggered, this, &TfrmMain::mniOnlineResourcesClick);
    mnuHelp->addSeparator();
    mniAbout = makeItem(mnuHelp, "mniAbout", QStringLiteral("About..."));
    connect(mniAbout, &QAction::triggered, this, &TfrmMain::mniAboutClick);

    mnuDVCommand = new QMenu(this);
    mnuDVCommand->setObjectName(QStringLiteral("mnuDVCommand"));
    // The two arrays are aligned by position. Position i fills a member and names it, stores i as
    // the item's data and passes i to DVCommandClick; for example, position 6 makes mniRecord,
    // which calls DVCommandClick(6). A new command needs an entry at the same position in both
    // arrays and a higher loop limit than 16.
    QAction** commands[] = {&mniDVPlay,
                            &mniStop,
                            &mniFreeze,
                            &mniThaw,
                            &mniFf,
                            &mniRew,
                            &mniRecord,
                            &mniRecordFreeze,
                            &mniRecordStrobe,
                            &mniStepFwd,
                            &mniStepRev,
                            &mniModeShuttle,
                            &mniPlayFastestFwd,
                            &mniPlaySlowestFwd,
                            &mniPlayFastestRev,
                            &mniPlaySlowestRev};
    const char* commandNames[] = {"mniDVPlay",
                                  "mniStop",
                                  "mniFreeze",
                                  "mniThaw",
                                  "mniFf",
                                  "mniRew",
                                  "mniRecord",
                                  "mniRecordFreeze",
                                  "mniRecordStrobe",
                                  "mniStepFwd",
                                  "mniStepRev",
                                  "mniModeShuttle",
                                  "mniPlayFastestFwd",
                                  "mniPlaySlowestFwd",
                                  "mniPlayFastestRev",
                                  "mniPlaySlowestRev"};
    for (int index = 0; index < 16; ++index) {
        *commands[index] = makeItem(mnuDVCommand, commandNames[index], QString());
        (*commands[index])->setData(index);
        connect(*commands[index], &QAction::triggered, this,
                [this, index] { DVCommandClick(index); });
    }
    mnuDVCommand->addSeparator();
    // Checkable: mniCaptureWholeTapeClick and WholeTapeFinished keep its check in line with
    // whether the whole-tape capture runs.
    mniCaptureWholeTape = makeItem(mnuDVCommand, "mniCaptureWholeTape", QString());
    mniCaptureWholeTape->setCheckable(true);
    connect(mniCaptureWholeTape, &QAction::triggered, this, &TfrmMain::mniCaptureWholeTapeClick);

    mnuFile = new QMenu(this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addAction(ActionOpen);
    mnuFile->addAction(ActionCopy);
    mnuFile->addAction(ActionDelete);
    mnuFile->addAction(ActionRename);
    mnuFile->addAction(ActionPlay);
    mnuFile->addSeparator();
    mnuFile->addAction(ActionRefresh);
    // The mniFile_ names are aliases of the library's actions, not separate items, so setting an
    // item's text renames the action.
    mniFile_Open = ActionOpen;
    mniFile_Copy = ActionCopy;
    mniFile_Delete = ActionDelete;
    mniFile_Rename = ActionRename;
    mniFile_Refresh = ActionRefresh;
    mniFile_Play = ActionPlay;
}

void TfrmMain::CreateTimers() {
    // Single-shot: 500 ms after FormShow it brings the window up and to the front.
    TimerShowControls = new QTimer(this);
    TimerShowControls->setObjectName(QStringLiteral("TimerShowControls"));
    TimerShowControls->setInterval(500);
    TimerShowControls->setSingleShot(true);
    connect(TimerShowControls, &QTimer::timeout, this, &TfrmMain::TimerShowControlsTimer);

    // Every 10 s while running; tmrAutoShotFrameTimer still checks the auto-shot setting, the
    // connection and the mode on each tick.
    tmrAutoShotFrame = new QTimer(this);
    tmrAutoShotFrame->setObjectName(QStringLiteral("tmrAutoShotFrame"));
    tmrAutoShotFrame->setInterval(10000);
    connect(tmrAutoShotFrame, &QTimer::timeout, this, &TfrmMain::tmrAutoShotFrameTimer);

    // Started by OnRecordingStarted in ConnectEngine; it refreshes the recording status once a
    // second.
    tmrRecordingStatus = new QTimer(this);
    tmrRecordingStatus->setObjectName(QStringLiteral("tmrRecordingStatus"));
    tmrRecordingStatus->setInterval(1000);
    connect(tmrRecordingStatus, &QTimer::timeout, this, &TfrmMain::ShowRecordingStatus);

    // Refreshes the same status five times a second; it is started by preview, by recording and by
    // a whole-tape start.
    tmrTapeStatus = new QTimer(this);
    tmrTapeStatus->setObjectName(QStringLiteral("tmrTapeStatus"));
    tmrTapeStatus->setInterval(200);
    connect(tmrTapeStatus, &QTimer::timeout, this, &TfrmMain::ShowRecordingStatus);

    // Only its interval is set here.
    tmrPlayMediaFiles = new QTimer(this);
    tmrPlayMediaFiles->setObjectName(QStringLiteral("tmrPlayMediaFiles"));
    tmrPlayMediaFiles->setInterval(1500);
}

void TfrmMain::ConnectEngine() {
    connect(VideoGrabber, &CaptureEngine::OnPreviewStarted, this,
            &TfrmMain::VideoGrabberPreviewStarted);
    connect(VideoGrabber, &CaptureEngine::OnRecordingStarted, this,
            &TfrmMain::VideoGrabberRecordingStarted);
    connect(VideoGrabber, &CaptureEngine::OnRecordingCompleted, this,
            &TfrmMain::VideoGrabberRecordingCompleted);
    connect(VideoGrabber, &CaptureEngine::OnRecordingStartFailed, this,
            &TfrmMain::VideoGrabberRecordingStartFailed);
    connect(VideoGrabber, &CaptureEngine::OnRecordingFault, this,
            &TfrmMain::VideoGrabberRecordingFault);
    connect(VideoGrabber, &CaptureEngine::OnDeviceLost, this, &TfrmMain::VideoGrabberDeviceLost);
    connect(VideoGrabber, &CaptureEngine::OnJournalFailed, this,
            &TfrmMain::VideoGrabberJournalFailed);
    connect(VideoGrabber, &CaptureEngine::OnReencodingStarted, this,
            &TfrmMain::VideoGrabberReencodingStarted);
    connect(VideoGrabber, &CaptureEngine::OnReencodingProgress, this,
            &TfrmMain::VideoGrabberReencodingProgress);
    connect(VideoGrabber, &CaptureEngine::OnReencodingFailed, this,
            &TfrmMain::VideoGrabberReencodingFailed);
    connect(VideoGrabber, &CaptureEngine::OnReencodingCompleted, this,
            &TfrmMain::VideoGrabberReencodingCompleted);
    connect(VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted, this,
            &TfrmMain::VideoGrabberFrameCaptureCompleted);
    connect(VideoGrabber, &CaptureEngine::OnDisplayFullScreenChanged, this,
            &TfrmMain::ShowDisplayFullScreen);
    // OnRecordingStarted has three receivers here, VideoGrabberRecordingStarted, this lambda and
    // tmrTapeStatus; Qt calls them in the order they were connected.
    connect(VideoGrabber, &CaptureEngine::OnRecordingStarted, this, [this] {
        tmrRecordingStatus->start();
        ShowRecordingStatus();
    });
    // This runs after VideoGrabberRecordingCompleted, so the status shows the state that handler
    // left.
    connect(VideoGrabber, &CaptureEngine::OnRecordingCompleted, this,
            &TfrmMain::ShowRecordingStatus);
    // Sound levels go straight to the video widget without passing through the window.
    connect(VideoGrabber, &CaptureEngine::OnSoundLevels, VideoView, &VideoWidget::setSoundLevels);
    connect(VideoGrabber, &CaptureEngine::OnSceneFileCompleted, this,
            &TfrmMain::VideoGrabberSceneFileCompleted);
    connect(VideoGrabber, &CaptureEngine::OnSceneFileStarted, this,
            &TfrmMain::VideoGrabberSceneFileStarted);
    // The tape's place shows while a DV camcorder streams.
    connect(VideoGrabber, &CaptureEngine::OnPreviewStarted, tmrTapeStatus,
            qOverload<>(&QTimer::start));
    connect(VideoGrabber, &CaptureEngine::OnRecordingStarted, tmrTapeStatus,
            qOverload<>(&QTimer::start));
    // FWholeTape must exist before mniCaptureWholeTapeClick runs, because that method uses it
    // without a null check.
    CreateWholeTape();
}

void TfrmMain::FillSkinTargets() {
    // Only without a library does the skin get a wallpaper setter for the plain view area; a null
    // wallpaper falls back to white.
    if (!FLibrary) {
        // Without the library's view the empty area still wears the skin's wallpaper, so the
        // browse column matches the rest of the window.
        FSkin.setImvViewerWallpaper = [this](const QPixmap& wallpaper) {
            QPalette palette = imvViewer->palette();
            palette.setBrush(QPalette::Window,
                             wallpaper.isNull() ? QBrush(Qt::white) : QBrush(wallpaper));
            imvViewer->setPalette(palette);
        };
    }
// Each SKIN_TARGET entry in SkinTargetList.def expands to a copy of the window member of the same
// name into FSkin, so this must run after CreateControls has made those members.
#define SKIN_TARGET(Type, name) FSkin.name = name;
#include "skin/SkinTargetList.def"
#undef SKIN_TARGET
}

// The target points at GlobalVars and at the caller's capture and window, so those must outlive
// every use of the target.
ConfigTarget TfrmMain::MakeConfigTarget(CaptureSettings& capture, QRect& window) {
    ConfigTarget target;
    target.vars = &GlobalVars;
    target.capture = &capture;
    target.window = &window;
    // Without a primary screen the target's screen size keeps its default value.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        target.screen = screen->geometry().size();
    // Before the engine's set-up the encoders are not known yet: the codec indexes are read
    // unchecked and checked again by FinishStartup.
    const bool known = VideoGrabber->IsStartedUp();
    // INT_MAX makes any stored codec index pass the count check; FinishStartup reads the file
    // again with the real counts.
    target.videoCompressors = known ? VideoGrabber->VideoCompressorsCount() : INT_MAX;
    target.audioCompressors = known ? VideoGrabber->AudioCompressorsCount() : INT_MAX;
    SetUserFolders(target);
    target.reportError = &reportConfigError;
    return target;
}

// capture is a copy; the engine sees its changes only through setSettings, at step 4 and again at
// step 8.
void TfrmMain::FormCreate() {
    // 1. The video keeps its proportions inside the video area (VideoWidget does).
    // 2. Built-in defaults, then Capture.ini.
    CaptureSettings capture = VideoGrabber->settings();
    QRect window = geometry();
    ConfigTarget target = MakeConfigTarget(capture, window);
    LoadDefaults(target);
    LoadConfig(target);
    // Only the position read from the file is used, since the size is fixed; MoveOntoScreens then
    // adjusts it.
    move(window.topLeft());
    MoveOntoScreens();
    // 3. Texts.
    LoadLanguage(GlobalVars.LanguageFile);
    ApplyMainTexts();
    BuildLanguageMenu();
    // 4. The file name prefix always comes from the language.
    capture.AutoFilePrefix = IDS_SETTING_SHOTFRAME_FILEPREFIX;
    VideoGrabber->setSettings(capture);
    UpdateOverlayPicture();
    // 5. Devices: listed by FinishStartup, after the window is shown.
    // 6. Skin and the Home layout.
    GlobalVars.Mode = Mode::Home;
    ApplySkin(FSkin, GlobalVars.SkinFolder);
    DockWorkSpace();
    DockBrowseColumn();
    SwitchMode(Mode::Home);
    // 7. Storage folders.
    CreateStorageFolders(GlobalVars);
    // 8. Engine: frames are grabbed from preview and recording alike; dated names.
    VideoGrabber->setFrameGrabber(fg_BothStreams);
    // The settings are read again after setFrameGrabber, so that setting only AutoFileName starts
    // from the engine's current values.
    capture = VideoGrabber->settings();
    capture.AutoFileName = fn_DateTime;
    VideoGrabber->setSettings(capture);
    // 9. The thumbnail view was set up by the library when it was made; now its handlers
    // meet the window's controls.
    if (FLibrary)
        FLibrary->ConnectControls();
    // 10. Playback controls start disabled.
    pnlBFCommand->setEnabled(false);
    // Each child is disabled on its own as well as through the panel.
    for (QWidget* control : pnlBFCommand->findChildren<QWidget*>())
        control->setEnabled(false);
    trkPlayProccess->setValue(trkPlayProccess->minimum());
    trkPlayProccess->setEnabled(false);
    // 11. Home in front.
    pnlDV->hide();
    pnlHome->show();
    pnlHome->raise();
    // 12. Until the devices are listed no kind can be entered (FinishStartup).
    for (const Mode mode : CaptureModes) {
        const TModeRecord kind = ModeRecord(mode);
        kind.HomeButton->setEnabled(false);
        kind.NavigateItem->setVisible(false);
    }
}

void TfrmMain::FinishStartup() {
    // FinishStartUp can emit OnStartedUp, which calls this method again; the flag is set first, so
    // that nested call returns at once and the body runs at most once.
    if (FFinishingStartup)
        return;
    FFinishingStartup = true;
    // Waits for the engine's worker when it still runs (an early call); OnStartedUp comes
    // back here and returns at once.
    VideoGrabber->FinishStartUp();
    // The codec indexes checked against the encoders now known, as Capture.ini is read.
    {
        // The file is read again into scratch copies (checked, vars). Only the two compressor
        // indexes, now checked against the real encoder counts, reach the engine; nothing else
        // loaded is applied a second time.
        CaptureSettings checked = VideoGrabber->settings();
        TGlobalVars vars = GlobalVars;
        QRect window = geometry();
        ConfigTarget target = MakeConfigTarget(checked, window);
        target.vars = &vars;
        target.reportError = nullptr; // told when the file was first read
        LoadDefaults(target);
        LoadConfig(target);
        CaptureSettings capture = VideoGrabber->settings();
        capture.VideoCompressor = checked.VideoCompressor;
        capture.AudioCompressor = checked.AudioCompressor;
        VideoGrabber->setSettings(capture);
    }
    EnumerateCaptureDevices();
    // A kind without devices cannot be entered; its stored device indexes are dropped.
    for (const Mode mode : CaptureModes) {
        const TModeRecord kind = ModeRecord(mode);
        ModeState& state = GlobalVars.State(mode);
        const bool present = !state.VideoList.isEmpty();
        kind.HomeButton->setEnabled(present);
        kind.NavigateItem->setVisible(present);
        // A kind with devices starts on its first video and audio device (index 0); a kind without
        // any gets NoDevice.
        state.VideoDevice = present ? 0 : NoDevice;
        state.AudioDevice = present ? 0 : NoDevice;
    }
    // Recovery needs both a finished start-up and a shown window. Whichever of this method and
    // showEvent comes second runs it: here when the window was already shown, in showEvent when
    // FReady was already set.
    if (FShownOnce)
        RecoverUnfinishedRecordings();
    FReady = true;
    emit ready();
}

// The body after the base call runs only on the first show.
void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // The window exists on the screen now; a close the window manager asks for while a dialog
    // is up reaches it from here on.
    if (!FCloseRequests) {
        // Created once, on the first show, because it needs the native window handle, which is
        // only sure to exist from now on.
        FCloseRequests = new WindowCloseRequests(windowHandle(), this);
        connect(FCloseRequests, &WindowCloseRequests::closeRequested, this,
                &TfrmMain::BlockedCloseRequested);
    }
    FormShow();
    if (FReady)
        RecoverUnfinishedRecordings();
    // Deferred to the next turn of the event loop. A receiver of shown() may destroy the window,
    // and the QPointer then stops BeginStartUp from reaching a deleted object.
    QTimer::singleShot(0, this, [this] {
        const QPointer<TfrmMain> alive(this);
        emit shown();
        // The window is on the screen: the rest of the start-up goes on behind it.
        if (alive)
            VideoGrabber->BeginStartUp();
    });
}

void TfrmMain::FormShow() {
    // Home first, then the 500 ms timer that brings the window to the front.
    ActionHomeExecute();
    TimerShowControls->start();
}

void TfrmMain::TimerShowControlsTimer() {
    TimerShowControls->stop();
    // A window minimised in the meantime is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfrmMain::btnMinClick() {
    showMinimized();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        if (watched == btnDV || watched == btnTV || watched == btnOD || watched == btnBF)
            btnDVMouseEnter(static_cast<PictureButton*>(watched));
        break;
    case QEvent::Leave:
        if (watched == btnDV || watched == btnTV || watched == btnOD || watched == btnBF)
            btnDVMouseExit();
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == pnlWorkSpace || watched == pnlDVCommand || watched == pnlTVCommand ||
            watched == pnlODCommand || watched == pnlBFCommand || watched == pnlImage)
            DockWorkSpace();
        else if (watched == pnlBrowse || watched == pnlPathCommand || watched == pnlBrowseCommand)
            DockBrowseColumn();
        break;
    case QEvent::Close:
        if (watched == VideoView && VideoView->isWindow()) {
            // The window manager closes the full-screen video (Alt+F4 there): the program
            // ends as when it closes this window. Not from inside the video's own close.
            event->ignore();
            // The close runs on the next turn of the event loop, outside the video's own close
            // event.
            QTimer::singleShot(0, this, [this] { close(); });
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Escape is consumed only in full-screen, where it leaves full-screen; every other key,
        // and Escape in a window, goes on as usual.
        if (watched == VideoView && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            VideoGrabber->Display_FullScreen()) {
            VideoGrabber->setDisplay_FullScreen(false);
            return true;
        }
        break;
    default:
        break;
    }
    // Every event not handled above reaches its target unchanged.
    return QWidget::eventFilter(watched, event);
}
