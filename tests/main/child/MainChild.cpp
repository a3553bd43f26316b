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
//   wm-setting      opens Capture Setting (modal) and, while it is up, closes the main window
//                   the way the window manager does, through the X server
//   wm-message      the same with a message box up over the main window
//   signal-setting  opens Capture Setting, prints "recording" and waits for the test's signal
// The hows with a dialog need the real dialogs and an X connection (DISPLAY, xcb).
// Prints "started <file>" when the recording runs and "closing <state>" as it closes. The
// process is then expected to end by itself; the test judges how long that takes.
#include "app/StartupPlugins.h"
#include "core/Globals.h"
#include "dialogs/FormWaiting.h"
#include "dialogs/frmAbout.h"
#include "main/MainUnit.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/VideoWidget.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString state(TfrmMain& w) {
    return QStringLiteral("reencoding=%1 waiting=%2 fullscreen=%3 dialog=%4")
        .arg(int(w.VideoGrabber->IsReencoding()))
        .arg(int(w.frmWaiting && w.frmWaiting->isVisible()))
        .arg(int(w.VideoView->isWindow() && w.VideoView->isVisible()))
        .arg(int(QApplication::activeModalWidget() != nullptr));
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : 0;
    std::free(reply);
    return result;
}

// What a window manager sends on Alt+F4 or its close button: WM_DELETE_WINDOW, through the X
// server, to the window's owner. Qt sees it as a close request from the window system.
bool closeThroughXServer(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    return true;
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

    const bool withDialog =
        how.endsWith(QLatin1String("-setting")) || how.endsWith(QLatin1String("-message"));
    TfrmMain w{withDialog ? DefaultMainPlugins() : MainPlugins()};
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
        } else if (withDialog) {
            // Once the dialog is up (its own event loop runs), the close comes.
            QTimer* up = new QTimer(&w);
            up->setInterval(50);
            QObject::connect(up, &QTimer::timeout, [&, up] {
                if (!QApplication::activeModalWidget())
                    return;
                up->stop();
                if (how.startsWith(QLatin1String("signal"))) {
                    say(QStringLiteral("recording ") + state(w));
                    return;
                }
                say(QStringLiteral("closing ") + state(w));
                if (!closeThroughXServer(&w))
                    say(QStringLiteral("no X connection"));
            });
            up->start();
            if (how.endsWith(QLatin1String("-message"))) {
                // As the window shows its messages: over it, without waiting for an answer.
                auto* box = new QMessageBox(QMessageBox::Information, ProductName,
                                            QStringLiteral("A message over the main window"),
                                            QMessageBox::Ok, &w);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            } else
                QTimer::singleShot(0, &w, [&] { w.btnODCaptureSettingClick(); });
        } else {
            say(QStringLiteral("recording ") + state(w));
        }
    });

    w.show();
    w.ActionOtherDeviceCapture->trigger();
    poll.start();
    return application.exec();
}
