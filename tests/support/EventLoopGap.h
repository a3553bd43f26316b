#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest time (ms) the thread's event loop stood still between construction and stop():
// a ticker every 20 ms notes how long it waited since its last turn.
class EventLoopGap {
public:
    EventLoopGap();
    // Stops measuring; the longest gap, the time since the last turn included.
    qint64 stop();

private:
    QElapsedTimer m_sinceLast;
    QTimer m_ticker;
    qint64 m_longest = 0;
};
