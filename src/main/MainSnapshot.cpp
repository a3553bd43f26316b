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

// The picture is written later, on a worker thread; its completion appends it to the view
// (a refill now would miss it and lose the user's selection).
void TfrmMain::btnBFShotFrameClick() {
    StartBurst();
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
    // Recordings are made in the capture modes only; pictures also by File Browse's Shot
    // Frame, under its own filter. In Home nothing passes.
    const bool browsing = GlobalVars.Mode == Mode::FileBrowse;
    const ModeState* state = GlobalVars.StateOf(GlobalVars.Mode);
    const quint8 filter = state && (IsCaptureMode(GlobalVars.Mode) || (browsing && !recording))
                              ? state->Filter
                              : quint8(0);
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
        // File Browse may show another folder by the time the picture is written.
        if (FLibrary && (filter & FilterPictures) &&
            (!browsing || FLibrary->ShowsFolderOf(fileName)))
            FLibrary->AppendViewItem(fileName, QFileInfo(fileName).fileName());
    }
    if (FLibrary)
        FLibrary->ScrollViewToBottom();
}
