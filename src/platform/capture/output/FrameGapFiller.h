#pragma once

#include "platform/gst/GstPtr.h"

#include <atomic>
#include <memory>

// Keeps a file's picture in step with its sound through frames the source never delivered.
// AVI counts frames, not times: a frame that never came shifts every later frame earlier
// than its sound. Where the frames entering the file branch's queue skip frame times (a gap
// of more than one and a half frames, as the drop count has it), the last frame is repeated
// for each missing time; at the end of the stream it is repeated up to the time the
// recording was stopped at, so a stop during a stall keeps the sound's length too (no further
// than the sound reaches: a stall longer than the sound branch can hold back stops the sound
// source, and the sound of that time never comes).
class FrameGapFiller {
public:
    FrameGapFiller() = default;
    FrameGapFiller(const FrameGapFiller&) = delete;
    FrameGapFiller& operator=(const FrameGapFiller&) = delete;

    // Fills the frames that enter pad (the sink pad of the file branch's queue). soundEnd, when
    // given, is where the recording's sound ends so far (running time, ns; -1 before any),
    // kept up to date by the sound's streaming thread; it outlives the filler.
    void attach(GstPad* pad, const std::atomic<qint64>* soundEnd = nullptr);
    void detach() { m_probe.remove(); }

    // Any thread, before the end of the stream: the running time (ns) the recording ends at.
    void setEnd(qint64 runningTime) { m_state->end = runningTime; }
    // Frames repeated so far; of them, those repeated at the end of the stream.
    qint64 framesAdded() const { return m_state->added.load(); }
    qint64 framesAddedAtEnd() const { return m_state->addedAtEnd.load(); }

    // The longest run of frames repeated at once (a stall of about an hour at 30 fps): a time
    // stamp far off is a broken clock, not a stall, and is left as it is.
    static constexpr qint64 maxRun = 108000;

private:
    struct State {
        // Streaming thread of the pad only.
        GstBufferPtr last;
        GstClockTime next = GST_CLOCK_TIME_NONE; // when the frame after last is due
        GstClockTime duration = 0;
        bool repeating = false;
        std::atomic<qint64> end{-1};
        const std::atomic<qint64>* soundEnd = nullptr;
        std::atomic<qint64> added{0};
        std::atomic<qint64> addedAtEnd{0};
    };
    static GstPadProbeReturn onData(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    // Streaming thread: repeats the last frame for every frame time before until.
    static GstFlowReturn fill(GstPad* pad, State* state, GstClockTime until);

    std::shared_ptr<State> m_state = std::make_shared<State>();
    PadProbe m_probe;
};
