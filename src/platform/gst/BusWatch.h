#pragma once

#include "platform/gst/GstPtr.h"

#include <QObject>
#include <functional>

class QSocketNotifier;

// Reads a pipeline's bus on the thread that owns this object (the UI thread): a socket
// notifier on the bus poll fd wakes the Qt event loop, and every pending message is handed
// to the handler there. Independent of the event dispatcher Qt happens to use.
class BusWatch : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(GstMessage* message)>;
    BusWatch(GstBus* bus, Handler handler, QObject* parent = nullptr);
    ~BusWatch() override;

    // Stops delivering messages at once; safe inside the handler. The bus ref is dropped
    // when the object is deleted.
    void stop();
    // Stops and deletes the watch: at once, or once its handler has returned when called
    // from inside it.
    void release();

private:
    void drain();
    GstBusPtr m_bus;
    Handler m_handler;
    QSocketNotifier* m_notifier = nullptr;
    bool m_draining = false;
};
