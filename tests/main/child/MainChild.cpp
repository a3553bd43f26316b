// main_child <program folder> <config folder> <how>
// Runs the main window as the program does (Capture.ini and resources from the two folders),
// enters OD capture, records, and once 1.5 s are recorded ends the way <how> says:
//   button          clicks the Close button
//   wm-waiting      stops the recording and, as the waiting window comes up for the second
//                   pass, closes the main window the way the window manager does
//   wm-fullscreen   turns full screen on, then closes the main window by the window manager
//   wm-video        turns full screen on, then closes the full-screen video by the window
//                   manager (Alt+F4 there)
//   signal          prints "recording" and waits for the test's signal
// Prints "started <file>" when the recording runs and "closing <state>" as it closes. The
// process is then expected to end by itself; the test judges how long that takes.
#include "app/Globals.h"
#include "dialogs/FormWaiting.h"
#include "dialogs/frmAbout.h"
#include "main/MainUnit.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/VideoWidget.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString state(TfrmMain& w) {
    return QStringLiteral("reencoding=%1 waiting=%2 fullscreen=%3")
        .arg(int(w.VideoGrabber->IsReencoding()))
        .arg(int(w.frmWaiting && w.frmWaiting->isVisible()))
        .arg(int(w.VideoView->isWindow() && w.VideoView->isVisible()));
}

// What the window manager does on Alt+F4 or _NET_CLOSE_WINDOW: a close request delivered
// to the window through the platform, not a call on the widget.
void closeByWindowManager(QWidget* window) {
    window->windowHandle()->close();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    const QString how = args.at(3);
    InitGlobalPaths(args.at(1), args.at(2));
    QApplication::setApplicationName(ProductName);

    TfrmMain w{MainPlugins()};
    TAboutForm aboutForm(&w);
    aboutForm.hide();

    QObject::connect(w.VideoGrabber, &CaptureEngine::OnRecordingStarted,
                     [](const QString& file) { say(QStringLiteral("started ") + file); });
    bool stopping = false;
    // Connected after the window's own handler, so the waiting window is already up.
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnReencodingStarted, [&] {
        if (how == QLatin1String("wm-waiting") && stopping) {
            stopping = false;
            say(QStringLiteral("closing ") + state(w));
            closeByWindowManager(&w);
        }
    });

    QTimer poll;
    poll.setInterval(50);
    bool acted = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!acted && w.VideoGrabber->IsPreviewing() && !w.VideoGrabber->IsRecording() &&
            w.FLastRecording.isEmpty()) {
            w.btnODStart->click();
            return;
        }
        if (acted || w.VideoGrabber->RecordingTime() < 15000000)
            return;
        acted = true;
        // Reaches Capture.ini only when the settings are saved at the end.
        GlobalVars.BitmapOverlayLeft = 123;
        if (how == QLatin1String("button")) {
            say(QStringLiteral("closing ") + state(w));
            w.btnClose->click();
        } else if (how == QLatin1String("wm-waiting")) {
            stopping = true;
            w.btnODStart->click();
        } else if (how == QLatin1String("wm-fullscreen") || how == QLatin1String("wm-video")) {
            w.ActionFullScreen->trigger();
            QTimer* shown = new QTimer(&w);
            shown->setInterval(50);
            QObject::connect(shown, &QTimer::timeout, [&, shown] {
                if (!w.VideoView->isWindow() || !w.VideoView->isVisible())
                    return;
                shown->stop();
                say(QStringLiteral("closing ") + state(w));
                closeByWindowManager(how == QLatin1String("wm-video") ? w.VideoView
                                                                      : static_cast<QWidget*>(&w));
            });
            shown->start();
        } else {
            say(QStringLiteral("recording ") + state(w));
        }
    });

    w.show();
    w.ActionOtherDeviceCapture->trigger();
    poll.start();
    return application.exec();
}
