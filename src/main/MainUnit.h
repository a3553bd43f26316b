#pragma once

#include "core/Globals.h"
#include "library/LibraryHost.h"
#include "main/MainPlugins.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/widgets/MessageBoxes.h"
#include "skin/SkinUnit.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class CaptureEngine;
class FolderSelection;
class ImagePanel;
class MediaLibrary;
class OverlayPicture;
class PictureButton;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QSessionManager;
class QSlider;
class QThread;
class QTimer;
class SkinBackground;
class TerminationSignals;
class WholeTapeCapture;
class WindowCloseRequests;
class TfrmWaiting;
class VideoWidget;
struct ConfigTarget;
struct CaptureSettings;
struct RecoveredRecording;

// Values of TfrmMain::FCaptureState, and the looks UpdateCaptureButtons draws.
constexpr quint8 csPreviewing = 0;
constexpr quint8 csRecording = 1;
constexpr quint8 csDisconnected = 2;

// The controls of one mode, so code that depends on the mode reads them from here (its state
// is GlobalVars.State(mode)). Null where the mode has none: File Browse has no capture
// buttons, Home has nothing but its navigation entry.
struct TModeRecord {
    ImagePanel* CommandBar = nullptr;
    PictureButton* Start = nullptr;      // start/stop recording
    PictureButton* ShotFrame = nullptr;  // snapshot
    PictureButton* Transport = nullptr;  // DV tape commands
    PictureButton* HomeButton = nullptr; // the Home page's button that enters the mode
    QAction* NavigateItem = nullptr;     // entry of the navigation menu
    QAction* SelectKindItem = nullptr;   // File Browse's "browse this kind" entry
};

// The main window: a borderless 640 x 480 skinned window that shows one of five modes
// (DV, TV, OD capture, File Browse, Home), previews and records the capture
// devices through VideoGrabber and takes snapshots. Controls, actions and handlers carry the
// names the rest of the program knows them by. Everything here runs on the UI thread, except
// VideoGrabberFrameOverlayUsingDC (the engine's streaming thread).
//
// The body is split by area: MainUnit.cpp (controls, actions, menus, timers, creation),
// MainLayout.cpp (docking of the work space), MainModes.cpp, MainCapture.cpp,
// MainSnapshot.cpp, MainTexts.cpp, MainLanguage.cpp, MainHelp.cpp, MainOverlay.cpp,
// MainShutdown.cpp, MainRecordingStatus.cpp; MainLibraryHost.cpp is what the media library
// sees of it.
class TfrmMain : public QWidget, public LibraryHost {
    Q_OBJECT
public:
    // Creates the window and runs FormCreate. InitGlobalPaths must have run.
    explicit TfrmMain(const MainPlugins& plugins = MainPlugins(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- Window (imgMain is the whole background) ----
    SkinBackground* imgMain = nullptr;
    ImagePanel* imgSoftName = nullptr;
    PictureButton *btnClose = nullptr, *btnHelp = nullptr, *btnMin = nullptr;
    PictureButton* btnHome = nullptr;
    PictureButton *btnEmail = nullptr, *btnSetting = nullptr, *btnDeviceSetting = nullptr,
                  *btnFullScreen = nullptr, *btnConnect = nullptr;

    // ---- Home page ----
    ImagePanel* pnlHome = nullptr;
    PictureButton *btnDV = nullptr, *btnTV = nullptr, *btnOD = nullptr, *btnBF = nullptr;
    QLabel* lblExplain = nullptr;
    QLabel* lblWhatToDo = nullptr;

    // ---- Work page: browse column ----
    ImagePanel* pnlDV = nullptr;
    ImagePanel* pnlBrowse = nullptr;
    ImagePanel* pnlPathCommand = nullptr;
    QComboBox* cmbPath = nullptr;
    PictureButton *btnSelectPath = nullptr, *btnNewPath = nullptr, *btnRenamePath = nullptr,
                  *btnDeletePath = nullptr;
    QWidget* imvViewer = nullptr; // the library's thumbnail view, or an empty area without one
    ImagePanel* pnlBrowseCommand = nullptr;
    PictureButton *btnShowAll = nullptr, *btnShowImage = nullptr, *btnShowVideo = nullptr;

    // ---- Work page: video and command bars ----
    ImagePanel* pnlWorkSpace = nullptr;
    QWidget* pnlImage = nullptr;
    VideoWidget* VideoView = nullptr; // shows VideoGrabber's display
    ImagePanel *pnlDVCommand = nullptr, *pnlTVCommand = nullptr, *pnlODCommand = nullptr,
               *pnlBFCommand = nullptr;
    PictureButton *btnDVCaptureSetting = nullptr, *btnDVCommand = nullptr, *btnDVStart = nullptr,
                  *btnDVShotFrame = nullptr;
    PictureButton *btnTVCaptureSetting = nullptr, *btnTVStart = nullptr, *btnTVShotFrame = nullptr;
    PictureButton *btnODCaptureSetting = nullptr, *btnODStart = nullptr, *btnODShotFrame = nullptr;
    QSlider* trkPlayProccess = nullptr;
    PictureButton *btnHead = nullptr, *btnBack = nullptr, *btnPause = nullptr, *btnPlay = nullptr,
                  *btnStop = nullptr, *btnRewinds = nullptr, *btnFastForwards = nullptr,
                  *btnEnd = nullptr, *btnBFShotFrame = nullptr;

    // ---- Actions ----
    QAction *ActionDVCapture = nullptr, *ActionTVTunerCapture = nullptr,
            *ActionOtherDeviceCapture = nullptr, *ActionFileBrowse = nullptr, *ActionHome = nullptr;
    QAction *ActionEmail = nullptr, *ActionPrint = nullptr, *ActionSettings = nullptr,
            *ActionDeviceSettings = nullptr, *ActionDisconnect = nullptr,
            *ActionFullScreen = nullptr, *ActionNavigate = nullptr, *ActionClose = nullptr,
            *ActionHelp = nullptr;
    QAction *ActionOpen = nullptr, *ActionCopy = nullptr, *ActionDelete = nullptr,
            *ActionRename = nullptr, *ActionPlay = nullptr, *ActionRefresh = nullptr;
    QAction* actShotFrame = nullptr;

    // ---- Menus ----
    QMenu* PopupMenuNavigate = nullptr;
    QAction *mniDV = nullptr, *mniTV = nullptr, *mniOD = nullptr, *mniBF = nullptr;
    QMenu* mnuSelectDeviceType = nullptr;
    QAction *mniSelect_DV = nullptr, *mniSelect_TV = nullptr, *mniSelect_OD = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction *mniHelp = nullptr, *mniOnlineResources = nullptr, *mniAbout = nullptr;
    QMenu* mnuLanguage = nullptr;
    QMenu* mnuDVCommand = nullptr;
    QAction *mniDVPlay = nullptr, *mniStop = nullptr, *mniFreeze = nullptr, *mniThaw = nullptr,
            *mniFf = nullptr, *mniRew = nullptr, *mniRecord = nullptr, *mniRecordFreeze = nullptr,
            *mniRecordStrobe = nullptr, *mniStepFwd = nullptr, *mniStepRev = nullptr,
            *mniModeShuttle = nullptr, *mniPlayFastestFwd = nullptr, *mniPlaySlowestFwd = nullptr,
            *mniPlayFastestRev = nullptr, *mniPlaySlowestRev = nullptr;
    QAction* mniCaptureWholeTape = nullptr; // after the transport commands
    QMenu* mnuFile = nullptr;
    QAction *mniFile_Open = nullptr, *mniFile_Copy = nullptr, *mniFile_Delete = nullptr,
            *mniFile_Rename = nullptr, *mniFile_Refresh = nullptr, *mniFile_Play = nullptr;

    // ---- Timers ----
    QTimer* TimerShowControls = nullptr;
    QTimer* tmrAutoShotFrame = nullptr;
    QTimer* tmrPlayMediaFiles = nullptr;
    QTimer* tmrRecordingStatus = nullptr; // about once a second while recording
    QTimer* tmrTapeStatus = nullptr;      // a few times a second while a DV camcorder streams

    // ---- Capture ----
    CaptureEngine* VideoGrabber = nullptr;
    quint8 FCaptureState = csPreviewing; // csPreviewing, csRecording, csDisconnected
    QString FLastRecording;              // the recording most recently started

    TfrmWaiting* frmWaiting = nullptr; // made on the first re-encoding, kept
    MediaLibrary* library() const { return FLibrary.get(); }
    // The one way the current folder of a mode changes (cmbPath, GlobalVars, VideoGrabber).
    FolderSelection& Folders() override { return *FFolderSelection; }
    SkinTargets& skinTargets() { return FSkin; }
    // The controls of a mode.
    TModeRecord ModeRecord(Mode mode);

    // ---- Start-up and shutdown ----
    // The work the Home page does not need (GStreamer's set-up, the device listing, the
    // encoder counts the settings are checked against, the recovery of earlier recordings)
    // is finished after the window is first shown: the engine does the costly part on a
    // worker thread, this finishes it on the UI thread and emits ready(). Anything that needs
    // the devices or the engine's pipelines calls it first, so the work is done at once when
    // it is needed earlier.
    void FinishStartup();
    bool IsReady() const { return FReady; }
    void FormShow();
    void TimerShowControlsTimer();
    void ActionCloseExecute();
    void btnMinClick();
    // Saves Capture.ini and stops everything the engine runs (the recording is finalised, a
    // second pass finishes with the waiting window up); every way of ending the program
    // comes here, once.
    void ShutDown();
    bool isShutDown() const { return FShutDown; }
    void SaveConfiguration();
    // SIGTERM, SIGHUP, SIGINT, from the event loop: the window closes as by the window
    // manager, and a second pass still running gets a bounded time (a second signal ends it
    // at once); the raw recording then keeps the final name.
    void TerminationSignalReceived(int signalNumber);
    // The window manager asked to close the window while a dialog blocks it: the dialog ends
    // and the window closes as by any other close.
    void BlockedCloseRequested();
    // Inside exit() (a lost X connection): finalises the recording and saves, without the
    // event loop.
    void FinishAtExit();
    // Finishes, on a worker thread, the recordings an earlier run left unfinished (killed, a
    // power cut) and then tells the user which, in one message. Once per run, at the first
    // show.
    void RecoverUnfinishedRecordings();
    bool IsRecovering() const { return FRecovery != nullptr; }

    // ---- Modes ----
    void ActionHomeExecute();
    void ActionDVCaptureExecute();
    void ActionTVTunerCaptureExecute();
    void ActionOtherDeviceCaptureExecute();
    void ActionFileBrowseExecute();
    void SwitchMode(Mode mode);
    void ShowToolbarButtons(bool visible);
    void UpdateCaptureButtons(int look); // csPreviewing, csRecording or csDisconnected
    void ActionFullScreenExecute();
    void VideoGrabberDblClick();
    void ActionNavigateExecute();
    void btnDVMouseEnter(PictureButton* button);
    void btnDVMouseExit();
    void mniSelect_DVClick();
    void mniSelect_TVClick();
    void mniSelect_ODClick();

    // ---- Capture ----
    void EnumerateCaptureDevices();
    void ActionDisconnectExecute();
    void btnDVStartClick();
    void btnTVStartClick();
    void btnODStartClick();
    void ToggleRecording();
    void ActionSettingsExecute();
    void ActionDeviceSettingsExecute();
    void btnDVCaptureSettingClick();
    void btnTVCaptureSettingClick();
    void btnODCaptureSettingClick();
    void SetStorageRoot(const QString& root);
    void VideoGrabberPreviewStarted();
    void VideoGrabberRecordingStarted(const QString& FileName);
    void VideoGrabberRecordingCompleted(const QString& FileName, bool Success);
    // A recording that could not start, or that ended by itself: the window returns to the
    // state it can be in and tells the user why.
    void VideoGrabberRecordingStartFailed(const QString& FileName, RecordingFault Fault);
    void VideoGrabberRecordingFault(const QString& FileName, RecordingFault Fault,
                                    qint64 RecordedTime);
    void VideoGrabberDeviceLost();
    void VideoGrabberJournalFailed(const QString& folder);
    void VideoGrabberReencodingStarted(const QString& SourceFile, const QString& DestFile);
    void VideoGrabberReencodingProgress(const TReencodingProgress& ProgressInfo);
    void VideoGrabberReencodingFailed(const QString& SourceFile, const QString& DestFile,
                                      RecordingFault Fault, const QString& Reason);
    // A failed pass keeps the recording uncompressed under the name announced for it and
    // says so: which file, and why.
    void VideoGrabberReencodingCompleted(const QString& SourceFile, const QString& DestFile,
                                         bool Success);

    // ---- Recording status (MainRecordingStatus.cpp) ----
    // Shows the running recording's length and lost frames over the video; hides them and
    // stops its timer once no recording runs.
    void ShowRecordingStatus();
    // The lines shown: the length, and the lost frames when there are any.
    static QString RecordingStatusText(const RecordingStatus& status);
    // The time the disk has left, shown beside the length ("2 h 10 min left").
    static QString DiskTimeLeftText(qint64 seconds);
    // Before a recording starts: says so when the disk holds less than a minute of it at the
    // rate the chosen settings write. The recording starts all the same.
    void WarnIfDiskAlmostFull();

    // ---- Snapshots ----
    void StartBurst();
    void actShotFrameExecute();
    void btnBFShotFrameClick();
    void tmrAutoShotFrameTimer();
    void VideoGrabberFrameCaptureCompleted(const QString& FileName, TFrameCaptureDest DestType,
                                           bool Success);
    // Hands a finished recording or picture to the thumbnail view.
    void AppendCapturedFile(bool recording, const QString& fileName);

    // ---- DV transport ----
    void btnDVCommandClick();
    void DVCommandClick(int commandIndex);

    // ---- DV tape (MainTape.cpp) ----
    // The whole-tape capture, its menu item and the scene files of a recording split by scene.
    void CreateWholeTape();
    void mniCaptureWholeTapeClick();
    void WholeTapeFinished();
    void VideoGrabberSceneFileCompleted(const QString& FileName);
    void VideoGrabberSceneFileStarted(const QString& FileName);
    // The tape's lines over the video in DV mode while a camcorder streams: its time code and
    // transport state, the frame's recording date, the whole-tape capture's scene; empty
    // otherwise.
    QString TapeStatusText() const;
    WholeTapeCapture* FWholeTape = nullptr; // child of the window

    // ---- Texts and language ----
    void ApplyMainTexts();
    void BuildLanguageMenu();
    void SwitchLanguage(QAction* item);

    // ---- Help ----
    void btnHelpClick();
    void ActionHelpExecute();
    void ActionEmailExecute();
    void mniOnlineResourcesClick();
    void mniAboutClick();

    // ---- Media library host (MainLibraryHost.cpp) ----
    CaptureEngine& engine() override;
    const LibraryControls& libraryControls() const override;
    QWidget* hostWindow() override;

    // ---- Overlay ----
    // Streaming thread: draws the prepared overlay picture into the frame.
    void VideoGrabberFrameOverlayUsingDC(QPainter& Dc, const TFrameInfo& FrameInfo);
    // UI thread: prepares the overlay picture again from GlobalVars (after Capture.ini and
    // after the settings dialogs).
    void UpdateOverlayPicture();

signals:
    // The window has been shown and laid out (start-up measurements, screenshots).
    void shown();
    // The deferred start-up is finished (FinishStartup): devices listed, Home's buttons set.
    void ready();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CreateControls();
    void CreateActions();
    void CreateMenus();
    void CreateTimers();
    void ConnectEngine();
    void FillSkinTargets();
    void FillLibraryControls();
    void DockWorkSpace();
    void DockBrowseColumn();
    void ShowDisplayFullScreen(bool on);
    void EnterCaptureMode(Mode mode);
    // Stops whatever runs as Home or File Browse is entered: the window disconnected.
    void LeaveCaptureMode();
    void ChooseCaptureFolder();
    // Shows a capture failure without waiting for it to be closed, so the engine's events go
    // on meanwhile.
    // name tells the kinds of box apart: the disk's room is told in "diskMessage" boxes.
    void ShowCaptureMessage(bool error, const QString& text,
                            const QString& name = QStringLiteral("captureMessage"));
    void commitDataRequest(QSessionManager& manager);
    void InstallEndHandlers();
    void RemoveEndHandlers();
    void FinishSecondPass();
    void FinishRecovery();
    void ShowRecoveryMessage(const QList<RecoveredRecording>& recovered);
    void MoveOntoScreens();
    ConfigTarget MakeConfigTarget(CaptureSettings& capture, QRect& window);

    MainPlugins FPlugins;
    std::unique_ptr<FolderSelection> FFolderSelection;
    std::unique_ptr<MediaLibrary> FLibrary;
    std::unique_ptr<OverlayPicture> FOverlay;
    SkinTargets FSkin;
    LibraryControls FLibraryControls;
    MessageBoxes FMessageBoxes = MessageBoxes::desktop();
    bool FShownOnce = false;
    bool FFinishingStartup = false; // FinishStartup has begun (it runs once)
    bool FReady = false;
    bool FShutDown = false;
    QString FFailedRecording;           // a recording that never started: its completion is empty
    bool FDeviceLossTold = false;       // the loss of the device was told with its recording
    bool FJournalFailureTold = false;   // the user heard that recordings are not protected
    bool FDiskFullTold = false;         // the running recording's last minute was told
    QString FSecondPassFailure;         // why the running second pass failed, for the user
    bool FClosing = false;              // closeEvent is finishing the work
    bool FEndedBySignal = false;        // a termination signal arrived
    QTimer* FSecondPassBound = nullptr; // while the shutdown waits for a second pass
    TerminationSignals* FTermination = nullptr;
    WindowCloseRequests* FCloseRequests = nullptr; // once shown
    QThread* FRecovery = nullptr; // while the recordings of an earlier run are recovered
    bool FRecoveryStarted = false;
};

// Creates every storage folder that does not exist: when the root is missing, the root and
// the kind and Default folders in order; then each kind and Default folder still missing.
// Failures are silent (a missing folder is handled when recording starts).
void CreateStorageFolders(const TGlobalVars& vars);
