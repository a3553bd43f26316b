#pragma once

#include "platform/devices/tape/TapeTransport.h"

#include <QDateTime>
#include <QList>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

// The tape in the simulated Test Camcorder: a transport that takes the same AV/C commands as
// a camcorder's, and a tape position that moves with the transport's speed by the camcorder's
// frame clock (one frame of tape per frame time at normal play, 25 a second). The head moves
// by the frame times the camcorder's source counts, not by the wall clock, so a busy machine
// that takes frames late neither repeats nor skips tape frames. Commands come from the UI
// thread and the status is read on a worker thread; the camcorder's streaming thread asks, for
// every frame it sends, where the tape is. With no stream running the tape stands still.
class SimulatedTape : public TapeTransport {
public:
    static constexpr int framesPerSecond = 25;

    // The Test Camcorder's tape: one for the whole process, as the camcorder is one device.
    static std::shared_ptr<SimulatedTape> instance();
    SimulatedTape();

    bool send(const AvcVcrCommand& command) override;
    TapeStatus status() override;

    struct Head {
        AvcVcrCommand mode;
        qint64 position = 0;
    };
    // Streaming thread: the transport mode and position for the frame of frame time tick (the
    // source's count of frame times, from 1 for each new stream), after which the tape moves on
    // by one frame time. Frame times the source counted but never sent (a stalled device) move
    // the tape as well, as a real tape runs on while its frames are lost.
    Head frameSent(qint64 tick);
    // Any thread: where the head is now (the next frame shows this position).
    Head head() const;

    // What is recorded on the tape: stretches one after the other, each a recording (a scene)
    // or blank tape. The tape ends after the last.
    struct Stretch {
        qint64 frames = 0;
        bool blank = false;         // never recorded: no time code, no date, the blue screen
        QDateTime recorded;         // when its first frame was recorded (UTC); invalid: not said
        qint64 timeCode = 0;        // the time code of its first frame, in frames; -1 runs on
        bool recordingStart = true; // its first frame carries the camcorder's start mark
        bool wide = false;          // 16:9
        // Frames (counted from the stretch's start) whose subcode a dropout damaged.
        QList<qint64> damaged;
    };
    // What the frame at a position carries.
    struct TapeFrame {
        bool blank = true;
        qint64 timeCode = -1; // frames; -1 for none
        QDateTime recorded;
        bool recordingStart = false;
        bool wide = false;
        bool damaged = false;
    };

    // Rewinds to an empty stop at position, with a tape of length frames recorded in one take
    // that started on 9 July 2004 at 13:05:06, its time code counting from the tape's start
    // (tests).
    void reset(qint64 position = 0, qint64 length = 60 * 60 * framesPerSecond);
    // Puts in a tape with these stretches, stopped at position (tests).
    void load(const QList<Stretch>& stretches, qint64 position = 0);
    // The tape the Test Camcorder holds when the program starts: three scenes of a few seconds
    // (different recording dates, each with its start mark; damaged frames inside the second;
    // the third in 16:9), then blank tape, then the tape's end.
    static QList<Stretch> scenesTape();
    // The streaming thread's view of the frame at a position.
    TapeFrame frameAt(qint64 position) const;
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
    // A tape of stretches (none: one take) and length frames, stopped at position, with no
    // command received yet.
    void insert(const QList<Stretch>& stretches, qint64 position, qint64 length);
    void advance(double frameTimes); // under m_lock

    mutable std::mutex m_lock;
    AvcVcrCommand m_mode{Avc::Wind, Avc::WindStop};
    double m_position = 0;
    qint64 m_length = 60 * 60 * framesPerSecond;
    QList<Stretch> m_stretches; // empty: one take
    bool m_atEnd = false;
    qint64 m_lastTick = 0; // the frame time of the last frame sent
    QList<AvcVcrCommand> m_received;
    std::atomic<qint64> m_statusDelayMs{0};
    std::atomic<int> m_statusReadings{0};
};
