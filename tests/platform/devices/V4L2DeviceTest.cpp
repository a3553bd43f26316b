/*
 * Tests V4L2Device over a virtual capture card described by cardTable, with each ioctl passing
 * through RecordingNode so a test can see which requests reached the driver. The tests cover
 * listing and selecting inputs, standards, formats, sizes, rates and audio inputs, and
 * range-checking controls before any set request is sent. They also cover menus, tuning in tuner
 * units, and behaviour once the card is unplugged. Further tests check how DeviceProperties maps
 * property indices onto controls and how its automatic switch moves several controls together.
 */
#include "platform/devices/V4L2Device.h"
#include "platform/devices/DeviceProperties.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"

#include <QList>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

using Control = VirtualV4L2Table::Control;

// An analogue capture card with a webcam's camera controls bolted on: enough of every table
// to run each ioctl path of the device code.
VirtualV4L2Table cardTable() {
    VirtualV4L2Table t;
    t.card = "Test card";
    // The menu's empty names mark items the driver does not offer; allControls later reports only
    // items 1 and 3.
    Control exposureAuto = Control::integer(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", 0, 3, 1, 1);
    exposureAuto.type = V4L2_CTRL_TYPE_MENU;
    exposureAuto.menu = {"", "Manual Mode", "", "Aperture Priority Mode"}; // no full auto
    Control focusAuto = Control::integer(V4L2_CID_FOCUS_AUTO, "Focus, Auto", 0, 1, 1, 0);
    focusAuto.type = V4L2_CTRL_TYPE_BOOLEAN;
    Control wbAuto =
        Control::integer(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Auto", 0, 1, 1, 0);
    wbAuto.type = V4L2_CTRL_TYPE_BOOLEAN;
    // Nine controls in all, the count allControls must return.
    t.controls = {Control::integer(V4L2_CID_BRIGHTNESS, "Brightness", 0, 255, 1, 128),
                  Control::integer(V4L2_CID_CONTRAST, "Contrast", 0, 127, 1, 64),
                  wbAuto,
                  Control::integer(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "WB", 2800, 6500, 10, 4600),
                  exposureAuto,
                  Control::integer(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure", 3, 2047, 1, 250),
                  Control::integer(V4L2_CID_ZOOM_ABSOLUTE, "Zoom", 0, 255, 1, 0),
                  focusAuto,
                  Control::integer(V4L2_CID_FOCUS_ABSOLUTE, "Focus", 0, 250, 5, 100)};
    t.inputs = {{"Television", V4L2_INPUT_TYPE_TUNER, V4L2_STD_ALL},
                {"Composite", V4L2_INPUT_TYPE_CAMERA, V4L2_STD_ALL}};
    // The standard index counts positions in this list, so index 1 selects NTSC_M.
    t.standards = {{V4L2_STD_PAL_BG, "PAL-BG"}, {V4L2_STD_NTSC_M, "NTSC"}};
    // The two formats share 720x576, so a list of all frame sizes must hold it only once.
    t.formats = {{V4L2_PIX_FMT_YUYV, "YUYV", {QSize(720, 576), QSize(320, 240)}, {25}},
                 {V4L2_PIX_FMT_MJPEG, "MJPEG", {QSize(720, 576), QSize(1280, 720)}, {25, 50}}};
    t.tuner = true;
    t.audioInputs = {"Tuner", "Line"};
    // Only 77250000 Hz gives a full-strength signal; every other frequency reads as 0.
    t.signal = [](quint32 hz) { return hz == 77250000 ? 65535 : 0; };
    return t;
}

// Passes every ioctl on and keeps the requests, so a test can tell what reached the driver.
class RecordingNode : public V4L2Node {
public:
    explicit RecordingNode(std::shared_ptr<VirtualV4L2Device> inner) : m_inner(std::move(inner)) {}
    int xioctl(unsigned long request, void* arg) override {
        // Requests are recorded before they are forwarded, so refused requests are recorded too.
        requests << request;
        return m_inner->xioctl(request, arg);
    }
    // Reports a zero settle time in place of the inner device's own.
    std::chrono::milliseconds tunerSettleTime() const override { return {}; }
    QList<unsigned long> requests;

private:
    std::shared_ptr<VirtualV4L2Device> m_inner;
};

class V4L2DeviceTest : public ::testing::Test {
protected:
    // Members are initialized in the order they are declared, so the card exists before the node
    // wraps it and the node exists before the device takes it.
    std::shared_ptr<VirtualV4L2Device> card = std::make_shared<VirtualV4L2Device>(cardTable());
    std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>(card);
    V4L2Device device{node};
};

} // namespace

TEST_F(V4L2DeviceTest, ListsInputsStandardsFormatsAndSizes) {
    EXPECT_EQ(device.inputs(), QStringList({"Television", "Composite"}));
    EXPECT_TRUE(device.inputIsTuner(0));
    EXPECT_FALSE(device.inputIsTuner(1));
    EXPECT_EQ(device.standards(), QStringList({"PAL-BG", "NTSC"}));
    const auto formats = device.pixelFormats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].fourccText(), QStringLiteral("YUYV"));
    EXPECT_EQ(formats[1].fourccText(), QStringLiteral("MJPG"));
    EXPECT_EQ(device.frameSizes(V4L2_PIX_FMT_MJPEG), QList<QSize>({{720, 576}, {1280, 720}}));
    // Every format's sizes, each once.
    EXPECT_EQ(device.frameSizes(0), QList<QSize>({{720, 576}, {320, 240}, {1280, 720}}));
    EXPECT_EQ(device.frameRates(V4L2_PIX_FMT_MJPEG, {1280, 720}), QList<double>({25, 50}));
    EXPECT_EQ(device.audioInputs(), QStringList({"Tuner", "Line"}));
}

TEST_F(V4L2DeviceTest, SelectsInputStandardAndAudioInputAndRefusesMissingOnes) {
    EXPECT_TRUE(device.setInput(1));
    EXPECT_EQ(device.currentInput(), 1);
    // Indices past the last input and negative indices are both refused, and the card stays on
    // input 1.
    EXPECT_FALSE(device.setInput(2));
    EXPECT_FALSE(device.setInput(-1));
    EXPECT_EQ(card->input(), 1);

    // With no standard set yet, the current index is 0.
    EXPECT_EQ(device.currentStandard(), 0);
    EXPECT_TRUE(device.setStandard(1));
    EXPECT_EQ(card->standard(), V4L2_STD_NTSC_M);
    EXPECT_EQ(device.currentStandard(), 1);
    EXPECT_FALSE(device.setStandard(5));

    EXPECT_TRUE(device.setAudioInput(1));
    EXPECT_EQ(device.currentAudioInput(), 1);
    EXPECT_FALSE(device.setAudioInput(2));
}

TEST_F(V4L2DeviceTest, ControlOutOfRangeIsRefusedBeforeTheDriverAndNeverClamped) {
    node->requests.clear();
    // Both values fall just outside 0 to 255, so no set request reaches the driver and the control
    // keeps its default of 128.
    EXPECT_FALSE(device.setControl(V4L2_CID_BRIGHTNESS, 256));
    EXPECT_FALSE(device.setControl(V4L2_CID_BRIGHTNESS, -1));
    EXPECT_FALSE(node->requests.contains(VIDIOC_S_CTRL));
    EXPECT_EQ(card->controlValue(V4L2_CID_BRIGHTNESS), 128);
    EXPECT_TRUE(device.lastError().contains(QStringLiteral("outside 0 to 255")))
        << device.lastError().toStdString();

    // The upper bound itself is accepted.
    EXPECT_TRUE(device.setControl(V4L2_CID_BRIGHTNESS, 255));
    EXPECT_EQ(card->controlValue(V4L2_CID_BRIGHTNESS), 255);
    // A control the device does not have.
    EXPECT_FALSE(device.setControl(V4L2_CID_GAMMA, 1));
}

TEST_F(V4L2DeviceTest, ValueTheDriverRefusesKeepsTheOldOneAndSaysWhy) {
    // The virtual card now fails every set of this control with EBUSY.
    card->refuseControl(V4L2_CID_CONTRAST, EBUSY);
    EXPECT_FALSE(device.setControl(V4L2_CID_CONTRAST, 10));
    // After the refusal, the control still reads its default of 64.
    EXPECT_EQ(device.queryControl(V4L2_CID_CONTRAST)->value, 64);
    EXPECT_FALSE(device.lastError().isEmpty());
}

TEST_F(V4L2DeviceTest, AllControlsWalksTheListWithMenus) {
    const auto controls = device.allControls();
    ASSERT_EQ(controls.size(), 9);
    // The controls come back with ids in strictly increasing order.
    for (int i = 1; i < controls.size(); ++i)
        EXPECT_LT(controls[i - 1].id, controls[i].id);
    const auto exposure = device.queryControl(V4L2_CID_EXPOSURE_AUTO);
    ASSERT_TRUE(exposure);
    // Only the items the driver offers, with their own values.
    ASSERT_EQ(exposure->menu.size(), 2);
    EXPECT_EQ(exposure->menu[0].first, 1);
    EXPECT_EQ(exposure->menu[1].first, 3);
    EXPECT_EQ(exposure->menu[1].second, QStringLiteral("Aperture Priority Mode"));
}

TEST_F(V4L2DeviceTest, TunesInTunerUnitsAndReadsTheSignal) {
    EXPECT_TRUE(device.hasTuner());
    ASSERT_TRUE(device.setFrequency(77250000));
    // 77250000 Hz / 62500 Hz per step = 1236 steps.
    EXPECT_EQ(card->frequencyHz(), 77250000u); // 1236 steps of 62.5 kHz
    EXPECT_EQ(device.frequency().value_or(0), 77250000u);
    EXPECT_EQ(device.signal(), 65535);
    ASSERT_TRUE(device.setFrequency(83250000));
    EXPECT_EQ(device.signal(), 0);
}

TEST_F(V4L2DeviceTest, UnpluggedDeviceAnswersNothingAndReportsPropertiesUnsupported) {
    const DeviceProperties quality(DevicePropertySet::VideoQuality);
    EXPECT_TRUE(quality.read(device, 0).Supported);
    // Once unplugged, property reads report unsupported, lists come back empty and signal reads
    // -1.
    card->setUnplugged(true);
    EXPECT_FALSE(device.answers());
    EXPECT_FALSE(quality.read(device, 0).Supported);
    EXPECT_FALSE(quality.set(device, 0, 100));
    EXPECT_TRUE(device.inputs().isEmpty());
    EXPECT_EQ(device.signal(), -1);
}

TEST_F(V4L2DeviceTest, PropertiesMapOntoTheirControls) {
    const DeviceProperties camera(DevicePropertySet::CameraControl);
    const DeviceProperties quality(DevicePropertySet::VideoQuality);
    // Camera: 0 pan, 1 tilt, 2 roll (no V4L2 control), 3 zoom, 4 exposure, 5 iris, 6 focus.
    const bool cameraSupported[] = {false, false, false, true, true, false, true};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(camera.read(device, n).Supported, cameraSupported[n]) << "camera " << n;
    const TDeviceProperty zoom = camera.read(device, 3);
    EXPECT_EQ(zoom.Min, 0);
    EXPECT_EQ(zoom.Max, 255);
    // Step and default come straight from the focus control: 5 and 100.
    EXPECT_EQ(camera.read(device, 6).Step, 5);
    EXPECT_EQ(camera.read(device, 6).Default, 100);
    // Quality: 7 is the white balance temperature; 10 and above do not exist.
    EXPECT_EQ(quality.read(device, 7).Min, 2800);
    EXPECT_FALSE(quality.read(device, 10).Supported);
    EXPECT_FALSE(quality.set(device, 10, 0));

    EXPECT_TRUE(quality.set(device, 7, 3000));
    EXPECT_EQ(card->controlValue(V4L2_CID_WHITE_BALANCE_TEMPERATURE), 3000);
    EXPECT_EQ(card->controlValue(V4L2_CID_BRIGHTNESS), 128); // nothing else moved
    // 7000 is above the control's maximum of 6500, so it is refused and the earlier 3000 stays.
    EXPECT_FALSE(quality.set(device, 7, 7000));
    EXPECT_EQ(card->controlValue(V4L2_CID_WHITE_BALANCE_TEMPERATURE), 3000);
}

TEST_F(V4L2DeviceTest, AutoSwitchTurnsAutoModesOnAndDefaultsElseThenBackToManual) {
    const DeviceProperties camera(DevicePropertySet::CameraControl);
    EXPECT_TRUE(camera.set(device, 3, 200)); // zoom
    EXPECT_TRUE(camera.set(device, 6, 50));  // focus
    // Focus and white balance start in manual, and exposure's default of 1 is manual mode, so auto
    // reads false.
    EXPECT_FALSE(camera.readAuto(device));

    // Switching auto on sets each automatic mode the device offers. Zoom has no automatic mode, so
    // it goes back to its default of 0 from 200.
    camera.setAuto(device, true);
    EXPECT_TRUE(camera.readAuto(device));
    // Exposure has no full-auto item here: aperture priority is its automatic mode.
    EXPECT_EQ(card->controlValue(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY));
    EXPECT_EQ(card->controlValue(V4L2_CID_FOCUS_AUTO), 1);
    EXPECT_EQ(card->controlValue(V4L2_CID_ZOOM_ABSOLUTE), 0); // no auto mode: its default

    // A manual value takes its property out of the automatic mode.
    EXPECT_TRUE(camera.set(device, 6, 75));
    EXPECT_EQ(card->controlValue(V4L2_CID_FOCUS_AUTO), 0);
    EXPECT_EQ(card->controlValue(V4L2_CID_FOCUS_ABSOLUTE), 75);
    EXPECT_EQ(card->controlValue(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY));

    camera.setAuto(device, false);
    EXPECT_FALSE(camera.readAuto(device));
    // Switching auto off puts exposure back into manual mode.
    EXPECT_EQ(card->controlValue(V4L2_CID_EXPOSURE_AUTO), int(V4L2_EXPOSURE_MANUAL));
}

TEST(V4L2GstFormat, MapsCommonFourccsAndRejectsUnknownOnes) {
    // gstFormatOf gives a GStreamer media type and raw format for each fourcc; Motion-JPEG has a
    // media type but no format, and an unknown fourcc has neither.
    EXPECT_STREQ(gstFormatOf(V4L2_PIX_FMT_YUYV).format, "YUY2");
    EXPECT_STREQ(gstFormatOf(V4L2_PIX_FMT_MJPEG).media, "image/jpeg");
    EXPECT_EQ(gstFormatOf(V4L2_PIX_FMT_MJPEG).format, nullptr);
    EXPECT_EQ(gstFormatOf(v4l2_fourcc('X', 'X', 'X', 'X')).media, nullptr);
}
