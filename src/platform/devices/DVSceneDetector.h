#pragma once

#include "platform/devices/DVFrames.h"

// Finds where a new scene begins in a stream of DV frames, from what each frame's subcode and
// auxiliary data say: the camcorder's mark at the start of a recording, a jump of the
// recording date and time (more than a second past what the frames in between account for,
// or backwards), a break of the time code; and where the stream's format changes (4:3 and
// 16:9, the sound's sampling rate or channels), which one file cannot hold.
//
// A time code that runs up to a second ahead of the frames seen is taken for frames lost on
// the way, not for a break. Only frames whose subcode can be trusted decide: a damaged frame, one
// without a time code (blank tape, a dropout) or one that repeats the time code before it (a frame
// the recording filled in) is passed over, and the next readable frame is compared with the last
// readable one, so the dropouts of a worn tape never cut a scene into pieces.
//
// Used on one streaming thread at a time.
class DVSceneDetector {
public:
    enum class Cut { None, RecordingStart, DateJump, TimeCodeBreak, FormatChange };

    // framesPerSecond: 25 or 30 (the time code's count).
    explicit DVSceneDetector(int framesPerSecond = 25) : m_fps(framesPerSecond) {}

    // Whether a new scene begins with this frame, the next in the stream.
    Cut next(const DVFrames::FrameInfo& frame);

    static const char* describe(Cut cut);

private:
    qint64 frameNumber(const DVFrames::FrameInfo& frame) const;

    int m_fps;
    bool m_seen = false;
    qint64 m_skipped = 0; // frames since the last readable one, that one not counted
    qint64 m_lastNumber = 0;
    QDateTime m_lastRecorded;
    bool m_lastStart = false;
    int m_lastDisplay = -1;
    int m_lastAudio = -1;
};
