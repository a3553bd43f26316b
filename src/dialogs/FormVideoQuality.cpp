/*
 * Builds the device dialog for video quality: eight sliders, each with a caption and a percent
 * label, are created inside the base class's property group and handed to its column builder. The
 * engine's video quality calls back the four read and write hooks. Property numbers run 0 to 5,
 * then 7 and 9, so 6 and 8 get no column.
 */
#include "dialogs/FormVideoQuality.h"

#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Creates the widget with parent as its Qt owner, so it is deleted with the group, and gives it an
// object name for lookup.
template <typename T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TfrmVideoQuality::TfrmVideoQuality(CaptureEngine* grabber, QWidget* parent)
    : DevicePropertyDialog(grabber, parent) {
    setObjectName(QStringLiteral("frmVideoQuality"));
    grpProperties->setObjectName(QStringLiteral("grpVideoQuality"));
    QWidget* g = grpProperties;
    trkBrightness = named<QSlider>(g, "trkBrightness");
    trkContrast = named<QSlider>(g, "trkContrast");
    trkHue = named<QSlider>(g, "trkHue");
    trkSaturation = named<QSlider>(g, "trkSaturation");
    trkSharpness = named<QSlider>(g, "trkSharpness");
    trkGamma = named<QSlider>(g, "trkGamma");
    trkWhiteBal = named<QSlider>(g, "trkWhiteBal");
    trkGain = named<QSlider>(g, "trkGain");
    lblBrightness = named<QLabel>(g, "lblBrightness");
    lblContrast = named<QLabel>(g, "lblContrast");
    lblHue = named<QLabel>(g, "lblHue");
    lblSaturation = named<QLabel>(g, "lblSaturation");
    lblSharpness = named<QLabel>(g, "lblSharpness");
    lblGamma = named<QLabel>(g, "lblGamma");
    lblWhiteBal = named<QLabel>(g, "lblWhiteBal");
    lblGain = named<QLabel>(g, "lblGain");
    lblBrightnessPercent = named<QLabel>(g, "lblBrightnessPercent");
    lblContrastPercent = named<QLabel>(g, "lblContrastPercent");
    lblHuePercent = named<QLabel>(g, "lblHuePercent");
    lblSaturationPercent = named<QLabel>(g, "lblSaturationPercent");
    lblSharpnessPercent = named<QLabel>(g, "lblSharpnessPercent");
    lblGammaPercent = named<QLabel>(g, "lblGammaPercent");
    lblWhiteBalPercent = named<QLabel>(g, "lblWhiteBalPercent");
    lblGainPercent = named<QLabel>(g, "lblGainPercent");
    // Each entry pairs a property number with its slider, caption label, percent label and caption
    // string. The number is the one the hooks later pass to the engine.
    buildColumns(
        {{0, trkBrightness, lblBrightness, lblBrightnessPercent,
          &IDS_VIDEOQUALITY_LABEL_BRIGHTNESS},
         {1, trkContrast, lblContrast, lblContrastPercent, &IDS_VIDEOQUALITY_LABEL_CONTRAST},
         {2, trkHue, lblHue, lblHuePercent, &IDS_VIDEOQUALITY_LABEL_HUE},
         {3, trkSaturation, lblSaturation, lblSaturationPercent,
          &IDS_VIDEOQUALITY_LABEL_SATURATION},
         {4, trkSharpness, lblSharpness, lblSharpnessPercent, &IDS_VIDEOQUALITY_LABEL_SHARPNESS},
         {5, trkGamma, lblGamma, lblGammaPercent, &IDS_VIDEOQUALITY_LABEL_GAMMA},
         {7, trkWhiteBal, lblWhiteBal, lblWhiteBalPercent, &IDS_VIDEOQUALITY_LABEL_WHITEBAR},
         {9, trkGain, lblGain, lblGainPercent, &IDS_VIDEOQUALITY_LABEL_GAIN}},
        200);
    lblBrightnessPercent->setText(QStringLiteral("0%"));
    setFixedSize(537, 379);
    // Sent once hue, brightness, contrast, saturation, white balance, sharpness, gamma, gain.
    FormCreate({0, 1, 2, 3, 4, 5, 7, 9}, {2, 0, 1, 3, 7, 4, 5, 9});
}

// Passes the column's property number to the engine unchanged, so it must be one of the numbers
// given to buildColumns.
TDeviceProperty TfrmVideoQuality::readProperty(int number) const {
    return VideoGrabber->VideoQuality(number);
}

bool TfrmVideoQuality::writeProperty(int number, int value) {
    return VideoGrabber->SetVideoQuality(number, value);
}

// One auto flag for the whole group, not one per property.
bool TfrmVideoQuality::readAuto() const {
    return VideoGrabber->VideoQualityAuto();
}

void TfrmVideoQuality::writeAuto(bool on) {
    VideoGrabber->setVideoQualityAuto(on);
}

// Sets only the window, group and button texts; the slider captions come from the strings given to
// buildColumns.
void TfrmVideoQuality::setCaptions() {
    setWindowTitle(IDS_VIDEOQUALITY_TITLE);
    grpProperties->setTitle(IDS_VIDEOQUALITY_GROUP_VIDEOQUALITY);
    chkAuto->setText(IDS_VIDEOQUALITY_CHECK_AUTO);
    btnDefault->setText(IDS_VIDEOQUALITY_BUTTON_DEFAULT);
    btnClose->setText(IDS_VIDEOQUALITY_BUTTON_CLOSE);
}
