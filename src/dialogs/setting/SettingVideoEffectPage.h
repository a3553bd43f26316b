/*
 * Declares the Video Effect page. Its widgets are public raw pointers, null until the constructor
 * creates them, so LoadCaptions, LoadSettings and ApplyPage need a constructed page. UpdatePercent
 * is the only private member.
 */
#pragma once

#include "dialogs/setting/SettingPage.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// The Video Effect page of the settings dialog: brightness, contrast, saturation and hue,
// rotation, deinterlacing, flips, greyscale and inverted colours. UI thread.
class SettingVideoEffectPage : public SettingPage {
    Q_OBJECT
public:
    SettingVideoEffectPage();

    QString caption() const override;
    void LoadCaptions() override;
    void LoadSettings(const CaptureSettings& s) override;
    void ApplyPage(CaptureSettings& s) override;

    QGroupBox* grpImageAdjust = nullptr;
    QSlider *trkBright = nullptr, *trkContrast = nullptr, *trkSaturation = nullptr,
            *trkHue = nullptr;
    QLabel *lblBright = nullptr, *lblContrast = nullptr, *lblSaturation = nullptr,
           *lblHue = nullptr;
    QLabel *lblBrightPercent = nullptr, *lblContrastPercent = nullptr,
           *lblSaturationPercent = nullptr, *lblHuePercent = nullptr;
    QGroupBox* rdgRotation = nullptr;
    // Eight rotation buttons. The checked index is the stored TVideoRotation, and LoadCaptions has
    // exactly eight texts for them.
    std::array<QRadioButton*, 8> rdgRotationN{};
    QGroupBox* rdgDeinterlace = nullptr;
    // Three deinterlacing buttons, whose texts LoadCaptions sets by fixed indexes 0 to 2.
    std::array<QRadioButton*, 3> rdgDeinterlaceN{};
    QCheckBox *chkFlipVertical = nullptr, *chkFlipHorizontal = nullptr, *chkGreyColor = nullptr,
              *chkInvertColors = nullptr;
    QPushButton* btnResetAll = nullptr;

    void btnResetAllClick();

private:
    void UpdatePercent(QSlider* slider, QLabel* label);
};
