#include "main/MainUnit.h"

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

TModeRecord TfrmMain::ModeRecord(int mode) {
    TGlobalVars& g = GlobalVars;
    const TModeRecord table[ModeCount] = {
        // mdDV
        {&g.DVFolder, &g.DVDefaultFolder, &g.DV_Path, &g.DV_PathIndex, &g.DVFilter, &g.DVVideoList,
         &g.DVAudioList, &g.DVVideoDevice, &g.DVAudioDevice, pnlDVCommand, btnDVStart,
         btnDVShotFrame, btnDVCommand, btnDV, mniDV, mniSelect_DV},
        // mdTV
        {&g.TVFolder, &g.TVDefaultFolder, &g.TV_Path, &g.TV_PathIndex, &g.TVFilter, &g.TVVideoList,
         &g.TVAudioList, &g.TVVideoDevice, &g.TVAudioDevice, pnlTVCommand, btnTVStart,
         btnTVShotFrame, nullptr, btnTV, mniTV, mniSelect_TV},
        // mdOD
        {&g.ODFolder, &g.ODDefaultFolder, &g.OD_Path, &g.OD_PathIndex, &g.ODFilter, &g.ODVideoList,
         &g.ODAudioList, &g.ODVideoDevice, &g.ODAudioDevice, pnlODCommand, btnODStart,
         btnODShotFrame, nullptr, btnOD, mniOD, mniSelect_OD},
        // mdBF
        {&g.BFFolder, &g.BFDefaultFolder, &g.BF_Path, &g.BF_PathIndex, &g.BFFilter, nullptr,
         nullptr, nullptr, nullptr, pnlBFCommand, nullptr, nullptr, nullptr, btnBF, mniBF, nullptr},
        // mdHome
        {},
    };
    return table[mode >= 0 && mode < ModeCount ? mode : mdHome];
}

void TfrmMain::EnterCaptureMode(int mode) {
    if (GlobalVars.Mode == mode)
        return;
    VideoGrabber->Stop();
    GlobalVars.Mode = quint8(mode);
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
    EnterCaptureMode(mdDV);
}

void TfrmMain::ActionTVTunerCaptureExecute() {
    EnterCaptureMode(mdTV);
}

void TfrmMain::ActionOtherDeviceCaptureExecute() {
    EnterCaptureMode(mdOD);
}

void TfrmMain::ActionHomeExecute() {
    if (GlobalVars.Mode == mdHome)
        return;
    LeaveCaptureMode();
    GlobalVars.Mode = mdHome;
    SwitchMode(mdHome);
}

void TfrmMain::ActionFileBrowseExecute() {
    if (GlobalVars.Mode == mdBF)
        return;
    LeaveCaptureMode();

    // File Browse shows the folders of the capture kind last used, else of the first kind
    // that has a device (OD, DV, TV), else OD's.
    int kind = GlobalVars.Mode;
    if (!IsCaptureMode(kind)) {
        if (!GlobalVars.ODVideoList.isEmpty())
            kind = mdOD;
        else if (!GlobalVars.DVVideoList.isEmpty())
            kind = mdDV;
        else if (!GlobalVars.TVVideoList.isEmpty())
            kind = mdTV;
        else
            kind = mdOD;
    }
    const TModeRecord from = ModeRecord(kind);
    const TModeRecord browse = ModeRecord(mdBF);
    *browse.Path = *from.Path;
    *browse.Folder = *from.Folder;
    *browse.DefaultFolder = *from.DefaultFolder;
    *browse.PathIndex = *from.PathIndex;
    for (int other = mdDV; other <= mdOD; ++other)
        ModeRecord(other).SelectKindItem->setEnabled(other != kind);

    GlobalVars.Mode = mdBF;
    SwitchMode(mdBF);
}

void TfrmMain::ShowToolbarButtons(bool visible) {
    for (PictureButton* button :
         {btnEmail, btnSetting, btnDeviceSetting, btnConnect, btnFullScreen})
        button->setVisible(visible);
}

void TfrmMain::SwitchMode(int mode) {
    // Common part.
    if (FLibrary)
        FLibrary->FillFolderList();
    const int selected = cmbPath->currentIndex();
    if (selected == 0 || selected == 1) {
        btnDeletePath->setEnabled(false);
        btnRenamePath->setEnabled(false);
    } else if (selected >= 2) {
        btnDeletePath->setEnabled(true);
        btnRenamePath->setEnabled(true);
    }
    if (FLibrary) {
        FLibrary->ClearView();
        FLibrary->ShowFolderFiles();
    }
    ReloadBackground(FSkin, GlobalVars.SkinFolder, mode);

    // Per-mode part.
    if (mode == mdHome) {
        ShowToolbarButtons(false);
        btnHome->hide();
        for (int other = mdDV; other <= mdBF; ++other)
            ModeRecord(other).NavigateItem->setEnabled(true);
        imgSoftName->show();
        pnlDV->hide();
        pnlHome->show();
        pnlHome->raise();
    } else {
        const TModeRecord record = ModeRecord(mode);
        const bool capture = IsCaptureMode(mode);
        if (capture) {
            if (*record.VideoDevice != -1 && !record.VideoList->isEmpty()) {
                *record.VideoDevice = 0;
                VideoGrabber->setVideoDevice(
                    VideoGrabber->VideoDeviceIndex(record.VideoList->first()));
            }
            if (*record.AudioDevice != -1 && !record.AudioList->isEmpty()) {
                *record.AudioDevice = 0;
                VideoGrabber->setAudioDevice(
                    VideoGrabber->AudioDeviceIndex(record.AudioList->first()));
            }
        }
        ShowToolbarButtons(true);
        btnConnect->setEnabled(capture);
        btnDeviceSetting->setEnabled(capture);

        btnNewPath->setEnabled(capture);
        btnNewPath->setVisible(capture);
        btnSelectPath->setVisible(!capture);

        ActionPlay->setEnabled(!capture);
        if (!capture) {
            // btnEnd keeps its state when File Browse is entered.
            for (PictureButton* button : {btnHead, btnBack, btnPause, btnPlay, btnStop, btnRewinds,
                                          btnFastForwards, btnBFShotFrame})
                button->setEnabled(false);
        }
        btnHome->show();

        for (int other = mdDV; other <= mdBF; ++other) {
            const TModeRecord entry = ModeRecord(other);
            entry.NavigateItem->setEnabled(other != mode);
            entry.CommandBar->setVisible(other == mode);
        }
        imgSoftName->hide();

        const quint8 filter = *record.Filter;
        btnShowAll->setEnabled(filter != (FilterPictures | FilterVideos));
        btnShowImage->setEnabled(filter != FilterPictures);
        btnShowVideo->setEnabled(filter != FilterVideos);

        VideoGrabber->setStoragePath(*record.Path);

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

void TfrmMain::ActionFullScreenExecute() {
    VideoGrabber->setDisplay_FullScreen(!VideoGrabber->Display_FullScreen());
}

void TfrmMain::VideoGrabberDblClick() {
    ActionFullScreenExecute();
}

void TfrmMain::ActionNavigateExecute() {
    PopupMenuNavigate->popup(QCursor::pos());
}

void TfrmMain::mniSelect_DVClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(mdDV);
}

void TfrmMain::mniSelect_TVClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(mdTV);
}

void TfrmMain::mniSelect_ODClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(mdOD);
}
