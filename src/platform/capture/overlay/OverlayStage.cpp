#include "platform/capture/overlay/OverlayStage.h"

#include "platform/capture/overlay/RecordingTimeMeta.h"
#include "platform/capture/overlay/TextOverlay.h"
#include "platform/capture/overlay/TextOverlayRenderer.h"
#include "platform/capture/overlay/YuvBlend.h"
#include "platform/gst/ElementChain.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One immutable configuration of the element, replaced whole from the UI thread.
struct StageConfig {
    FrameOverlayHandler handler;
    QRect handlerArea; // null: the handler may draw anywhere
    OverlayStage::FrameTap tap;
    std::shared_ptr<const TextOverlay> text;
    bool invert = false;
    bool greyscale = false;
    bool active() const { return handler || tap || text || invert || greyscale; }
};

// A rectangle of a frame in another format, drawn on in BGRx: the converters there and
// back, the BGRx copy, and the drawn rectangle in the frame's format before the samples the
// overlays covered are copied from it into the frame.
struct Region {
    Region(const GstVideoInfo& frame, QSize size) {
        gst_video_info_set_format(&info, GST_VIDEO_INFO_FORMAT(&frame), size.width(),
                                  size.height());
        GstVideoInfo rgb;
        gst_video_info_set_format(&rgb, GST_VIDEO_FORMAT_BGRx, size.width(), size.height());
        for (GstVideoInfo* i : {&info, &rgb}) {
            GST_VIDEO_INFO_FPS_N(i) = GST_VIDEO_INFO_FPS_N(&frame);
            GST_VIDEO_INFO_FPS_D(i) = GST_VIDEO_INFO_FPS_D(&frame);
            GST_VIDEO_INFO_INTERLACE_MODE(i) = GST_VIDEO_INFO_INTERLACE_MODE(&frame);
            i->colorimetry = frame.colorimetry;
            i->chroma_site = frame.chroma_site;
        }
        rgb.colorimetry.matrix = GST_VIDEO_COLOR_MATRIX_RGB;
        toRgb = gst_video_converter_new(&info, &rgb, nullptr);
        fromRgb = gst_video_converter_new(&rgb, &info, nullptr);
        image = QImage(size, QImage::Format_RGB32);
        drawn = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    }
    ~Region() {
        if (toRgb)
            gst_video_converter_free(toRgb);
        if (fromRgb)
            gst_video_converter_free(fromRgb);
        if (drawn)
            gst_buffer_unref(drawn);
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    bool valid() const { return toRgb && fromRgb && drawn && !image.isNull(); }
    QSize size() const { return image.size(); }

    GstVideoInfo info;
    GstVideoConverter* toRgb = nullptr;
    GstVideoConverter* fromRgb = nullptr;
    QImage image;
    GstBuffer* drawn = nullptr;
};

struct StageState {
    ~StageState() { dropConverters(); }
    void dropConverters() {
        if (toRgb)
            gst_video_converter_free(toRgb);
        if (fromRgb)
            gst_video_converter_free(fromRgb);
        if (scratch)
            gst_buffer_unref(scratch);
        toRgb = fromRgb = nullptr;
        scratch = nullptr;
        dropRegionConverters();
        canvas = QImage();
    }
    void dropRegionConverters() {
        regions.clear();
        blender.reset();
    }

    std::mutex mutex; // guards only the config pointer
    std::shared_ptr<const StageConfig> config;
    // Streaming thread only. Frames in a format QImage cannot wrap are drawn on a BGRx copy
    // that is converted back; only when something is drawn, so a passing frame costs nothing.
    GstVideoConverter* toRgb = nullptr;
    GstVideoConverter* fromRgb = nullptr;
    GstBuffer* scratch = nullptr;
    GstVideoInfo rgbInfo;
    GstVideoInfo inInfo;
    // Drawing on frames of other formats: the overlays are painted on a transparent canvas,
    // and only the rectangle they touched is converted, blended and converted back.
    QImage canvas;
    // Converters for the rectangles drawn on, by size; a frame usually draws a picture and a
    // text apart, so more than one is kept.
    std::vector<std::unique_ptr<Region>> regions;
    // Frames of 8-bit Y'CbCr formats have the canvas blended straight in, no RGB copy.
    std::unique_ptr<YuvBlender> blender;
    std::vector<QRect> bands;
    QRect textArea; // where this frame's text can have ink; null when none was drawn
    qint64 frameCount = 0;
    QDateTime dvTime;
    TextOverlayRenderer renderer;
};

} // namespace

struct KavoriOverlay {
    GstVideoFilter parent;
    StageState* state;
};

struct KavoriOverlayClass {
    GstVideoFilterClass parent_class;
};

G_DEFINE_TYPE(KavoriOverlay, kavori_overlay, GST_TYPE_VIDEO_FILTER)

#define KAVORI_OVERLAY(obj) (reinterpret_cast<KavoriOverlay*>(obj))

namespace {

constexpr const char* kCaps = "video/x-raw, format = (string) { BGRx, BGRA, RGBx, RGBA, xRGB, "
                              "xBGR, ARGB, ABGR, RGB, BGR, I420, YV12, NV12, NV21, YUY2, UYVY, "
                              "YVYU, Y42B, Y444, Y41B, AYUV, GRAY8 }, "
                              "width = (int) [ 1, max ], height = (int) [ 1, max ], "
                              "framerate = (fraction) [ 0, max ]";

QImage::Format qtFormat(GstVideoFormat format) {
    switch (format) {
    case GST_VIDEO_FORMAT_BGRx:
        return QImage::Format_RGB32;
    case GST_VIDEO_FORMAT_BGRA:
        return QImage::Format_ARGB32_Premultiplied;
    case GST_VIDEO_FORMAT_RGBx:
        return QImage::Format_RGBX8888;
    case GST_VIDEO_FORMAT_RGBA:
        return QImage::Format_RGBA8888_Premultiplied;
    default:
        return QImage::Format_Invalid;
    }
}

void invertFrame(GstVideoFrame* frame) {
    // Colour bytes flip, the alpha or padding byte stays: in all four formats it is the
    // top byte of the little-endian pixel word.
    const int width = GST_VIDEO_FRAME_WIDTH(frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    auto* base = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
    for (int y = 0; y < height; ++y) {
        auto* px = reinterpret_cast<guint32*>(base + qsizetype(y) * stride);
        for (int x = 0; x < width; ++x)
            px[x] ^= 0x00ffffffu;
    }
}

void greyscaleFrame(GstVideoFrame* frame) {
    // Rec. 601 luma in 8-bit fixed point, written to all three colour bytes; the weights of
    // the red and blue bytes swap with the byte order.
    const bool bgr = GST_VIDEO_FRAME_FORMAT(frame) == GST_VIDEO_FORMAT_BGRx ||
                     GST_VIDEO_FRAME_FORMAT(frame) == GST_VIDEO_FORMAT_BGRA;
    const guint32 w0 = bgr ? 29 : 77;
    const guint32 w2 = bgr ? 77 : 29;
    const int width = GST_VIDEO_FRAME_WIDTH(frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    auto* base = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
    for (int y = 0; y < height; ++y) {
        guint8* p = base + qsizetype(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const guint8 luma = guint8((p[0] * w0 + p[1] * 150u + p[2] * w2) >> 8);
            p[0] = p[1] = p[2] = luma;
        }
    }
}

std::shared_ptr<const StageConfig> currentConfig(KavoriOverlay* self) {
    std::lock_guard lock(self->state->mutex);
    return self->state->config;
}

gboolean overlayStart(GstBaseTransform* trans) {
    StageState* s = KAVORI_OVERLAY(trans)->state;
    s->frameCount = 0;
    s->dvTime = QDateTime();
    return TRUE;
}

void overlayBeforeTransform(GstBaseTransform* trans, GstBuffer*) {
    // Runs for every frame, also in passthrough, so the frame counter never misses one.
    ++KAVORI_OVERLAY(trans)->state->frameCount;
}

gboolean overlaySinkEvent(GstBaseTransform* trans, GstEvent* event) {
    if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        GstDateTime* dateTime = nullptr;
        if (tags && gst_tag_list_get_date_time(tags, GST_TAG_DATE_TIME, &dateTime)) {
            if (gst_date_time_has_second(dateTime)) {
                GDateTime* g = gst_date_time_to_g_date_time(dateTime);
                if (g) {
                    KAVORI_OVERLAY(trans)->state->dvTime =
                        QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(g));
                    g_date_time_unref(g);
                }
            }
            gst_date_time_unref(dateTime);
        }
    }
    return GST_BASE_TRANSFORM_CLASS(kavori_overlay_parent_class)->sink_event(trans, event);
}

gboolean overlaySetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*,
                        GstVideoInfo*) {
    StageState* s = KAVORI_OVERLAY(filter)->state;
    s->dropConverters();
    if (qtFormat(GST_VIDEO_INFO_FORMAT(in)) != QImage::Format_Invalid)
        return TRUE;
    s->inInfo = *in;
    gst_video_info_set_format(&s->rgbInfo, GST_VIDEO_FORMAT_BGRx, GST_VIDEO_INFO_WIDTH(in),
                              GST_VIDEO_INFO_HEIGHT(in));
    // The converter changes the pixels only: rate, shape and interlacing stay the frame's.
    GST_VIDEO_INFO_FPS_N(&s->rgbInfo) = GST_VIDEO_INFO_FPS_N(in);
    GST_VIDEO_INFO_FPS_D(&s->rgbInfo) = GST_VIDEO_INFO_FPS_D(in);
    GST_VIDEO_INFO_PAR_N(&s->rgbInfo) = GST_VIDEO_INFO_PAR_N(in);
    GST_VIDEO_INFO_PAR_D(&s->rgbInfo) = GST_VIDEO_INFO_PAR_D(in);
    GST_VIDEO_INFO_INTERLACE_MODE(&s->rgbInfo) = GST_VIDEO_INFO_INTERLACE_MODE(in);
    s->toRgb = gst_video_converter_new(in, &s->rgbInfo, nullptr);
    s->fromRgb = gst_video_converter_new(&s->rgbInfo, in, nullptr);
    s->scratch = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&s->rgbInfo), nullptr);
    return s->toRgb && s->fromRgb && s->scratch;
}

GstFlowReturn processRgb(GstVideoFilter* filter, GstVideoFrame* frame, GstBuffer* source,
                         const StageConfig* config);
TFrameInfo frameInfo(GstVideoFilter* filter, GstBuffer* source, int width, int height);
void drawOverlays(StageState* s, QPainter& dc, const StageConfig* config, const TFrameInfo& info,
                  GstBuffer* source, QSize frameSize);

// The bounding rectangles of the canvas pixels that are not fully transparent, one per band
// of lines with ink, bands apart by more than kBandGap empty lines (a picture and a text
// under it are converted as two small rectangles rather than one that spans both).
constexpr int kBandGap = 16;

// Only `within` is searched; the bands found are added to those already there.
void inkedBands(const QImage& canvas, const QRect& within, std::vector<QRect>* bands) {
    const QRect area = within.intersected(canvas.rect());
    if (area.isEmpty())
        return;
    int top = -1, bottom = -1, left = area.width(), right = -1;
    const int words = area.width();
    // Empty lines, nearly all of them, are passed over at memcmp speed.
    static const std::vector<char> zeros(size_t(1) << 16, 0);
    const size_t lineBytes = size_t(words) * 4;
    const size_t firstBand = bands->size();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(canvas.constScanLine(y)) + area.left();
        if (lineBytes <= zeros.size() && memcmp(line, zeros.data(), lineBytes) == 0)
            continue;
        int x0 = 0;
        while (x0 < words && !line[x0])
            ++x0;
        if (x0 == words)
            continue;
        if (top >= 0 && y - bottom > kBandGap) {
            bands->push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
            top = -1;
            left = words;
            right = -1;
        }
        if (top < 0)
            top = y;
        bottom = y;
        // The right edge moves only when the line has ink beyond it.
        const size_t tailBytes = size_t(words - right - 1) * 4;
        if (right < 0 || tailBytes > zeros.size() ||
            memcmp(line + right + 1, zeros.data(), tailBytes) != 0) {
            int x1 = words - 1;
            while (x1 > right && !line[x1])
                --x1;
            right = x1;
        }
        left = qMin(left, x0);
    }
    if (top >= 0)
        bands->push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
    for (size_t i = firstBand; i < bands->size(); ++i)
        (*bands)[i].translate(area.left(), 0);
}

// A frame that sees only a rectangle of another: same strides, planes starting at the
// rectangle's corner (aligned to the format's subsampling by the caller).
GstVideoFrame subFrame(const GstVideoFrame* frame, const GstVideoInfo& whole, const QRect& r) {
    GstVideoFrame sub = *frame;
    gst_video_info_set_format(&sub.info, GST_VIDEO_INFO_FORMAT(&whole), r.width(), r.height());
    const GstVideoFormatInfo* f = whole.finfo;
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&whole); ++p) {
        sub.info.stride[p] = whole.stride[p];
        gint comp[GST_VIDEO_MAX_COMPONENTS];
        gst_video_format_info_component(f, p, comp);
        const int c = comp[0] >= 0 ? comp[0] : 0;
        const gsize offset =
            gsize(GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(f, c, r.y())) * whole.stride[p] +
            gsize(GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(f, c, r.x())) *
                GST_VIDEO_FORMAT_INFO_PSTRIDE(f, c);
        sub.data[p] = static_cast<guint8*>(frame->data[p]) + offset;
    }
    return sub;
}

// Copies into the frame what the overlays covered, from the drawn copy of the rectangle:
// every sample that serves an inked pixel (a chroma sample is shared by its neighbours).
// The samples of every other pixel stay as they were; a round trip through RGB would move
// them by a level or more and leave the outline of the rectangle on the picture.
// Streaming thread. False when the format's samples are not whole bytes.
bool copyCovered(const QImage& canvas, GstVideoFrame* target, const GstVideoFrame* drawn,
                 const QRect& r, const QRect& dirty, bool interlaced) {
    const GstVideoFormatInfo* f = target->info.finfo;
    if (GST_VIDEO_FORMAT_INFO_IS_TILED(f) || GST_VIDEO_FORMAT_INFO_BITS(f) != 8)
        return false;
    const int left = dirty.left() - r.left(), right = dirty.right() - r.left();
    const int top = dirty.top() - r.top(), bottom = dirty.bottom() - r.top();
    std::vector<guint8> mask(size_t(r.width()));
    // Per sample of the component: whether it serves an inked pixel. U and V share one.
    std::vector<guint8> cover;
    int rowFirst = 0, rowLast = -1, coverWs = -1, coverHs = -1;
    // Y, U and V; the alpha of AYUV keeps its value.
    const int components = qMin(3, int(GST_VIDEO_FORMAT_INFO_N_COMPONENTS(f)));
    for (int c = 0; c < components; ++c) {
        const int ws = GST_VIDEO_FORMAT_INFO_W_SUB(f, c), hs = GST_VIDEO_FORMAT_INFO_H_SUB(f, c);
        const int rows = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(f, c, r.height());
        const int columns = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(f, c, r.width());
        const int firstColumn = left >> ws, lastColumn = right >> ws;
        if (ws != coverWs || hs != coverHs) {
            coverWs = ws;
            coverHs = hs;
            cover.assign(size_t(rows) * columns, 0);
            rowFirst = rows;
            rowLast = -1;
            for (int row = 0; row < rows; ++row) {
                int lines[4];
                const int n = linesOfSampleRow(row, hs, interlaced, lines);
                bool any = false;
                for (int i = 0; i < n; ++i) {
                    if (lines[i] < top || lines[i] > bottom)
                        continue;
                    const auto* ink =
                        reinterpret_cast<const quint32*>(canvas.constScanLine(r.top() + lines[i])) +
                        r.left();
                    if (!any)
                        std::fill(mask.begin() + left, mask.begin() + right + 1, 0);
                    any = true;
                    for (int x = left; x <= right; ++x)
                        mask[size_t(x)] |= ink[x] != 0;
                }
                if (!any)
                    continue;
                rowFirst = qMin(rowFirst, row);
                rowLast = row;
                guint8* covered = cover.data() + size_t(row) * columns;
                for (int x = left; x <= right; ++x)
                    covered[x >> ws] |= mask[size_t(x)];
            }
        }
        const int plane = GST_VIDEO_FORMAT_INFO_PLANE(f, c);
        const int pstride = GST_VIDEO_FORMAT_INFO_PSTRIDE(f, c);
        const int offset = GST_VIDEO_FORMAT_INFO_POFFSET(f, c);
        for (int row = rowFirst; row <= rowLast; ++row) {
            const guint8* covered = cover.data() + size_t(row) * columns;
            guint8* to = static_cast<guint8*>(target->data[plane]) +
                         qsizetype(row) * target->info.stride[plane] + offset;
            const guint8* from = static_cast<const guint8*>(drawn->data[plane]) +
                                 qsizetype(row) * drawn->info.stride[plane] + offset;
            for (int column = firstColumn; column <= lastColumn; ++column)
                if (covered[column])
                    to[qsizetype(column) * pstride] = from[qsizetype(column) * pstride];
        }
    }
    return true;
}

// Draws the canvas's pixels in one band onto a frame in another format.
void drawBand(StageState* s, GstVideoFrame* frame, const QRect& dirty) {
    const QSize size(GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame));
    // Corners on multiples of 4 suit every subsampling offered (4:1:1 included); sizes in
    // steps of 64 let the converters for the rectangle be kept while the text changes.
    const int x0 = dirty.left() & ~3, y0 = dirty.top() & ~3;
    int w = (dirty.right() + 1 - x0 + 63) & ~63, h = (dirty.bottom() + 1 - y0 + 63) & ~63;
    w = qMin(w, size.width() - x0);
    h = qMin(h, size.height() - y0);
    const QRect r(x0, y0, w, h);
    auto found = std::find_if(s->regions.begin(), s->regions.end(),
                              [&](const auto& region) { return region->size() == r.size(); });
    if (found == s->regions.end()) {
        constexpr size_t kKept = 4;
        if (s->regions.size() >= kKept)
            s->regions.erase(s->regions.begin());
        s->regions.push_back(std::make_unique<Region>(s->inInfo, r.size()));
        found = s->regions.end() - 1;
    }
    Region& region = **found;
    if (!region.valid())
        return;
    GstVideoFrame sub = subFrame(frame, frame->info, r);
    GstVideoFrame rgb = *frame;
    gst_video_info_set_format(&rgb.info, GST_VIDEO_FORMAT_BGRx, w, h);
    rgb.info.stride[0] = int(region.image.bytesPerLine());
    rgb.data[0] = region.image.bits();
    gst_video_converter_frame(region.toRgb, &sub, &rgb);
    {
        QPainter blend(&region.image);
        blend.drawImage(QPoint(0, 0), s->canvas, r);
    }
    GstVideoFrame drawn;
    if (gst_video_frame_map(&drawn, &region.info, region.drawn, GST_MAP_READWRITE)) {
        gst_video_converter_frame(region.fromRgb, &rgb, &drawn);
        if (!copyCovered(s->canvas, &sub, &drawn, r, dirty,
                         GST_VIDEO_INFO_IS_INTERLACED(&s->inInfo)))
            gst_video_converter_frame(region.fromRgb, &rgb, &sub);
        gst_video_frame_unmap(&drawn);
    }
    for (int y = dirty.top(); y <= dirty.bottom(); ++y)
        memset(s->canvas.scanLine(y) + dirty.left() * 4, 0, size_t(dirty.width()) * 4);
}

void drawThroughCanvas(GstVideoFilter* filter, GstVideoFrame* frame, const StageConfig* config) {
    StageState* s = KAVORI_OVERLAY(filter)->state;
    const QSize size(GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame));
    if (s->canvas.size() != size) {
        s->canvas = QImage(size, QImage::Format_ARGB32_Premultiplied);
        s->canvas.fill(Qt::transparent);
    }
    const TFrameInfo info = frameInfo(filter, frame->buffer, size.width(), size.height());
    {
        QPainter dc(&s->canvas);
        drawOverlays(s, dc, config, info, frame->buffer, size);
    }
    // Where ink can be: the handler's area and the text's, or the whole frame when the
    // handler may draw anywhere. Overlapping areas are searched as one, so no pixel is
    // blended twice.
    s->bands.clear();
    if (config->handler && config->handlerArea.isNull()) {
        inkedBands(s->canvas, s->canvas.rect(), &s->bands);
    } else {
        const QRect handlerArea = config->handler ? config->handlerArea : QRect();
        if (handlerArea.intersects(s->textArea)) {
            inkedBands(s->canvas, handlerArea.united(s->textArea), &s->bands);
        } else {
            inkedBands(s->canvas, handlerArea, &s->bands);
            inkedBands(s->canvas, s->textArea, &s->bands);
        }
    }
    for (const QRect& dirty : s->bands) {
        if (!s->blender)
            s->blender = std::make_unique<YuvBlender>(s->inInfo);
        if (!s->blender->blend(s->canvas, dirty, frame)) {
            drawBand(s, frame, dirty);
            continue;
        }
        for (int y = dirty.top(); y <= dirty.bottom(); ++y)
            memset(s->canvas.scanLine(y) + dirty.left() * 4, 0, size_t(dirty.width()) * 4);
    }
}

GstFlowReturn overlayTransformFrameIp(GstVideoFilter* filter, GstVideoFrame* frame) {
    auto* self = KAVORI_OVERLAY(filter);
    StageState* s = self->state;
    const auto config = currentConfig(self);
    if (!config || !config->active())
        return GST_FLOW_OK;
    if (qtFormat(GST_VIDEO_FRAME_FORMAT(frame)) != QImage::Format_Invalid)
        return processRgb(filter, frame, frame->buffer, config.get());
    if (!config->greyscale && !config->invert && !config->tap) {
        drawThroughCanvas(filter, frame, config.get());
        return GST_FLOW_OK;
    }
    if (!s->toRgb || !s->fromRgb || !s->scratch)
        return GST_FLOW_OK;
    GstVideoFrame rgb;
    if (!gst_video_frame_map(&rgb, &s->rgbInfo, s->scratch, GST_MAP_READWRITE))
        return GST_FLOW_OK;
    gst_video_converter_frame(s->toRgb, frame, &rgb);
    const GstFlowReturn ret = processRgb(filter, &rgb, frame->buffer, config.get());
    gst_video_converter_frame(s->fromRgb, &rgb, frame);
    gst_video_frame_unmap(&rgb);
    return ret;
}

TFrameInfo frameInfo(GstVideoFilter* filter, GstBuffer* source, int width, int height) {
    TFrameInfo info;
    info.FrameNumber = KAVORI_OVERLAY(filter)->state->frameCount;
    info.Width = width;
    info.Height = height;
    const GstClockTime pts = GST_BUFFER_PTS(source);
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        const guint64 streamTime =
            gst_segment_to_stream_time(&GST_BASE_TRANSFORM(filter)->segment, GST_FORMAT_TIME, pts);
        if (GST_CLOCK_TIME_IS_VALID(streamTime))
            info.FrameTime = qint64(streamTime / 100);
    }
    return info;
}

// The date and time the source recorded the frame (a DV camcorder's recording date), when the
// frame carries it: the camcorder's clock reading, as it was written.
QDateTime recordingTimeOf(GstBuffer* source) {
    GstCaps* caps = recordingTimeCaps();
    const GstReferenceTimestampMeta* meta = gst_buffer_get_reference_timestamp_meta(source, caps);
    gst_caps_unref(caps);
    if (!meta || !GST_CLOCK_TIME_IS_VALID(meta->timestamp))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(meta->timestamp / GST_MSECOND), Qt::UTC);
}

void drawOverlays(StageState* s, QPainter& dc, const StageConfig* config, const TFrameInfo& info,
                  GstBuffer* source, QSize frameSize) {
    s->textArea = QRect();
    if (config->handler && config->handlerArea.isNull()) {
        config->handler(dc, info);
    } else if (config->handler) {
        dc.save();
        dc.setClipRect(config->handlerArea);
        config->handler(dc, info);
        dc.restore();
    }
    // Text needs the font database of a GUI application; a program without one (a headless
    // tool) gets frames without text rather than a crash.
    if (!config->text || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    TextOverlayValues values;
    values.frameCount = info.FrameNumber;
    values.frameTime100ns = info.FrameTime;
    values.dvTime = recordingTimeOf(source);
    if (!values.dvTime.isValid())
        values.dvTime = s->dvTime;
    if (config->text->usesSystemTime())
        values.systemTime = QDateTime::currentDateTime();
    if (GstVideoTimeCodeMeta* meta = gst_buffer_get_video_time_code_meta(source)) {
        const GCharPtr text(gst_video_time_code_to_string(&meta->tc));
        values.timeCode = QString::fromUtf8(text.get());
    }
    s->renderer.draw(dc, config->text, values, frameSize);
    s->textArea = s->renderer.lastInkArea();
}

GstFlowReturn processRgb(GstVideoFilter* filter, GstVideoFrame* frame, GstBuffer* source,
                         const StageConfig* config) {
    StageState* s = KAVORI_OVERLAY(filter)->state;
    if (config->greyscale)
        greyscaleFrame(frame);
    if (config->invert)
        invertFrame(frame);
    if (!config->handler && !config->text && !config->tap)
        return GST_FLOW_OK;
    QImage image(static_cast<uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)),
                 GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame),
                 GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), qtFormat(GST_VIDEO_FRAME_FORMAT(frame)));
    const TFrameInfo info = frameInfo(filter, source, image.width(), image.height());
    if (config->handler || config->text) {
        QPainter dc(&image);
        drawOverlays(s, dc, config, info, source, image.size());
    }
    if (config->tap)
        config->tap(image, info);
    return GST_FLOW_OK;
}

void overlayFinalize(GObject* object) {
    delete KAVORI_OVERLAY(object)->state;
    G_OBJECT_CLASS(kavori_overlay_parent_class)->finalize(object);
}

} // namespace

static void kavori_overlay_class_init(KavoriOverlayClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = overlayFinalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Kavori overlay", "Filter/Effect/Video",
                                          "Draws the picture and text overlays into frames",
                                          "Kavori");
    const GstCapsPtr caps(gst_caps_from_string(kCaps));
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps.get()));
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps.get()));
    auto* trans = GST_BASE_TRANSFORM_CLASS(klass);
    trans->start = overlayStart;
    trans->before_transform = overlayBeforeTransform;
    trans->sink_event = overlaySinkEvent;
    GST_VIDEO_FILTER_CLASS(klass)->set_info = overlaySetInfo;
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = overlayTransformFrameIp;
}

static void kavori_overlay_init(KavoriOverlay* self) {
    self->state = new StageState;
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

namespace {

void setConfig(GstElement* element, std::shared_ptr<const StageConfig> config) {
    auto* self = KAVORI_OVERLAY(element);
    const bool active = config && config->active();
    {
        std::lock_guard lock(self->state->mutex);
        self->state->config.swap(config);
    }
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(element), !active);
}

} // namespace

bool OverlayStage::registerElement() {
    static const bool registered =
        gst_element_register(nullptr, "kavorioverlay", GST_RANK_NONE, kavori_overlay_get_type());
    return registered;
}

OverlayStage::OverlayStage() {
    registerElement();
    const ElementChain chain = ElementChain::make({"kavorioverlay"}, &m_error);
    if (chain.isEmpty())
        return;
    m_element = chain.first();
    m_bin = chain.intoBin(&m_error);
    if (!m_bin)
        m_element = nullptr;
}

OverlayStage::~OverlayStage() {
    if (m_element)
        setConfig(m_element, nullptr);
}

void OverlayStage::publish() {
    if (!m_element)
        return;
    auto config = std::make_shared<StageConfig>();
    config->handler = m_handler;
    config->handlerArea = m_handlerArea;
    config->tap = m_tap;
    config->text = m_text;
    config->invert = m_invert;
    config->greyscale = m_greyscale;
    setConfig(m_element, std::move(config));
}

void OverlayStage::setFrameOverlayHandler(FrameOverlayHandler handler, QRect area) {
    m_handler = std::move(handler);
    m_handlerArea = area;
    publish();
}

void OverlayStage::setFrameTap(FrameTap tap) {
    m_tap = std::move(tap);
    publish();
}

void OverlayStage::apply(const CaptureSettings& s) {
    // An unchanged text keeps its prepared layout; the streaming thread lays out again only
    // when the text object it draws is replaced.
    auto text = TextOverlay::create(s);
    if (!text || !m_text || !text->sameAs(*m_text))
        m_text = std::move(text);
    m_invert = s.VideoProcessing_InvertColors;
    m_greyscale = s.VideoProcessing_GrayScale;
    publish();
}

bool OverlayStage::isPassthrough() const {
    return m_element && gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(m_element));
}
