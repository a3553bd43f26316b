#include "main/MainUnit.h"

#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/gst/ElapsedText.h"
#include "platform/widgets/VideoWidget.h"

#include <QTimer>

QString TfrmMain::RecordingStatusText(const RecordingStatus& status) {
    QString text = FormatText(IDS_MAIN_STATUS_ELAPSED, {elapsedText(status.elapsed, 2)});
    // The headline counts only the frames missing from the file: those the device never
    // delivered and those the file branch left out. Frames the preview alone skipped cost the
    // recording nothing, so they show only beside a real loss, in its detail line.
    const qint64 missing = status.droppedBySource + status.droppedByWriter;
    if (missing > 0) {
        text += QLatin1Char('\n') + FormatText(IDS_MAIN_STATUS_DROPPED, {QString::number(missing)});
        text += QLatin1Char('\n') +
                FormatText(IDS_MAIN_STATUS_DROPPEDBY, {QString::number(status.droppedBySource),
                                                       QString::number(status.droppedByDisplay),
                                                       QString::number(status.droppedByWriter)});
    }
    return text;
}

QString TfrmMain::DiskTimeLeftText(qint64 seconds) {
    if (seconds >= 3600)
        return FormatText(IDS_MAIN_STATUS_LEFTHOURS,
                          {QString::number(seconds / 3600), QString::number(seconds % 3600 / 60)});
    // The last two minutes count down in seconds: "1 min" would stand for a minute there.
    if (seconds >= 120)
        return FormatText(IDS_MAIN_STATUS_LEFTMINUTES, {QString::number(seconds / 60)});
    return FormatText(IDS_MAIN_STATUS_LEFTSECONDS, {QString::number(qMax<qint64>(0, seconds))});
}

void TfrmMain::ShowRecordingStatus() {
    // UI thread, from the timer and the recording's start and end: the video widget draws the
    // status over the picture (also full screen); the recorded frames never carry it.
    const RecordingStatus status = VideoGrabber->recordingStatus();
    const QString tape = TapeStatusText();
    if (tape.isEmpty() && !VideoGrabber->IsPreviewing() && !status.recording)
        tmrTapeStatus->stop();
    if (!status.recording) {
        tmrRecordingStatus->stop();
        // The tape's line alone: nothing records, so no recording mark beside it.
        VideoView->setStatusText(tape, false);
        VideoView->setStatusNote(QString(), false);
        FDiskFullTold = false;
        return;
    }
    const QString recording = RecordingStatusText(status);
    VideoView->setStatusText(tape.isEmpty() ? recording : recording + u'\n' + tape);
    // The disk's time left appears once the file's rate has been measured, and follows each
    // new measurement (every few seconds).
    if (status.secondsLeft < 0) {
        VideoView->setStatusNote(QString(), false);
        return;
    }
    VideoView->setStatusNote(DiskTimeLeftText(status.secondsLeft), status.secondsLeft < 5 * 60);
    if (status.secondsLeft <= 60 && !FDiskFullTold && !FShutDown) {
        FDiskFullTold = true; // before the box: the box's event loop runs this timer again
        ShowCaptureMessage(false, MSG_MAIN_DISKALMOSTFULL, QStringLiteral("diskMessage"));
    }
}

void TfrmMain::WarnIfDiskAlmostFull() {
    const qint64 free = VideoGrabber->StorageFreeSpace();
    const double rate = VideoGrabber->ExpectedRecordingRate();
    if (free < 0 || rate <= 0 || double(free) >= 60 * rate)
        return;
    // The recording that follows has told its last minute already.
    FDiskFullTold = true;
    ShowCaptureMessage(false,
                       FormatText(MSG_MAIN_DISKTOOSMALL, {QString::number(qint64(free / rate))}),
                       QStringLiteral("diskMessage"));
}
