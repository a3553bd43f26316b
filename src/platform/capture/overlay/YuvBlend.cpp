#include "platform/capture/overlay/YuvBlend.h"

#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The canvas's colours as BGRx (the alpha byte ignored: colours are premultiplied, that is
// drawn over black) and their Y'CbCr as AYUV, with the frame's colorimetry on both sides:
// the same conversion a drawn BGRx copy of the frame would go through.
GstVideoConverter* colourConverter(const GstVideoInfo& frame, int width, int height) {
    GstVideoInfo rgb, yuv;
    gst_video_info_set_format(&rgb, GST_VIDEO_FORMAT_BGRx, guint(width), guint(height));
    gst_video_info_set_format(&yuv, GST_VIDEO_FORMAT_AYUV, guint(width), guint(height));
    for (GstVideoInfo* i : {&rgb, &yuv}) {
        GST_VIDEO_INFO_FPS_N(i) = GST_VIDEO_INFO_FPS_N(&frame);
        GST_VIDEO_INFO_FPS_D(i) = GST_VIDEO_INFO_FPS_D(&frame);
        i->colorimetry = frame.colorimetry;
    }
    rgb.colorimetry.matrix = GST_VIDEO_COLOR_MATRIX_RGB;
    return gst_video_converter_new(&rgb, &yuv, nullptr);
}

bool convert(GstVideoConverter* converter, const uchar* bgrx, int bgrxStride, uchar* ayuv,
             int width, int height) {
    GstVideoInfo rgbInfo, yuvInfo;
    gst_video_info_set_format(&rgbInfo, GST_VIDEO_FORMAT_BGRx, guint(width), guint(height));
    gst_video_info_set_format(&yuvInfo, GST_VIDEO_FORMAT_AYUV, guint(width), guint(height));
    GstVideoFrame in{}, out{};
    in.info = rgbInfo;
    in.info.stride[0] = bgrxStride;
    in.data[0] = const_cast<uchar*>(bgrx);
    out.info = yuvInfo;
    out.data[0] = ayuv;
    gst_video_converter_frame(converter, &in, &out);
    return true;
}

struct Component {
    guint8* base;
    int stride;
    int pstride;
    guint8* sample(int row, int column) const {
        return base + qsizetype(row) * stride + qsizetype(column) * pstride;
    }
};

Component componentOf(GstVideoFrame* frame, int c) {
    const GstVideoFormatInfo* f = frame->info.finfo;
    const int plane = GST_VIDEO_FORMAT_INFO_PLANE(f, c);
    return Component{static_cast<guint8*>(frame->data[plane]) + GST_VIDEO_FORMAT_INFO_POFFSET(f, c),
                     frame->info.stride[plane], GST_VIDEO_FORMAT_INFO_PSTRIDE(f, c)};
}

// A sample under an inked pixel, in 255ths: the drawn colour's own sample plus what the
// pixel leaves of the frame's, measured from black (premultiplied colours sit on black).
inline int over(int drawn, int alpha, int sample, int black) {
    return 255 * drawn + (255 - alpha) * (sample - black);
}

inline guint8 fromUnits(qint64 units, qint64 per) {
    return guint8(std::clamp<qint64>((std::max<qint64>(units, 0) + per / 2) / per, 0, 255));
}

// The same for a divisor known when compiling (a luma sample; a chroma sample of 4:2:0 or
// 4:2:2 that serves four or two pixels): the division becomes a multiplication, which on
// every inked pixel of a 1080p logo is most of the blend's time.
template <int Per> inline guint8 fromUnitsBy(int units) {
    return guint8(qMin(unsigned(qMax(units, 0) + Per / 2) / unsigned(Per), 255u));
}

} // namespace

// One band's colours, kept with the canvas pixels they were converted from.
struct YuvBlender::Band {
    QRect area; // the band, on the canvas
    QSize size; // what the converter converts (area's corner, steps of 64)
    GstVideoConverter* converter = nullptr;
    std::vector<quint32> ink; // the canvas pixels of `area`, line after line
    std::vector<guint8> ayuv; // the converted colours of `size`
    ~Band() {
        if (converter)
            gst_video_converter_free(converter);
    }
};

YuvBlender::YuvBlender(const GstVideoInfo& frame) : m_frame(frame) {
    const GstVideoFormatInfo* f = frame.finfo;
    if (!f || !GST_VIDEO_FORMAT_INFO_IS_YUV(f) || GST_VIDEO_FORMAT_INFO_IS_TILED(f) ||
        GST_VIDEO_FORMAT_INFO_BITS(f) != 8 || GST_VIDEO_FORMAT_INFO_N_COMPONENTS(f) < 3 ||
        GST_VIDEO_FORMAT_INFO_DEPTH(f, 0) != 8 ||
        GST_VIDEO_FORMAT_INFO_W_SUB(f, 1) != GST_VIDEO_FORMAT_INFO_W_SUB(f, 2) ||
        GST_VIDEO_FORMAT_INFO_H_SUB(f, 1) != GST_VIDEO_FORMAT_INFO_H_SUB(f, 2) ||
        GST_VIDEO_FORMAT_INFO_W_SUB(f, 0) != 0 || GST_VIDEO_FORMAT_INFO_H_SUB(f, 0) != 0)
        return;
    gdouble kr = 0, kb = 0;
    if (!gst_video_color_matrix_get_Kr_Kb(frame.colorimetry.matrix, &kr, &kb))
        return;
    GstVideoConverter* black = colourConverter(frame, 8, 1);
    if (!black)
        return;
    quint32 pixels[8] = {};
    guint8 ayuv[32] = {};
    convert(black, reinterpret_cast<const uchar*>(pixels), sizeof(pixels), ayuv, 8, 1);
    gst_video_converter_free(black);
    for (int c = 0; c < 3; ++c)
        m_black[c] = ayuv[1 + c];
    m_valid = true;
}

YuvBlender::~YuvBlender() = default;

YuvBlender::Band* YuvBlender::colours(const QImage& canvas, const QRect& area) {
    auto found = std::find_if(m_bands.begin(), m_bands.end(),
                              [&](const auto& band) { return band->area == area; });
    Band* band = found == m_bands.end() ? nullptr : found->get();
    // The same pixels as last time (a logo that stays put): the colours are still good.
    if (band) {
        bool same = true;
        for (int y = 0; same && y < area.height(); ++y)
            same = memcmp(band->ink.data() + size_t(y) * area.width(),
                          reinterpret_cast<const quint32*>(canvas.constScanLine(area.top() + y)) +
                              area.left(),
                          size_t(area.width()) * 4) == 0;
        if (same)
            return band;
    }
    // Sizes in steps of 64 let a converter be kept while a text changes.
    const int width = qMin((area.width() + 63) & ~63, canvas.width() - area.left());
    const int height = qMin((area.height() + 63) & ~63, canvas.height() - area.top());
    const QSize size(width, height);
    if (!band) {
        // One band per frame and area is kept: a logo and a text at most, here and there.
        constexpr size_t kKept = 4;
        if (m_bands.size() >= kKept)
            m_bands.erase(m_bands.begin());
        m_bands.push_back(std::make_unique<Band>());
        band = m_bands.back().get();
        band->area = area;
    }
    if (band->size != size || !band->converter) {
        if (band->converter)
            gst_video_converter_free(band->converter);
        band->converter = colourConverter(m_frame, width, height);
        band->size = size;
        if (!band->converter)
            return nullptr;
    }
    band->ink.resize(size_t(area.width()) * area.height());
    for (int y = 0; y < area.height(); ++y)
        memcpy(band->ink.data() + size_t(y) * area.width(),
               reinterpret_cast<const quint32*>(canvas.constScanLine(area.top() + y)) + area.left(),
               size_t(area.width()) * 4);
    band->ayuv.resize(size_t(width) * height * 4);
    convert(band->converter, canvas.constScanLine(area.top()) + area.left() * 4,
            int(canvas.bytesPerLine()), band->ayuv.data(), width, height);
    return band;
}

int linesOfSampleRow(int row, int hs, bool interlaced, int* lines) {
    if (interlaced && hs == 1) {
        lines[0] = ((row >> 1) << 2) + (row & 1);
        lines[1] = lines[0] + 2;
        return 2;
    }
    for (int i = 0; i < (1 << hs); ++i)
        lines[i] = (row << hs) + i;
    return 1 << hs;
}

bool YuvBlender::blend(const QImage& canvas, const QRect& area, GstVideoFrame* frame) {
    if (!m_valid || canvas.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const GstVideoFormatInfo* f = frame->info.finfo;
    const int width = GST_VIDEO_FRAME_WIDTH(frame), height = GST_VIDEO_FRAME_HEIGHT(frame);
    const QRect r =
        area.intersected(QRect(0, 0, qMin(width, canvas.width()), qMin(height, canvas.height())));
    if (r.isEmpty())
        return true;
    const Band* band = colours(canvas, r);
    if (!band)
        return false;
    const int ayuvStride = band->size.width() * 4;

    // Chroma first, from the canvas alone; each sample is the mean over the pixels it serves,
    // the uninked ones keeping its own value.
    const int ws = GST_VIDEO_FORMAT_INFO_W_SUB(f, 1), hs = GST_VIDEO_FORMAT_INFO_H_SUB(f, 1);
    const bool interlaced = GST_VIDEO_INFO_IS_INTERLACED(&frame->info);
    const Component u = componentOf(frame, 1), v = componentOf(frame, 2);
    const int rows = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(f, 1, height);
    const int firstRow = qMax(0, (r.top() >> hs) - 2);
    const int lastRow = qMin(rows - 1, (r.bottom() >> hs) + 2);
    for (int row = firstRow; row <= lastRow; ++row) {
        int lines[4];
        const int n = linesOfSampleRow(row, hs, interlaced, lines);
        int inkedLines[4];
        int inked = 0, served = 0;
        for (int i = 0; i < n; ++i) {
            if (lines[i] >= height)
                continue;
            ++served;
            if (lines[i] >= r.top() && lines[i] <= r.bottom())
                inkedLines[inked++] = lines[i];
        }
        if (!inked)
            continue;
        const quint32* inkOf[4];
        const guint8* drawnOf[4];
        for (int i = 0; i < inked; ++i) {
            inkOf[i] = reinterpret_cast<const quint32*>(canvas.constScanLine(inkedLines[i]));
            // The converted colours (AYUV) of the line's pixels, from the band's left edge.
            drawnOf[i] = band->ayuv.data() + size_t(inkedLines[i] - r.top()) * ayuvStride;
        }
        for (int column = r.left() >> ws; column <= r.right() >> ws; ++column) {
            const int x0 = column << ws, x1 = qMin(width, (column + 1) << ws);
            const int from = qMax(x0, r.left()), to = qMin(x1, r.right() + 1);
            guint8* pu = u.sample(row, column);
            guint8* pv = v.sample(row, column);
            const int sampleU = *pu - m_black[1], sampleV = *pv - m_black[2];
            int sumU = 0, sumV = 0;
            int inkedPixels = 0;
            for (int i = 0; i < inked; ++i) {
                const quint32* ink = inkOf[i];
                const guint8* colour = drawnOf[i];
                for (int x = from; x < to; ++x) {
                    const quint32 pixel = ink[x];
                    if (!pixel)
                        continue;
                    ++inkedPixels;
                    const int left = 255 - int(pixel >> 24);
                    const guint8* yuv = colour + size_t(x - r.left()) * 4;
                    sumU += 255 * yuv[2] + left * sampleU;
                    sumV += 255 * yuv[3] + left * sampleV;
                }
            }
            if (!inkedPixels)
                continue;
            const int pixels = served * (x1 - x0);
            const int kept = (pixels - inkedPixels) * 255;
            const int unitsU = sumU + kept * *pu, unitsV = sumV + kept * *pv;
            if (pixels == 4) {
                *pu = fromUnitsBy<4 * 255>(unitsU);
                *pv = fromUnitsBy<4 * 255>(unitsV);
            } else if (pixels == 2) {
                *pu = fromUnitsBy<2 * 255>(unitsU);
                *pv = fromUnitsBy<2 * 255>(unitsV);
            } else {
                *pu = fromUnits(unitsU, qint64(pixels) * 255);
                *pv = fromUnits(unitsV, qint64(pixels) * 255);
            }
        }
    }

    const Component y = componentOf(frame, 0);
    for (int line = r.top(); line <= r.bottom(); ++line) {
        const auto* ink = reinterpret_cast<const quint32*>(canvas.constScanLine(line));
        guint8* luma = y.sample(line, 0);
        const guint8* converted = band->ayuv.data() + size_t(line - r.top()) * ayuvStride + 1;
        const int pstride = y.pstride, black = m_black[0];
        for (int x = r.left(); x <= r.right(); ++x) {
            const quint32 pixel = ink[x];
            if (!pixel)
                continue;
            guint8* p = luma + qsizetype(x) * pstride;
            const int alpha = int(pixel >> 24);
            // An opaque pixel (most of a logo) is its drawn colour's sample, as the sum says.
            *p = alpha == 255
                     ? converted[(x - r.left()) * 4]
                     : fromUnitsBy<255>(over(converted[(x - r.left()) * 4], alpha, *p, black));
        }
    }
    return true;
}
