/*
 * Drives the Test Camcorder's tape as one shared transport behind a mutex. send sets the mode from
 * AV/C commands and status reports it to readers. frameSent is called by the streaming thread for
 * each frame: it reports the head and then moves the position by the mode's speed. The position is
 * a double so that slow modes can move by fractions of a frame. insert resets the state for both
 * load and reset, and frameAt walks the stretches to find what is recorded at a position.
 */
#include "platform/devices/simulated/SimulatedTape.h"

#include <cmath>
#include <thread>

// A function-local static: it is built on the first call and the same pointer is returned
// afterwards.
std::shared_ptr<SimulatedTape> SimulatedTape::instance() {
    static const auto tape = std::make_shared<SimulatedTape>();
    return tape;
}

SimulatedTape::SimulatedTape() {
    load(scenesTape());
}

// Each scene is 4*25 = 100 frames and the blank stretch is 75, so the tape is 375 frames long. The
// second and third scenes use time code -1, so they start at 100 and 200.
QList<SimulatedTape::Stretch> SimulatedTape::scenesTape() {
    const int second = framesPerSecond;
    Stretch first;
    first.frames = 4 * second;
    first.recorded = QDateTime(QDate(2004, 7, 9), QTime(13, 5, 6), Qt::UTC);
    Stretch second_ = first;
    second_.recorded = QDateTime(QDate(2004, 8, 14), QTime(10, 20, 0), Qt::UTC);
    second_.timeCode = -1;
    second_.damaged = {30, 31, 32, 33, 60};
    Stretch third = first;
    third.recorded = QDateTime(QDate(2005, 1, 2), QTime(16, 45, 30), Qt::UTC);
    third.timeCode = -1;
    third.wide = true;
    Stretch blank;
    blank.frames = 3 * second;
    blank.blank = true;
    return {first, second_, third, blank};
}

// The tape's length is the sum of its stretches' frames.
void SimulatedTape::load(const QList<Stretch>& stretches, qint64 position) {
    qint64 length = 0;
    for (const Stretch& s : stretches)
        length += s.frames;
    insert(stretches, position, length);
}

void SimulatedTape::insert(const QList<Stretch>& stretches, qint64 position, qint64 length) {
    std::lock_guard lock(m_lock);
    m_stretches = stretches;
    m_mode = {Avc::Wind, Avc::WindStop};
    m_length = length;
    // A position outside the tape is clamped: loading 375 frames at position 500 stops at 375.
    m_position = double(qBound<qint64>(0, position, length));
    m_atEnd = false;
    m_received.clear();
    m_statusReadings = 0;
}

SimulatedTape::TapeFrame SimulatedTape::frameAt(qint64 position) const {
    TapeFrame frame;
    std::lock_guard lock(m_lock);
    // With no stretches the tape is one take: the time code equals the position, and the date
    // moves on one second every 25 frames.
    if (m_stretches.isEmpty()) {
        static const QDateTime start(QDate(2004, 7, 9), QTime(13, 5, 6), Qt::UTC);
        frame.blank = false;
        frame.timeCode = position;
        frame.recorded = start.addSecs(position / framesPerSecond);
        return frame;
    }
    // At the tape's end the head rests on its last frame.
    position = qBound<qint64>(0, position, qMax<qint64>(0, m_length - 1));
    qint64 at = 0;
    qint64 timeCode = 0;
    for (const Stretch& s : m_stretches) {
        // Blank stretches and stretches with time code -1 carry on from where the previous
        // recording ended. A blank stretch does not advance that count.
        const qint64 start = s.blank || s.timeCode < 0 ? timeCode : s.timeCode;
        if (position < at + s.frames) {
            const qint64 offset = position - at;
            // Blank tape returns the default frame: blank, with time code -1.
            if (s.blank)
                return frame;
            frame.blank = false;
            frame.timeCode = start + offset;
            if (s.recorded.isValid())
                frame.recorded = s.recorded.addSecs(offset / framesPerSecond);
            frame.recordingStart = s.recordingStart && offset == 0;
            frame.wide = s.wide;
            frame.damaged = s.damaged.contains(offset);
            return frame;
        }
        at += s.frames;
        if (!s.blank)
            timeCode = start + s.frames;
    }
    return frame;
}

double SimulatedTape::speedOf(const AvcVcrCommand& mode) {
    using namespace Avc;
    // Cue and slow speeds of the play command, from the first step to the fastest (slowest).
    static const double cue[] = {2, 3, 4, 5, 6, 8, 10};
    static const double slow[] = {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};
    switch (mode.opcode) {
    case Wind:
        // Winding runs at twenty times normal play in either direction; stop and any other operand
        // stand still.
        return mode.operand == WindFastForward ? 20 : mode.operand == WindRewind ? -20 : 0;
    case Record:
        return mode.operand == RecordRecord ? 1 : 0;
    case Play:
        if (mode.operand == PlayForward || mode.operand == PlayX1Forward)
            return 1;
        if (mode.operand == PlayReverse || mode.operand == PlayX1Reverse)
            return -1;
        // The operand just above PlayX1Forward takes cue[0], twice normal speed; each higher
        // operand takes the next entry.
        if (mode.operand > PlayX1Forward && mode.operand <= PlayFastestForward)
            return cue[mode.operand - PlayX1Forward - 1];
        // Operands between PlayNextFrame and PlayX1Forward are slow forward, the first at one
        // eighth speed.
        if (mode.operand > PlayNextFrame && mode.operand < PlayX1Forward)
            return slow[mode.operand - PlayNextFrame - 1];
        if (mode.operand > PlayX1Reverse && mode.operand <= PlayFastestReverse)
            return -cue[mode.operand - PlayX1Reverse - 1];
        if (mode.operand > PlayPreviousFrame && mode.operand < PlayX1Reverse)
            return -slow[mode.operand - PlayPreviousFrame - 1];
        // Any other play operand holds the tape still.
        return 0;
    default:
        return 0;
    }
}

// Runs with m_lock held. Example: fast forward for 3 frame times adds 60 frames; from 370 on a
// 375-frame tape it stops at 375 and sets the end flag.
void SimulatedTape::advance(double frameTimes) {
    const double speed = speedOf(m_mode);
    if (speed == 0 || frameTimes <= 0)
        return;
    m_position += speed * frameTimes;
    if (m_position >= double(m_length)) {
        // The tape has run out: the transport stops by itself at the end.
        m_position = double(m_length);
        m_mode = {Avc::Wind, Avc::WindStop};
        m_atEnd = true;
    } else if (m_position <= 0) {
        m_position = 0;
        m_mode = {Avc::Wind, Avc::WindStop};
    }
}

bool SimulatedTape::send(const AvcVcrCommand& command) {
    using namespace Avc;
    std::lock_guard lock(m_lock);
    // Every command is recorded, whether accepted or not.
    m_received.append(command);
    // Any Play or Record operand is accepted, but Wind only with stop, rewind or fast forward.
    // Anything else returns false and leaves the mode unchanged.
    const bool known =
        (command.opcode == Play || command.opcode == Wind || command.opcode == Record) &&
        (command.opcode != Wind || command.operand == WindStop || command.operand == WindRewind ||
         command.operand == WindFastForward);
    if (!known)
        return false;
    if (command.opcode == Play &&
        (command.operand == PlayNextFrame || command.operand == PlayPreviousFrame)) {
        // A step moves one frame and holds the picture there.
        m_position = std::floor(m_position) + (command.operand == PlayNextFrame ? 1 : -1);
        m_position = qBound(0.0, m_position, double(m_length));
        m_mode = {Play, PlayForwardPause};
    } else {
        m_mode = command;
    }
    // The end flag clears once the tape can leave the end: in a backwards mode, or with the
    // position short of the length.
    if (speedOf(m_mode) < 0 || m_position < double(m_length))
        m_atEnd = false;
    return true;
}

void SimulatedTape::setStatusDelay(std::chrono::milliseconds delay) {
    m_statusDelayMs = delay.count();
}

int SimulatedTape::statusReadings() const {
    return m_statusReadings.load();
}

TapeStatus SimulatedTape::status() {
    // The count is taken before the delay, so a reading that is still waiting already counts.
    ++m_statusReadings;
    // The slow answer holds up the reader only, never the streaming thread's tape head.
    if (const qint64 delay = m_statusDelayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard lock(m_lock);
    TapeStatus status;
    status.known = true;
    status.mode = m_mode;
    // The position is truncated, so 12.6 reads as 12.
    status.position = qint64(m_position);
    status.atEnd = m_atEnd;
    return status;
}

SimulatedTape::Head SimulatedTape::frameSent(qint64 tick) {
    std::lock_guard lock(m_lock);
    // A count that starts again is a new stream: the tape stood still in between.
    if (m_lastTick > 0 && tick > m_lastTick + 1)
        advance(double(tick - m_lastTick - 1));
    m_lastTick = tick;
    // The head is taken before the move. Example: after ticks 1, 2 and 3, tick 6 first catches up
    // 2 frame times, then reports and moves one more.
    const Head head{m_mode, qint64(m_position)};
    advance(1);
    return head;
}

SimulatedTape::Head SimulatedTape::head() const {
    std::lock_guard lock(m_lock);
    return {m_mode, qint64(m_position)};
}

// Empty stretches make frameAt treat the tape as one take of length frames.
void SimulatedTape::reset(qint64 position, qint64 length) {
    insert({}, position, length);
}

QList<AvcVcrCommand> SimulatedTape::received() const {
    // The list is returned by value under the lock, so callers can read it while new commands
    // arrive.
    std::lock_guard lock(m_lock);
    return m_received;
}
