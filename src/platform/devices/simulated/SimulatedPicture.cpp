/*
 * Changes an I420 frame in place on the streaming thread, once per frame. For the Test Camera,
 * each plane is first resampled for zoom, pan and tilt, and then luma and chroma are recoloured
 * from the virtual device's control values. fillSnow instead overwrites the frame with random luma
 * and neutral chroma. The caller keeps the only state that lasts between calls: a scratch buffer
 * used while planes are resampled, and the noise seed, which carries on from one frame to the
 * next.
 */
#include "platform/devices/simulated/SimulatedPicture.h"

#include "platform/devices/simulated/VirtualV4L2Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace SimulatedPicture {

namespace {

// Rounds to the nearest integer and saturates, so 300.4 gives 255 and -3 gives 0.
quint8 clampByte(double v) {
    return quint8(std::clamp(int(std::lround(v)), 0, 255));
}

// Source index for each destination index of one axis: magnified by zoom around the middle,
// shifted by offset (a fraction of the length), wrapping around the edges.
std::vector<int> sampleMap(int length, double zoom, double offset) {
    // For a length of 0 or less the map is empty and the loop never runs, so the modulo by length
    // is never reached.
    std::vector<int> map(size_t(std::max(length, 0)));
    // The sampled centre: with length 100 and offset 0.25 it lies at 75, a quarter length past the
    // middle.
    const double centre = length / 2.0 + offset * length;
    for (int i = 0; i < length; ++i) {
        // Example: with length 100, zoom 2, offset 0 and i = 0, this is floor(50 + (0.5 - 50) / 2)
        // = floor(25.25) = 25, so the outer half of the output comes from the middle half of the
        // source.
        int s = int(std::floor(centre + (i + 0.5 - length / 2.0) / zoom));
        // The C++ remainder keeps the dividend's sign, so a negative index is lifted back into
        // 0..length-1, which makes the picture wrap.
        s %= length;
        if (s < 0)
            s += length;
        map[size_t(i)] = s;
    }
    return map;
}

} // namespace

void applyCameraControls(GstVideoFrame* frame, const VirtualV4L2Device& device,
                         QByteArray& scratch) {
    const double brightness = device.controlValue(V4L2_CID_BRIGHTNESS);    // -64..64
    const double contrast = device.controlValue(V4L2_CID_CONTRAST) / 32.0; // 0..2
    const double saturation = device.controlValue(V4L2_CID_SATURATION) / 64.0;
    // Hue is converted from degrees to radians.
    const double hue = device.controlValue(V4L2_CID_HUE) * M_PI / 180.0;
    // With auto white balance off, lower temperatures give positive warmth: 2800 K gives 30 and
    // 6500 K gives about -31.7. Warmth is subtracted from U and added to V below.
    const double warmth =
        device.controlValue(V4L2_CID_AUTO_WHITE_BALANCE)
            ? 0.0
            : (4600 - device.controlValue(V4L2_CID_WHITE_BALANCE_TEMPERATURE)) / 60.0;
    // Zoom 100..500 becomes a factor of 1..5; lower values are held at 1, so the picture is never
    // shrunk.
    const double zoom = std::max(1.0, device.controlValue(V4L2_CID_ZOOM_ABSOLUTE) / 100.0);
    // Full pan (36000) moves the sampled centre by half the width. Tilt is negated so that a
    // positive tilt moves the sample window towards the top.
    const double pan = device.controlValue(V4L2_CID_PAN_ABSOLUTE) / 36000.0 * 0.5;
    const double tilt = -device.controlValue(V4L2_CID_TILT_ABSOLUTE) / 36000.0 * 0.5;

    // At its neutral settings the camera's picture is the test pattern as it is: no work
    // per frame.
    if (brightness == 0 && contrast == 1.0 && saturation == 1.0 && hue == 0.0 && warmth == 0.0 &&
        zoom == 1.0 && pan == 0.0 && tilt == 0.0)
        return;

    // Contrast scales luma around 128 and brightness adds twice its value. Example: contrast 48
    // (1.5) and brightness 10 take 200 to 72*1.5+128+20 = 256, clamped to 255.
    quint8 lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = clampByte((i - 128) * contrast + 128 + brightness * 2);
    // Saturation is folded into the hue rotation, so each chroma pair is rotated and scaled in one
    // step.
    const double cosH = std::cos(hue) * saturation, sinH = std::sin(hue) * saturation;

    const bool moves = zoom != 1.0 || pan != 0.0 || tilt != 0.0;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = GST_VIDEO_FRAME_COMP_WIDTH(frame, plane);
        const int height = GST_VIDEO_FRAME_COMP_HEIGHT(frame, plane);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, plane);
        auto* data = static_cast<quint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, plane));
        if (!moves)
            continue;
        // The plane is copied to scratch first because resampling reads and writes the same
        // buffer.
        scratch.resize(qsizetype(stride) * height);
        std::memcpy(scratch.data(), data, size_t(scratch.size()));
        // Chroma planes are half size in I420, so each plane gets maps built from its own width
        // and height, which keeps it aligned with luma.
        const auto xs = sampleMap(width, zoom, pan);
        const auto ys = sampleMap(height, zoom, tilt);
        for (int y = 0; y < height; ++y) {
            const auto* src = reinterpret_cast<const quint8*>(scratch.constData()) +
                              qsizetype(ys[size_t(y)]) * stride;
            quint8* dst = data + qsizetype(y) * stride;
            for (int x = 0; x < width; ++x)
                dst[x] = src[xs[size_t(x)]];
        }
    }

    // Colour changes run after the move, on every luma sample through the table.
    for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(frame, 0); ++y) {
        quint8* row = static_cast<quint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)) +
                      qsizetype(y) * GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
        for (int x = 0; x < GST_VIDEO_FRAME_COMP_WIDTH(frame, 0); ++x)
            row[x] = lut[row[x]];
    }
    auto* uPlane = static_cast<quint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 1));
    auto* vPlane = static_cast<quint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 2));
    const int uStride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 1);
    const int vStride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 2);
    // Each U,V pair is centred on 0, rotated and scaled, and then warmth shifts it along the
    // blue–red axis.
    for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(frame, 1); ++y) {
        quint8* u = uPlane + qsizetype(y) * uStride;
        quint8* v = vPlane + qsizetype(y) * vStride;
        for (int x = 0; x < GST_VIDEO_FRAME_COMP_WIDTH(frame, 1); ++x) {
            const double cu = u[x] - 128.0, cv = v[x] - 128.0;
            u[x] = clampByte(128 + cu * cosH - cv * sinH - warmth);
            v[x] = clampByte(128 + cu * sinH + cv * cosH + warmth);
        }
    }
}

// The seed must be nonzero: xorshift started from 0 stays at 0, and every luma sample would then
// be 16.
void fillSnow(GstVideoFrame* frame, quint32& seed) {
    for (int plane = 0; plane < 3; ++plane) {
        const int width = GST_VIDEO_FRAME_COMP_WIDTH(frame, plane);
        const int height = GST_VIDEO_FRAME_COMP_HEIGHT(frame, plane);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, plane);
        auto* data = static_cast<quint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, plane));
        for (int y = 0; y < height; ++y) {
            quint8* row = data + qsizetype(y) * stride;
            if (plane > 0) {
                // Chroma of 128 is neutral, so the snow has no colour.
                std::memset(row, 128, size_t(width));
                continue;
            }
            for (int x = 0; x < width; ++x) {
                // xorshift: fast, and good enough to look like noise
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                // The top byte (0..255) is reduced modulo 220, so luma stays within 16..235.
                row[x] = quint8(16 + (seed >> 24) % 220);
            }
        }
    }
}

} // namespace SimulatedPicture
