/*
 * Builds the Video Effect settings page: four vertical sliders with caption and percent labels, a
 * rotation group of eight radio buttons, a deinterlacing group, four flag check boxes and a reset
 * button. Widgets carry no text until LoadCaptions fills them from the text table. LoadSettings
 * copies a CaptureSettings into the widgets and ApplyPage writes them back. Both negate
 * brightness, contrast and saturation, so the two stay inverse. Every edit by the user, and every
 * programmatic value change, reaches the changed signal.
 */
#include "dialogs/setting/SettingVideoEffectPage.h"

#include "dialogs/DialogParts.h"
#include "dialogs/PercentText.h"
#include "lang/ResStr.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

SettingVideoEffectPage::SettingVideoEffectPage() {
    setObjectName(QStringLiteral("tabVideoEffect"));

    grpImageAdjust = Named<QGroupBox>("grpImageAdjust");
    auto* sliders = new QGridLayout(grpImageAdjust);
    // Builds one grid column: the caption in row 0, the slider in row 1 and the percent label in
    // row 2. It hands the two labels back through the reference parameters and returns the slider.
    // It captures the grid and the page by reference, so it is only usable inside this
    // constructor.
    const auto makeSlider = [&](int column, const char* name, SettingRange range, int step,
                                QLabel*& caption, const char* captionName, QLabel*& percent,
                                const char* percentName) {
        auto* slider = new QSlider(Qt::Vertical);
        slider->setObjectName(QLatin1String(name));
        slider->setRange(range.minimum, range.maximum);
        // Single and page step are equal, so an arrow key and a click in the groove move the
        // handle by the same amount.
        slider->setSingleStep(step);
        slider->setPageStep(step);
        // The smallest value at the top.
        slider->setInvertedAppearance(true);
        // Inverting the controls as well keeps the wheel and arrow keys moving the handle in the
        // direction the flipped slider shows.
        slider->setInvertedControls(true);
        slider->setMinimumHeight(120);
        caption = Named<QLabel>(captionName);
        percent = Named<QLabel>(percentName);
        caption->setAlignment(Qt::AlignHCenter);
        percent->setAlignment(Qt::AlignHCenter);
        sliders->addWidget(caption, 0, column, Qt::AlignHCenter);
        sliders->addWidget(slider, 1, column, Qt::AlignHCenter);
        sliders->addWidget(percent, 2, column, Qt::AlignHCenter);
        // setValue in LoadSettings and btnResetAllClick also arrives here, but only when the value
        // really changes. So loading or resetting refreshes the percent label and reports a change
        // too.
        connect(slider, &QSlider::valueChanged, this, [this, slider, percent] {
            UpdatePercent(slider, percent);
            emit changed();
        });
        return slider;
    };
    // Brightness, contrast and saturation sliders stand for the negated value (the smallest
    // value at the bottom); brightness and contrast reach from 0 down to the lowest value.
    const auto negated = [](SettingRange range) {
        // Example: a range {-100, 50} becomes {-50, 100}. Slider value 30 then stands for setting
        // -30, which ApplyPage restores by negating again.
        return SettingRange{-range.maximum, -range.minimum};
    };
    // Example: a range {-100, 100} gives the slider {0, 100}. After negation the slider can only
    // express settings from 0 down to -100.
    const auto lowerHalf = [](SettingRange range) { return SettingRange{0, -range.minimum}; };
    // Columns 0 to 3 hold brightness, contrast, saturation and hue. Saturation moves in steps of
    // 15, the others in steps of 30.
    trkBright = makeSlider(0, "trkBright", lowerHalf(BrightnessRange), 30, lblBright, "lblBright",
                           lblBrightPercent, "lblBrightPercent");
    trkContrast = makeSlider(1, "trkContrast", lowerHalf(ContrastRange), 30, lblContrast,
                             "lblContrast", lblContrastPercent, "lblContrastPercent");
    trkSaturation = makeSlider(2, "trkSaturation", negated(SaturationRange), 15, lblSaturation,
                               "lblSaturation", lblSaturationPercent, "lblSaturationPercent");
    // Hue is neither negated nor halved: its slider value is the setting itself.
    trkHue =
        makeSlider(3, "trkHue", HueRange, 30, lblHue, "lblHue", lblHuePercent, "lblHuePercent");

    rdgRotation = Named<QGroupBox>("rdgRotation");
    auto* rotation = new QGridLayout(rdgRotation);
    // Buttons fill column by column, four rows high. Button 5 lands in row 5 % 4 = 1, column 5 / 4
    // = 1, so the eight buttons form two columns of four.
    for (size_t i = 0; i < rdgRotationN.size(); ++i) {
        rdgRotationN[i] = new QRadioButton(rdgRotation);
        // Object names run rdgRotation0 to rdgRotation7, matching the button's index.
        rdgRotationN[i]->setObjectName(QStringLiteral("rdgRotation%1").arg(i));
        rotation->addWidget(rdgRotationN[i], int(i % 4), int(i / 4));
    }
    rdgDeinterlace = Named<QGroupBox>("rdgDeinterlace");
    auto* deinterlace = new QVBoxLayout(rdgDeinterlace);
    for (size_t i = 0; i < rdgDeinterlaceN.size(); ++i)
        rdgDeinterlaceN[i] =
            AddRadio(rdgDeinterlace, deinterlace, QStringLiteral("rdgDeinterlace%1").arg(i));

    chkFlipVertical = Named<QCheckBox>("chkFlipVertical");
    chkFlipHorizontal = Named<QCheckBox>("chkFlipHorizontal");
    chkGreyColor = Named<QCheckBox>("chkGreyColor");
    chkInvertColors = Named<QCheckBox>("chkInvertColors");
    btnResetAll = Named<QPushButton>("btnResetAll");

    // The four flags sit in a two-by-two grid: the flips on the first row, the colour options on
    // the second.
    auto* flags = new QGridLayout;
    flags->addWidget(chkFlipVertical, 0, 0);
    flags->addWidget(chkFlipHorizontal, 0, 1);
    flags->addWidget(chkGreyColor, 1, 0);
    flags->addWidget(chkInvertColors, 1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(rdgRotation);
    right->addWidget(rdgDeinterlace);
    auto* top = new QHBoxLayout;
    // Stretch factor 1 gives the slider group all spare width; the radio groups keep their natural
    // width.
    top->addWidget(grpImageAdjust, 1);
    top->addLayout(right);
    // The trailing stretch keeps the controls at the top when the page is taller than they need.
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(flags);
    page->addWidget(btnResetAll, 0, Qt::AlignRight);
    page->addStretch();

    // Within a group, checking one button also unchecks the previous one. Both emit toggled, so a
    // single click reports changed twice.
    for (QRadioButton* b : rdgRotationN)
        connect(b, &QRadioButton::toggled, this, &SettingPage::changed);
    for (QRadioButton* b : rdgDeinterlaceN)
        connect(b, &QRadioButton::toggled, this, &SettingPage::changed);
    for (QCheckBox* c : {chkFlipVertical, chkFlipHorizontal, chkGreyColor, chkInvertColors})
        connect(c, &QCheckBox::toggled, this, &SettingPage::changed);
    connect(btnResetAll, &QPushButton::clicked, this, &SettingVideoEffectPage::btnResetAllClick);
}

// Reads the global at each call, so the caption follows a language switch.
QString SettingVideoEffectPage::caption() const {
    return IDS_SETTING_VIDEOEFFECT_CAPTION;
}

// Sets every caption, group title, button and check-box text from the current text table. It then
// recomputes the four percent labels from the sliders' current values.
void SettingVideoEffectPage::LoadCaptions() {
    grpImageAdjust->setTitle(IDS_SETTING_VIDEOEFFECT_GROUP_IMAGEADJUST);
    lblBright->setText(IDS_SETTING_VIDEOEFFECT_LABEL_BRIGHT);
    lblContrast->setText(IDS_SETTING_VIDEOEFFECT_LABEL_CONTRAST);
    lblSaturation->setText(IDS_SETTING_VIDEOEFFECT_LABEL_SATURATION);
    lblHue->setText(IDS_SETTING_VIDEOEFFECT_LABEL_HUE);
    rdgRotation->setTitle(IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION);
    // Eight texts for the eight rotation buttons: button i gets text ROTATION_i.
    const QString* rotations[8] = {
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_0, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_1,
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_2, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_3,
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_4, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_5,
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_6, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_7};
    for (size_t i = 0; i < rdgRotationN.size(); ++i)
        rdgRotationN[i]->setText(*rotations[i]);
    rdgDeinterlace->setTitle(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE);
    rdgDeinterlaceN[0]->setText(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE_0);
    rdgDeinterlaceN[1]->setText(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE_1);
    rdgDeinterlaceN[2]->setText(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE_2);
    chkFlipVertical->setText(IDS_SETTING_VIDEOEFFECT_CHECK_FLIPVERTICAL);
    chkFlipHorizontal->setText(IDS_SETTING_VIDEOEFFECT_CHECK_FLIPHORIZONTAL);
    chkGreyColor->setText(IDS_SETTING_VIDEOEFFECT_CHECK_GREYCOLOR);
    chkInvertColors->setText(IDS_SETTING_VIDEOEFFECT_CHECK_INVERTCOLOR);
    btnResetAll->setText(IDS_SETTING_VIDEOEFFECT_BUTTON_RESETALL);

    for (auto [slider, percent] :
         {std::pair{trkBright, lblBrightPercent}, std::pair{trkContrast, lblContrastPercent},
          std::pair{trkSaturation, lblSaturationPercent}, std::pair{trkHue, lblHuePercent}})
        UpdatePercent(slider, percent);
}

// A stored rotation or deinterlacing value outside its range checks button 0 instead. Slider
// values are the settings negated, and QSlider clamps to its range. Example: with a lowerHalf
// slider of {0, 100}, brightness -40 shows as 40, while brightness +20 becomes -20 and is clamped
// to 0.
void SettingVideoEffectPage::LoadSettings(const CaptureSettings& s) {
    const int rotation = int(s.VideoProcessing_Rotation);
    CheckIndex(rdgRotationN, RotationRange.contains(rotation) ? rotation : 0);
    const int deinterlace = int(s.VideoProcessing_Deinterlacing);
    CheckIndex(rdgDeinterlaceN, DeinterlacingRange.contains(deinterlace) ? deinterlace : 0);
    chkFlipVertical->setChecked(s.VideoProcessing_FlipVertical);
    chkFlipHorizontal->setChecked(s.VideoProcessing_FlipHorizontal);
    chkGreyColor->setChecked(s.VideoProcessing_GrayScale);
    chkInvertColors->setChecked(s.VideoProcessing_InvertColors);
    trkBright->setValue(-s.VideoProcessing_Brightness);
    trkContrast->setValue(-s.VideoProcessing_Contrast);
    trkSaturation->setValue(-s.VideoProcessing_Saturation);
    trkHue->setValue(s.VideoProcessing_Hue);
}

// A negative checked index is stored as 0. Slider values are negated back: brightness slider at 40
// stores -40.
void SettingVideoEffectPage::ApplyPage(CaptureSettings& s) {
    const int rotation = CheckedIndex(rdgRotationN);
    s.VideoProcessing_Rotation = TVideoRotation(qMax(0, rotation));
    const int deinterlace = CheckedIndex(rdgDeinterlaceN);
    s.VideoProcessing_Deinterlacing = TVideoDeinterlacing(qMax(0, deinterlace));
    s.VideoProcessing_FlipVertical = chkFlipVertical->isChecked();
    s.VideoProcessing_FlipHorizontal = chkFlipHorizontal->isChecked();
    s.VideoProcessing_GrayScale = chkGreyColor->isChecked();
    s.VideoProcessing_InvertColors = chkInvertColors->isChecked();
    s.VideoProcessing_Brightness = -trkBright->value();
    s.VideoProcessing_Contrast = -trkContrast->value();
    s.VideoProcessing_Saturation = -trkSaturation->value();
    s.VideoProcessing_Hue = trkHue->value();
}

// Returns every control to index 0, value 0 or unchecked. It emits changed once more at the end,
// even when nothing had differed.
void SettingVideoEffectPage::btnResetAllClick() {
    CheckIndex(rdgRotationN, 0);
    CheckIndex(rdgDeinterlaceN, 0);
    for (QSlider* s : {trkBright, trkContrast, trkSaturation, trkHue})
        s->setValue(0);
    for (QCheckBox* c : {chkFlipVertical, chkFlipHorizontal, chkGreyColor, chkInvertColors})
        c->setChecked(false);
    emit changed();
}

// Passes the slider, its label and PercentText(slider) to ShowPercent.
void SettingVideoEffectPage::UpdatePercent(QSlider* slider, QLabel* percent) {
    ShowPercent(slider, percent, PercentText(slider));
}
