#include "MainFixture.h"

#include "app/StartupPlugins.h"
#include "dialogs/DeviceSettingLauncher.h"
#include "dialogs/FormDeviceSetting.h"
#include "platform/devices/SimulatedDevices.h"
#include "platform/devices/VirtualV4L2Device.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

TEST_F(MainWindowTest, DeviceSettingChoicesReachTheEngineAndComeBackAfterARestart) {
    SimulatedDevices::node(SimulatedDevices::Id::Tuner)->reset();
    EXPECT_TRUE(DefaultMainPlugins().deviceSettingDialog);
    bool okPressed = true;
    plugins.deviceSettingDialog = [&](TfrmMain& main) -> std::unique_ptr<DeviceSettingDialogSeam> {
        return std::make_unique<DeviceSettingLauncher>(main, [&](TfrmDeviceSetting& form) {
            form.RadioButtonAntenna->setChecked(true);
            form.txtCountryCode->setText(QStringLiteral("1"));
            form.txtChannel->setText(QStringLiteral("5"));
            form.txtFrequency->setText(QStringLiteral("77500000"));
            form.chkEnableFrequencyOverride->setChecked(true);
            form.cmbVideoInputSize->setCurrentIndex(
                form.cmbVideoInputSize->findText(QStringLiteral("352x288")));
            return okPressed;
        });
    };
    TfrmMain& w = create();
    w.ActionTVTunerCaptureExecute();
    ASSERT_TRUE(waitPreviewing());
    w.ActionDeviceSettings->trigger();
    EXPECT_TRUE(waitPreviewing()); // started again after OK stopped it
    CaptureEngine* engine = w.VideoGrabber;
    EXPECT_EQ(engine->TVChannel(), 5);
    EXPECT_EQ(engine->TVInputType(), 1);
    EXPECT_EQ(engine->TVFrequencyOverride(5), 77500000);
    EXPECT_EQ(SimulatedDevices::node(SimulatedDevices::Id::Tuner)->frequencyHz(), 77500000u);
    EXPECT_EQ(engine->VideoSizes().value(engine->VideoSizeIndex()), QStringLiteral("352x288"));

    w.ShutDown();
    EXPECT_EQ(iniValue("Device", "TVChannel"), QStringLiteral("5"));
    EXPECT_EQ(iniValue("Device", "TVInputType"), QStringLiteral("1"));
    EXPECT_EQ(iniValue("Device", "TVFrequency"), QStringLiteral("77500000"));
    EXPECT_EQ(iniValue("Device", "IsFrequencyOverride"), QStringLiteral("1"));
    window.reset();

    SimulatedDevices::node(SimulatedDevices::Id::Tuner)->reset();
    TfrmMain& again = create();
    EXPECT_EQ(again.VideoGrabber->TVChannel(), 5);
    EXPECT_EQ(again.VideoGrabber->TVInputType(), 1);
    EXPECT_EQ(again.VideoGrabber->TVCountryCode(), 1);
    EXPECT_TRUE(again.VideoGrabber->TVUseFrequencyOverrides());
    again.ActionTVTunerCaptureExecute();
    ASSERT_TRUE(waitPreviewing());
    EXPECT_EQ(SimulatedDevices::node(SimulatedDevices::Id::Tuner)->frequencyHz(), 77500000u);
}

// The size and subtype chosen in Device Setting belong to the device they were chosen for:
// each comes back when its device is selected again, also after a restart.
TEST_F(MainWindowTest, DeviceSettingSizeAndSubtypeAreKeptPerDeviceAcrossARestart) {
    struct Choice {
        const char* what;
        void (TfrmMain::*enter)();
        QString size;
        QString subtype;
    };
    const Choice choices[] = {
        {"camera", &TfrmMain::ActionOtherDeviceCaptureExecute, QStringLiteral("1920x1080"),
         QStringLiteral("MJPG")},
        {"tuner", &TfrmMain::ActionTVTunerCaptureExecute, QStringLiteral("352x288"),
         QStringLiteral("YUYV")},
    };
    const Choice* current = nullptr;
    plugins.deviceSettingDialog = [&](TfrmMain& main) -> std::unique_ptr<DeviceSettingDialogSeam> {
        return std::make_unique<DeviceSettingLauncher>(main, [&](TfrmDeviceSetting& form) {
            form.cmbVideoSubType->setCurrentIndex(form.cmbVideoSubType->findText(current->subtype));
            form.cmbVideoInputSize->setCurrentIndex(
                form.cmbVideoInputSize->findText(current->size));
            return true;
        });
    };
    const auto chosen = [](CaptureEngine* engine) {
        return engine->VideoSizes().value(engine->VideoSizeIndex()) + u' ' +
               engine->VideoSubtypes().value(engine->VideoSubtype());
    };
    TfrmMain& w = create();
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.what);
        current = &c;
        (w.*c.enter)();
        ASSERT_TRUE(waitPreviewing());
        w.ActionDeviceSettings->trigger();
        EXPECT_TRUE(waitPreviewing());
        EXPECT_EQ(chosen(w.VideoGrabber), c.size + u' ' + c.subtype);
    }
    w.ShutDown();
    window.reset();

    TfrmMain& again = create();
    // Backwards, so each device is selected after the other one.
    for (int i = int(std::size(choices)) - 1; i >= 0; --i) {
        const Choice& c = choices[i];
        SCOPED_TRACE(c.what);
        (again.*c.enter)();
        ASSERT_TRUE(waitPreviewing());
        EXPECT_EQ(chosen(again.VideoGrabber), c.size + u' ' + c.subtype);
    }
}
