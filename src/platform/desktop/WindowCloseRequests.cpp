/*
 * Interns the two atoms of the close protocol once, on the X connection Qt uses, then watches each
 * native event for a WM_DELETE_WINDOW client message addressed to the watched window. When one
 * comes while another window is modal, it is swallowed and emitted later as closeRequested;
 * otherwise Qt handles it as usual. Without a connection or an atom, m_deleteWindow stays 0, no
 * filter is installed and isActive reports false.
 */
#include "platform/desktop/WindowCloseRequests.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, quint16(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed request yields 0, which the constructor takes as no X support; a reply from XCB is
    // freed with free.
    if (!reply)
        return 0;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

} // namespace

WindowCloseRequests::WindowCloseRequests(QWindow* window, QObject* parent)
    : QObject(parent), m_window(window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    m_protocols = atom(connection, "WM_PROTOCOLS");
    m_deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    if (m_protocols == 0 || m_deleteWindow == 0) {
        m_deleteWindow = 0;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowCloseRequests::~WindowCloseRequests() {
    if (isActive() && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowCloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!isActive() || !m_window || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit of response_type marks events sent by another client, as a window manager sends
    // this one, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (request->format != 32 || request->type != m_protocols ||
        request->data.data32[0] != m_deleteWindow || request->window != m_window->winId())
        return false;
    // Without a modal window Qt delivers the close itself.
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || modal == m_window)
        return false;
    QMetaObject::invokeMethod(this, &WindowCloseRequests::closeRequested, Qt::QueuedConnection);
    return true;
}
