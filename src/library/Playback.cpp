/*
 * Plays the view's selected pictures and videos one after another on the engine's player.
 * PlaySelected collects the run and starts tmrPlayMediaFiles; each tick plays the next entry if
 * FPlayReady says the last one is done. A video clears FPlayReady until its end of stream, a
 * player error or a failed open sets it again; a picture sets it again at once, so it shows for
 * one tick. FPlayIdle guards the single-file preview of imvViewerImageSelect, which runs only
 * between runs; the transport buttons drive the engine directly and set their own enabled state
 * through SetTransportState.
 */
#include "library/Playback.h"

#include "core/Globals.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/CapturedFiles.h"
#include "library/FileOperations.h"
#include "library/MainLibrary.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/ThumbnailView.h"
#include "platform/widgets/VideoWidget.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QTimer>

namespace {

// The track bar's range: positions map linearly onto 0..1000 of the duration.
constexpr int kTrackBarSteps = 1000;

} // namespace

CaptureEngine& Playback::engine() {
    return FLibrary.host().engine();
}

// Needs the host's controls and the view to exist; call once, as each call connects again.
void Playback::ConnectControls() {
    const LibraryControls& w = FLibrary.controls();
    connect(w.ActionPlay, &QAction::triggered, this, &Playback::PlaySelected);
    connect(w.tmrPlayMediaFiles, &QTimer::timeout, this, &Playback::tmrPlayMediaFilesTimer);
    connect(&engine(), &CaptureEngine::OnPlayerEndOfStream, this,
            &Playback::VideoGrabberPlayerEndOfStream);
    connect(&engine(), &CaptureEngine::OnPlayerError, this, &Playback::VideoGrabberPlayerError);
    connect(&engine(), &CaptureEngine::OnPlayerPositionChanged, this, &Playback::ShowPosition);
    connect(FLibrary.imvViewer, &ThumbnailView::imageSelect, this, &Playback::imvViewerImageSelect);
    connect(w.btnPlay, &QAbstractButton::clicked, this, &Playback::btnPlayClick);
    connect(w.btnPause, &QAbstractButton::clicked, this, &Playback::btnPauseClick);
    connect(w.btnBack, &QAbstractButton::clicked, this, &Playback::btnBackClick);
    connect(w.btnRewinds, &QAbstractButton::clicked, this, &Playback::btnRewindsClick);
    connect(w.btnFastForwards, &QAbstractButton::clicked, this, &Playback::btnFastForwardsClick);
    connect(w.btnStop, &QAbstractButton::clicked, this, &Playback::btnStopClick);
    connect(w.btnHead, &QAbstractButton::clicked, this, &Playback::btnHeadClick);
    connect(w.btnEnd, &QAbstractButton::clicked, this, &Playback::btnEndClick);

    w.trkPlayProccess->setRange(0, kTrackBarSteps);
    // A drag seeks only when released; ShowPosition leaves the bar alone while it is held down.
    connect(w.trkPlayProccess, &QSlider::sliderReleased, this, &Playback::SeekToTrackBar);
    connect(w.trkPlayProccess, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Clicks beside the handle and keys move the value after this signal.
        if (action != QAbstractSlider::SliderMove)
            QTimer::singleShot(0, this, &Playback::SeekToTrackBar);
    });
}

void Playback::PlaySelected() {
    const LibraryControls& w = FLibrary.controls();
    // A new run replaces any run going on; the player is stopped first.
    FPlayList.clear();
    FPlayFiles.clear();
    engine().StopPlayer();
    FPlayReady = true;
    // Not idle: while the run goes, a single selection starts no preview.
    FPlayIdle = false;
    for (int index : FLibrary.imvViewer->selectedItems()) {
        // The native bytes are what the player opens, so a name that is no valid UTF-8 still
        // plays; the decoded path is only for the kind and the messages.
        const QByteArray file = FLibrary.files().ItemFile(index);
        const QString path = QFile::decodeName(file);
        if (FileKindOf(path) != FileKind::Other) {
            FPlayList << path;
            FPlayFiles << file;
        }
    }
    // The first entry plays at the first tick, 1500 ms on, not at once.
    w.tmrPlayMediaFiles->setInterval(1500);
    w.tmrPlayMediaFiles->start();
    FPlayCursor = 0;
    FPlayCount = int(FPlayList.size());
    // The wait cursor stays up until the first tick, which removes it.
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void Playback::tmrPlayMediaFilesTimer() {
    const LibraryControls& w = FLibrary.controls();
    // Every stacked override cursor is removed, not just one.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // The entry before is still playing; the tick is tried again at the next one.
    if (!FPlayReady)
        return;
    if (FPlayCursor < FPlayCount) {
        SetTransportState(tsPlaying);
        // FPlayCursor moves after PlayFile, so PlayFile sees the index of the entry it plays.
        PlayFile(FPlayFiles.value(FPlayCursor));
        ++FPlayCursor;
    } else {
        FPlayReady = true;
        FPlayIdle = true;
        w.tmrPlayMediaFiles->stop();
        // The run is over: the next run tells about an unplayable file even if it was told in this
        // one.
        FToldUnplayable.clear();
    }
}

void Playback::PlayFile(const QByteArray& file) {
    const LibraryControls& w = FLibrary.controls();
    const QString path = QFile::decodeName(file);
    // A call while an entry is still playing does nothing.
    if (!FPlayReady)
        return;
    if (FPlayCursor >= FPlayCount) {
        FPlayReady = true;
        FPlayIdle = true;
        w.tmrPlayMediaFiles->stop();
        return;
    }
    switch (FileKindOf(path)) {
    case FileKind::Video:
        FPlayReady = false;
        FPlayIdle = false;
        // A video makes the transport panel and the track bar usable; they stay so until a picture
        // disables them.
        w.VideoView->raise();
        w.pnlBFCommand->setEnabled(true);
        for (QWidget* control : w.pnlBFCommand->findChildren<QWidget*>())
            control->setEnabled(true);
        w.trkPlayProccess->setEnabled(true);
        engine().setPlayerFile(file);
        // Recorded so that a player error can tell which video failed; cleared for pictures so
        // their errors pass unheard.
        FPlayingVideo = path;
        // A failed open ends the entry at once, so the run goes on at the next tick.
        if (!engine().OpenPlayer())
            Unplayable(path);
        break;
    case FileKind::Image:
        FPlayReady = false;
        FPlayIdle = false;
        w.pnlBFCommand->setEnabled(false);
        for (QWidget* control : w.pnlBFCommand->findChildren<QWidget*>())
            control->setEnabled(false);
        w.trkPlayProccess->setValue(w.trkPlayProccess->minimum());
        w.trkPlayProccess->setEnabled(false);
        w.VideoView->raise();
        engine().setPlayerFile(file);
        FPlayingVideo.clear();
        engine().OpenPlayer();
        // A picture needs no end of stream: the next tick moves past it.
        FPlayReady = true;
        break;
    case FileKind::Other:
        break;
    }
}

// The run goes on with the next entry at the next tick; the user learns why this one
// showed nothing.
void Playback::Unplayable(const QString& path) {
    FPlayingVideo.clear();
    // Ready again, so the next tick plays the next entry.
    FPlayReady = true;
    SetTransportState(tsStopped);
    // A double click opens the file twice (the click's preview, then the run): the user
    // hears about it once.
    if (path == FToldUnplayable)
        return;
    FToldUnplayable = path;
    FLibrary.prompts().notify(FormatText(MSG_MAIN_CANNOTPLAYFILE, {QFileInfo(path).fileName()}));
}

void Playback::VideoGrabberPlayerError(const QString&) {
    // Only a video that is playing counts; errors of pictures and between entries are ignored.
    if (FPlayingVideo.isEmpty())
        return;
    engine().StopPlayer();
    Unplayable(FPlayingVideo);
}

void Playback::SetTransportState(int state) {
    const LibraryControls& w = FLibrary.controls();
    struct Row {
        bool play, stop, pause, rewinds, fastForwards, back, shot;
    };
    // One row per state, in the order of tsStopped to tsFastForwarding, indexed from tsStopped; a
    // new state needs its row here in the same place.
    static const Row rows[] = {
        {true, false, false, true, true, true, false}, // tsStopped
        {false, true, true, true, true, true, true},   // tsPlaying
        {true, true, false, true, true, true, true},   // tsPaused
        {true, true, true, true, true, false, true},   // tsPlayingBackwards
        {true, true, true, true, true, true, true},    // tsRewinding
        {true, true, true, true, true, true, true},    // tsFastForwarding
    };
    // An unknown state changes neither the buttons nor FTransportState.
    if (state < tsStopped || state > tsFastForwarding)
        return;
    FTransportState = state;
    const Row& row = rows[state - tsStopped];
    w.btnPlay->setEnabled(row.play);
    w.btnStop->setEnabled(row.stop);
    w.btnPause->setEnabled(row.pause);
    w.btnRewinds->setEnabled(row.rewinds);
    w.btnFastForwards->setEnabled(row.fastForwards);
    w.btnBack->setEnabled(row.back);
    w.btnBFShotFrame->setEnabled(row.shot);
}

void Playback::VideoGrabberPlayerEndOfStream() {
    const LibraryControls& w = FLibrary.controls();
    // Ready again, so a run goes on with its next entry at the next tick.
    FPlayReady = true;
    FPlayingVideo.clear();
    SetTransportState(tsStopped);
    w.trkPlayProccess->setValue(0);
    // Back to the start and held there: the engine's player would play on from a seek.
    engine().StopPlayer();
}

void Playback::imvViewerImageSelect(int) {
    const LibraryControls& w = FLibrary.controls();
    ThumbnailView* view = FLibrary.imvViewer;
    // Another selection is another request: a file that cannot be played is told again.
    FToldUnplayable.clear();
    // The preview is for File Browse only, for exactly one selected item, and never during a run.
    if (GlobalVars.Mode != Mode::FileBrowse || view->selectedCount() != 1 || !FPlayIdle)
        return;
    const QByteArray file = FLibrary.files().ItemFile(view->selectedItems().constFirst());
    const QString path = QFile::decodeName(file);
    const FileKind kind = FileKindOf(path);
    if (kind == FileKind::Other)
        return;
    // VideoView does not repaint while the file is opened and, for a video, stopped again.
    w.VideoView->setUpdatesEnabled(false);
    FPlayList = QStringList{path};
    FPlayFiles = {file};
    FPlayReady = true;
    FPlayCursor = 0;
    // The preview is a run of one entry at cursor 0, which PlayFile needs to play anything.
    FPlayCount = 1;
    PlayFile(file);
    if (kind == FileKind::Video)
        engine().StopPlayer();
    w.VideoView->setUpdatesEnabled(true);
    // PlayFile leaves a video not ready; the preview is over, so ready and idle again.
    FPlayReady = true;
    FPlayIdle = true;
}

void Playback::btnPlayClick() {
    engine().RunPlayer();
    SetTransportState(tsPlaying);
}

void Playback::btnPauseClick() {
    engine().PausePlayer();
    SetTransportState(tsPaused);
}

void Playback::btnBackClick() {
    engine().RunPlayerBackwards();
    SetTransportState(tsPlayingBackwards);
}

void Playback::btnRewindsClick() {
    engine().RewindPlayer();
    SetTransportState(tsRewinding);
}

void Playback::btnFastForwardsClick() {
    engine().FastForwardPlayer();
    SetTransportState(tsFastForwarding);
}

void Playback::btnStopClick() {
    const LibraryControls& w = FLibrary.controls();
    // The run ends: with FPlayCount 0 no tick plays anything, and the timer stops.
    FPlayList.clear();
    FPlayCursor = 0;
    FPlayCount = 0;
    w.tmrPlayMediaFiles->stop();
    engine().StopPlayer();
    FPlayReady = true;
    FPlayIdle = true;
    FToldUnplayable.clear();
    SetTransportState(tsStopped);
}

void Playback::btnHeadClick() {
    // A single file goes back to its start. In a run the cursor is one past the entry playing, so
    // two back is the entry before it: playing entry 3 (cursor 4) gives cursor 2, and the next
    // tick plays entry 2; on the first entry (cursor 1) nothing happens.
    if (FPlayCount == 1) {
        engine().setPlayerFramePosition(0);
    } else if (FPlayCursor >= 2) {
        engine().StopPlayer();
        FPlayCursor -= 2;
        FPlayReady = true;
    }
}

void Playback::btnEndClick() {
    SetTransportState(tsStopped);
    engine().StopPlayer();
    // In a run with entries left the next tick plays the next one; a single file just stops.
    if (FPlayCount != 1 && FPlayCursor < FPlayCount)
        FPlayReady = true;
}

// Positions in 100 ns units: 30 s of 120 s is 300,000,000 * 1000 / 1,200,000,000 = 250; the result
// is held within 0..1000, and an unknown duration (0 or less) leaves the bar as it is.
void Playback::ShowPosition(qint64 position100ns, qint64 duration100ns) {
    QSlider* bar = FLibrary.controls().trkPlayProccess;
    if (bar->isSliderDown() || duration100ns <= 0)
        return;
    bar->setValue(int(qBound<qint64>(qint64(0), position100ns * kTrackBarSteps / duration100ns,
                                     qint64(kTrackBarSteps))));
}

// The reverse of ShowPosition: value 250 of a 1,200,000,000 duration seeks to 300,000,000, in the
// units PlayerDuration gives; nothing happens without an open player or a known duration.
void Playback::SeekToTrackBar() {
    const LibraryControls& w = FLibrary.controls();
    const qint64 duration = engine().PlayerDuration();
    if (duration <= 0 || !engine().IsPlayerOpened())
        return;
    engine().setPlayerFramePosition(duration * w.trkPlayProccess->value() / kTrackBarSteps);
}
