#include "main/MainUnit.h"

#include "lang/ResStr.h"
#include "library/MediaLibrary.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>

namespace {

struct ModeDevices {
    const QStringList& videos;
    const QStringList& audios;
    qint32& video;
    qint32& audio;
};

ModeDevices devicesOf(int mode) {
    TGlobalVars& g = GlobalVars;
    switch (mode) {
    case 0:
        return {g.DVVideoList, g.DVAudioList, g.DVVideoDevice, g.DVAudioDevice};
    case 1:
        return {g.TVVideoList, g.TVAudioList, g.TVVideoDevice, g.TVAudioDevice};
    default:
        return {g.ODVideoList, g.ODAudioList, g.ODVideoDevice, g.ODAudioDevice};
    }
}

quint8 filterOf(int mode) {
    switch (mode) {
    case 0:
        return GlobalVars.DVFilter;
    case 1:
        return GlobalVars.TVFilter;
    case 2:
        return GlobalVars.ODFilter;
    default:
        return GlobalVars.BFFilter;
    }
}

QString currentFolderOf(int mode) {
    switch (mode) {
    case 0:
        return GlobalVars.DV_Path;
    case 1:
        return GlobalVars.TV_Path;
    case 2:
        return GlobalVars.OD_Path;
    default:
        return GlobalVars.BF_Path;
    }
}

} // namespace

void TfrmMain::EnterCaptureMode(int mode) {
    if (GlobalVars.Mode == mode)
        return;
    VideoGrabber->Stop();
    GlobalVars.Mode = quint8(mode);
    UpdateCaptureButtons(2);
    // Preview starts on whatever device the engine holds; SwitchMode then selects the
    // mode's device, which rebuilds the running preview on it.
    VideoGrabber->StartPreview();
    UpdateCaptureButtons(0);
    SwitchMode(mode);
}

void TfrmMain::ActionDVCaptureExecute() {
    EnterCaptureMode(0);
}

void TfrmMain::ActionTVTunerCaptureExecute() {
    EnterCaptureMode(1);
}

void TfrmMain::ActionOtherDeviceCaptureExecute() {
    EnterCaptureMode(2);
}

void TfrmMain::ActionHomeExecute() {
    if (GlobalVars.Mode == 4)
        return;
    VideoGrabber->Stop();
    UpdateCaptureButtons(2);
    GlobalVars.Mode = 4;
    SwitchMode(4);
}

void TfrmMain::ActionFileBrowseExecute() {
    if (GlobalVars.Mode == 3)
        return;
    VideoGrabber->Stop();
    UpdateCaptureButtons(2);

    int kind = GlobalVars.Mode;
    if (kind > 2) {
        if (!GlobalVars.ODVideoList.isEmpty())
            kind = 2;
        else if (!GlobalVars.DVVideoList.isEmpty())
            kind = 0;
        else if (!GlobalVars.TVVideoList.isEmpty())
            kind = 1;
        else
            kind = 2;
    }
    TGlobalVars& g = GlobalVars;
    switch (kind) {
    case 0:
        g.BF_Path = g.DV_Path;
        g.BFFolder = g.DVFolder;
        g.BFDefaultFolder = g.DVDefaultFolder;
        g.BF_PathIndex = g.DV_PathIndex;
        break;
    case 1:
        g.BF_Path = g.TV_Path;
        g.BFFolder = g.TVFolder;
        g.BFDefaultFolder = g.TVDefaultFolder;
        g.BF_PathIndex = g.TV_PathIndex;
        break;
    default:
        g.BF_Path = g.OD_Path;
        g.BFFolder = g.ODFolder;
        g.BFDefaultFolder = g.ODDefaultFolder;
        g.BF_PathIndex = g.OD_PathIndex;
        break;
    }
    mniSelect_DV->setEnabled(kind != 0);
    mniSelect_TV->setEnabled(kind != 1);
    mniSelect_OD->setEnabled(kind != 2);

    g.Mode = 3;
    SwitchMode(3);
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
    if (mode == 4) {
        ShowToolbarButtons(false);
        btnHome->hide();
        for (QAction* item : {mniDV, mniTV, mniOD, mniBF})
            item->setEnabled(true);
        imgSoftName->show();
        pnlDV->hide();
        pnlHome->show();
        pnlHome->raise();
    } else {
        const bool capture = mode < 3;
        if (capture) {
            ModeDevices devices = devicesOf(mode);
            if (devices.video != -1 && !devices.videos.isEmpty()) {
                devices.video = 0;
                VideoGrabber->setVideoDevice(
                    VideoGrabber->VideoDeviceIndex(devices.videos.first()));
            }
            if (devices.audio != -1 && !devices.audios.isEmpty()) {
                devices.audio = 0;
                VideoGrabber->setAudioDevice(
                    VideoGrabber->AudioDeviceIndex(devices.audios.first()));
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

        mniDV->setEnabled(mode != 0);
        mniTV->setEnabled(mode != 1);
        mniOD->setEnabled(mode != 2);
        mniBF->setEnabled(mode != 3);

        pnlDVCommand->setVisible(mode == 0);
        pnlTVCommand->setVisible(mode == 1);
        pnlODCommand->setVisible(mode == 2);
        pnlBFCommand->setVisible(mode == 3);
        imgSoftName->hide();

        const quint8 filter = filterOf(mode);
        btnShowAll->setEnabled(filter != 3);
        btnShowImage->setEnabled(filter != 1);
        btnShowVideo->setEnabled(filter != 2);

        VideoGrabber->setStoragePath(currentFolderOf(mode));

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
    PictureButton* start = nullptr;
    PictureButton* shot = nullptr;
    switch (GlobalVars.Mode) {
    case 0:
        start = btnDVStart;
        shot = btnDVShotFrame;
        break;
    case 1:
        start = btnTVStart;
        shot = btnTVShotFrame;
        break;
    case 2:
        start = btnODStart;
        shot = btnODShotFrame;
        break;
    default:
        return;
    }
    const bool connected = look != 2;
    btnConnect->setHint(connected ? IDS_MAIN_BUTTON_DISCONNECT : IDS_MAIN_BUTTON_CONNECT);
    btnConnect->setText(QString());
    const QString& startText =
        look == 1 ? IDS_MAIN_BUTTON_STOPRECORDING : IDS_MAIN_BUTTON_STARTRECORDING;
    start->setEnabled(connected);
    start->setText(startText);
    start->setHint(startText);
    shot->setEnabled(connected);
    if (GlobalVars.Mode == 0)
        btnDVCommand->setEnabled(connected);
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
        FLibrary->SelectBrowseKind(0);
}

void TfrmMain::mniSelect_TVClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(1);
}

void TfrmMain::mniSelect_ODClick() {
    if (FLibrary)
        FLibrary->SelectBrowseKind(2);
}
