#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWindow;

// A close that the window system asks of a window (the window manager's close, Alt+F4,
// _NET_CLOSE_WINDOW) while a modal dialog is up: Qt drops it, since a window blocked by a
// modal one takes no input, and the request is lost. This filter sees the request on the X
// connection before Qt does and hands it on as a signal, so that the program ends the
// dialog and closes as it always does. Without an X connection (Wayland, offscreen) it stays
// idle. UI thread: Qt delivers the connection's events there.
class WindowCloseRequests : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit WindowCloseRequests(QWindow* window, QObject* parent = nullptr);
    ~WindowCloseRequests() override;

    bool isActive() const { return m_deleteWindow != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Queued: the request arrives from inside the event loop of the dialog that blocks it.
    void closeRequested();

private:
    QPointer<QWindow> m_window;
    quint32 m_protocols = 0;    // the atoms WM_PROTOCOLS and WM_DELETE_WINDOW
    quint32 m_deleteWindow = 0; // 0 without an X connection
};
