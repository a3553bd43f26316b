#include "platform/gst/BusWatch.h"

#include <QPointer>
#include <QSocketNotifier>

BusWatch::BusWatch(GstBus* bus, Handler handler, QObject* parent)
    : QObject(parent), m_bus(GST_BUS(gst_object_ref(bus))), m_handler(std::move(handler)) {
    GPollFD pollFd{};
    gst_bus_get_pollfd(m_bus.get(), &pollFd);
    m_notifier = new QSocketNotifier(pollFd.fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BusWatch::drain);
    // Messages posted before the notifier existed do not raise the fd again.
    QMetaObject::invokeMethod(this, &BusWatch::drain, Qt::QueuedConnection);
}

BusWatch::~BusWatch() {
    stop();
}

void BusWatch::stop() {
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_handler = nullptr;
}

void BusWatch::release() {
    stop();
    if (m_draining)
        deleteLater();
    else
        delete this;
}

void BusWatch::drain() {
    QPointer<BusWatch> alive(this);
    m_draining = true;
    while (alive && m_handler) {
        GstMessagePtr message(gst_bus_pop(m_bus.get()));
        if (!message)
            break;
        // The handler may stop this watch or schedule its deletion; a copy keeps the
        // callable alive for the duration of the call.
        Handler handler = m_handler;
        handler(message.get());
    }
    if (alive)
        m_draining = false;
}
