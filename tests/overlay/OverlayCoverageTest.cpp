#include "main/OverlayPicture.h"
#include "platform/capture/OverlayStage.h"

#include <QPainter>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

// The overlay stage changes only what the overlays draw: on a frame of any format the
// samples of the pixels a keyed picture leaves out (its magenta, the rest of the frame)
// come out byte for byte as they went in. Subsampled chroma is shared by neighbouring
// pixels, so a chroma sample counts as drawn when any pixel it serves is drawn.

namespace {

// A 101 x 61 picture keyed by its bottom-left magenta, with a red square, a green bar and
// a dark blue stripe on an odd column.
std::shared_ptr<const QImage> keyedPicture() {
    QImage image(101, 61, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    QPainter p(&image);
    p.fillRect(10, 10, 30, 30, QColor(255, 0, 0));
    p.fillRect(50, 21, 40, 9, QColor(0, 255, 0));
    p.fillRect(93, 3, 3, 50, QColor(20, 20, 139));
    p.end();
    return std::make_shared<const QImage>(image);
}

// Two pictures far apart, as a logo and a text often are: each its own rectangle.
struct Pictures {
    OverlayPicture upper, lower;
    void draw(QPainter& dc) const {
        upper.draw(dc);
        lower.draw(dc);
    }
};

// The pixels the pictures draw, as the alpha of a transparent frame-sized canvas.
QImage drawnMask(const Pictures& pictures, QSize size) {
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    pictures.draw(p);
    return mask;
}

struct StageRun {
    GstSample* before = nullptr; // the frame entering the stage (a deep copy)
    GstSample* after = nullptr;
    ~StageRun() {
        if (before)
            gst_sample_unref(before);
        if (after)
            gst_sample_unref(after);
    }
};

GstPadProbeReturn keepIncoming(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* run = static_cast<StageRun*>(data);
    if (!run->before) {
        GstBuffer* copy = gst_buffer_copy_deep(GST_PAD_PROBE_INFO_BUFFER(info));
        GstCaps* caps = gst_pad_get_current_caps(pad);
        run->before = gst_sample_new(copy, caps, nullptr, nullptr);
        gst_buffer_unref(copy);
        gst_caps_unref(caps);
    }
    return GST_PAD_PROBE_OK;
}

// One frame of colour bars in the given format through the stage drawing the picture.
void runStage(const char* format, const Pictures& pictures, StageRun* run) {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
    gst_util_set_object_arg(G_OBJECT(src), "pattern", "smpte75");
    g_object_set(src, "num-buffers", 1, nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width",
                                        G_TYPE_INT, 320, "height", G_TYPE_INT, 240, "framerate",
                                        GST_TYPE_FRACTION, 30, 1, nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    g_object_set(sink, "caps", caps, "sync", FALSE, nullptr);
    gst_caps_unref(caps);
    OverlayStage stage;
    stage.setFrameOverlayHandler(
        [&pictures](QPainter& dc, const TFrameInfo&) { pictures.draw(dc); });
    gst_bin_add_many(GST_BIN(pipeline), src, filter, stage.bin(), sink, nullptr);
    gst_element_link_many(src, filter, stage.bin(), sink, nullptr);
    GstPad* in = gst_element_get_static_pad(stage.bin(), "sink");
    gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_BUFFER, keepIncoming, run, nullptr);
    gst_object_unref(in);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    run->after = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_SECOND);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

class OverlayCoverage : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(OverlayCoverage, SamplesOutsideTheDrawnPixelsPassUnchanged) {
    Pictures pictures;
    // Half size (50 x 30) at an odd corner, so chroma samples are shared with the frame;
    // the other at full size lower down.
    pictures.upper.update(keyedPicture(), true, 101, 51, 50, true);
    pictures.lower.update(keyedPicture(), true, 30, 155, 100, true);
    const QImage mask = drawnMask(pictures, QSize(320, 240));
    StageRun run;
    runStage(GetParam(), pictures, &run);
    ASSERT_TRUE(run.before && run.after);

    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(run.after)));
    GstVideoFrame before, after;
    ASSERT_TRUE(
        gst_video_frame_map(&before, &info, gst_sample_get_buffer(run.before), GST_MAP_READ));
    ASSERT_TRUE(gst_video_frame_map(&after, &info, gst_sample_get_buffer(run.after), GST_MAP_READ));
    const GstVideoFormatInfo* f = info.finfo;
    int changedOutside = 0, changedInside = 0;
    QString firstChange;
    for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(f); ++c) {
        const int ws = GST_VIDEO_FORMAT_INFO_W_SUB(f, c), hs = GST_VIDEO_FORMAT_INFO_H_SUB(f, c);
        const int plane = GST_VIDEO_FORMAT_INFO_PLANE(f, c);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&before, plane);
        const int pstride = GST_VIDEO_FORMAT_INFO_PSTRIDE(f, c);
        const int offset = GST_VIDEO_FORMAT_INFO_POFFSET(f, c);
        const auto* b = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&before, plane));
        const auto* a = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&after, plane));
        const int samplesX = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(f, c, 320);
        const int samplesY = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(f, c, 240);
        for (int sy = 0; sy < samplesY; ++sy)
            for (int sx = 0; sx < samplesX; ++sx) {
                bool drawn = false;
                for (int y = sy << hs; y < qMin(240, (sy + 1) << hs); ++y)
                    for (int x = sx << ws; x < qMin(320, (sx + 1) << ws); ++x)
                        drawn = drawn || qAlpha(mask.pixel(x, y)) != 0;
                const size_t at = size_t(sy) * stride + size_t(sx) * pstride + offset;
                if (a[at] == b[at])
                    continue;
                if (drawn) {
                    ++changedInside;
                    continue;
                }
                if (changedOutside++ == 0)
                    firstChange = QStringLiteral("component %1 at sample %2,%3: %4 -> %5")
                                      .arg(c)
                                      .arg(sx)
                                      .arg(sy)
                                      .arg(b[at])
                                      .arg(a[at]);
            }
    }
    gst_video_frame_unmap(&before);
    gst_video_frame_unmap(&after);
    EXPECT_EQ(changedOutside, 0) << firstChange.toStdString();
    EXPECT_GT(changedInside, 2000); // the pictures were drawn
}

INSTANTIATE_TEST_SUITE_P(Overlay, OverlayCoverage,
                         ::testing::Values("BGRx", "I420", "NV12", "YUY2", "Y41B", "AYUV"),
                         [](const auto& info) { return std::string(info.param); });
