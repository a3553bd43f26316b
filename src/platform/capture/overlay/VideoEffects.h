#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/gst/GstPtr.h"

#include <QString>
#include <atomic>

// The video effects as one bin, "deinterlace ! videoflip ! videobalance ! videoscale !
// videoconvert ! capsfilter": rotation and flips, deinterlacing, brightness, contrast,
// saturation and hue. Greyscale and colour inversion are done by the overlay stage, exactly
// (equal channels, 255 - value) and in place.
// Every setting changes live on a running pipeline (properties only, nothing is rebuilt);
// elements left at their neutral value pass frames through.
//
// The bin's output has the frame size, shape and format of what comes out of the rotation;
// nothing downstream can make it scale or convert. A rotation by 90 or 270 degrees swaps
// the frame's width and height. A preview simply renegotiates; a recording cannot change its frame
// size in the middle of a file, so a recording pipeline calls setKeepOutputCaps(true): from then on
// the bin's output keeps the caps it has (or first gets), and a turned picture is scaled into that
// frame with black borders (aspect kept).
//
// All methods: UI thread.
class VideoEffects {
public:
    VideoEffects();
    ~VideoEffects();
    VideoEffects(const VideoEffects&) = delete;
    VideoEffects& operator=(const VideoEffects&) = delete;

    // Null when an element is missing; error() names it.
    GstElement* bin() const { return m_bin.get(); }
    QString error() const { return m_error; }
    void apply(const CaptureSettings& settings);
    void setKeepOutputCaps(bool keep);

    // The videoflip "video-direction" value for a rotation and the two flips.
    static int orientationMethod(TVideoRotation rotation, bool flipVertical, bool flipHorizontal);

private:
    static GstPadProbeReturn onCaps(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void lockCaps(GstCaps* caps);

    GstElementPtr m_bin;
    QString m_error;
    GstElement* m_deinterlace = nullptr;
    GstElement* m_flip = nullptr;
    GstElement* m_balance = nullptr;
    GstElement* m_scale = nullptr;
    GstElement* m_capsfilter = nullptr;
    PadProbe m_probe;
    std::atomic<bool> m_keep{false};
    std::atomic<bool> m_locked{false};
};
