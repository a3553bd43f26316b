#include "platform/capture/output/TapeFrameGate.h"

#include "platform/devices/DVFrames.h"

#include <deque>
#include <mutex>

struct TapeFrameGate::State {
    // Recursive: a frame or sound let through late is handed to its pad from inside a probe,
    // and the probes see it come by again.
    std::recursive_mutex lock;
    GstPad* video = nullptr; // owned by the probes
    GstPad* sound = nullptr;
    bool releasing = false; // a held frame or sound is being handed on: it passes as it is

    // The frame before the one at hand.
    bool seen = false;
    bool lastPassed = false;
    bool lastHadTimeCode = false;
    qint64 lastTimeCode = 0;  // of the newest frame that carried one
    qint64 sinceTimeCode = 0; // frames since it
    GstBufferPtr kept;        // the frame before, left out for now: it may be a scene's first
    GstClockTime keptDuration = 0;
    qint64 keptTimeCode = 0;
    bool anyPassed = false;
    qint64 passedTimeCode = 0; // of the newest frame that passed with one
    bool videoEnded = false;

    // Time left out so far: what passes is stamped this much earlier.
    GstClockTime offset = 0;
    // The newest frame decided for good: where it ends, whether it passed, and the offset it
    // passed with. Sound up to its end follows the decision.
    GstClockTime decidedEnd = 0;
    bool decidedPassed = false;
    GstClockTime decidedOffset = 0;

    // Sound waiting for the decision on its frame, in order; an end of stream behind it.
    std::deque<GstBufferPtr> sound_;
    GstEventPtr soundEos;
    std::atomic<qint64> leftOut{0};
};

namespace {

using Shared = std::shared_ptr<TapeFrameGate::State>;

// The time from one frame to the next: the DV frame's own rate, by its size. A live source's
// buffers may state less (the first cut to the clock's grid, and the others copying it), and
// the file counts frames at the stream's rate.
GstClockTime frameDurationOf(GstBuffer* buffer, std::size_t size) {
    const int num = DVFrames::frameRateNumerator(size);
    const int den = DVFrames::frameRateDenominator(size);
    if (num > 0 && den > 0)
        return gst_util_uint64_scale_int(GST_SECOND, den, num);
    const GstClockTime d = GST_BUFFER_DURATION(buffer);
    return GST_CLOCK_TIME_IS_VALID(d) && d > 0 ? d : GST_SECOND / 25;
}

// The buffer, stamped offset earlier.
GstBuffer* restamped(GstBuffer* buffer, GstClockTime offset) {
    if (offset == 0)
        return buffer;
    buffer = gst_buffer_make_writable(buffer);
    if (GST_BUFFER_PTS_IS_VALID(buffer))
        GST_BUFFER_PTS(buffer) =
            GST_BUFFER_PTS(buffer) > offset ? GST_BUFFER_PTS(buffer) - offset : 0;
    if (GST_BUFFER_DTS_IS_VALID(buffer))
        GST_BUFFER_DTS(buffer) =
            GST_BUFFER_DTS(buffer) > offset ? GST_BUFFER_DTS(buffer) - offset : 0;
    return buffer;
}

// Under the lock, on the streaming thread: the sound that belongs to frames decided for good
// (it starts before the decided frame's end) goes on or is left out with its frame; the rest
// waits. all: the stream ends, everything waiting follows the last decision.
void settleSound(TapeFrameGate::State* s, bool all) {
    if (!s->sound)
        return;
    while (!s->sound_.empty()) {
        GstBuffer* front = s->sound_.front().get();
        const GstClockTime pts = GST_BUFFER_PTS(front);
        if (!all && GST_CLOCK_TIME_IS_VALID(pts) && pts + GST_MSECOND >= s->decidedEnd)
            break;
        GstBuffer* buffer = s->sound_.front().release();
        s->sound_.pop_front();
        if (!s->decidedPassed) {
            gst_buffer_unref(buffer);
            continue;
        }
        s->releasing = true;
        gst_pad_chain(s->sound, restamped(buffer, s->decidedOffset));
        s->releasing = false;
    }
    if (all && s->soundEos) {
        s->releasing = true;
        gst_pad_send_event(s->sound, s->soundEos.release());
        s->releasing = false;
    }
}

void decide(TapeFrameGate::State* s, GstClockTime end, bool passed, GstClockTime offset) {
    s->decidedEnd = end;
    s->decidedPassed = passed;
    s->decidedOffset = offset;
}

GstPadProbeReturn onVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    TapeFrameGate::State* s = static_cast<Shared*>(data)->get();
    std::lock_guard guard(s->lock);
    if (s->releasing)
        return GST_PAD_PROBE_OK;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
            // A frame still held stays out, with its sound: nothing showed the tape running on
            // from it.
            if (s->kept)
                decide(s, s->decidedEnd, false, s->offset);
            s->kept.reset();
            s->videoEnded = true;
            settleSound(s, true);
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    DVFrames::FrameInfo frame;
    int fps = 25;
    std::size_t size = 0;
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        frame = DVFrames::frameInfo(map.data, map.size);
        fps = DVFrames::frameRateNumerator(map.size) == 25 ? 25 : 30;
        size = map.size;
        gst_buffer_unmap(buffer, &map);
    }
    const GstClockTime duration = frameDurationOf(buffer, size);
    const bool readable = frame.wholeFrame && frame.brokenAuxBlocks == 0;
    const bool timeCode = readable && frame.hasTimeCode;
    const bool blank = readable && !frame.hasTimeCode;
    const qint64 number = timeCode ? frame.timeCode.toFrames(fps) : 0;

    bool pass = false;
    bool recover = false;
    if (timeCode) {
        // Runs on from the frame that last carried a time code: one frame per frame between,
        // a few more for frames lost on the way or a drop-frame count's skip.
        const qint64 step = number - s->lastTimeCode;
        const bool runsOn =
            s->seen && s->lastHadTimeCode && step >= 1 && step <= s->sinceTimeCode + 3;
        pass = runsOn;
        // The frame before carried the time code this one runs on from: it was the first
        // frame of a played stretch, not a still one (unless it repeats the frame that passed
        // last, as a paused tape shows it).
        recover = runsOn && s->kept && s->sinceTimeCode == 1 &&
                  !(s->anyPassed && s->passedTimeCode == s->keptTimeCode);
    } else if (!blank) {
        // A frame whose subcode a dropout damaged decides nothing: it goes with the one before.
        pass = s->seen && s->lastPassed;
    }

    if (recover) {
        GstBuffer* first = s->kept.release();
        s->offset -= s->keptDuration;
        --s->leftOut;
        s->anyPassed = true;
        s->passedTimeCode = s->keptTimeCode;
        decide(s, GST_BUFFER_PTS(first) + s->keptDuration, true, s->offset);
        s->releasing = true;
        gst_pad_chain(pad, restamped(first, s->offset));
        s->releasing = false;
    } else if (s->kept) {
        // The frame held stays out for good: its sound goes with it.
        s->kept.reset();
        decide(s, s->decidedEnd > pts ? s->decidedEnd : pts, false, s->offset);
    }
    settleSound(s, false);

    s->seen = true;
    s->lastPassed = pass;
    if (timeCode) {
        s->lastHadTimeCode = true;
        s->lastTimeCode = number;
        s->sinceTimeCode = 1;
    } else {
        s->sinceTimeCode += 1;
        if (blank)
            s->lastHadTimeCode = false;
    }
    if (pass) {
        if (timeCode) {
            s->anyPassed = true;
            s->passedTimeCode = number;
        }
        decide(s, pts + duration, true, s->offset);
        GST_PAD_PROBE_INFO_DATA(info) = restamped(buffer, s->offset);
        return GST_PAD_PROBE_OK;
    }
    ++s->leftOut;
    s->offset += duration;
    if (timeCode) {
        // Held until the next frame shows whether the tape runs on from it.
        s->kept.reset(gst_buffer_ref(buffer));
        s->keptDuration = duration;
        s->keptTimeCode = number;
    } else {
        decide(s, pts + duration, false, s->offset);
    }
    return GST_PAD_PROBE_DROP;
}

GstPadProbeReturn onSound(GstPad*, GstPadProbeInfo* info, gpointer data) {
    TapeFrameGate::State* s = static_cast<Shared*>(data)->get();
    std::lock_guard guard(s->lock);
    if (s->releasing)
        return GST_PAD_PROBE_OK;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        // The end of the sound waits for the sound held before it.
        if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && !s->sound_.empty() && !s->videoEnded) {
            s->soundEos.reset(gst_event_ref(event));
            return GST_PAD_PROBE_DROP;
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (s->videoEnded) {
        // No frame comes to decide on it: it follows the last one.
        if (!s->decidedPassed)
            return GST_PAD_PROBE_DROP;
        GST_PAD_PROBE_INFO_DATA(info) = restamped(buffer, s->decidedOffset);
        return GST_PAD_PROBE_OK;
    }
    s->sound_.emplace_back(gst_buffer_ref(buffer));
    return GST_PAD_PROBE_DROP;
}

} // namespace

TapeFrameGate::~TapeFrameGate() {
    m_videoProbe.remove();
    m_soundProbe.remove();
}

TapeFrameGate::TapeFrameGate() : m_state(std::make_shared<State>()) {}

namespace {
constexpr auto dataAndEvents =
    GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
} // namespace

void TapeFrameGate::attachVideo(GstPad* video) {
    m_state->video = video;
    // Each probe shares the state, so it lasts as long as the pads call them.
    m_videoProbe = PadProbe(video, dataAndEvents, onVideo, new Shared(m_state),
                            [](gpointer data) { delete static_cast<Shared*>(data); });
}

void TapeFrameGate::attachSound(GstPad* sound) {
    m_state->sound = sound;
    m_soundProbe = PadProbe(sound, dataAndEvents, onSound, new Shared(m_state),
                            [](gpointer data) { delete static_cast<Shared*>(data); });
}

qint64 TapeFrameGate::framesLeftOut() const {
    return m_state->leftOut.load();
}
