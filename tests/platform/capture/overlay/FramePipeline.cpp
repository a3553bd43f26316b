/*
 * Builds a GStreamer test pipeline and hands back its frames as QImages. The chain is a
 * test-pattern source, a caps filter, then an optional overlay stage, an optional effects bin and
 * an optional second overlay stage, then videoconvert into an appsink that accepts only BGRx. The
 * constructor links the chain, start() sets it playing, and pull() waits for one sample and
 * deep-copies its first plane. The destructor stops the pipeline before releasing it. Two free
 * helpers count or bound the pixels that differ from a colour, ignoring the alpha byte.
 */
#include "FramePipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

FramePipeline::FramePipeline(const Options& o) {
    m_pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
    // gst_util_set_object_arg parses the string into the enum property, so the pattern is given by
    // nick, such as "black", "white" or "smpte".
    gst_util_set_object_arg(G_OBJECT(src), "pattern", o.pattern.toUtf8().constData());
    // A live source produces at clock rate; a non-live one produces as fast as downstream takes
    // frames.
    g_object_set(src, "is-live", gboolean(o.live), nullptr);
    GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
    // The caps filter forces the source's format, size and a 30/1 rate, so the stages receive
    // frames in the format under test (I420, NV12, ...).
    GstCaps* c = gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, o.format.toUtf8().constData(), "width", G_TYPE_INT,
        o.width, "height", G_TYPE_INT, o.height, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
    g_object_set(caps, "caps", c, nullptr);
    // The property holds its own reference, so the local one can be dropped.
    gst_caps_unref(c);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    m_sink = gst_element_factory_make("appsink", nullptr);
    // Whatever format leaves the last stage, videoconvert turns it into BGRx for this sink, which
    // pull() reads as Format_RGB32.
    GstCaps* sinkCaps = gst_caps_from_string("video/x-raw,format=BGRx");
    // sync FALSE hands frames over without waiting on the clock; max-buffers bounds the queue at
    // 2; drop is set only for live sources, so a non-live source blocks instead of losing frames.
    g_object_set(m_sink, "caps", sinkCaps, "sync", FALSE, "max-buffers", 2, "drop",
                 gboolean(o.live), nullptr);
    gst_caps_unref(sinkCaps);
    gst_bin_add_many(GST_BIN(m_pipeline), src, caps, nullptr);
    // last tracks the tail of the chain so each optional stage links after whatever came before
    // it.
    GstElement* last = caps;
    if (o.preStage) {
        m_preStage = std::make_unique<OverlayStage>();
        gst_bin_add(GST_BIN(m_pipeline), m_preStage->bin());
        gst_element_link(last, m_preStage->bin());
        last = m_preStage->bin();
    }
    if (o.effects) {
        m_effects = std::make_unique<VideoEffects>();
        gst_bin_add(GST_BIN(m_pipeline), m_effects->bin());
        gst_element_link(last, m_effects->bin());
        last = m_effects->bin();
    }
    if (o.stage) {
        m_stage = std::make_unique<OverlayStage>();
        gst_bin_add(GST_BIN(m_pipeline), m_stage->bin());
        gst_element_link(last, m_stage->bin());
        last = m_stage->bin();
    }
    gst_bin_add_many(GST_BIN(m_pipeline), convert, m_sink, nullptr);
    gst_element_link_many(src, caps, nullptr);
    gst_element_link_many(last, convert, m_sink, nullptr);
}

FramePipeline::~FramePipeline() {
    // The stage members are destroyed after this body runs, so the pipeline and its streaming
    // thread are stopped before they go.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
}

bool FramePipeline::start() {
    // An ASYNC change counts as success; only an outright failure returns false.
    return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

QImage FramePipeline::pull(int timeoutMs) {
    // Guards against the sink element not having been created.
    if (!GST_IS_APP_SINK(m_sink))
        return QImage();
    GstSample* sample =
        gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), GstClockTime(timeoutMs) * GST_MSECOND);
    if (!sample)
        return QImage();
    GstVideoInfo info;
    QImage result;
    // Mapping as a video frame uses the stride from the caps, so padded rows are read correctly.
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            // The QImage only wraps the mapped memory; copy() makes the deep copy that must exist
            // before the unmap below.
            result = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                            GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                         .copy();
            gst_video_frame_unmap(&frame);
        }
    }
    // The sample is released on every path; if the caps or the map fail, the result stays null.
    gst_sample_unref(sample);
    return result;
}

int countPixelsNot(const QImage& image, const QRect& rect, QRgb colour) {
    int n = 0;
    // Clipping to the image means out-of-range rectangles read nothing; an empty intersection
    // gives 0. QRect's bottom() and right() are inclusive, hence <=.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (colour & 0xffffff))
                ++n;
    return n;
}

QRect boundsOfPixelsNot(const QImage& image, QRgb colour) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (colour & 0xffffff))
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}
