/*
 * Connects the DV camcorder's whole-tape capture and the engine's per-scene recording files to the
 * main window. CreateWholeTape gives the WholeTapeCapture start and stop calls that go through
 * ToggleRecording, so the window's recording state follows it. The menu item starts or stops the
 * capture, and its finished signal unchecks the item. Each scene file that starts is remembered
 * and gets a JPEG poster frame; each scene file that completes goes to AppendCapturedFile.
 * TapeStatusText builds the status lines shown while a DV camcorder previews or records.
 */
#include "main/MainUnit.h"

#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/CapturedFiles.h"
#include "platform/capture/WholeTapeCapture.h"
#include "platform/widgets/VideoWidget.h"

#include <QAction>
#include <QLocale>
#include <QTimer>

void TfrmMain::CreateWholeTape() {
    FWholeTape = new WholeTapeCapture(VideoGrabber, this);
    // The capture records as the record button does, so the window follows it; it stops the
    // same way, keeping what was recorded.
    FWholeTape->setRecordingCalls(
        [this] {
            if (FCaptureState != csRecording)
                ToggleRecording();
            // Start succeeds only if the engine really records after the toggle, so a refused
            // recording makes start() fail.
            return VideoGrabber->IsRecording();
        },
        [this] {
            if (FCaptureState == csRecording)
                ToggleRecording();
        });
    connect(FWholeTape, &WholeTapeCapture::finished, this, &TfrmMain::WholeTapeFinished);
}

void TfrmMain::mniCaptureWholeTapeClick() {
    // A second click ends it cleanly.
    if (FWholeTape->isRunning()) {
        FWholeTape->stop();
        return;
    }
    // Accepted only in DV mode and outside an ordinary recording; a checkable item flips its check
    // when triggered, so every refusal unchecks it again.
    if (GlobalVars.Mode != Mode::DV || FCaptureState == csRecording || !FWholeTape->start()) {
        mniCaptureWholeTape->setChecked(false);
        return;
    }
    mniCaptureWholeTape->setChecked(true);
    // A start from the disconnected state counts as previewing, so later code does not treat the
    // window as disconnected.
    FCaptureState = FCaptureState == csDisconnected ? csPreviewing : FCaptureState;
    tmrTapeStatus->start();
}

void TfrmMain::WholeTapeFinished() {
    // A lost camcorder or a full disk has been told by the recording's own messages.
    mniCaptureWholeTape->setChecked(false);
    ShowRecordingStatus();
}

void TfrmMain::VideoGrabberSceneFileCompleted(const QString& FileName) {
    AppendCapturedFile(true, FileName);
}

void TfrmMain::VideoGrabberSceneFileStarted(const QString& FileName) {
    // AppendCapturedFile compares later pictures with this name, so the poster is recognised and
    // not listed as a separate picture.
    FLastRecording = FileName;
    VideoGrabber->CaptureFrameTo(fc_JpegFile, PosterFileFor(FileName));
}

QString TfrmMain::TapeStatusText() const {
    if (GlobalVars.Mode != Mode::DV || !VideoGrabber->IsDVCamcorder() ||
        (!VideoGrabber->IsPreviewing() && !VideoGrabber->IsRecording()))
        return {};
    QStringList lines;
    const QString timeCode = VideoGrabber->DVTimeCode();
    const QString state = VideoGrabber->DVTransportState();
    if (!timeCode.isEmpty() || !state.isEmpty())
        lines << FormatText(IDS_MAIN_STATUS_TAPE, {timeCode, state}).trimmed();
    const QDateTime recorded = VideoGrabber->DVFrameRecordingTime();
    if (recorded.isValid())
        lines << FormatText(IDS_MAIN_STATUS_RECORDEDON,
                            {QLocale().toString(recorded, QLocale::ShortFormat)});
    if (FWholeTape && FWholeTape->isRecording())
        lines << FormatText(IDS_MAIN_STATUS_WHOLETAPE, {QString::number(FWholeTape->scenes())});
    // An empty list, outside DV or without a streaming camcorder, gives an empty string.
    return lines.join(u'\n');
}
