#include "platform/devices/DVSceneDetector.h"

qint64 DVSceneDetector::frameNumber(const DVFrames::FrameInfo& frame) const {
    const DVFrames::TimeCode& t = frame.timeCode;
    qint64 number = t.toFrames(m_fps);
    if (frame.dropFrame && m_fps == 30) {
        // Drop-frame counting leaves out frames 0 and 1 of every minute but each tenth.
        const qint64 minutes = qint64(t.hours) * 60 + t.minutes;
        number -= 2 * (minutes - minutes / 10);
    }
    return number;
}

DVSceneDetector::Cut DVSceneDetector::next(const DVFrames::FrameInfo& frame) {
    const bool readable = frame.wholeFrame && frame.brokenAuxBlocks == 0 && frame.hasTimeCode;
    if (!readable) {
        ++m_skipped;
        return Cut::None;
    }
    const qint64 number = frameNumber(frame);
    if (m_seen && number == m_lastNumber) {
        // The frame before it once more: a repeat filled in where the source gave none. It is
        // no frame of the tape, so it does not count as one passed over.
        return Cut::None;
    }
    Cut cut = Cut::None;
    if (m_seen) {
        const qint64 step = m_skipped + 1;
        const bool format =
            (frame.displayFormat >= 0 && m_lastDisplay >= 0 &&
             frame.wide() != (m_lastDisplay == 2 || m_lastDisplay == 7)) ||
            (frame.audioFormat >= 0 && m_lastAudio >= 0 && frame.audioFormat != m_lastAudio);
        qint64 jump = 0;
        const bool dated = frame.recorded.isValid() && m_lastRecorded.isValid();
        if (dated)
            jump = m_lastRecorded.secsTo(frame.recorded);
        // The recording clock counts whole seconds: the frames in between may account for up
        // to one second more than they last.
        const qint64 allowed = 1 + step / m_fps;
        if (format)
            cut = Cut::FormatChange;
        else if (frame.recordingStart && !m_lastStart)
            cut = Cut::RecordingStart;
        else if (dated && (jump < 0 || jump > allowed))
            cut = Cut::DateJump;
        else if (number < m_lastNumber + step || number > m_lastNumber + step + m_fps)
            // Up to a second ahead is frames lost on the way (a bus dropout), not a break.
            cut = Cut::TimeCodeBreak;
    }
    m_seen = true;
    m_skipped = 0;
    m_lastNumber = number;
    m_lastRecorded = frame.recorded;
    m_lastStart = frame.recordingStart;
    if (frame.displayFormat >= 0)
        m_lastDisplay = frame.displayFormat;
    if (frame.audioFormat >= 0)
        m_lastAudio = frame.audioFormat;
    return cut;
}

const char* DVSceneDetector::describe(Cut cut) {
    switch (cut) {
    case Cut::RecordingStart:
        return "start of a recording";
    case Cut::DateJump:
        return "recording date jumped";
    case Cut::TimeCodeBreak:
        return "time code break";
    case Cut::FormatChange:
        return "stream format changed";
    case Cut::None:
        break;
    }
    return "none";
}
