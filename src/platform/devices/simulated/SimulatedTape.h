#pragma once

#include "platform/devices/tape/TapeTransport.h"

#include <QList>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

// The tape in the simulated Test Camcorder: a transport that takes the same AV/C commands as
// a camcorder's, and a tape position that moves with the transport's speed in real time
// (25 frames a second at normal play). Commands come from the UI thread and the status is
// read on a worker thread; the camcorder's streaming thread asks, for every frame it sends,
// where the tape is.
class SimulatedTape : public TapeTransport {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int framesPerSecond = 25;

    // The Test Camcorder's tape: one for the whole process, as the camcorder is one device.
    static std::shared_ptr<SimulatedTape> instance();

    bool send(const AvcVcrCommand& command) override;
    TapeStatus status() override;

    // Streaming thread: the transport mode and position for a frame sent at time now.
    struct Head {
        AvcVcrCommand mode;
        qint64 position = 0;
    };
    Head headAt(Clock::time_point now);

    // Rewinds to an empty stop at position, with a tape of length frames (tests).
    void reset(qint64 position = 0, qint64 length = 60 * 60 * framesPerSecond);
    // Every command the transport received since the last reset, in order (tests).
    QList<AvcVcrCommand> received() const;
    // Fault injection (tests): each status reading takes this long, as a slow camcorder's
    // answer does; the tape and its frames go on meanwhile. Kept across resets.
    void setStatusDelay(std::chrono::milliseconds delay);
    // Status readings taken since the last reset (tests).
    int statusReadings() const;

    // Tape speed in frames per frame of real time for a mode (negative: backwards).
    static double speedOf(const AvcVcrCommand& mode);

private:
    void advance(Clock::time_point now); // under m_lock

    mutable std::mutex m_lock;
    AvcVcrCommand m_mode{Avc::Wind, Avc::WindStop};
    double m_position = 0;
    qint64 m_length = 60 * 60 * framesPerSecond;
    bool m_atEnd = false;
    Clock::time_point m_since = Clock::now();
    QList<AvcVcrCommand> m_received;
    std::atomic<qint64> m_statusDelayMs{0};
    std::atomic<int> m_statusReadings{0};
};
