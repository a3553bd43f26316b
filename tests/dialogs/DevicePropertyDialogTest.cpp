/*
 * Tests for the device property slider dialogs. A table-backed subclass checks the shared slider
 * arithmetic, and the video quality and camera control dialogs run against the simulated tuner and
 * camera nodes. A slider stands at max + min - value, so it runs opposite to the property. Opening
 * a dialog writes each usable property back once, and later moves write only their own property.
 * The Auto box, refused writes and an unplugged device decide which sliders stay enabled. The
 * fixture resets both nodes before and after each test, so values and write counts start fresh.
 */
#include "dialogs/DevicePropertyDialog.h"
#include "dialogs/FormCameraControl.h"
#include "dialogs/FormVideoQuality.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A property dialog over a table of properties instead of a device, for the ranges no
// simulated device has.
class TableDialog : public DevicePropertyDialog {
public:
    // Builds one slider and two labels per table row, all sharing the `caption` field. It then
    // runs the base class setup with identity orders, so row i is column i.
    TableDialog(CaptureEngine* engine, QList<TDeviceProperty> table)
        : DevicePropertyDialog(engine, nullptr, nullptr), properties(std::move(table)) {
        for (int i = 0; i < properties.size(); ++i) {
            auto* slider = new QSlider(grpProperties);
            columns << Column{i, slider, new QLabel(grpProperties), new QLabel(grpProperties),
                              &caption};
        }
        buildColumns(columns, 100);
        QList<int> order;
        for (int i = 0; i < properties.size(); ++i)
            order << i;
        FormCreate(order, order, QSize(100, 100));
    }
    QSlider* slider(int i) const { return columns[i].slider; }
    QString percent(int i) const { return columns[i].percent->text(); }

    QList<TDeviceProperty> properties;
    // Every (property, value) pair the dialog wrote, in order.
    QList<QPair<int, int>> sent;
    QList<Column> columns;
    QString caption = QStringLiteral("P");

protected:
    // A row past the end of the table comes back as a default-constructed property.
    TDeviceProperty readProperty(int n) const override { return properties.value(n); }
    // Records the write and stores it, so a later read sees the new value. It never refuses.
    bool writeProperty(int n, int value) override {
        sent << qMakePair(n, value);
        properties[n].Value = value;
        return true;
    }
    // Auto reads as off and writes to it are ignored, so only the sliders' own rules decide what
    // is enabled.
    bool readAuto() const override { return false; }
    void writeAuto(bool) override {}
};

// The values after the leading flag are min, max, step, default and value. `TDeviceProperty{}`
// leaves the flag at its default.
TDeviceProperty property(int min, int max, int step, int def, int value) {
    return {true, min, max, step, def, value};
}

class DevicePropertyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The nodes are reached through a static accessor, so without this reset the values and
        // counts from an earlier test would carry over.
        for (auto id : {SimulatedDevices::Id::Camera, SimulatedDevices::Id::Tuner})
            SimulatedDevices::node(id)->reset();
    }
    void TearDown() override { SetUp(); }
    void select(const QString& name) {
        // A missing name stops the test here, before `setVideoDevice` could receive -1.
        const int index = engine.VideoDeviceIndex(name);
        ASSERT_GE(index, 0);
        engine.setVideoDevice(index);
    }
    CaptureEngine engine;
};

} // namespace

TEST_F(DevicePropertyDialogTest, SlidersAreLoadedInvertedAndSendTheDeviceValue) {
    TableDialog dialog(&engine, {property(0, 255, 1, 128, 200), property(-10000, 10000, 1, 0, 0)});
    // 0..255 at 200: the slider stands at 255 + 0 - 200 = 55, which reads 55 * 100 / 255.
    EXPECT_EQ(dialog.slider(0)->value(), 55);
    EXPECT_EQ(dialog.percent(0), QStringLiteral("21%"));
    EXPECT_EQ(dialog.slider(0)->toolTip(), QStringLiteral("21%"));
    EXPECT_EQ(DevicePropertyDialog::tagOf(dialog.slider(0)), -1);
    EXPECT_EQ(dialog.slider(1)->value(), 0);
    EXPECT_EQ(dialog.percent(1), QStringLiteral("0%"));
    // Opening sent each value back once.
    EXPECT_EQ(dialog.sent, (QList<QPair<int, int>>{{0, 200}, {1, 0}}));
    dialog.sent.clear();
    dialog.slider(0)->setValue(255); // the top stands for the smallest value
    dialog.slider(1)->setValue(10000);
    // 255 maps to 255 + 0 - 255 = 0, and 10000 maps to 10000 - 10000 - 10000 = -10000.
    EXPECT_EQ(dialog.sent, (QList<QPair<int, int>>{{0, 0}, {1, -10000}}));
}

TEST_F(DevicePropertyDialogTest, PropertiesTheSliderCannotShowAreDisabledAtOneHundredPercent) {
    // Rows 0 to 3 hold no property, a zero step, a step of 20 over the range 0..10, and the empty
    // range 7..7. Row 4's step of 10 equals its range.
    TableDialog dialog(&engine,
                       {TDeviceProperty{}, property(0, 10, 0, 5, 5), property(0, 10, 20, 5, 5),
                        property(7, 7, 1, 7, 7), property(0, 10, 10, 5, 5)});
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(dialog.slider(i)->isEnabled()) << i;
        EXPECT_EQ(dialog.percent(i), QStringLiteral("100%")) << i;
    }
    EXPECT_TRUE(dialog.slider(4)->isEnabled()); // a step as large as the range is fine
    // Nothing is sent for them, on opening or later.
    for (const auto& s : dialog.sent)
        EXPECT_EQ(s.first, 4);
}

TEST_F(DevicePropertyDialogTest, DefaultSendsTheDefaultsOfChangedSliders) {
    TableDialog dialog(&engine, {property(0, 100, 1, 50, 20), property(0, 100, 1, 30, 30)});
    dialog.sent.clear();
    dialog.btnDefault->click();
    // Only property 0 differs from its default (20 against 50). Property 1 already holds its
    // default of 30, so nothing is sent for it.
    EXPECT_EQ(dialog.sent, (QList<QPair<int, int>>{{0, 50}}));
}

TEST_F(DevicePropertyDialogTest, VideoQualityOnTheTunerCardMovesOnlyItsOwnControl) {
    select(QStringLiteral("Kavori Test Tuner"));
    auto node = SimulatedDevices::node(SimulatedDevices::Id::Tuner);
    // Brightness is set through the engine before its write count is taken, so that only the
    // dialog's own writes are counted.
    ASSERT_TRUE(engine.SetVideoQuality(0, 200));
    const int brightnessWrites = node->controlWrites(V4L2_CID_BRIGHTNESS);
    TfrmVideoQuality dialog(&engine);
    // Opening sent each supported value back once, unchanged.
    EXPECT_EQ(node->controlWrites(V4L2_CID_BRIGHTNESS), brightnessWrites + 1);
    // Contrast had not been written before, so its single write is the dialog's.
    EXPECT_EQ(node->controlWrites(V4L2_CID_CONTRAST), 1);
    EXPECT_EQ(node->controlValue(V4L2_CID_BRIGHTNESS), 200);
    // 200 in 0..255 shows as slider 55 and 21%, as in the table test.
    EXPECT_EQ(dialog.trkBrightness->value(), 55);
    EXPECT_EQ(dialog.lblBrightnessPercent->text(), QStringLiteral("21%"));
    // The tuner card has no sharpness, gamma, white balance or gain.
    for (QSlider* s : {dialog.trkSharpness, dialog.trkGamma, dialog.trkWhiteBal, dialog.trkGain}) {
        EXPECT_FALSE(s->isEnabled());
    }
    EXPECT_EQ(dialog.lblGainPercent->text(), QStringLiteral("100%"));

    dialog.trkBrightness->setValue(255);
    // Saturation and hue stay at the values opening wrote.
    EXPECT_EQ(node->controlValue(V4L2_CID_BRIGHTNESS), 0);
    dialog.trkContrast->setValue(dialog.trkContrast->maximum());
    EXPECT_EQ(node->controlValue(V4L2_CID_CONTRAST), 0);
    EXPECT_EQ(node->controlValue(V4L2_CID_SATURATION), 64);
    EXPECT_EQ(node->controlValue(V4L2_CID_HUE), 0);
}

TEST_F(DevicePropertyDialogTest, WhiteBalanceAndGainSlidersChangeTheirOwnControlOnTheCamera) {
    select(QStringLiteral("Kavori Test Camera"));
    auto node = SimulatedDevices::node(SimulatedDevices::Id::Camera);
    TfrmVideoQuality dialog(&engine);
    // The camera starts with its automatic white balance on, like a webcam.
    ASSERT_TRUE(dialog.chkAuto->isChecked());
    EXPECT_FALSE(dialog.trkWhiteBal->isEnabled());
    // Unticking Auto writes automatic white balance off and enables the white balance slider.
    dialog.chkAuto->click();
    dialog.trkWhiteBal->setValue(dialog.trkWhiteBal->maximum()); // the coldest end: 2800 K
    EXPECT_EQ(node->controlValue(V4L2_CID_WHITE_BALANCE_TEMPERATURE), 2800);
    EXPECT_EQ(node->controlValue(V4L2_CID_AUTO_WHITE_BALANCE), 0);
    EXPECT_EQ(node->controlValue(V4L2_CID_GAIN), 0);
    // The gain slider's minimum maps to the top of the gain range, 100, while white balance and
    // brightness stay as they were.
    dialog.trkGain->setValue(dialog.trkGain->minimum());
    EXPECT_EQ(node->controlValue(V4L2_CID_GAIN), 100);
    EXPECT_EQ(node->controlValue(V4L2_CID_WHITE_BALANCE_TEMPERATURE), 2800);
    EXPECT_EQ(node->controlValue(V4L2_CID_BRIGHTNESS), 0);
}

TEST_F(DevicePropertyDialogTest, AutoDisablesEverySliderAndDefault) {
    select(QStringLiteral("Kavori Test Camera"));
    auto node = SimulatedDevices::node(SimulatedDevices::Id::Camera);
    TfrmCameraControl dialog(&engine);
    // Exposure and focus start automatic on the camera: the dialog opens with Auto on.
    ASSERT_TRUE(dialog.chkAuto->isChecked());
    for (QSlider* s : dialog.findChildren<QSlider*>())
        EXPECT_FALSE(s->isEnabled()) << s->objectName().toStdString();
    EXPECT_FALSE(dialog.btnDefault->isEnabled());
    EXPECT_EQ(node->controlWrites(V4L2_CID_ZOOM_ABSOLUTE), 0); // nothing sent while automatic

    dialog.chkAuto->click();
    // One click turns both focus and exposure to manual and enables the sliders the camera has.
    EXPECT_FALSE(engine.CameraControlAuto());
    EXPECT_TRUE(dialog.trkZoom->isEnabled());
    EXPECT_TRUE(dialog.btnDefault->isEnabled());
    EXPECT_FALSE(dialog.trkRoll->isEnabled()); // no roll and no iris on a webcam
    EXPECT_FALSE(dialog.trkIris->isEnabled());
    EXPECT_EQ(dialog.lblRollPercent->text(), QStringLiteral("100%"));
    EXPECT_EQ(node->controlValue(V4L2_CID_FOCUS_AUTO), 0);
    EXPECT_EQ(node->controlValue(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));

    dialog.chkAuto->click();
    EXPECT_TRUE(engine.CameraControlAuto());
    EXPECT_FALSE(dialog.trkZoom->isEnabled());
    EXPECT_FALSE(dialog.btnDefault->isEnabled());
    EXPECT_EQ(node->controlValue(V4L2_CID_FOCUS_AUTO), 1);
    // Ticking Auto again sets exposure to aperture priority, not back to manual.
    EXPECT_EQ(node->controlValue(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY));
}

TEST_F(DevicePropertyDialogTest, RefusedValueKeepsTheOldOneAndSaysSo) {
    select(QStringLiteral("Kavori Test Camera"));
    auto node = SimulatedDevices::node(SimulatedDevices::Id::Camera);
    TfrmCameraControl dialog(&engine);
    dialog.chkAuto->click(); // manual
    const int zoomBefore = dialog.trkZoom->value();
    node->refuseControl(V4L2_CID_ZOOM_ABSOLUTE, EBUSY);
    dialog.trkZoom->setValue(dialog.trkZoom->minimum()); // zoom 500
    // After the refused write the slider goes back and the device keeps zoom 100. The status label
    // reports the refusal.
    EXPECT_EQ(dialog.trkZoom->value(), zoomBefore);
    EXPECT_EQ(node->controlValue(V4L2_CID_ZOOM_ABSOLUTE), 100);
    EXPECT_FALSE(dialog.lblStatus->text().isEmpty());

    // Unplugged while open: the next movement finds it gone and disables the slider.
    node->setUnplugged(true);
    dialog.trkPan->setValue(dialog.trkPan->minimum());
    EXPECT_FALSE(dialog.trkPan->isEnabled());
    node->setUnplugged(false);
}
