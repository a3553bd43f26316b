#include "platform/capture/output/FrameGapFiller.h"

namespace {

// The time one frame of the stream on pad lasts: the frame rate of the caps, which the file's
// frames are counted in, else the buffer's own duration; 0 when neither says. A source's
// buffer may say less than the spacing of its frames (a live source's first frame, cut to
// the clock's grid, and every one after it that copies its times): such a duration would
// read every frame as late.
GstClockTime frameDuration(GstPad* pad, GstBuffer* buffer) {
    const GstCapsPtr caps(gst_pad_get_current_caps(pad));
    int num = 0, den = 0;
    if (caps && !gst_caps_is_empty(caps.get()) &&
        gst_structure_get_fraction(gst_caps_get_structure(caps.get(), 0), "framerate", &num,
                                   &den) &&
        num > 0 && den > 0)
        return gst_util_uint64_scale_int(GST_SECOND, den, num);
    if (GST_BUFFER_DURATION_IS_VALID(buffer) && GST_BUFFER_DURATION(buffer) > 0)
        return GST_BUFFER_DURATION(buffer);
    return 0;
}

// The stream time of running time on pad; none without a time segment.
GstClockTime streamTimeOf(GstPad* pad, qint64 runningTime) {
    if (runningTime < 0)
        return GST_CLOCK_TIME_NONE;
    const GstEventPtr event(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
    if (!event)
        return GstClockTime(runningTime);
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event.get(), &segment);
    if (segment->format != GST_FORMAT_TIME)
        return GST_CLOCK_TIME_NONE;
    return gst_segment_position_from_running_time(segment, GST_FORMAT_TIME,
                                                  GstClockTime(runningTime));
}

} // namespace

void FrameGapFiller::attach(GstPad* pad, const std::atomic<qint64>* soundEnd) {
    m_state->soundEnd = soundEnd;
    m_probe = PadProbe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &FrameGapFiller::onData, m_state.get());
}

GstFlowReturn FrameGapFiller::fill(GstPad* pad, State* state, GstClockTime until) {
    if (!state->last || state->duration == 0 || !GST_CLOCK_TIME_IS_VALID(state->next) ||
        !GST_CLOCK_TIME_IS_VALID(until))
        return GST_FLOW_OK;
    const GstClockTime d = state->duration;
    // A frame is due where more than half a frame of time is left before until: the rule the
    // drop count uses, so every frame counted lost is one frame repeated.
    if (until < state->next + d / 2 + 1)
        return GST_FLOW_OK;
    const qint64 count = qint64((until - state->next - d / 2 - 1) / d) + 1;
    if (count > maxRun)
        return GST_FLOW_OK;
    GstFlowReturn flow = GST_FLOW_OK;
    state->repeating = true;
    for (qint64 i = 0; i < count && flow == GST_FLOW_OK; ++i) {
        // Shares the last frame's memory: nothing downstream writes into a frame it gets.
        GstBuffer* copy = gst_buffer_copy(state->last.get());
        GST_BUFFER_PTS(copy) = state->next;
        if (GST_BUFFER_DTS_IS_VALID(copy))
            GST_BUFFER_DTS(copy) = state->next;
        GST_BUFFER_DURATION(copy) = d;
        GST_BUFFER_OFFSET(copy) = GST_BUFFER_OFFSET_NONE;
        GST_BUFFER_OFFSET_END(copy) = GST_BUFFER_OFFSET_NONE;
        GST_BUFFER_FLAG_UNSET(copy, GST_BUFFER_FLAG_DISCONT);
        state->next += d;
        // Into the pad as if it came from upstream: the stream lock this thread holds is
        // taken again, and the event or frame at hand follows the repeats.
        flow = gst_pad_chain(pad, copy);
        ++state->added;
    }
    state->repeating = false;
    return flow;
}

GstPadProbeReturn FrameGapFiller::onData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    // Streaming thread of the pad.
    auto* state = static_cast<State*>(data);
    if (state->repeating)
        return GST_PAD_PROBE_OK; // a repeat pushed below passes as it is
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (!GST_CLOCK_TIME_IS_VALID(pts))
            return GST_PAD_PROBE_OK;
        if (fill(pad, state, pts) != GST_FLOW_OK)
            return GST_PAD_PROBE_OK; // the frame meets the same fault downstream
        state->duration = frameDuration(pad, buffer);
        state->last.reset(gst_buffer_ref(buffer));
        state->next = pts + state->duration;
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_EOS: {
        qint64 end = state->end.load();
        const qint64 sound = state->soundEnd ? state->soundEnd->load() : -1;
        if (sound >= 0 && end >= 0)
            end = qMin(end, sound);
        const qint64 before = state->added.load();
        fill(pad, state, streamTimeOf(pad, end));
        state->addedAtEnd = state->added.load() - before;
        state->last.reset();
        break;
    }
    case GST_EVENT_FLUSH_STOP:
        state->last.reset();
        state->next = GST_CLOCK_TIME_NONE;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}
