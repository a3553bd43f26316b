/*
 * Runs one status reading at a time on a pool thread and brings its result back to the poller's
 * thread through a queued call. The shared Inbox lets a worker find out, under its lock, whether
 * the poller still exists. m_generation tags each reading so that one of a replaced transport is
 * dropped, and m_again queues a single follow-up reading requested while busy.
 */
#include "platform/devices/tape/TapeStatusPoller.h"

#include <QThreadPool>
#include <mutex>

struct TapeStatusPoller::Inbox {
    std::mutex lock;
    TapeStatusPoller* poller = nullptr; // null once the poller is gone
};

TapeStatusPoller::TapeStatusPoller(QObject* parent)
    : QObject(parent), m_inbox(std::make_shared<Inbox>()) {
    m_inbox->poller = this;
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &TapeStatusPoller::read);
}

TapeStatusPoller::~TapeStatusPoller() {
    // A reading under way finishes on its worker and is dropped there; nothing waits for it.
    std::lock_guard guard(m_inbox->lock);
    m_inbox->poller = nullptr;
}

void TapeStatusPoller::setTransport(std::shared_ptr<TapeTransport> transport) {
    if (transport == m_transport)
        return;
    m_transport = std::move(transport);
    // A reading of the former transport still under way keeps m_busy set, so pollNow below only
    // sets m_again. Its deliver drops that reading (generation 1 against 2) and then starts the
    // new transport's reading.
    ++m_generation;
    m_again = false;
    if (!m_transport) {
        m_timer.stop();
        return;
    }
    m_timer.start();
    pollNow();
}

void TapeStatusPoller::pollNow() {
    if (m_busy)
        m_again = true;
    else
        read();
}

void TapeStatusPoller::read() {
    if (!m_transport || m_busy)
        return;
    m_busy = true;
    const std::shared_ptr<TapeTransport> transport = m_transport;
    const std::shared_ptr<Inbox> inbox = m_inbox;
    const quint64 generation = m_generation;
    QThreadPool::globalInstance()->start([transport, inbox, generation] {
        // Worker thread: the transport's transactions, as long as they take.
        const TapeStatus status = transport->status();
        std::lock_guard guard(inbox->lock);
        if (TapeStatusPoller* poller = inbox->poller)
            QMetaObject::invokeMethod(
                poller, [poller, generation, status] { poller->deliver(generation, status); },
                Qt::QueuedConnection);
    });
}

void TapeStatusPoller::deliver(quint64 generation, const TapeStatus& status) {
    m_busy = false;
    if (generation == m_generation && m_transport)
        emit statusRead(status);
    if (m_again) {
        m_again = false;
        read();
    }
}
