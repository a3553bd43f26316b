#pragma once

#include "dialogs/device/DevicePropertyDialog.h"

// The video quality dialog: brightness, contrast, hue, saturation, sharpness, gamma, white
// balance and gain of the current video device, live. Opened from the device settings
// dialog. UI thread.
class TfrmVideoQuality : public DevicePropertyDialog {
    Q_OBJECT
public:
    explicit TfrmVideoQuality(CaptureEngine* grabber, QWidget* parent = nullptr);

    QSlider *trkBrightness = nullptr, *trkContrast = nullptr, *trkHue = nullptr,
            *trkSaturation = nullptr, *trkSharpness = nullptr, *trkGamma = nullptr,
            *trkWhiteBal = nullptr, *trkGain = nullptr;
    QLabel *lblBrightness = nullptr, *lblContrast = nullptr, *lblHue = nullptr,
           *lblSaturation = nullptr, *lblSharpness = nullptr, *lblGamma = nullptr,
           *lblWhiteBal = nullptr, *lblGain = nullptr;
    QLabel *lblBrightnessPercent = nullptr, *lblContrastPercent = nullptr, *lblHuePercent = nullptr,
           *lblSaturationPercent = nullptr, *lblSharpnessPercent = nullptr,
           *lblGammaPercent = nullptr, *lblWhiteBalPercent = nullptr, *lblGainPercent = nullptr;
};
