#include "main/MainUnit.h"

#include "library/CapturedFiles.h"
#include "library/MediaLibrary.h"

#include <QFileInfo>

void TfrmMain::StartBurst() {
    VideoGrabber->setBurstType(GlobalVars.ShotImageType ? fc_JpegFile : fc_BmpFile);
    VideoGrabber->setBurstMode(true);
}

void TfrmMain::actShotFrameExecute() {
    StartBurst();
}

void TfrmMain::btnBFShotFrameClick() {
    StartBurst();
    if (FLibrary)
        FLibrary->RefreshView();
}

void TfrmMain::tmrAutoShotFrameTimer() {
    if (!GlobalVars.EnableAutoShotFrame || FCaptureState == csDisconnected)
        return;
    if (IsCaptureMode(GlobalVars.Mode))
        VideoGrabber->CaptureFrameTo(GlobalVars.ShotImageType ? fc_JpegFile : fc_BmpFile);
}

void TfrmMain::VideoGrabberFrameCaptureCompleted(const QString& FileName, TFrameCaptureDest,
                                                 bool Success) {
    // A frame that was not written (refused folder, full writer queue, disk error) has no
    // picture to show.
    if (!Success)
        return;
    AppendCapturedFile(false, FileName);
}

void TfrmMain::AppendCapturedFile(bool recording, const QString& fileName) {
    // Outside the capture modes nothing passes the filter.
    const quint8 filter =
        IsCaptureMode(GlobalVars.Mode) ? *ModeRecord(GlobalVars.Mode).Filter : quint8(0);
    if (recording) {
        if (FLibrary && RecordingBelongsInView(fileName, filter, VideoGrabber->StoragePath()))
            FLibrary->AppendViewItem(PosterFileFor(fileName), QFileInfo(fileName).fileName());
    } else {
        if (IsPoster(fileName, FLastRecording)) {
            // The recording's item may be listed already, without its picture: a very short
            // recording ends before its first frame is taken.
            if (FLibrary)
                FLibrary->PictureWritten(fileName);
            return;
        }
        if (FLibrary && (filter & FilterPictures))
            FLibrary->AppendViewItem(fileName, QFileInfo(fileName).fileName());
    }
    if (FLibrary)
        FLibrary->ScrollViewToBottom();
}
