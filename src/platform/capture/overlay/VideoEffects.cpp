#include "platform/capture/overlay/VideoEffects.h"

#include "platform/gst/ElementChain.h"

#include <QtGlobal>
#include <array>
#include <gst/video/video.h>

namespace {

// The eight orientations as 2 x 2 matrices on screen coordinates (y downwards), indexed
// by GstVideoOrientationMethod 0..7.
using Matrix = std::array<int, 4>;
constexpr std::array<Matrix, 8> kMethods = {{
    {1, 0, 0, 1},   // identity
    {0, -1, 1, 0},  // 90 clockwise
    {-1, 0, 0, -1}, // 180
    {0, 1, -1, 0},  // 90 counter-clockwise
    {-1, 0, 0, 1},  // horizontal mirror
    {1, 0, 0, -1},  // vertical mirror
    {0, 1, 1, 0},   // upper-left to lower-right diagonal
    {0, -1, -1, 0}, // upper-right to lower-left diagonal
}};

Matrix multiply(const Matrix& a, const Matrix& b) {
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3]};
}

} // namespace

int VideoEffects::orientationMethod(TVideoRotation rotation, bool flipVertical,
                                    bool flipHorizontal) {
    // The mirrored rotations turn the picture first and mirror the turned picture left to
    // right; the flips act on the picture as shown, after the rotation.
    static constexpr int turn[] = {0, 1, 2, 3};
    const int r = int(rotation);
    Matrix m = kMethods[size_t(turn[(r >= 0 && r <= 7) ? r % 4 : 0])];
    if (r >= 4 && r <= 7)
        m = multiply(kMethods[4], m);
    if (flipHorizontal)
        m = multiply(kMethods[4], m);
    if (flipVertical)
        m = multiply(kMethods[5], m);
    for (size_t i = 0; i < kMethods.size(); ++i) {
        if (kMethods[i] == m)
            return int(i);
    }
    return 0;
}

VideoEffects::VideoEffects() {
    const ElementChain chain = ElementChain::make(
        {"deinterlace", "videoflip", "videobalance", "videoscale", "videoconvert", "capsfilter"},
        &m_error);
    if (chain.isEmpty())
        return;
    m_deinterlace = chain.at(0);
    m_flip = chain.at(1);
    m_balance = chain.at(2);
    m_scale = chain.at(3);
    m_capsfilter = chain.at(5);
    // One output frame per input frame whatever the method: a doubled frame rate would
    // change the caps of a running recording.
    g_object_set(m_deinterlace, "mode", 2 /* disabled */, "fields", 1 /* top */, nullptr);
    g_object_set(m_scale, "add-borders", TRUE, nullptr);
    // videoflip starts out copying every frame even when it turns nothing; a change of
    // direction away and back puts it in passthrough.
    g_object_set(m_flip, "video-direction", 1, nullptr);
    g_object_set(m_flip, "video-direction", 0, nullptr);
    m_bin = chain.intoBin(&m_error);
    if (!m_bin)
        return;
    const GstPadPtr scaleSink(gst_element_get_static_pad(m_scale, "sink"));
    m_probe = PadProbe(scaleSink.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onCaps, this);
}

VideoEffects::~VideoEffects() {
    // The probe goes before the elements it points into.
    m_probe.remove();
}

void VideoEffects::apply(const CaptureSettings& s) {
    if (!m_bin)
        return;
    g_object_set(m_flip, "video-direction",
                 orientationMethod(s.VideoProcessing_Rotation, s.VideoProcessing_FlipVertical,
                                   s.VideoProcessing_FlipHorizontal),
                 nullptr);

    // deinterlace: mode 0 auto, 1 interlaced (forced), 2 disabled. Half size keeps one
    // field and doubles its lines (the frame keeps its size); full size interpolates the
    // missing field from both.
    switch (s.VideoProcessing_Deinterlacing) {
    case di_HalfSize:
        gst_util_set_object_arg(G_OBJECT(m_deinterlace), "method", "scalerbob");
        g_object_set(m_deinterlace, "mode", 1, nullptr);
        break;
    case di_FullSize:
        gst_util_set_object_arg(G_OBJECT(m_deinterlace), "method", "greedyh");
        g_object_set(m_deinterlace, "mode", 1, nullptr);
        break;
    default:
        g_object_set(m_deinterlace, "mode", 2, nullptr);
        break;
    }

    const double brightness = qBound(-128, s.VideoProcessing_Brightness, 128) / 128.0;
    const double contrast = 1.0 + qBound(-128, s.VideoProcessing_Contrast, 128) / 128.0;
    const double saturation = s.VideoProcessing_GrayScale
                                  ? 0.0
                                  : 1.0 + qBound(-64, s.VideoProcessing_Saturation, 64) / 64.0;
    const double hue = qBound(-180, s.VideoProcessing_Hue, 180) / 180.0;
    g_object_set(m_balance, "brightness", brightness, "contrast", contrast, "saturation",
                 saturation, "hue", hue, nullptr);
}

void VideoEffects::lockCaps(GstCaps* caps) {
    const GstCapsPtr fixed(gst_caps_copy(caps));
    // The frame geometry, rate and format are held; interlacing may follow the deinterlacer.
    for (guint i = 0; i < gst_caps_get_size(fixed.get()); ++i)
        gst_structure_remove_fields(gst_caps_get_structure(fixed.get(), i), "interlace-mode",
                                    "field-order", "colorimetry", "chroma-site", nullptr);
    g_object_set(m_capsfilter, "caps", fixed.get(), nullptr);
}

GstPadProbeReturn VideoEffects::onCaps(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<VideoEffects*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    // Streaming thread, before the caps reach the scaler: the output follows the turned
    // frame, or, once a recording holds its caps, stays as it was.
    if (self->m_keep && self->m_locked)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    self->lockCaps(caps);
    if (self->m_keep)
        self->m_locked = true;
    return GST_PAD_PROBE_OK;
}

void VideoEffects::setKeepOutputCaps(bool keep) {
    m_keep = keep;
    if (!m_bin)
        return;
    if (keep) {
        const GstPadPtr src(gst_element_get_static_pad(m_capsfilter, "src"));
        m_locked = gst_pad_has_current_caps(src.get());
        return;
    }
    m_locked = false;
    const GstPadPtr sink(gst_element_get_static_pad(m_scale, "sink"));
    if (const GstCapsPtr current{gst_pad_get_current_caps(sink.get())})
        lockCaps(current.get());
}
