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

void TfrmMain::ShowRecordingStatus() {
    // UI thread, from the timer and the recording's start and end: the video widget draws the
    // status over the picture (also full screen); the recorded frames never carry it.
    const RecordingStatus status = VideoGrabber->recordingStatus();
    if (!status.recording) {
        tmrRecordingStatus->stop();
        VideoView->setStatusText(QString());
        return;
    }
    VideoView->setStatusText(RecordingStatusText(status));
}
