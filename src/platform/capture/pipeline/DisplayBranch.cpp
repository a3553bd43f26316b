/*
 * Builds the preview's display branch and passes its frames to the VideoDisplay. The constructor
 * makes a six-element chain, sets up the queue, the BGRx conversion and the appsink, and then
 * wraps the chain in a bin. It attaches a DisplayScaler and a PreviewGate to the queue's sink pad
 * and connects onNewSample, which turns each pulled sample into a QImage for the display. On any
 * failure the constructor returns early with m_bin null and m_error set. The destructor detaches
 * the scaler and the gate and disconnects the handler.
 */
#include "platform/capture/pipeline/DisplayBranch.h"

#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/gst/ElementChain.h"
#include "platform/gst/SampleImage.h"

#include <QImage>

DisplayBranch::DisplayBranch(VideoDisplay* display) : m_display(display) {
    const ElementChain chain = ElementChain::make(
        {"queue", "videoscale", "capsfilter", "videoconvert", "capsfilter", "appsink"}, &m_error);
    if (chain.isEmpty())
        return;
    GstElement* queue = chain.at(0);
    // Index 2 is the capsfilter right after videoscale, whose size DisplayScaler keeps updated;
    // index 4 is the capsfilter that fixes the output at BGRx.
    GstElement* filter = chain.at(2);
    GstElement* rgb = chain.at(4);
    GstElement* sink = chain.at(5);
    // Streaming thread of the tee: a frame the display is not ready for is dropped here.
    g_object_set(queue, "leaky", 2, "max-size-buffers", 1u, "max-size-bytes", 0u, "max-size-time",
                 guint64(0), nullptr);
    const GstCapsPtr bgrx(
        gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr));
    g_object_set(rgb, "caps", bgrx.get(), nullptr);
    // The appsink keeps one buffer and drops older ones, and it does not sync to the clock, so a
    // late frame is shown at once instead of waited for. emit-signals is needed for new-sample to
    // fire.
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, "emit-signals", TRUE,
                 "enable-last-sample", FALSE, "qos", FALSE, nullptr);
    GstElementPtr bin = chain.intoBin(&m_error);
    if (!bin)
        return;
    // Both watches sit on the queue's entry. The gate drops frames before they are queued while
    // the display is hidden, and the scaler sees caps before videoscale negotiates.
    const GstPadPtr pad(gst_element_get_static_pad(queue, "sink"));
    m_scaler.attach(pad.get(), filter, display->targetSize());
    // The grabber is null here, so only whether the display is shown decides which frames pass.
    m_gate.attach(pad.get(), display, nullptr);
    m_sampleConnection =
        SignalConnection(sink, "new-sample", G_CALLBACK(&DisplayBranch::onNewSample), this);
    // The members are set only after the bin exists, so after a failure queue() and sink() return
    // null.
    m_queue = queue;
    m_sink = sink;
    m_bin = std::move(bin);
}

DisplayBranch::~DisplayBranch() {
    m_scaler.detach();
    m_gate.detach();
    m_sampleConnection.disconnect();
}

void DisplayBranch::setTargetSize(QSize size) {
    m_scaler.setTargetSize(size);
}

GstFlowReturn DisplayBranch::onNewSample(GstElement* sink, gpointer data) {
    auto* self = static_cast<DisplayBranch*>(data);
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    if (!sample)
        return GST_FLOW_OK;
    // Streaming thread: the UI thread drops the last reference, which unmaps the frame.
    const QImage image = imageFromSample(sample);
    if (image.isNull())
        return GST_FLOW_OK;
    self->m_display->pushFrame(image);
    return GST_FLOW_OK;
}
