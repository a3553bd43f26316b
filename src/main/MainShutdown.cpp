#include "main/MainUnit.h"

#include "core/Config.h"
#include "dialogs/FormWaiting.h"
#include "platform/desktop/TerminationSignals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSessionManager>
#include <QTimer>
#include <cstdlib>

namespace {

// How long a second pass may still run when the session ends by a signal (logout, system
// shutdown); the session manager kills what is left soon after. Past it the raw recording
// is kept under its final name.
constexpr int SignalSecondPassBoundMs = 20000;

// The window whose recording a call to exit() must still finish (a lost X connection ends
// the process that way, from inside the event loop, without unwinding main).
TfrmMain* windowAtExit = nullptr;

void finishWindowAtExit() {
    if (windowAtExit)
        windowAtExit->FinishAtExit();
}

} // namespace

void TfrmMain::InstallEndHandlers() {
    FTermination = new TerminationSignals(this);
    connect(FTermination, &TerminationSignals::received, this,
            &TfrmMain::TerminationSignalReceived);
    static const bool registered = std::atexit(&finishWindowAtExit) == 0;
    Q_UNUSED(registered);
    windowAtExit = this;
}

void TfrmMain::RemoveEndHandlers() {
    if (windowAtExit == this)
        windowAtExit = nullptr;
    delete FTermination;
    FTermination = nullptr;
}

void TfrmMain::SaveConfiguration() {
    CaptureSettings capture = VideoGrabber->settings();
    QRect window = geometry();
    ConfigTarget target = MakeConfigTarget(capture, window);
    SaveConfig(target);
    if (!(capture == VideoGrabber->settings()))
        VideoGrabber->setSettings(capture);
}

void TfrmMain::ShutDown() {
    if (FShutDown)
        return;
    FShutDown = true;
    // The settings saved are the checked ones (codec indexes), as after a full start.
    FinishStartup();
    tmrAutoShotFrame->stop();
    tmrPlayMediaFiles->stop();
    // The full-screen video is a window of its own: it goes back into this one.
    if (VideoGrabber->Display_FullScreen())
        VideoGrabber->setDisplay_FullScreen(false);
    SaveConfiguration();
    FinishRecovery();
    // Each stop is harmless when its activity does not run; stopping a recording waits for
    // the engine to finalise the file (its index), so nothing captured is lost.
    VideoGrabber->StopPreview();
    VideoGrabber->StopRecording();
    VideoGrabber->StopRecording();
    VideoGrabber->StopPlayer();
    VideoGrabber->Stop();
    FinishSecondPass();
    if (frmWaiting)
        frmWaiting->hide();
}

void TfrmMain::FinishSecondPass() {
    // Stopping a recording queued its completion and the start of its second pass; they
    // reach this window now, so the waiting window is up before the wait and a pass that
    // could not start has already left its recording under the final name.
    QCoreApplication::sendPostedEvents(VideoGrabber, QEvent::MetaCall);
    if (!VideoGrabber->IsReencoding())
        return;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, VideoGrabber, &CaptureEngine::CancelReencoding);
    if (FEndedBySignal)
        bound.start(SignalSecondPassBoundMs);
    FSecondPassBound = &bound;
    // Not a QEventLoop: one would return at once after a quit already asked for, and the
    // pass must finish whatever asked the program to end. The pass polls its progress, so
    // events keep coming until it completes.
    while (VideoGrabber->IsReencoding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FSecondPassBound = nullptr;
}

void TfrmMain::ActionCloseExecute() {
    ShutDown();
    close();
    QCoreApplication::quit();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A close from the window manager (or Alt+F4) ends the program like the Close button:
    // the running recording is finalised, a running second pass finishes with the waiting
    // window showing its progress, and the settings are saved. A second close while that
    // runs changes nothing.
    if (FClosing) {
        event->ignore();
        return;
    }
    FClosing = true;
    ShutDown();
    event->accept();
    QWidget::closeEvent(event);
    // The waiting window and the full-screen video are top-level windows too; the program
    // ends with this one whatever else is open.
    QCoreApplication::quit();
}

void TfrmMain::TerminationSignalReceived(int) {
    // The session ends (logout, shutdown, hang-up, Ctrl+C). Handled from the event loop, not
    // from inside the notifier's slot, so a second signal can still arrive while the first
    // is being handled: that one ends a running second pass at once.
    if (FEndedBySignal) {
        if (FSecondPassBound)
            VideoGrabber->CancelReencoding();
        return;
    }
    FEndedBySignal = true;
    QTimer::singleShot(0, this, [this] {
        if (FSecondPassBound) {
            // A close is already waiting for the second pass: bound it.
            FSecondPassBound->start(SignalSecondPassBoundMs);
            return;
        }
        close();
        QCoreApplication::quit();
    });
}

void TfrmMain::BlockedCloseRequested() {
    // From the event loop of the dialog that blocks the window. The close finishes the work
    // and quits, which ends the dialogs (their event loops) before the program's own.
    close();
    QCoreApplication::quit();
}

void TfrmMain::FinishAtExit() {
    // exit() is running (the X connection was lost): no event loop turns any more, so
    // whatever is still running ends here, synchronously. Files first, settings next.
    if (!FShutDown) {
        FShutDown = true;
        VideoGrabber->Stop();
        SaveConfiguration();
    }
    // A second pass cannot run without the event loop: the raw recording takes the final
    // name (the completion handler renames it).
    if (VideoGrabber->IsReencoding())
        VideoGrabber->CancelReencoding();
}

void TfrmMain::commitDataRequest(QSessionManager&) {
    // The session ends (logout): the program may be killed right after this returns.
    ShutDown();
}
