#pragma once

#include <QImage>
#include <QRect>
#include <gst/video/video.h>
#include <memory>
#include <vector>

// Blends what the overlays painted on a transparent canvas (premultiplied ARGB, the frame's
// size) straight into frames of an 8-bit Y'CbCr format: each inked pixel's luma sample, and
// each chroma sample that serves an inked pixel (the mean over the pixels it serves, the
// uninked ones keeping the sample's value). Every other sample stays exactly as it was.
// The drawn colours are converted by GStreamer's converter with the frame's colorimetry, as
// a conversion of the drawn frame would convert them, so an opaque pixel gets those very
// samples; a band of the canvas that is the same as on the frame before (a logo) keeps its
// converted colours instead of converting them again.
// Streaming thread only.
class YuvBlender {
public:
    // For frames described by `frame`; valid() is false for formats it does not blend into
    // (RGB, grey, tiled, deeper than 8 bits, no colour matrix): those are drawn on through an
    // RGB copy.
    explicit YuvBlender(const GstVideoInfo& frame);
    ~YuvBlender();
    YuvBlender(const YuvBlender&) = delete;
    YuvBlender& operator=(const YuvBlender&) = delete;
    bool valid() const { return m_valid; }

    // Blends the canvas's pixels inside `area` (which holds all of its ink there) into the
    // frame; false, with nothing changed, when the colours could not be converted.
    bool blend(const QImage& canvas, const QRect& area, GstVideoFrame* frame);

private:
    struct Band;
    Band* colours(const QImage& canvas, const QRect& area);

    GstVideoInfo m_frame;
    bool m_valid = false;
    int m_black[3] = {}; // the samples of opaque black, what premultiplied colours sit on
    std::vector<std::unique_ptr<Band>> m_bands;
};

// The lines of a frame that use row `row` of a component's samples, subsampled vertically
// by 1 << hs: consecutive lines, or for interlaced 4:2:0 the two lines of one field (0 with
// 2, 1 with 3). Writes at most 4 lines; returns how many.
int linesOfSampleRow(int row, int hs, bool interlaced, int* lines);
