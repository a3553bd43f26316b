/*
 * Tests that choices made in the Device Setting dialog reach the capture engine, the simulated
 * tuner and Capture.ini, and come back after a restart. Each test replaces
 * plugins.deviceSettingDialog with a factory for a DeviceSettingLauncher. Its callback fills in
 * the form and returns whether OK was pressed, so no dialog waits for a user. A window is created,
 * put in a capture mode and opens the dialog. ShutDown then writes the ini, which is checked
 * before window.reset, and the next create reads it back.
 */
#include "MainFixture.h"

#include "app/StartupPlugins.h"
#include "dialogs/device/DeviceSettingLauncher.h"
#include "dialogs/device/FormDeviceSetting.h"
#include "lang/ResStr.h"
#include "platform/devices/TVChannelTables.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

TEST_F(MainWindowTest, DeviceSettingChoicesReachTheEngineAndComeBackAfterARestart) {
    // Resets the tuner so a frequency left by an earlier test cannot satisfy the checks.
    SimulatedDevices::node(SimulatedDevices::Id::Tuner)->reset();
    // The default plugins must provide a dialog factory; this is checked before the test replaces
    // it.
    EXPECT_TRUE(DefaultMainPlugins().deviceSettingDialog);
    bool okPressed = true;
    // The callback's return value stands for OK (true) or Cancel (false).
    plugins.deviceSettingDialog = [&](TfrmMain& main) -> std::unique_ptr<DeviceSettingDialogSeam> {
        return std::make_unique<DeviceSettingLauncher>(
            *main.VideoGrabber, &main, [&](TfrmDeviceSetting& form) {
                form.RadioButtonAntenna->setChecked(true);
                form.txtCountryCode->setText(QStringLiteral("1"));
                form.txtChannel->setText(QStringLiteral("5"));
                // The typed frequency is stored as channel 5's override by Apply Override, and
                // then the override switch is turned on.
                form.txtFrequency->setText(QStringLiteral("77500000"));
                form.btnApplyOverride->click();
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
    // OK stopped the preview; waiting for it again shows that the preview was restarted.
    EXPECT_TRUE(waitPreviewing()); // started again after OK stopped it
    CaptureEngine* engine = w.VideoGrabber;
    EXPECT_EQ(engine->TVChannel(), 5);
    EXPECT_EQ(engine->TVInputType(), 1);
    // Channel 5's override holds 77500000 and the simulated tuner receives that value in Hz.
    EXPECT_EQ(engine->TVFrequencyOverride(5), 77500000);
    EXPECT_EQ(SimulatedDevices::node(SimulatedDevices::Id::Tuner)->frequencyHz(), 77500000u);
    EXPECT_EQ(engine->VideoSizes().value(engine->VideoSizeIndex()), QStringLiteral("352x288"));

    // ShutDown writes Capture.ini; the values are read from the ini before the window is
    // destroyed.
    w.ShutDown();
    EXPECT_EQ(iniValue("Device", "TVChannel"), QStringLiteral("5"));
    EXPECT_EQ(iniValue("Device", "TVInputType"), QStringLiteral("1"));
    EXPECT_EQ(iniValue("Device", "TVFrequency"), QStringLiteral("77500000"));
    EXPECT_EQ(iniValue("Device", "IsFrequencyOverride"), QStringLiteral("1"));
    window.reset();

    // Reset again, so the frequency checked at the end can come only from the restored settings.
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

namespace {

// What the user does after a channel scan before closing the dialog, and the channel that
// is then tuned and stored.
struct AfterScanCase {
    const char* name;
    std::function<void(TfrmDeviceSetting&)> then;
    bool ok;
    int channel;
};

// Clicks Scan and waits for the completion message. A failed ASSERT returns only from this helper,
// so the callback goes on afterwards.
void runScan(TfrmDeviceSetting& form) {
    form.btnScan->click();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return form.lblChannelInfo->text() == MSG_DEVICESETTING_TVTUNER_SCANCOMPELETED; }));
}

void typeChannel(TfrmDeviceSetting& form, const QString& channel) {
    // Selecting all first makes the keys replace the text: "5" becomes "6", not "56".
    form.txtChannel->selectAll();
    QTest::keyClicks(form.txtChannel, channel);
}

// Matches a row by the prefix "N: "; the ": " keeps channel 8 from matching a row starting "80".
// The row is scrolled into view first, so its rectangle lies inside the viewport that receives the
// clicks.
void doubleClickChannel(TfrmDeviceSetting& form, int channel) {
    for (int row = 0; row < form.lstChannels->count(); ++row) {
        QListWidgetItem* line = form.lstChannels->item(row);
        if (line->text().startsWith(QString::number(channel) + QStringLiteral(": "))) {
            form.lstChannels->scrollToItem(line);
            const QPoint at = form.lstChannels->visualItemRect(line).center();
            QWidget* viewport = form.lstChannels->viewport();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
            return;
        }
    }
    // A non-fatal failure, so the dialog callback still returns its OK or Cancel.
    ADD_FAILURE() << "channel " << channel << " was not found";
}

} // namespace

// North American broadcast: channel 5 receives a station, the scan ends on channel 69 (snow).
// A scan changes neither the channel tuned and stored nor the overrides; what the user picks
// afterwards is tuned and stored, with no override.
TEST_F(MainWindowTest, ScanLeavesTheChannelAndOverridesAsTheUserSetThem) {
    // Per the table, a channel typed or double-clicked after the scan is tuned and stored, the
    // typed one even on Cancel. Without a new pick, channel 5 stays.
    const AfterScanCase cases[] = {
        {"OK", [](TfrmDeviceSetting&) {}, true, 5},
        {"Cancel", [](TfrmDeviceSetting&) {}, false, 5},
        {"typed channel, OK", [](TfrmDeviceSetting& f) { typeChannel(f, QStringLiteral("6")); },
         true, 6},
        {"typed channel, Cancel", [](TfrmDeviceSetting& f) { typeChannel(f, QStringLiteral("6")); },
         false, 6},
        {"found channel, OK", [](TfrmDeviceSetting& f) { doubleClickChannel(f, 8); }, true, 8},
    };
    configure(QStringLiteral("Device"), QStringLiteral("TVCountryCode"), QStringLiteral("1"));
    configure(QStringLiteral("Device"), QStringLiteral("TVInputType"), QStringLiteral("1"));
    configure(QStringLiteral("Device"), QStringLiteral("TVChannel"), QStringLiteral("5"));
    // The simulator must receive a station on channels 5 and 8 for the cases that expect them.
    ASSERT_TRUE(SimulatedDevices::lockedChannels(1, 1).contains(5));
    ASSERT_TRUE(SimulatedDevices::lockedChannels(1, 1).contains(8));
    for (const AfterScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedDevices::node(SimulatedDevices::Id::Tuner)->reset();
        // The factory is replaced for each case, and the lambdas capture c by reference for that
        // iteration.
        plugins.deviceSettingDialog =
            [&](TfrmMain& main) -> std::unique_ptr<DeviceSettingDialogSeam> {
            return std::make_unique<DeviceSettingLauncher>(*main.VideoGrabber, &main,
                                                           [&](TfrmDeviceSetting& form) {
                                                               runScan(form);
                                                               c.then(form);
                                                               return c.ok;
                                                           });
        };
        TfrmMain& w = create();
        w.ActionTVTunerCaptureExecute();
        ASSERT_TRUE(waitPreviewing());
        w.ActionDeviceSettings->trigger();
        ASSERT_TRUE(waitPreviewing());
        CaptureEngine* engine = w.VideoGrabber;
        EXPECT_EQ(engine->TVChannel(), c.channel);
        // The tuner must sit on the table frequency of the expected channel, so no override is in
        // effect.
        EXPECT_EQ(SimulatedDevices::node(SimulatedDevices::Id::Tuner)->frequencyHz(),
                  quint32(*TVChannelTables::videoFrequency(1, 1, c.channel)));
        // -1 for every channel of the table means the scan left no override behind.
        for (int channel : TVChannelTables::channels(1, 1))
            EXPECT_EQ(engine->TVFrequencyOverride(channel), -1) << channel;
        w.ShutDown();
        EXPECT_EQ(iniValue("Device", "TVChannel"), QString::number(c.channel));
        EXPECT_EQ(iniValue("Device", "TVFrequency"), QStringLiteral("0"));
        EXPECT_EQ(iniValue("Device", "IsFrequencyOverride"), QStringLiteral("0"));
        window.reset();
    }
}

// The tuner's settings belong to the TV mode: the dialog opened in the DV or Webcam mode
// keeps them, the override switch included.
TEST_F(MainWindowTest, DeviceSettingInAnotherModeKeepsTheTunersOverrideSwitch) {
    // Each pair names a mode and the member function that enters it, called as (w.*enter)().
    const QPair<const char*, void (TfrmMain::*)()> modes[] = {
        {"DV", &TfrmMain::ActionDVCaptureExecute},
        {"Webcam", &TfrmMain::ActionOtherDeviceCaptureExecute},
    };
    configure(QStringLiteral("Device"), QStringLiteral("TVChannel"), QStringLiteral("5"));
    configure(QStringLiteral("Device"), QStringLiteral("TVFrequency"), QStringLiteral("77500000"));
    configure(QStringLiteral("Device"), QStringLiteral("IsFrequencyOverride"), QStringLiteral("1"));
    for (const auto& [name, enter] : modes) {
        SCOPED_TRACE(name);
        // Both OK and Cancel must leave the tuner's settings untouched.
        for (const bool ok : {true, false}) {
            plugins.deviceSettingDialog =
                [&](TfrmMain& main) -> std::unique_ptr<DeviceSettingDialogSeam> {
                return std::make_unique<DeviceSettingLauncher>(
                    *main.VideoGrabber, &main, [&](TfrmDeviceSetting&) { return ok; });
            };
            TfrmMain& w = create();
            (w.*enter)();
            ASSERT_TRUE(waitPreviewing());
            w.ActionDeviceSettings->trigger();
            ASSERT_TRUE(waitPreviewing());
            EXPECT_TRUE(w.VideoGrabber->TVUseFrequencyOverrides());
            w.ShutDown();
            EXPECT_EQ(iniValue("Device", "IsFrequencyOverride"), QStringLiteral("1")) << ok;
            EXPECT_EQ(iniValue("Device", "TVFrequency"), QStringLiteral("77500000")) << ok;
            EXPECT_EQ(iniValue("Device", "TVChannel"), QStringLiteral("5")) << ok;
            window.reset();
        }
    }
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
    // The pointer is set before each trigger and read by the dialog callback to pick that device's
    // size and subtype.
    const Choice* current = nullptr;
    plugins.deviceSettingDialog = [&](TfrmMain& main) -> std::unique_ptr<DeviceSettingDialogSeam> {
        return std::make_unique<DeviceSettingLauncher>(
            *main.VideoGrabber, &main, [&](TfrmDeviceSetting& form) {
                form.cmbVideoSubType->setCurrentIndex(
                    form.cmbVideoSubType->findText(current->subtype));
                form.cmbVideoInputSize->setCurrentIndex(
                    form.cmbVideoInputSize->findText(current->size));
                return true;
            });
    };
    // Formats the engine's choice as "size subtype"; value() yields an empty string for an index
    // out of range.
    const auto chosen = [](CaptureEngine* engine) {
        return engine->VideoSizes().value(engine->VideoSizeIndex()) + u' ' +
               engine->VideoSubtypes().value(engine->VideoSubtype());
    };
    // One window serves both devices, switching between them by entering each mode.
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
