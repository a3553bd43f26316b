/*
 * Fills the shared device-property dialog with seven camera controls and connects it to the
 * engine's camera-control calls. The constructor creates the named sliders and labels and gives
 * them to buildColumns, each with its property number. FormCreate then sets the order in which the
 * values are loaded and the order in which they are sent. The overrides read and write one
 * property, or the single auto flag, through the engine, and setCaptions supplies the dialog's own
 * texts.
 */
#include "dialogs/FormCameraControl.h"

#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Creating each widget with the group as its parent makes the group own it and delete it.
template <typename T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TfrmCameraControl::TfrmCameraControl(CaptureEngine* grabber, QWidget* parent)
    : DevicePropertyDialog(grabber, parent) {
    setObjectName(QStringLiteral("frmCameraControl"));
    grpProperties->setObjectName(QStringLiteral("grpCameraControl"));
    QWidget* g = grpProperties;
    // Left to right: zoom, pan, tilt, roll, exposure, iris, focus.
    trkZoom = named<QSlider>(g, "trkZoom");
    trkPan = named<QSlider>(g, "trkPan");
    trkTilt = named<QSlider>(g, "trkTilt");
    trkRoll = named<QSlider>(g, "trkRoll");
    trkExposure = named<QSlider>(g, "trkExposure");
    trkIris = named<QSlider>(g, "trkIris");
    trkFocus = named<QSlider>(g, "trkFocus");
    lblZoom = named<QLabel>(g, "lblZoom");
    lblPan = named<QLabel>(g, "lblPan");
    lblTilt = named<QLabel>(g, "lblTilt");
    lblRoll = named<QLabel>(g, "lblRoll");
    lblExposure = named<QLabel>(g, "lblExposure");
    lblIris = named<QLabel>(g, "lblIris");
    lblFocus = named<QLabel>(g, "lblFocus");
    lblZoomPercent = named<QLabel>(g, "lblZoomPercent");
    lblPanPercent = named<QLabel>(g, "lblPanPercent");
    lblTiltPercent = named<QLabel>(g, "lblTiltPercent");
    lblRollPercent = named<QLabel>(g, "lblRollPercent");
    lblExposurePercent = named<QLabel>(g, "lblExposurePercent");
    lblIrisPercent = named<QLabel>(g, "lblIrisPercent");
    lblFocusPercent = named<QLabel>(g, "lblFocusPercent");
    // Each entry pairs a property number with its slider and labels, and the numbers do not follow
    // the left-to-right order: zoom, shown first, is property 3, while pan, tilt and roll are 0, 1
    // and 2.
    buildColumns(
        {{3, trkZoom, lblZoom, lblZoomPercent, &IDS_CAMERASETTING_LABEL_ZOOM},
         {0, trkPan, lblPan, lblPanPercent, &IDS_CAMERASETTING_LABEL_PAN},
         {1, trkTilt, lblTilt, lblTiltPercent, &IDS_CAMERASETTING_LABEL_TILT},
         {2, trkRoll, lblRoll, lblRollPercent, &IDS_CAMERASETTING_LABEL_ROLL},
         {4, trkExposure, lblExposure, lblExposurePercent, &IDS_CAMERASETTING_LABEL_EXPOSURE},
         {5, trkIris, lblIris, lblIrisPercent, &IDS_CAMERASETTING_LABEL_IRIS},
         {6, trkFocus, lblFocus, lblFocusPercent, &IDS_CAMERASETTING_LABEL_FOCUS}},
        160);
    lblZoomPercent->setText(QStringLiteral("0%"));
    setFixedSize(526, 375);
    // Loaded pan, tilt, roll, zoom, exposure, iris, focus; sent once tilt, zoom, pan, roll,
    // focus, exposure, iris.
    FormCreate({0, 1, 2, 3, 4, 5, 6}, {1, 3, 0, 2, 6, 4, 5});
}

TDeviceProperty TfrmCameraControl::readProperty(int number) const {
    return VideoGrabber->CameraControl(number);
}

bool TfrmCameraControl::writeProperty(int number, int value) {
    // The engine's success flag is passed back to the caller unchanged.
    return VideoGrabber->SetCameraControl(number, value);
}

bool TfrmCameraControl::readAuto() const {
    // Auto is one flag for the whole camera control, read without a property number.
    return VideoGrabber->CameraControlAuto();
}

void TfrmCameraControl::writeAuto(bool on) {
    VideoGrabber->setCameraControlAuto(on);
}

void TfrmCameraControl::setCaptions() {
    // Only the texts this class owns are set here; the slider captions were passed to buildColumns
    // as the addresses of their strings.
    setWindowTitle(IDS_CAMERASETTING_TITLE);
    grpProperties->setTitle(IDS_CAMERASETTING_GROUP_CAMERACONTROL);
    chkAuto->setText(IDS_CAMERASETTING_CHECK_AUTO);
    btnDefault->setText(IDS_CAMERASETTING_BUTTON_DEFAULT);
    btnClose->setText(IDS_CAMERASETTING_BUTTON_CLOSE);
}
