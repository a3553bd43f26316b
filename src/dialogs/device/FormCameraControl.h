#pragma once

#include "dialogs/device/DevicePropertyDialog.h"

// The camera control dialog: zoom, pan, tilt, roll, exposure, iris and focus of the current
// video device, live. Opened from the device settings dialog. UI thread.
class TfrmCameraControl : public DevicePropertyDialog {
    Q_OBJECT
public:
    explicit TfrmCameraControl(CaptureEngine* grabber, QWidget* parent = nullptr);

    QSlider *trkPan = nullptr, *trkTilt = nullptr, *trkRoll = nullptr, *trkZoom = nullptr,
            *trkExposure = nullptr, *trkIris = nullptr, *trkFocus = nullptr;
    QLabel *lblPan = nullptr, *lblTilt = nullptr, *lblRoll = nullptr, *lblZoom = nullptr,
           *lblExposure = nullptr, *lblIris = nullptr, *lblFocus = nullptr;
    QLabel *lblPanPercent = nullptr, *lblTiltPercent = nullptr, *lblRollPercent = nullptr,
           *lblZoomPercent = nullptr, *lblExposurePercent = nullptr, *lblIrisPercent = nullptr,
           *lblFocusPercent = nullptr;
};
