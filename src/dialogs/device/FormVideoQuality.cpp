/*
 * Builds the live video-quality dialog on top of DevicePropertyDialog. A static PropertySet hands
 * the base class the engine's value and auto-mode getters and setters together with this dialog's
 * texts. The constructor then lays out eight slider columns, each tied to a property index, and
 * passes FormCreate the same indices, an order and a window size.
 */
#include "dialogs/device/FormVideoQuality.h"

#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"

#include <QGroupBox>
#include <QLabel>

namespace {

// The engine's getter and setter pairs for the value and for auto mode, then the title, group,
// auto-check and button texts. It has static storage, so the address given to the base class stays
// valid for every dialog.
const DevicePropertyDialog::PropertySet PictureControls = {
    &CaptureEngine::VideoQuality,     &CaptureEngine::SetVideoQuality,
    &CaptureEngine::VideoQualityAuto, &CaptureEngine::setVideoQualityAuto,
    &IDS_VIDEOQUALITY_TITLE,          &IDS_VIDEOQUALITY_GROUP_VIDEOQUALITY,
    &IDS_VIDEOQUALITY_CHECK_AUTO,     &IDS_VIDEOQUALITY_BUTTON_DEFAULT,
    &IDS_VIDEOQUALITY_BUTTON_CLOSE};

} // namespace

TfrmVideoQuality::TfrmVideoQuality(CaptureEngine* grabber, QWidget* parent)
    : DevicePropertyDialog(grabber, &PictureControls, parent) {
    setObjectName(QStringLiteral("frmVideoQuality"));
    // grpProperties is the base class's group box; it takes this dialog's own object name.
    grpProperties->setObjectName(QStringLiteral("grpVideoQuality"));
    // Each column's first argument is the property index it controls; 6 and 8 get no column. The
    // first list passed to FormCreate below repeats these eight indices.
    buildColumns(
        {column(0, "Brightness", &IDS_VIDEOQUALITY_LABEL_BRIGHTNESS, trkBrightness, lblBrightness,
                lblBrightnessPercent),
         column(1, "Contrast", &IDS_VIDEOQUALITY_LABEL_CONTRAST, trkContrast, lblContrast,
                lblContrastPercent),
         column(2, "Hue", &IDS_VIDEOQUALITY_LABEL_HUE, trkHue, lblHue, lblHuePercent),
         column(3, "Saturation", &IDS_VIDEOQUALITY_LABEL_SATURATION, trkSaturation, lblSaturation,
                lblSaturationPercent),
         column(4, "Sharpness", &IDS_VIDEOQUALITY_LABEL_SHARPNESS, trkSharpness, lblSharpness,
                lblSharpnessPercent),
         column(5, "Gamma", &IDS_VIDEOQUALITY_LABEL_GAMMA, trkGamma, lblGamma, lblGammaPercent),
         column(7, "WhiteBal", &IDS_VIDEOQUALITY_LABEL_WHITEBAR, trkWhiteBal, lblWhiteBal,
                lblWhiteBalPercent),
         column(9, "Gain", &IDS_VIDEOQUALITY_LABEL_GAIN, trkGain, lblGain, lblGainPercent)},
        200);
    // Only the brightness percent label gets a starting text here; the others are left as
    // buildColumns made them.
    lblBrightnessPercent->setText(QStringLiteral("0%"));
    // Sent once hue, brightness, contrast, saturation, white balance, sharpness, gamma, gain.
    FormCreate({0, 1, 2, 3, 4, 5, 7, 9}, {2, 0, 1, 3, 7, 4, 5, 9}, QSize(537, 379));
}
