#include "main/MainUnit.h"

#include "app/Config.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSessionManager>
#include <QTimer>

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
    tmrAutoShotFrame->stop();
    tmrPlayMediaFiles->stop();
    SaveConfiguration();
    // Each stop is harmless when its activity does not run; stopping a recording waits for
    // the engine to finalise the file (its index), so nothing captured is lost.
    VideoGrabber->StopPreview();
    VideoGrabber->StopRecording();
    VideoGrabber->StopRecording();
    VideoGrabber->StopPlayer();
    VideoGrabber->Stop();
}

void TfrmMain::ActionCloseExecute() {
    ShutDown();
    close();
    QCoreApplication::quit();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A close from the window manager (or Alt+F4) ends the program like the Close button:
    // the running recording is finalised and the settings are saved.
    ShutDown();
    event->accept();
    QWidget::closeEvent(event);
}

void TfrmMain::commitDataRequest(QSessionManager&) {
    // The session ends (logout): the program may be killed right after this returns.
    ShutDown();
}
