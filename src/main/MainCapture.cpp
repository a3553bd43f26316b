#include "main/MainUnit.h"

#include "core/Config.h"
#include "core/FolderSelection.h"
#include "dialogs/FormWaiting.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/CapturedFiles.h"
#include "library/MediaLibrary.h"
#include "platform/gst/ElapsedText.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>
#include <utility>

namespace {

// The dialogs' errors are swallowed: a dialog that fails leaves the window as it was.
template <typename F> void guarded(F&& body) {
    try {
        body();
    } catch (const std::exception&) {
    } catch (...) {
    }
}

// What went wrong, for the user; folder is where the recording was to go.
QString FaultText(RecordingFault fault, const QString& folder) {
    const QString where = QDir::toNativeSeparators(folder);
    switch (fault) {
    case RecordingFault::FolderMissing:
        return FormatText(MSG_MAIN_FOLDERMISSING, {where});
    case RecordingFault::FolderNotWritable:
        return FormatText(MSG_MAIN_FOLDERNOTWRITABLE, {where});
    case RecordingFault::NameTooLong:
        return MSG_MAIN_NAMETOOLONG;
    case RecordingFault::DeviceLost:
        return MSG_MAIN_DEVICELOST;
    case RecordingFault::DiskFull:
        return MSG_MAIN_DISKFULL;
    case RecordingFault::WriteFailed:
        return MSG_MAIN_WRITEFAILED;
    case RecordingFault::FormatRefused:
        return MSG_MAIN_FORMATREFUSED;
    case RecordingFault::DeviceFailed:
    case RecordingFault::None:
        break;
    }
    return MSG_MAIN_DEVICEFAILED;
}

// A second pass that failed (or was cut short by the end of the session) leaves the first
// pass's file, complete and playable: it takes the name the program announced and the poster
// stands for, in its own container's extension.
// Where the recording is kept; empty when nothing was recorded.
QString KeepUnderFinalName(const QString& source, const QString& destination) {
    const QFileInfo raw(source);
    if (!raw.isFile() || raw.size() == 0)
        return {};
    const QFileInfo announced(destination);
    const QString finalName =
        announced.path() + u'/' + announced.completeBaseName() + u'.' + raw.suffix();
    if (finalName != source && !QFileInfo::exists(finalName) && QFile::rename(source, finalName))
        return finalName;
    return source;
}

} // namespace

void CreateStorageFolders(const TGlobalVars& vars) {
    QDir dir;
    QStringList kindFolders;
    for (const Mode kind : CaptureModes)
        kindFolders << vars.State(kind).Folder << vars.State(kind).DefaultFolder;
    if (!vars.StoragePath.isEmpty() && !QFileInfo::exists(vars.StoragePath)) {
        for (const QString& folder : QStringList{vars.StoragePath} + kindFolders)
            if (!folder.isEmpty())
                dir.mkpath(folder);
    }
    for (const QString& folder : kindFolders)
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            dir.mkdir(folder);
}

void TfrmMain::EnumerateCaptureDevices() {
    QStringList dv, tv, other;
    const int videos = VideoGrabber->VideoDevicesCount();
    for (int index = 0; index < videos; ++index) {
        VideoGrabber->setVideoDevice(index);
        const QString name = VideoGrabber->VideoDeviceName(index);
        if (VideoGrabber->IsDVCamcorder())
            dv << name;
        else if (VideoGrabber->IsTVTunerAvailable())
            tv << name;
        else
            other << name;
    }
    GlobalVars.State(Mode::DV).VideoList = dv;
    GlobalVars.State(Mode::TV).VideoList = tv;
    GlobalVars.State(Mode::OD).VideoList = other;

    // The TV audio list starts with the TV cards themselves (their sound comes with them).
    other.clear();
    const int audios = VideoGrabber->AudioDevicesCount();
    for (int index = 0; index < audios; ++index) {
        VideoGrabber->setAudioDevice(index);
        const QString name = VideoGrabber->AudioDeviceName(index);
        if (VideoGrabber->IsTVAudio())
            tv << name;
        else
            other << name;
    }
    GlobalVars.State(Mode::TV).AudioList = tv;
    GlobalVars.State(Mode::DV).AudioList = other;
    GlobalVars.State(Mode::OD).AudioList = other;
}

void TfrmMain::ActionDisconnectExecute() {
    FinishStartup();
    if (GlobalVars.Mode == Mode::FileBrowse)
        return;
    if (FCaptureState == csDisconnected) {
        if (VideoGrabber->StartPreview()) {
            FCaptureState = csPreviewing;
            UpdateCaptureButtons(csPreviewing);
        }
        return;
    }
    if (VideoGrabber->Stop()) {
        FCaptureState = csDisconnected;
        UpdateCaptureButtons(csDisconnected);
    }
}

void TfrmMain::btnDVStartClick() {
    ToggleRecording();
}

void TfrmMain::btnTVStartClick() {
    ToggleRecording();
}

void TfrmMain::btnODStartClick() {
    ToggleRecording();
}

void TfrmMain::ChooseCaptureFolder() {
    TGlobalVars& g = GlobalVars;
    if (!IsCaptureMode(g.Mode))
        return;
    const ModeState& state = g.State(g.Mode);
    if (!state.Path.isEmpty() && QFileInfo(state.Path).isDir()) {
        Folders().SelectFolder(g.Mode, state.PathIndex, state.Path);
        return;
    }
    FMessageBoxes.show(this, QMessageBox::Warning,
                       g.Mode == Mode::OD ? MSG_APPLICATION_WARNING : MSG_APPLICATION_INFORMATION,
                       MSG_MAIN_PATHNOTEXIST);
    // The list shows Default, so the stored entry says Default too: choosing the entry
    // that was current before is a change again.
    Folders().SelectFolder(g.Mode, FolderEntry::Default, state.DefaultFolder);
}

void TfrmMain::ToggleRecording() {
    FCaptureState = FCaptureState == csRecording ? csPreviewing : csRecording;
    if (FCaptureState == csPreviewing) {
        // The look changes when the recording's completion event arrives.
        VideoGrabber->StopRecording();
        return;
    }
    ChooseCaptureFolder();
    UpdateCaptureButtons(csRecording);
    // Asked while the preview still runs: it knows the size of the picture.
    WarnIfDiskAlmostFull();
    VideoGrabber->StopPreview();
    VideoGrabber->setStorageRoot(GlobalVars.StoragePath);
    if (!VideoGrabber->StartRecording()) {
        // Nothing records: the window is connected again at once, so that the next press
        // starts afresh; the start-failure event that follows says why.
        FCaptureState = csPreviewing;
        UpdateCaptureButtons(csPreviewing);
        VideoGrabber->StartPreview();
    }
}

void TfrmMain::ActionSettingsExecute() {
    FinishStartup();
    if (!FPlugins.settingDialog)
        return;
    guarded([this] {
        std::unique_ptr<SettingDialogSeam> dialog = FPlugins.settingDialog(*this);
        if (!dialog)
            return;
        dialog->LoadSettings();
        if (dialog->execute())
            dialog->ApplyChangedPages();
    });
    UpdateOverlayPicture();
}

void TfrmMain::ActionDeviceSettingsExecute() {
    FinishStartup();
    if (!FPlugins.deviceSettingDialog)
        return;
    guarded([this] {
        std::unique_ptr<DeviceSettingDialogSeam> dialog = FPlugins.deviceSettingDialog(*this);
        if (!dialog)
            return;
        dialog->LoadDeviceSettings();
        if (dialog->execute())
            VideoGrabber->Stop();
        dialog->ApplyDeviceSettings();
        VideoGrabber->StartPreview();
    });
}

void TfrmMain::btnDVCaptureSettingClick() {
    guarded([this] {
        if (!FPlugins.captureSettingDialog)
            return;
        std::unique_ptr<CaptureSettingDialogSeam> dialog = FPlugins.captureSettingDialog(*this);
        if (!dialog)
            return;
        dialog->LoadCaptureSettings();
        if (dialog->execute()) {
            dialog->ApplyCaptureSettings();
            SetStorageRoot(dialog->storagePath());
        }
    });
    UpdateOverlayPicture();
    if (GlobalVars.EnableAutoShotFrame)
        tmrAutoShotFrame->start();
    else
        tmrAutoShotFrame->stop();
}

void TfrmMain::btnTVCaptureSettingClick() {
    btnDVCaptureSettingClick();
}

void TfrmMain::btnODCaptureSettingClick() {
    btnDVCaptureSettingClick();
}

void TfrmMain::SetStorageRoot(const QString& root) {
    TGlobalVars& g = GlobalVars;
    g.StoragePath = AddBackslash(root);
    DeriveStorageFolders(g);
    CreateStorageFolders(g);
    for (const Mode kind : CaptureModes)
        Folders().SelectFolder(kind, FolderEntry::All, g.State(kind).DefaultFolder);
    // File Browse keeps its copy of the old root's folders until a kind is chosen again.
    if (g.Mode == Mode::FileBrowse)
        Folders().SelectFolder(g.Mode, g.State(g.Mode).PathIndex, g.State(g.Mode).Path);
    if (FLibrary) {
        FLibrary->FillFolderList();
        FLibrary->RefreshView();
    }
}

void TfrmMain::VideoGrabberPreviewStarted() {
    UpdateCaptureButtons(csPreviewing);
}

void TfrmMain::VideoGrabberRecordingStarted(const QString& FileName) {
    UpdateCaptureButtons(csRecording);
    FLastRecording = FileName;
    VideoGrabber->CaptureFrameTo(fc_JpegFile, PosterFileFor(FileName));
}

void TfrmMain::VideoGrabberRecordingCompleted(const QString& FileName, bool) {
    if (!FFailedRecording.isEmpty() && FileName == FFailedRecording) {
        // Nothing was recorded; the start failure has put the window right already.
        FFailedRecording.clear();
        return;
    }
    AppendCapturedFile(true, FileName);
    if (FShutDown)
        return;
    // A recording that ended by itself without a fault (the tape ran out, a whole-tape
    // capture's end) leaves the window previewing, so the next press starts a recording.
    if (FCaptureState == csRecording && !VideoGrabber->IsRecording())
        FCaptureState = csPreviewing;
    // A second pass brings the preview back when it ends; a recording that needs none (no
    // compression after recording, or native DV frames, which stay as they are) does now.
    if (!VideoGrabber->IsReencoding() && FCaptureState != csDisconnected) {
        UpdateCaptureButtons(csPreviewing);
        VideoGrabber->StartPreview();
    }
}

void TfrmMain::VideoGrabberRecordingStartFailed(const QString& FileName, RecordingFault Fault) {
    FFailedRecording = FileName;
    if (FShutDown)
        return;
    if (Fault == RecordingFault::DeviceLost) {
        FCaptureState = csDisconnected;
        UpdateCaptureButtons(csDisconnected);
        FDeviceLossTold = true;
    } else {
        FCaptureState = csPreviewing;
        UpdateCaptureButtons(csPreviewing);
        VideoGrabber->StartPreview();
    }
    ShowCaptureMessage(true, MSG_MAIN_RECORDNOTSTARTED + u'\n' +
                                 FaultText(Fault, QFileInfo(FileName).path()));
}

void TfrmMain::VideoGrabberRecordingFault(const QString& FileName, RecordingFault Fault,
                                          qint64 RecordedTime) {
    if (FShutDown)
        return;
    // The recording is over. Its completion (or its second pass) brings the preview back,
    // unless the device has gone: then the window waits for Connect.
    if (Fault == RecordingFault::DeviceLost) {
        FCaptureState = csDisconnected;
        UpdateCaptureButtons(csDisconnected);
        FDeviceLossTold = true;
    } else {
        FCaptureState = csPreviewing;
    }
    ShowCaptureMessage(
        false, FaultText(Fault, QFileInfo(FileName).path()) + u'\n' + MSG_MAIN_RECORDSTOPPED +
                   u'\n' +
                   FormatText(MSG_MAIN_RECORDKEPT,
                              {QDir::toNativeSeparators(FileName), elapsedText(RecordedTime, 1)}));
}

void TfrmMain::VideoGrabberDeviceLost() {
    if (FDeviceLossTold) {
        FDeviceLossTold = false; // told with the recording it ended
        return;
    }
    if (FShutDown)
        return;
    FCaptureState = csDisconnected;
    UpdateCaptureButtons(csDisconnected);
    ShowCaptureMessage(false, MSG_MAIN_DEVICELOST);
}

void TfrmMain::VideoGrabberJournalFailed(const QString& folder) {
    // Once a run: the recording goes on, and every later one would fail the same way.
    if (FJournalFailureTold || FShutDown)
        return;
    FJournalFailureTold = true;
    ShowCaptureMessage(false,
                       FormatText(MSG_MAIN_JOURNALFAILED, {QDir::toNativeSeparators(folder)}));
}

void TfrmMain::ShowCaptureMessage(bool error, const QString& text, const QString& name) {
    FMessageBoxes.post(this,
                       MessageBoxes::Message::with(
                           error ? QMessageBox::Critical : QMessageBox::Warning,
                           error ? MSG_APPLICATION_ERROR : MSG_APPLICATION_WARNING, text, name),
                       Qt::WindowModal);
}

void TfrmMain::VideoGrabberReencodingStarted(const QString&, const QString&) {
    if (!frmWaiting)
        frmWaiting = new TfrmWaiting();
    setEnabled(false);
    frmWaiting->showCentredOn(this);
}

void TfrmMain::VideoGrabberReencodingProgress(const TReencodingProgress& ProgressInfo) {
    if (frmWaiting)
        frmWaiting->setText(QString::number(ProgressInfo.Percent) + MSG_MAIN_COMPELETEDPERCENT);
}

void TfrmMain::VideoGrabberReencodingFailed(const QString&, const QString&, RecordingFault Fault,
                                            const QString& Reason) {
    FSecondPassFailure = Fault != RecordingFault::None
                             ? FaultText(Fault, VideoGrabber->StoragePath())
                             : Reason + u'.';
}

void TfrmMain::VideoGrabberReencodingCompleted(const QString& SourceFile, const QString& DestFile,
                                               bool Success) {
    // The source goes only when the second pass wrote its result completely; a failed pass
    // keeps the recording as it was.
    const QString why = std::exchange(FSecondPassFailure, QString());
    if (Success && SourceFile != DestFile && QFileInfo(DestFile).size() > 0) {
        QFile::remove(SourceFile);
    } else if (!Success) {
        const QString kept = KeepUnderFinalName(SourceFile, DestFile);
        VideoGrabber->KeepUnfinished(kept);
        // A session that ends cuts its second pass short on purpose: nobody is there to read.
        if (!kept.isEmpty() && !FShutDown)
            ShowCaptureMessage(
                true, FormatText(MSG_MAIN_SECONDPASSFAILED, {QDir::toNativeSeparators(DestFile),
                                                             why, QDir::toNativeSeparators(kept)}));
    }
    if (FCaptureState != csDisconnected && !FShutDown) {
        VideoGrabber->StartPreview();
        UpdateCaptureButtons(csPreviewing);
    }
    setEnabled(true);
    if (frmWaiting)
        frmWaiting->hide();
}
