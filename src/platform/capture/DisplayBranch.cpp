/*
 * Builds the display branch as one bin: queue, videoscale, a size capsfilter, videoconvert, a BGRx
 * capsfilter and an appsink, exposed through a ghost "sink" pad. The scaler is attached to the
 * queue's sink pad and the size filter, and it is given the display's target size when it changes.
 * Each sample the appsink emits is turned into a QImage on the streaming thread and pushed to the
 * VideoDisplay. If any element cannot be made, those that were made are released and bin() stays
 * null.
 */
#include "platform/capture/DisplayBranch.h"

#include "platform/capture/SampleImage.h"
#include "platform/capture/VideoDisplay.h"

#include <QImage>

DisplayBranch::DisplayBranch(VideoDisplay* display) : m_display(display) {
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* rgb = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!queue || !scale || !filter || !convert || !rgb || !sink) {
        for (GstElement* e : {queue, scale, filter, convert, rgb, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return;
    }
    // Streaming thread of the tee: a frame the display is not ready for is dropped here.
    g_object_set(queue, "leaky", 2, "max-size-buffers", 1u, "max-size-bytes", 0u, "max-size-time",
                 guint64(0), nullptr);
    GstCaps* bgrx = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(rgb, "caps", bgrx, nullptr);
    gst_caps_unref(bgrx);
    // The appsink keeps one buffer, drops older ones and does not sync to the clock, so a frame is
    // shown as soon as it arrives. The emit-signals setting is what makes "new-sample" fire.
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, "emit-signals", TRUE,
                 "enable-last-sample", FALSE, "qos", FALSE, nullptr);
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), queue, scale, filter, convert, rgb, sink, nullptr);
    gst_element_link_many(queue, scale, filter, convert, rgb, sink, nullptr);
    GstPad* pad = gst_element_get_static_pad(queue, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    // The scaler starts from the display's current target size; the local pad reference is dropped
    // after attaching.
    m_scaler.attach(pad, filter, display->targetSize());
    gst_object_unref(pad);
    m_sampleConnection =
        SignalConnection(sink, "new-sample", G_CALLBACK(&DisplayBranch::onNewSample), this);
    m_bin = gstRef(bin);
}

DisplayBranch::~DisplayBranch() {
    // The scaler and signal are detached first, so no streaming callback reaches the branch while
    // its members are being destroyed.
    m_scaler.detach();
    m_sampleConnection.disconnect();
}

void DisplayBranch::setTargetSize(QSize size) {
    m_scaler.setTargetSize(size);
}

GstFlowReturn DisplayBranch::onNewSample(GstElement* sink, gpointer data) {
    auto* self = static_cast<DisplayBranch*>(data);
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    // When no sample can be pulled, nothing is shown and the stream goes on.
    if (!sample)
        return GST_FLOW_OK;
    // Streaming thread: the UI thread drops the last reference, which unmaps the frame.
    const QImage image = imageFromSample(sample);
    if (image.isNull())
        return GST_FLOW_OK;
    self->m_display->pushFrame(image);
    return GST_FLOW_OK;
}
