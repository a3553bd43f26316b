/*
 * A 20 ms timer restarts the clock on each tick and keeps the longest wait; stop() also counts the
 * wait still open, so a stall at the very end shows.
 */
#include "support/EventLoopGap.h"

#include <QtGlobal>

EventLoopGap::EventLoopGap() {
    m_ticker.setInterval(20);
    QObject::connect(&m_ticker, &QTimer::timeout,
                     [this] { m_longest = qMax(m_longest, m_sinceLast.restart()); });
    m_sinceLast.start();
    m_ticker.start();
}

qint64 EventLoopGap::stop() {
    if (m_ticker.isActive()) {
        m_ticker.stop();
        m_longest = qMax(m_longest, m_sinceLast.elapsed());
    }
    return m_longest;
}
