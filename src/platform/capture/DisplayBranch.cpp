#include "platform/capture/DisplayBranch.h"

#include "platform/capture/VideoDisplay.h"

#include <QImage>
#include <QMutexLocker>
#include <gst/video/video.h>

namespace {

// Keeps the mapped frame alive for as long as a QImage shares its pixels.
struct MappedFrame {
    GstVideoFrame frame;
    GstSample* sample;
};

void releaseFrame(void* data) {
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    gst_sample_unref(mapped->sample);
    delete mapped;
}

} // namespace

DisplayBranch::DisplayBranch(VideoDisplay* display) : m_display(display) {
    m_target = display->targetSize();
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
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, "emit-signals", TRUE,
                 "enable-last-sample", FALSE, "qos", FALSE, nullptr);
    m_filter = filter;

    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), queue, scale, filter, convert, rgb, sink, nullptr);
    gst_element_link_many(queue, scale, filter, convert, rgb, sink, nullptr);
    GstPad* pad = gst_element_get_static_pad(queue, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    m_capsProbe =
        PadProbe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &DisplayBranch::onSinkEvent, this);
    gst_object_unref(pad);
    m_sampleConnection =
        SignalConnection(sink, "new-sample", G_CALLBACK(&DisplayBranch::onNewSample), this);
    m_bin = gstRef(bin);
}

DisplayBranch::~DisplayBranch() {
    m_capsProbe.remove();
    m_sampleConnection.disconnect();
}

QSize DisplayBranch::fittedSize(QSize sourceSize, double pixelAspect, QSize target) {
    if (sourceSize.isEmpty())
        return {};
    const double shownWidth = sourceSize.width() * (pixelAspect > 0 ? pixelAspect : 1.0);
    QSize shape(qMax(1, qRound(shownWidth)), sourceSize.height());
    if (target.isEmpty())
        target = shape;
    if (shape.width() > target.width() || shape.height() > target.height())
        shape.scale(target, Qt::KeepAspectRatio);
    // Even sizes keep chroma-subsampled formats exact.
    return QSize(qMax(2, shape.width() & ~1), qMax(2, shape.height() & ~1));
}

void DisplayBranch::setTargetSize(QSize size) {
    {
        QMutexLocker lock(&m_mutex);
        m_target = size;
    }
    updateCaps();
}

void DisplayBranch::updateCaps() {
    QSize fitted;
    {
        QMutexLocker lock(&m_mutex);
        fitted = fittedSize(m_sourceSize, m_pixelAspect, m_target);
        if (fitted.isEmpty() || fitted == m_applied)
            return;
        m_applied = fitted;
    }
    // Any thread: capsfilter takes new caps while running and renegotiates.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, fitted.width(),
                                        "height", G_TYPE_INT, fitted.height(), "pixel-aspect-ratio",
                                        GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(m_filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

GstPadProbeReturn DisplayBranch::onSinkEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    auto* self = static_cast<DisplayBranch*>(data);
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo vinfo;
    if (!gst_video_info_from_caps(&vinfo, caps))
        return GST_PAD_PROBE_OK;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_sourceSize = QSize(vinfo.width, vinfo.height);
        self->m_pixelAspect = vinfo.par_d ? double(vinfo.par_n) / vinfo.par_d : 1.0;
    }
    // Streaming thread, before the caps reach the scaler, so it negotiates the fitted size.
    self->updateCaps();
    return GST_PAD_PROBE_OK;
}

GstFlowReturn DisplayBranch::onNewSample(GstElement* sink, gpointer data) {
    auto* self = static_cast<DisplayBranch*>(data);
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo vinfo;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    auto* mapped = new MappedFrame{{}, sample};
    if (!buffer || !gst_video_info_from_caps(&vinfo, gst_sample_get_caps(sample)) ||
        !gst_video_frame_map(&mapped->frame, &vinfo, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete mapped;
        return GST_FLOW_OK;
    }
    // Streaming thread: the image shares the mapped pixels; the UI thread drops the last
    // reference, which unmaps the frame.
    QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
                 vinfo.width, vinfo.height, GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0),
                 QImage::Format_RGB32, &releaseFrame, mapped);
    self->m_display->pushFrame(image);
    return GST_FLOW_OK;
}
