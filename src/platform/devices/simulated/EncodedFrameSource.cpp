#include "platform/devices/simulated/EncodedFrameSource.h"

#include "platform/devices/simulated/SimulatedDevices.h"

#include "platform/gst/ElementChain.h"
#include "platform/gst/GstPtr.h"

#include <gst/app/gstappsink.h>

namespace EncodedFrameSource {

namespace {

struct TickState {
    NextFrame next;
    qint64 frames = 0;
    int failAfter = 0;
    SimulatedDevices::Stall stall;
};

// Streaming thread of the tick source: its buffer gives way to the encoded frame, which
// keeps the tick's timestamps.
GstPadProbeReturn replaceFrame(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* state = static_cast<TickState*>(data);
    GstBuffer* tick = GST_PAD_PROBE_INFO_BUFFER(info);
    ++state->frames;
    if (state->failAfter > 0 && state->frames > state->failAfter) {
        // The push fails as a vanished device's read does: the source posts its error and
        // sends end-of-stream downstream on its own.
        gst_buffer_unref(tick);
        GST_PAD_PROBE_INFO_DATA(info) = nullptr;
        GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_ERROR;
        return GST_PAD_PROBE_HANDLED;
    }
    // A stalled device's frames never come; the tick's clock runs on.
    if (state->stall.covers(state->frames))
        return GST_PAD_PROBE_DROP;
    GstBuffer* frame = state->next(state->frames);
    if (!frame)
        return GST_PAD_PROBE_OK;
    frame = gst_buffer_make_writable(frame);
    GST_BUFFER_PTS(frame) = GST_BUFFER_PTS(tick);
    GST_BUFFER_DTS(frame) = GST_BUFFER_DTS(tick);
    GST_BUFFER_DURATION(frame) = GST_BUFFER_DURATION(tick);
    GST_BUFFER_OFFSET(frame) = GST_BUFFER_OFFSET(tick);
    GST_BUFFER_OFFSET_END(frame) = GST_BUFFER_OFFSET_END(tick);
    gst_buffer_unref(tick);
    GST_PAD_PROBE_INFO_DATA(info) = frame;
    return GST_PAD_PROBE_OK;
}

} // namespace

GstElement* create(GstCaps* caps, double frameRate, NextFrame next, int failAfter) {
    const ElementChain chain =
        ElementChain::make({"videotestsrc", "capsfilter", "capssetter"}, nullptr);
    if (chain.isEmpty()) {
        gst_caps_unref(caps);
        return nullptr;
    }
    GstElement* tick = chain.at(0);
    GstElement* tickCaps = chain.at(1);
    GstElement* setter = chain.at(2);
    int num = 0, den = 1;
    gst_util_double_to_fraction(frameRate, &num, &den);
    // The smallest picture the test source makes, in a solid colour: the tick costs nothing.
    g_object_set(tick, "is-live", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(tick), "pattern", "black");
    const GstCapsPtr tiny(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "GRAY8",
                                              "width", G_TYPE_INT, 16, "height", G_TYPE_INT, 16,
                                              "framerate", GST_TYPE_FRACTION, num, den, nullptr));
    g_object_set(tickCaps, "caps", tiny.get(), nullptr);
    gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
    g_object_set(setter, "caps", caps, "join", FALSE, "replace", TRUE, nullptr);
    gst_caps_unref(caps);

    auto* state = new TickState{std::move(next), 0, failAfter, SimulatedDevices::stall()};
    const GstPadPtr pad(gst_element_get_static_pad(tickCaps, "src"));
    // The probe lives as long as the pad, which the bin owns; the state goes with it.
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, replaceFrame, state,
                      [](gpointer data) { delete static_cast<TickState*>(data); });
    // Handed out as gst_bin_new makes a bin: floating, for the caller to sink.
    GstElement* bin = chain.intoBin(nullptr).release();
    if (bin)
        g_object_force_floating(G_OBJECT(bin));
    return bin;
}

QList<QByteArray> encode(const QByteArray& description) {
    QList<QByteArray> out;
    GError* parsed = nullptr;
    GstElementPtr pipeline = gstRef(gst_parse_launch(description.constData(), &parsed));
    const GErrorPtr error(parsed);
    if (error || !pipeline)
        return {};
    GstElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    if (!sink)
        return {};
    g_object_set(sink.get(), "sync", FALSE, nullptr);
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return {};
    }
    // An error does not end the sink's stream: the bus is watched between samples, and the
    // whole run has a bound, so a broken encoder never blocks the caller.
    GstBusPtr bus(gst_element_get_bus(pipeline.get()));
    const GstClockTime deadline = gst_util_get_timestamp() + 60 * GST_SECOND;
    bool failed = false;
    while (!gst_app_sink_is_eos(GST_APP_SINK(sink.get()))) {
        GstSamplePtr sample(
            gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 100 * GST_MSECOND));
        if (!sample) {
            GstMessagePtr error(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
            if (error || gst_util_get_timestamp() > deadline) {
                failed = true;
                break;
            }
            continue;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            out.append(QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size)));
            gst_buffer_unmap(buffer, &map);
        }
    }
    GstMessagePtr failure(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (failed || failure)
        return {};
    return out;
}

} // namespace EncodedFrameSource
