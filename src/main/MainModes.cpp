/*
 * Drives the main window's modes: Home, File Browse and the DV, TV and OD capture modes.
 * ModeRecord maps a mode to its command bar, buttons and menu items. EnterCaptureMode and
 * LeaveCaptureMode stop the engine and set FCaptureState. Each mode change ends in SwitchMode,
 * which reloads the library view and background, picks the mode's devices, sets its buttons and
 * folder, and raises its page. UpdateCaptureButtons reads GlobalVars.Mode, so callers set the mode
 * before calling it.
 */
#include "main/MainUnit.h"

#include "core/FolderSelection.h"
#include "lang/ResStr.h"
#include "library/CapturedFiles.h"
#include "library/MediaLibrary.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>

// Rebuilt on each call from the current member pointers and indexed by the mode's numeric value.
// The row order must therefore follow the order of Mode, as the row labels show. Home's row is all
// null, and only DV has a Transport button.
TModeRecord TfrmMain::ModeRecord(Mode mode) {
    const TModeRecord table[ModeCount] = {
        // Mode::DV
        {pnlDVCommand, btnDVStart, btnDVShotFrame, btnDVCommand, btnDV, mniDV, mniSelect_DV},
        // Mode::TV
        {pnlTVCommand, btnTVStart, btnTVShotFrame, nullptr, btnTV, mniTV, mniSelect_TV},
        // Mode::OD
        {pnlODCommand, btnODStart, btnODShotFrame, nullptr, btnOD, mniOD, mniSelect_OD},
        // Mode::FileBrowse
        {pnlBFCommand, nullptr, nullptr, nullptr, btnBF, mniBF, nullptr},
        // Mode::Home
        {},
    };
    // Nothing checks the index, so mode must be below ModeCount.
    return table[size_t(mode)];
}

void TfrmMain::EnterCaptureMode(Mode mode) {
    FinishStartup();
    // Choosing the mode already shown returns here, so the running preview is not stopped and
    // restarted.
    if (GlobalVars.Mode == mode)
        return;
    // The engine stops before GlobalVars.Mode changes, so the old mode's session never runs under
    // the new mode's settings.
    VideoGrabber->Stop();
    GlobalVars.Mode = mode;
    // UpdateCaptureButtons reads GlobalVars.Mode, so this sets the new mode's buttons, not the old
    // one's, to the disconnected look during the switch.
    UpdateCaptureButtons(csDisconnected);
    // The mode's devices and folder first, so the preview opens the mode's own device once
    // (never the last mode's for a moment) and a burst armed before it takes its first
    // frame into the mode's folder.
    SwitchMode(mode);
    VideoGrabber->StartPreview();
    // The state is the one the buttons show, so the first Start or Disconnect of the visit
    // does what it says (not what the mode left last did).
    FCaptureState = csPreviewing;
    UpdateCaptureButtons(csPreviewing);
}

void TfrmMain::LeaveCaptureMode() {
    VideoGrabber->Stop();
    UpdateCaptureButtons(csDisconnected);
    // Disconnected, so the completion of a recording stopped here (or of its second pass)
    // starts no preview in a mode that does not show one.
    FCaptureState = csDisconnected;
}

void TfrmMain::ActionDVCaptureExecute() {
    EnterCaptureMode(Mode::DV);
}

void TfrmMain::ActionTVTunerCaptureExecute() {
    EnterCaptureMode(Mode::TV);
}

void TfrmMain::ActionOtherDeviceCaptureExecute() {
    EnterCaptureMode(Mode::OD);
}

// Home skips FinishStartup, and SwitchMode skips it for Home too.
void TfrmMain::ActionHomeExecute() {
    if (GlobalVars.Mode == Mode::Home)
        return;
    LeaveCaptureMode();
    GlobalVars.Mode = Mode::Home;
    SwitchMode(Mode::Home);
}

void TfrmMain::ActionFileBrowseExecute() {
    FinishStartup();
    if (GlobalVars.Mode == Mode::FileBrowse)
        return;
    LeaveCaptureMode();

    // File Browse shows the folders of the capture kind last used, else of the first kind
    // that has a device (OD, DV, TV), else OD's.
    Mode kind = GlobalVars.Mode;
    // Worked example: coming from Home with no OD or DV device but a TV one, the loop passes OD
    // and DV and settles on TV. With no devices at all, kind stays OD.
    if (!IsCaptureMode(kind)) {
        kind = Mode::OD;
        for (const Mode withDevice : {Mode::OD, Mode::DV, Mode::TV})
            if (!GlobalVars.State(withDevice).VideoList.isEmpty()) {
                kind = withDevice;
                break;
            }
    }
    const ModeState& from = GlobalVars.State(kind);
    ModeState& browse = GlobalVars.State(Mode::FileBrowse);
    browse.Folder = from.Folder;
    browse.DefaultFolder = from.DefaultFolder;
    Folders().SelectFolder(Mode::FileBrowse, from.PathIndex, from.Path);
    // The kind being shown has its select item disabled, and every other kind's item is enabled.
    for (const Mode other : CaptureModes)
        ModeRecord(other).SelectKindItem->setEnabled(other != kind);

    // The mode is set before SwitchMode, which reads the File Browse state just copied from the
    // chosen kind.
    GlobalVars.Mode = Mode::FileBrowse;
    SwitchMode(Mode::FileBrowse);
}

void TfrmMain::ShowToolbarButtons(bool visible) {
    for (PictureButton* button :
         {btnEmail, btnSetting, btnDeviceSetting, btnConnect, btnFullScreen})
        button->setVisible(visible);
}

void TfrmMain::SwitchMode(Mode mode) {
    if (mode != Mode::Home)
        FinishStartup();
    // Common part.
    if (FLibrary)
        FLibrary->FillFolderList();
    // The All and Default folder entries can be neither deleted nor renamed. Any other index below
    // FirstUser leaves both buttons as they were.
    const int selected = cmbPath->currentIndex();
    if (selected == FolderEntry::All || selected == FolderEntry::Default) {
        btnDeletePath->setEnabled(false);
        btnRenamePath->setEnabled(false);
    } else if (selected >= FolderEntry::FirstUser) {
        btnDeletePath->setEnabled(true);
        btnRenamePath->setEnabled(true);
    }
    if (FLibrary) {
        FLibrary->ClearView();
        FLibrary->ShowFolderFiles();
    }
    ReloadBackground(FSkin, GlobalVars.SkinFolder, mode);

    // Per-mode part.
    if (mode == Mode::Home) {
        ShowToolbarButtons(false);
        btnHome->hide();
        for (const Mode other : FolderSetModes)
            ModeRecord(other).NavigateItem->setEnabled(true);
        imgSoftName->show();
        pnlDV->hide();
        pnlHome->show();
        pnlHome->raise();
    } else {
        ModeState& state = GlobalVars.State(mode);
        const bool capture = IsCaptureMode(mode);
        if (capture) {
            // A mode with a device chosen always restarts on the first listed one: index 0 in the
            // state, mapped to the engine's own index by name. NoDevice keeps the mode without
            // that device.
            if (state.VideoDevice != NoDevice && !state.VideoList.isEmpty()) {
                state.VideoDevice = 0;
                VideoGrabber->setVideoDevice(
                    VideoGrabber->VideoDeviceIndex(state.VideoList.first()));
            }
            if (state.AudioDevice != NoDevice && !state.AudioList.isEmpty()) {
                state.AudioDevice = 0;
                VideoGrabber->setAudioDevice(
                    VideoGrabber->AudioDeviceIndex(state.AudioList.first()));
            }
        }
        ShowToolbarButtons(true);
        btnConnect->setEnabled(capture);
        btnDeviceSetting->setEnabled(capture);

        btnNewPath->setEnabled(capture);
        btnNewPath->setVisible(capture);
        btnSelectPath->setVisible(!capture);

        ActionPlay->setEnabled(!capture);
        // Only File Browse reaches this branch, since Home was handled above.
        if (!capture) {
            // btnEnd keeps its state when File Browse is entered.
            for (PictureButton* button : {btnHead, btnBack, btnPause, btnPlay, btnStop, btnRewinds,
                                          btnFastForwards, btnBFShotFrame})
                button->setEnabled(false);
        }
        btnHome->show();

        for (const Mode other : FolderSetModes) {
            const TModeRecord entry = ModeRecord(other);
            entry.NavigateItem->setEnabled(other != mode);
            entry.CommandBar->setVisible(other == mode);
        }
        imgSoftName->hide();

        // The button of the active filter is disabled. For example, FilterPictures disables
        // btnShowImage and leaves the All and Video buttons enabled.
        const quint8 filter = state.Filter;
        btnShowAll->setEnabled(filter != FilterAll);
        btnShowImage->setEnabled(filter != FilterPictures);
        btnShowVideo->setEnabled(filter != FilterVideos);

        Folders().SelectFolder(mode, state.PathIndex, state.Path);

        pnlHome->hide();
        pnlDV->show();
        pnlDV->raise();
    }
    // The title-row buttons stay above the pages.
    for (PictureButton* button : {btnClose, btnHelp, btnMin, btnHome, btnEmail, btnSetting,
                                  btnDeviceSetting, btnFullScreen, btnConnect})
        button->raise();
    update();
}

// look is one of csDisconnected, csPreviewing or csRecording. Any look other than disconnected
// enables Start, ShotFrame and the DV transport, and only csRecording turns Start into the
// stop-recording button. Outside a capture mode nothing changes, so the null Start of other modes
// is never reached.
void TfrmMain::UpdateCaptureButtons(int look) {
    if (!IsCaptureMode(GlobalVars.Mode))
        return;
    const TModeRecord record = ModeRecord(GlobalVars.Mode);
    const bool connected = look != csDisconnected;
    btnConnect->setHint(connected ? IDS_MAIN_BUTTON_DISCONNECT : IDS_MAIN_BUTTON_CONNECT);
    btnConnect->setText(QString());
    const QString& startText =
        look == csRecording ? IDS_MAIN_BUTTON_STOPRECORDING : IDS_MAIN_BUTTON_STARTRECORDING;
    record.Start->setEnabled(connected);
    record.Start->setText(startText);
    record.Start->setHint(startText);
    record.ShotFrame->setEnabled(connected);
    if (record.Transport)
        record.Transport->setEnabled(connected);
}

void TfrmMain::btnDVMouseEnter(PictureButton* button) {
    if (button == btnDV)
        lblExplain->setText(IDS_MAIN_LABEL_DVEXPLAIN);
    else if (button == btnTV)
        lblExplain->setText(IDS_MAIN_LABEL_TVEXPLAIN);
    else if (button == btnOD)
        lblExplain->setText(IDS_MAIN_LABEL_OTHERDEVICEEXPLAIN);
    else if (button == btnBF)
        lblExplain->setText(IDS_MAIN_LABEL_BROWSEFILEEXPLAIN);
}

void TfrmMain::btnDVMouseExit() {
    lblExplain->setText(IDS_MAIN_LABEL_EXPLAIN);
}

// Toggles the engine's full-screen display; a double click on the video does the same.
void TfrmMain::ActionFullScreenExecute() {
    VideoGrabber->setDisplay_FullScreen(!VideoGrabber->Display_FullScreen());
}

void TfrmMain::VideoGrabberDblClick() {
    ActionFullScreenExecute();
}

void TfrmMain::ActionNavigateExecute() {
    PopupMenuNavigate->popup(QCursor::pos());
}

// Choosing the browse kind is left to the library; without a library the three select items do
// nothing.
void TfrmMain::mniSelect_DVClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(Mode::DV);
}

void TfrmMain::mniSelect_TVClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(Mode::TV);
}

void TfrmMain::mniSelect_ODClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(Mode::OD);
}
