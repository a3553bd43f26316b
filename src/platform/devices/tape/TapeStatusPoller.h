#pragma once

#include "platform/devices/tape/TapeTransport.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

// Reads a tape transport's status at an interval on a worker thread (the global thread pool),
// never on the thread that owns the poller (the UI thread): a camcorder can take seconds to
// answer, and the window must not wait for it. One reading at a time; a tick that comes while
// one is under way is left out. The readings arrive on the owner's thread.
class TapeStatusPoller : public QObject {
    Q_OBJECT
public:
    explicit TapeStatusPoller(QObject* parent = nullptr);
    ~TapeStatusPoller() override;

    // Reads this transport from now on, at once and then every interval; null stops. A reading
    // still under way for the former transport is dropped when it comes in.
    void setTransport(std::shared_ptr<TapeTransport> transport);
    std::shared_ptr<TapeTransport> transport() const { return m_transport; }
    // Reads again as soon as the reading under way, if any, is done (after a command).
    void pollNow();
    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

signals:
    void statusRead(const TapeStatus& status);

private:
    struct Inbox; // where the worker hands its reading back, while the poller lives
    void read();
    void deliver(quint64 generation, const TapeStatus& status);

    QTimer m_timer;
    std::shared_ptr<TapeTransport> m_transport;
    std::shared_ptr<Inbox> m_inbox;
    quint64 m_generation = 0; // counts transports, so late readings of a former one are dropped
    bool m_busy = false;
    bool m_again = false;
};
