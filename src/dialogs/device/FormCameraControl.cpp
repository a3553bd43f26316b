/*
 * Fills the shared property dialog with seven camera-control columns. Each column's number is the
 * property number handed to the engine's camera-control read and write operations.
 */
#include "dialogs/device/FormCameraControl.h"

#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"

#include <QGroupBox>
#include <QLabel>

namespace {

// The initialiser follows the PropertySet fields in order: read, write, readAuto and writeAuto,
// then the title, group, Auto, Default and Close texts.
const DevicePropertyDialog::PropertySet CameraControls = {
    &CaptureEngine::CameraControl,     &CaptureEngine::SetCameraControl,
    &CaptureEngine::CameraControlAuto, &CaptureEngine::setCameraControlAuto,
    &IDS_CAMERASETTING_TITLE,          &IDS_CAMERASETTING_GROUP_CAMERACONTROL,
    &IDS_CAMERASETTING_CHECK_AUTO,     &IDS_CAMERASETTING_BUTTON_DEFAULT,
    &IDS_CAMERASETTING_BUTTON_CLOSE};

} // namespace

TfrmCameraControl::TfrmCameraControl(CaptureEngine* grabber, QWidget* parent)
    : DevicePropertyDialog(grabber, &CameraControls, parent) {
    setObjectName(QStringLiteral("frmCameraControl"));
    grpProperties->setObjectName(QStringLiteral("grpCameraControl"));
    // Left to right: zoom, pan, tilt, roll, exposure, iris, focus.
    buildColumns(
        {column(3, "Zoom", &IDS_CAMERASETTING_LABEL_ZOOM, trkZoom, lblZoom, lblZoomPercent),
         column(0, "Pan", &IDS_CAMERASETTING_LABEL_PAN, trkPan, lblPan, lblPanPercent),
         column(1, "Tilt", &IDS_CAMERASETTING_LABEL_TILT, trkTilt, lblTilt, lblTiltPercent),
         column(2, "Roll", &IDS_CAMERASETTING_LABEL_ROLL, trkRoll, lblRoll, lblRollPercent),
         column(4, "Exposure", &IDS_CAMERASETTING_LABEL_EXPOSURE, trkExposure, lblExposure,
                lblExposurePercent),
         column(5, "Iris", &IDS_CAMERASETTING_LABEL_IRIS, trkIris, lblIris, lblIrisPercent),
         column(6, "Focus", &IDS_CAMERASETTING_LABEL_FOCUS, trkFocus, lblFocus, lblFocusPercent)},
        160);
    // LoadCaptions runs the handler of every column listed in the change order below, and each
    // handler rewrites its percent label, so this text is replaced there.
    lblZoomPercent->setText(QStringLiteral("0%"));
    // Loaded pan, tilt, roll, zoom, exposure, iris, focus; sent once tilt, zoom, pan, roll,
    // focus, exposure, iris.
    FormCreate({0, 1, 2, 3, 4, 5, 6}, {1, 3, 0, 2, 6, 4, 5}, QSize(526, 375));
}
