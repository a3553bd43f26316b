/*
 * Tests for the device settings dialog, run over the global variables and a real engine whose
 * devices are simulated: a camera, a camcorder, a tuner with its audio, and a microphone mixer.
 * The fixture saves `GlobalVars`, gives each mode its device lists and restores everything
 * afterwards. `open` sets the mode before building because the dialog reads it. The tests cover
 * the input filters, the percent labels, the tuner page, channel scans and picks, the general
 * page's lists, the sub-dialogs, the device controls page, and the language of every shown text.
 */
#include "core/Globals.h"
#include "dialogs/PercentText.h"
#include "dialogs/device/DeviceControlsPage.h"
#include "dialogs/device/FormCameraControl.h"
#include "dialogs/device/FormDeviceSetting.h"
#include "dialogs/device/StreamFormatPage.h"
#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/devices/TVChannelTables.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualMixer.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"
#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The names the simulated devices report. The engine and the mode lists find devices by these
// names.
const QString Camcorder = QStringLiteral("Kavori Test Camcorder");
const QString Tuner = QStringLiteral("Kavori Test Tuner");
const QString Camera = QStringLiteral("Kavori Test Camera");
const QString Microphone = QStringLiteral("Kavori Test Microphone");
const QString TunerAudio = QStringLiteral("Kavori Test Tuner Audio");

// Collects a combo box's texts in order, so whole lists can be compared.
QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

class DeviceSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto id : {SimulatedDevices::Id::Camera, SimulatedDevices::Id::Tuner})
            SimulatedDevices::node(id)->reset();
        SimulatedDevices::mixer(SimulatedDevices::Id::Microphone)->reset();
        // `GlobalVars` is shared by every test, so it is copied here and restored in `TearDown`.
        saved = GlobalVars;
        GlobalVars.State(Mode::DV).VideoList = {Camcorder};
        GlobalVars.State(Mode::TV).VideoList = {Tuner};
        GlobalVars.State(Mode::OD).VideoList = {Camera};
        GlobalVars.State(Mode::DV).AudioList =
            GlobalVars.State(Mode::OD).AudioList = {QStringLiteral("Kavori Test Microphone")};
        // TV lists the tuner itself first and its separate audio second. The `AudioDevice` of 1
        // below selects the second.
        GlobalVars.State(Mode::TV).AudioList = {Tuner, QStringLiteral("Kavori Test Tuner Audio")};
        GlobalVars.State(Mode::DV).VideoDevice = GlobalVars.State(Mode::TV).VideoDevice =
            GlobalVars.State(Mode::OD).VideoDevice = 0;
        GlobalVars.State(Mode::DV).AudioDevice = GlobalVars.State(Mode::OD).AudioDevice = 0;
        GlobalVars.State(Mode::TV).AudioDevice = 1;
    }
    void TearDown() override {
        GlobalVars = saved;
        for (auto id : {SimulatedDevices::Id::Camera, SimulatedDevices::Id::Tuner})
            SimulatedDevices::node(id)->reset();
        SimulatedDevices::mixer(SimulatedDevices::Id::Microphone)->reset();
    }
    std::unique_ptr<TfrmDeviceSetting> open(Mode mode) {
        // The dialog takes its mode from `GlobalVars.Mode`, so the mode is set before
        // construction.
        GlobalVars.Mode = mode;
        auto dialog = std::make_unique<TfrmDeviceSetting>(&engine);
        dialog->LoadDeviceSettings();
        return dialog;
    }
    // Input type 1 is antenna and 0 is cable, as the radio buttons checked below show.
    void setTV(int country, int type, int channel) {
        engine.setTVCountryCode(country);
        engine.setTVInputType(type);
        engine.setTVChannel(channel);
    }

    TGlobalVars saved;
    CaptureEngine engine;
};

struct FilterCase {
    const char* text;
    const char* keptTyped;  // typed a key at a time
    const char* keptPasted; // arriving as one change
};

class ChannelFilter : public ::testing::TestWithParam<FilterCase> {};

} // namespace

// The channel edit is typed key by key, while the frequency edit gets the whole text in one
// change. No loading is needed, since only the filters are used.
TEST_P(ChannelFilter, KeepsOnlyAWholeNumber) {
    CaptureEngine engine;
    GlobalVars.Mode = Mode::TV;
    TfrmDeviceSetting dialog(&engine);
    dialog.txtChannel->clear();
    QTest::keyClicks(dialog.txtChannel, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(dialog.txtChannel->text(), QString::fromUtf8(GetParam().keptTyped));
    dialog.txtFrequency->setText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(dialog.txtFrequency->text(), QString::fromUtf8(GetParam().keptPasted));
}

// When typed, every non-digit key is dropped, so "-7" becomes 7 and "1-2" becomes 12. When set
// whole, a leading minus is kept and the text stops at the next non-digit, so "1-2" becomes 1.
INSTANTIATE_TEST_SUITE_P(DeviceSetting, ChannelFilter,
                         ::testing::Values(FilterCase{"12a", "12", "12"}, FilterCase{"a", "", ""},
                                           FilterCase{"abc", "", ""}, FilterCase{"-7", "7", "-7"},
                                           FilterCase{"1-2", "12", "1"}));

// These labels round to the nearest. 655 / 65535 is 0.9995% and shows 1%, 327 is 0.499% and shows
// 0%, and 32767 is 49.9992% and shows 50%.
TEST(DeviceSettingPercent, TrackBarLabelsRoundToTheNearest) {
    const QPair<int, const char*> cases[] = {{-32768, "-50%"}, {0, "0%"},   {32767, "50%"},
                                             {65535, "100%"},  {655, "1%"}, {327, "0%"}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundedPercentText(c.first, 65535), QString::fromLatin1(c.second)) << c.first;
}

// The tuner belongs to the TV mode: opened in another mode, the dialog leaves all of it,
// the override switch included, as it was.
TEST_F(DeviceSettingTest, TunerPageOfAnotherModeLeavesTheTunerAsItWas) {
    for (const Mode mode : {Mode::DV, Mode::OD}) {
        SCOPED_TRACE(int(mode));
        setTV(49, 1, 5);
        // The override and its switch are set so that the test can see applying in another mode
        // clears neither.
        engine.SetTVFrequencyOverride(5, 175500000);
        engine.setTVUseFrequencyOverrides(true);
        GlobalVars.TVFrequency = 175500000;
        auto dialog = open(mode);
        // Tab 1 is the tuner page.
        EXPECT_FALSE(dialog->pageDeviceSetting->isTabVisible(1));
        dialog->ApplyDeviceSettings();
        EXPECT_EQ(engine.TVCountryCode(), 49);
        EXPECT_EQ(engine.TVInputType(), 1);
        EXPECT_EQ(engine.TVChannel(), 5);
        EXPECT_EQ(engine.TVFrequencyOverride(5), 175500000);
        EXPECT_TRUE(engine.TVUseFrequencyOverrides());
        EXPECT_EQ(GlobalVars.TVFrequency, 175500000);
    }
}

TEST_F(DeviceSettingTest, TunerPageShowsAndAppliesTheTunerWithoutAZeroHertzOverride) {
    setTV(1, 1, 5);
    auto dialog = open(Mode::TV);
    EXPECT_TRUE(dialog->pageDeviceSetting->isTabVisible(1));
    EXPECT_TRUE(dialog->RadioButtonAntenna->isChecked());
    EXPECT_FALSE(dialog->RadioButtonCable->isChecked());
    EXPECT_EQ(dialog->txtCountryCode->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog->txtChannel->text(), QStringLiteral("5"));
    // Channel 5 has no stored override, and the field shows 0.
    EXPECT_EQ(dialog->txtFrequency->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialog->cmbVideoInput->isEnabled());
    EXPECT_TRUE(dialog->cmbAnalogVideoStandard->isEnabled());
    EXPECT_EQ(dialog->cmbVideoInput->currentText(), QStringLiteral("Television"));

    dialog->txtChannel->setText(QStringLiteral("8"));
    dialog->ApplyDeviceSettings();
    EXPECT_EQ(engine.TVChannel(), 8);
    EXPECT_EQ(engine.TVFrequencyOverride(8), -1); // "0" is no frequency
    // The global frequency also stays 0.
    EXPECT_EQ(GlobalVars.TVFrequency, 0);

    // A frequency typed without its own Apply is no override: closing stores none.
    auto again = open(Mode::TV);
    again->RadioButtonCable->setChecked(true);
    again->txtFrequency->setText(QStringLiteral("181000000"));
    again->chkEnableFrequencyOverride->setChecked(true);
    again->ApplyDeviceSettings();
    // Cable is input type 0.
    EXPECT_EQ(engine.TVInputType(), 0);
    EXPECT_EQ(engine.TVFrequencyOverride(8), -1);
    // The override switch is applied, even though the typed frequency is not.
    EXPECT_TRUE(engine.TVUseFrequencyOverrides());
    EXPECT_EQ(GlobalVars.TVFrequency, 0);
    // The tuner ends up on channel 8's table frequency for country 1 on cable, not on the typed
    // 181000000.
    EXPECT_EQ(SimulatedDevices::node(SimulatedDevices::Id::Tuner)->frequencyHz(),
              quint32(*TVChannelTables::videoFrequency(1, 0, 8)));
}

TEST_F(DeviceSettingTest, ChannelReportsBecomeLinesAndFillTheEdits) {
    // The C locale fixes the decimal point in "77.25". The system locale is put back at the end.
    QLocale::setDefault(QLocale::c());
    auto dialog = open(Mode::TV);
    TTVChannelInfo info;
    info.Channel = 5;
    info.SignalLocked = true;
    info.VideoFrequency = 77250000;
    // Four reports follow: channel 5 locked without and then with an override, then channel 7
    // unlocked without and then with one. Each report adds one line.
    dialog->VideoGrabberTVChannelSelected(info);
    info.OverrideFrequency = 77500000;
    info.VideoFrequency = 77500000;
    dialog->VideoGrabberTVChannelSelected(info);
    info.Channel = 7;
    info.SignalLocked = false;
    info.OverrideFrequency = -1;
    info.VideoFrequency = 175250000;
    dialog->VideoGrabberTVChannelSelected(info);
    // A report without an override puts its video frequency in the edit. The later report with an
    // override puts the override there instead.
    EXPECT_EQ(dialog->txtFrequency->text(), QStringLiteral("175250000"));
    info.OverrideFrequency = 176000000;
    dialog->VideoGrabberTVChannelSelected(info);
    // Locked lines give the frequency in MHz with two decimals and in Hz, and mark an override.
    // Unlocked lines show only the channel and the marks.
    const QStringList expected = {QStringLiteral("5: 77.25 Mhz (77250000 Hz)"),
                                  QStringLiteral("5: 77.50 Mhz (77500000 Hz, overridden)"),
                                  QStringLiteral("7..."),
                                  QStringLiteral("7... overridden and not locked")};
    ASSERT_EQ(dialog->lstChannels->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog->lstChannels->item(i)->text(), expected[i]);
    EXPECT_EQ(dialog->txtChannel->text(), QStringLiteral("7"));
    EXPECT_EQ(dialog->txtFrequency->text(), QStringLiteral("176000000"));
    // The scan label gives the first and last channel of the plan.
    dialog->VideoGrabberTVChannelScanStarted(2, 69);
    EXPECT_EQ(dialog->lblChannelInfo->text(), QStringLiteral("Channel: 2 To 69"));
    QLocale::setDefault(QLocale::system());
}

TEST_F(DeviceSettingTest, ScanListsTheTestTunersChannelsAndTheButtonChangesOnlyOnClicks) {
    setTV(1, 1, 3);
    auto dialog = open(Mode::TV);
    dialog->btnScan->click();
    EXPECT_EQ(dialog->btnScan->text(), IDS_DEVICESETTING_TVTUNER_BUTTON_STOPSCAN);
    EXPECT_EQ(dialog->lblChannelInfo->text(), QStringLiteral("Channel: 2 To 69"));
    // The scan runs on its own, so the test waits until the label reports completion.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return dialog->lblChannelInfo->text() == MSG_DEVICESETTING_TVTUNER_SCANCOMPELETED;
    }));
    QList<int> locked;
    for (int i = 0; i < dialog->lstChannels->count(); ++i) {
        const QString line = dialog->lstChannels->item(i)->text();
        // Only locked lines contain " Mhz ("; the number before the colon is the channel.
        if (line.contains(QStringLiteral(" Mhz (")))
            locked << line.section(QLatin1Char(':'), 0, 0).toInt();
    }
    EXPECT_EQ(locked, SimulatedDevices::lockedChannels(1, 1));
    // The end of the scan leaves the button alone; the next click stops nothing.
    EXPECT_EQ(dialog->btnScan->text(), IDS_DEVICESETTING_TVTUNER_BUTTON_STOPSCAN);
    // The button still reads Stop, so this click only turns it back to Start; no scan is running.
    dialog->btnScan->click();
    EXPECT_EQ(dialog->btnScan->text(), IDS_DEVICESETTING_TVTUNER_BUTTON_STARTSCAN);
    EXPECT_FALSE(engine.IsTVChannelScanning());
}

// The scan runs over the plan of the country and input type the dialog shows, also when
// they were typed just before and not yet applied.
TEST_F(DeviceSettingTest, ScanUsesTheCountryAndInputTypeShown) {
    setTV(1, 0, 3); // North American cable: channels 1 to 125
    auto dialog = open(Mode::TV);
    dialog->txtCountryCode->clear();
    // The country is typed key by key and the radio button clicked, both without applying, so the
    // scan must read the widgets rather than the engine.
    QTest::keyClicks(dialog->txtCountryCode, QStringLiteral("49"));
    dialog->RadioButtonAntenna->click();
    dialog->btnScan->click();
    EXPECT_EQ(dialog->lblChannelInfo->text(), QStringLiteral("Channel: 2 To 69"));
    ASSERT_TRUE(testsupport::waitFor([&] {
        return dialog->lblChannelInfo->text() == MSG_DEVICESETTING_TVTUNER_SCANCOMPELETED;
    }));
    QList<int> channels, locked;
    for (int i = 0; i < dialog->lstChannels->count(); ++i) {
        const QString line = dialog->lstChannels->item(i)->text();
        // Unlocked lines read "N...", so the text is cut at the colon and then at the first dot.
        channels << line.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('.'), 0, 0).toInt();
        if (line.contains(QStringLiteral(" Mhz (")))
            locked << channels.last();
    }
    // Every channel of the plan for country 49 on antenna gets a line, in plan order.
    EXPECT_EQ(channels, TVChannelTables::channels(49, 1));
    EXPECT_EQ(locked, SimulatedDevices::lockedChannels(49, 1));
    // Starting the scan writes the shown country and input type to the engine.
    EXPECT_EQ(engine.TVCountryCode(), 49);
    EXPECT_EQ(engine.TVInputType(), 1);
}

namespace {

// How a user picks a line of the channel list: a double-click on it, or Enter on the
// current line.
struct PickCase {
    const char* name;
    // Picks the given line the way the named user action does.
    std::function<void(QListWidget*, QListWidgetItem*)> pick;
};

const PickCase PickCases[] = {
    {"double-click",
     [](QListWidget* list, QListWidgetItem* item) {
         // As a mouse sends it: press and release, then the second press as a double-click.
         list->scrollToItem(item);
         const QPoint at = list->visualItemRect(item).center();
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
     }},
    {"Enter",
     [](QListWidget* list, QListWidgetItem* item) {
         // Focus comes first so that the Return key reaches the list.
         list->setFocus();
         list->setCurrentItem(item);
         QTest::keyClick(list, Qt::Key_Return);
     }},
};

} // namespace

// A found channel is tuned from the list, as in any TV program; Enter tunes it and leaves
// the dialog open.
TEST_F(DeviceSettingTest, FoundChannelIsTunedFromTheList) {
    setTV(1, 1, 3);
    const auto node = SimulatedDevices::node(SimulatedDevices::Id::Tuner);
    auto dialog = open(Mode::TV);
    dialog->show();
    // Tab 1, the tuner page, is made current so the list is on screen for the clicks.
    dialog->pageDeviceSetting->setCurrentIndex(1);
    dialog->btnScan->click();
    ASSERT_TRUE(testsupport::waitFor([&] {
        return dialog->lblChannelInfo->text() == MSG_DEVICESETTING_TVTUNER_SCANCOMPELETED;
    }));
    // Back on the channel the scan started from.
    const quint32 before = quint32(*TVChannelTables::videoFrequency(1, 1, 3));
    // The test waits until the tuner is back on the start channel's frequency before picking.
    ASSERT_TRUE(testsupport::waitFor([&] { return node->frequencyHz() == before; }));
    const QList<int> found = SimulatedDevices::lockedChannels(1, 1);
    ASSERT_GE(found.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const PickCase& c = PickCases[i];
        SCOPED_TRACE(c.name);
        // Uses the second and third locked channels, one for each pick case.
        const int channel = found[i + 1];
        QListWidgetItem* line = nullptr;
        for (int row = 0; row < dialog->lstChannels->count(); ++row)
            if (dialog->lstChannels->item(row)->text().startsWith(QString::number(channel) +
                                                                  QStringLiteral(": ")))
                line = dialog->lstChannels->item(row);
        ASSERT_TRUE(line);
        c.pick(dialog->lstChannels, line);
        const quint32 carrier = quint32(*TVChannelTables::videoFrequency(1, 1, channel));
        EXPECT_EQ(node->frequencyHz(), carrier);
        EXPECT_EQ(engine.TVChannel(), channel);
        EXPECT_EQ(dialog->txtChannel->text(), QString::number(channel));
        EXPECT_TRUE(dialog->isVisible());
        // A result of 0 means the pick neither accepted nor rejected the dialog.
        EXPECT_EQ(dialog->result(), 0);
    }
}

// The override buttons act on the country and input type the dialog shows.
TEST_F(DeviceSettingTest, OverrideButtonsUseTheCountryAndInputTypeShown) {
    // The engine is on cable (0), and the dialog is switched to antenna without applying.
    setTV(1, 0, 5);
    auto dialog = open(Mode::TV);
    dialog->RadioButtonAntenna->click();
    dialog->txtFrequency->setText(QStringLiteral("77500000"));
    // Apply Override writes the shown input type and then stores the override for channel 5 under
    // it.
    dialog->btnApplyOverride->click();
    EXPECT_EQ(engine.TVInputType(), 1);
    EXPECT_EQ(engine.TVFrequencyOverride(5), 77500000);
    engine.setTVInputType(0);
    EXPECT_EQ(engine.TVFrequencyOverride(5), -1); // cable has none
    // Clear Override also writes the shown input type before clearing that type's override.
    dialog->btnClearOverride->click();
    EXPECT_EQ(engine.TVInputType(), 1);
    EXPECT_EQ(engine.TVFrequencyOverride(5), -1);
}

TEST_F(DeviceSettingTest, ApplyOverrideButtonTunesAtOnce) {
    setTV(1, 1, 5);
    // With overrides switched on, the stored override is the frequency that gets tuned.
    engine.setTVUseFrequencyOverrides(true);
    auto dialog = open(Mode::TV);
    QSignalSpy selected(&engine, &CaptureEngine::OnTVChannelSelected);
    dialog->txtFrequency->setText(QStringLiteral("77500000"));
    dialog->btnApplyOverride->click();
    EXPECT_EQ(engine.TVFrequencyOverride(5), 77500000);
    EXPECT_EQ(SimulatedDevices::node(SimulatedDevices::Id::Tuner)->frequencyHz(), 77500000u);
    // The channel report arrives later, so the test waits for its single line, which marks the
    // override.
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->lstChannels->count() == 1; }));
    EXPECT_EQ(dialog->lstChannels->item(0)->text().endsWith(QStringLiteral(", overridden)")), true);
    dialog->btnClearOverride->click();
    EXPECT_EQ(engine.TVFrequencyOverride(5), -1);
}

TEST_F(DeviceSettingTest, EmptyModeShowsNoneAndStillAppliesLevelAndBalance) {
    GlobalVars.State(Mode::DV).VideoList.clear();
    GlobalVars.State(Mode::DV).AudioList.clear();
    // -1 is the device index that stands for none.
    GlobalVars.State(Mode::DV).VideoDevice = GlobalVars.State(Mode::DV).AudioDevice = -1;
    auto dialog = open(Mode::DV);
    EXPECT_FALSE(dialog->cmbVideoDevice->isEnabled());
    EXPECT_FALSE(dialog->cmbAudioDevice->isEnabled());
    EXPECT_EQ(dialog->cmbVideoDevice->currentText(), QStringLiteral("None"));
    EXPECT_EQ(dialog->cmbVideoInputSize->currentText(), QStringLiteral("None"));
    EXPECT_EQ(dialog->cmbAudioInput->currentText(), QStringLiteral("None"));
    dialog->trkAudioInputLevel->setValue(65535);
    dialog->trkAudioInputBalance->setValue(-32768);
    EXPECT_EQ(dialog->txtAudioInputLevel->text(), QStringLiteral("100%"));
    EXPECT_EQ(dialog->txtAudioInputBalance->text(), QStringLiteral("-50%"));
    // Level and balance are applied even with no device, and the video device stays -1.
    dialog->ApplyDeviceSettings();
    EXPECT_EQ(engine.AudioInputLevel(), 65535);
    EXPECT_EQ(engine.AudioInputBalance(), -32768);
    EXPECT_EQ(GlobalVars.State(Mode::DV).VideoDevice, -1);
}

TEST_F(DeviceSettingTest, GeneralPageFillsFromTheCameraAndAppliesOnClose) {
    auto dialog = open(Mode::OD);
    // Loading also selects the listed camera in the engine.
    EXPECT_EQ(dialog->cmbVideoDevice->currentText(), Camera);
    EXPECT_EQ(engine.VideoDeviceName(engine.VideoDevice()), Camera);
    EXPECT_TRUE(dialog->btnCameraSetting->isEnabled());
    EXPECT_TRUE(dialog->btnVideoSetting->isEnabled());
    EXPECT_TRUE(dialog->btnStreamSetting->isEnabled());
    EXPECT_FALSE(dialog->cmbVideoInput->isEnabled()); // one input: nothing to choose
    EXPECT_FALSE(dialog->cmbAnalogVideoStandard->isEnabled());
    // Entry 0 of the format and size lists is the default choice, and the camera brings two more
    // formats.
    EXPECT_EQ(dialog->cmbVideoSubType->itemText(0), QStringLiteral("default"));
    EXPECT_EQ(dialog->cmbVideoSubType->count(), 3);
    // The rate is shown with two decimals in the current locale, so the test formats it the same
    // way.
    EXPECT_EQ(dialog->txtFrameRate->text(), QLocale().toString(engine.CurrentFrameRate(), 'f', 2));

    dialog->cmbVideoSubType->setCurrentIndex(1); // YUYV
    dialog->cmbVideoInputSize->setCurrentIndex(
        dialog->cmbVideoInputSize->findText(QStringLiteral("160x120")));
    // Written in locale format so that it parses back as 15.
    dialog->txtFrameRate->setText(QLocale().toString(15.0, 'f', 2));
    dialog->ApplyDeviceSettings();
    // The subtype, the size and the rate reach the engine when `ApplyDeviceSettings` runs.
    EXPECT_EQ(engine.VideoSubtype(), 1);
    EXPECT_EQ(engine.VideoSizes().value(engine.VideoSizeIndex()), QStringLiteral("160x120"));
    EXPECT_DOUBLE_EQ(engine.CurrentFrameRate(), 15.0);
}

TEST_F(DeviceSettingTest, VideoDeviceChangeRefillsTheListsAtOnce) {
    GlobalVars.State(Mode::OD).VideoList = {Camera, Tuner};
    auto dialog = open(Mode::OD);
    EXPECT_EQ(dialog->cmbVideoInput->count(), 1);
    // `setCurrentIndex` alone does not emit `activated`, so the signal is emitted by hand, as a
    // user's choice would emit it.
    dialog->cmbVideoDevice->setCurrentIndex(1);
    emit dialog->cmbVideoDevice->activated(1);
    EXPECT_EQ(engine.VideoDeviceName(engine.VideoDevice()), Tuner);
    // The tuner brings three inputs and six analog standards, where the camera had one input.
    EXPECT_EQ(dialog->cmbVideoInput->count(), 3);
    EXPECT_EQ(dialog->cmbAnalogVideoStandard->count(), 6);
}

TEST_F(DeviceSettingTest, AudioInputsOfTheSoundCardAreListedAndTheChoiceAppliedOnClose) {
    const auto mixer = SimulatedDevices::mixer(SimulatedDevices::Id::Microphone);
    // The microphone is second in OD's audio list and is selected by index 1.
    GlobalVars.State(Mode::OD).AudioList = {TunerAudio, Microphone};
    GlobalVars.State(Mode::OD).AudioDevice = 1;
    auto dialog = open(Mode::OD);
    EXPECT_TRUE(dialog->cmbAudioInput->isEnabled());
    EXPECT_EQ(itemsOf(dialog->cmbAudioInput), QStringList({"Microphone", "Line In", "CD"}));
    EXPECT_EQ(dialog->cmbAudioInput->currentIndex(), 0);
    dialog->cmbAudioInput->setCurrentIndex(1);
    EXPECT_EQ(mixer->value(QStringLiteral("Input Source")), 0); // only on close
    dialog->ApplyDeviceSettings();
    EXPECT_EQ(mixer->value(QStringLiteral("Input Source")), 1);
    // The engine keeps the chosen input, which is how the next dialog shows it again.
    EXPECT_EQ(engine.AudioInput(), 1);

    // Opened again, the choice is still there.
    dialog = open(Mode::OD);
    EXPECT_EQ(dialog->cmbAudioInput->currentText(), QStringLiteral("Line In"));

    // A device without inputs of its own shows none, and the list comes back with the card.
    dialog->cmbAudioDevice->setCurrentIndex(0);
    emit dialog->cmbAudioDevice->activated(0);
    EXPECT_FALSE(dialog->cmbAudioInput->isEnabled());
    EXPECT_EQ(itemsOf(dialog->cmbAudioInput), QStringList({"None"}));
    dialog->cmbAudioDevice->setCurrentIndex(1);
    emit dialog->cmbAudioDevice->activated(1);
    EXPECT_TRUE(dialog->cmbAudioInput->isEnabled());
    // Back on the microphone, the earlier choice of Line In is selected again.
    EXPECT_EQ(dialog->cmbAudioInput->currentText(), QStringLiteral("Line In"));
    dialog->cmbAudioInput->setCurrentIndex(2);
    dialog->ApplyDeviceSettings();
    EXPECT_EQ(mixer->value(QStringLiteral("Input Source")), 2);
    EXPECT_EQ(GlobalVars.State(Mode::OD).AudioDevice, 1);
}

TEST_F(DeviceSettingTest, SubDialogsOpenOwnedByTheDialog) {
    auto dialog = open(Mode::OD);
    QStringList shown;
    // `showModal` is replaced so that no sub-dialog blocks the test. Each sub-dialog is checked to
    // have this dialog as its parent.
    dialog->showModal = [&](QDialog* d) {
        shown << d->metaObject()->className();
        EXPECT_EQ(d->parentWidget(), dialog.get());
    };
    dialog->btnCameraSetting->click();
    dialog->btnVideoSetting->click();
    dialog->btnDeviceSetting->click();
    dialog->btnStreamSetting->click();
    EXPECT_EQ(shown, QStringList({"TfrmCameraControl", "TfrmVideoQuality", "DeviceControlsPage",
                                  "StreamFormatPage"}));
}

TEST_F(DeviceSettingTest, DeviceControlsPageShowsEveryControlAndSendsChanges) {
    engine.setVideoDevice(engine.VideoDeviceIndex(Camera));
    auto node = SimulatedDevices::node(SimulatedDevices::Id::Camera);
    DeviceControlsPage page(&engine);
    // A menu control is expected to get a combo box, and a boolean control a check box.
    ASSERT_TRUE(page.editorOf(V4L2_CID_POWER_LINE_FREQUENCY));
    ASSERT_TRUE(page.editorOf(V4L2_CID_FOCUS_AUTO));
    auto* menu = qobject_cast<QComboBox*>(page.editorOf(V4L2_CID_POWER_LINE_FREQUENCY));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->count(), 3);
    // Activating item 2 sends the value 2 to the device.
    emit menu->activated(2);
    EXPECT_EQ(node->controlValue(V4L2_CID_POWER_LINE_FREQUENCY), 2);
    auto* box = qobject_cast<QCheckBox*>(page.editorOf(V4L2_CID_FOCUS_AUTO));
    ASSERT_TRUE(box);
    box->click();
    EXPECT_EQ(node->controlValue(V4L2_CID_FOCUS_AUTO), 0);
    // A brightness of 1000 is refused: `send` returns false and the status label reports it.
    EXPECT_FALSE(page.send(V4L2_CID_BRIGHTNESS, 1000));
    EXPECT_FALSE(page.status()->text().isEmpty());
}

// The device's own pages speak the chosen language like the rest of the dialogs.
TEST_F(DeviceSettingTest, DevicePagesTakeTheirTextsFromTheLanguage) {
    const QString lang = testsupport::sourceDir() + QStringLiteral("/resources/Lang/");
    // The German file is read directly, to compare its texts with what the pages show.
    const IniFile german(lang + QStringLiteral("german.ini"));
    const auto text = [&](const char* key) {
        return german.readString(QStringLiteral("LANGRES"), QLatin1String(key), QString());
    };
    // The pages are built while German is loaded. They still show German after English is
    // reloaded, so they take their texts when built.
    LoadLanguage(lang + QStringLiteral("german.ini"));
    engine.setVideoDevice(engine.VideoDeviceIndex(Camera));
    // The stream page is built on the camera, and the controls page on the camcorder, whose page
    // is expected to show `lblNone`.
    StreamFormatPage format(&engine);
    engine.setVideoDevice(engine.VideoDeviceIndex(Camcorder));
    DeviceControlsPage controls(&engine);
    LoadLanguage(lang + QStringLiteral("english.ini"));

    const QPair<QWidget*, const char*> cases[] = {
        {format.lblFormat, "IDS_DEVICESETTING_STREAM_LABEL_PIXELFORMAT"},
        {format.lblSize, "IDS_DEVICESETTING_STREAM_LABEL_FRAMESIZE"},
        {format.lblRate, "IDS_DEVICESETTING_STREAM_LABEL_FRAMERATE"},
        {format.btnOK, "IDS_DEVICESETTING_BUTTON_OK"},
        {format.btnCancel, "IDS_DEVICESETTING_BUTTON_CANCEL"},
        {controls.btnClose, "IDS_DEVICECONTROLS_BUTTON_CLOSE"},
        {controls.findChild<QLabel*>(QStringLiteral("lblNone")), "IDS_DEVICECONTROLS_LABEL_NONE"},
    };
    for (const auto& [widget, key] : cases) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(widget);
        ASSERT_FALSE(text(key).isEmpty());
        const QString shown = widget->property("text").toString();
        EXPECT_EQ(shown, text(key));
    }
    // Ensures the German cancel text differs from the English, so a page left in English could not
    // pass.
    EXPECT_NE(text("IDS_DEVICESETTING_BUTTON_CANCEL"), QStringLiteral("Cancel"));
}

// The tuner's channel lines and the device's "default" size and format speak the chosen
// language; the English stays as it was. The stream format page still applies the default
// size when its entry carries another language's word.
TEST_F(DeviceSettingTest, ChannelLinesAndDefaultEntriesSpeakTheChosenLanguage) {
    const QString lang = testsupport::sourceDir() + QStringLiteral("/resources/Lang/");
    const struct {
        const char* language;
        QStringList lines;
        QString byDefault;
    } cases[] = {
        {"german.ini",
         {"5: 77.25 MHz (77250000 Hz)", "5: 77.50 MHz (77500000 Hz, eigene Frequenz)", "7...",
          "7... eigene Frequenz, kein Signal"},
         "Standard"},
        {"french.ini",
         {QString::fromUtf8("5\u00a0: 77.25 MHz (77250000 Hz)"),
          QString::fromUtf8("5\u00a0: 77.50 MHz (77500000 Hz, fréquence forcée)"), "7...",
          QString::fromUtf8("7... fréquence forcée, aucun signal")},
         QString::fromUtf8("par défaut")},
        {"english.ini",
         {"5: 77.25 Mhz (77250000 Hz)", "5: 77.50 Mhz (77500000 Hz, overridden)", "7...",
          "7... overridden and not locked"},
         "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LoadLanguage(lang + QLatin1String(c.language));

        // The same four channel reports as in the English test give the lines compared for each
        // language.
        auto tv = open(Mode::TV);
        TTVChannelInfo info;
        info.Channel = 5;
        info.SignalLocked = true;
        info.VideoFrequency = 77250000;
        tv->VideoGrabberTVChannelSelected(info);
        info.OverrideFrequency = info.VideoFrequency = 77500000;
        tv->VideoGrabberTVChannelSelected(info);
        info.Channel = 7;
        info.SignalLocked = false;
        info.OverrideFrequency = -1;
        info.VideoFrequency = 175250000;
        tv->VideoGrabberTVChannelSelected(info);
        info.OverrideFrequency = 176000000;
        tv->VideoGrabberTVChannelSelected(info);
        QStringList lines;
        for (int i = 0; i < tv->lstChannels->count(); ++i)
            lines << tv->lstChannels->item(i)->text();
        EXPECT_EQ(lines, c.lines);
        tv.reset();

        auto od = open(Mode::OD);
        EXPECT_EQ(od->cmbVideoSubType->itemText(0), c.byDefault);
        EXPECT_EQ(od->cmbVideoInputSize->itemText(0), c.byDefault);
        od.reset();

        engine.setVideoDevice(engine.VideoDeviceIndex(Camera));
        // Size index 1 is set first, so that choosing the default entry visibly returns it to 0.
        engine.setVideoSizeIndex(1);
        ASSERT_EQ(engine.VideoSizeIndex(), 1);
        StreamFormatPage format(&engine);
        EXPECT_EQ(format.cmbFormat->itemText(0), c.byDefault);
        EXPECT_EQ(format.cmbSize->itemText(0), c.byDefault);
        // Entry 0 carries the translated word, and OK must still apply it as the default size,
        // index 0.
        format.cmbSize->setCurrentIndex(0);
        format.btnOK->click();
        EXPECT_EQ(engine.VideoSizeIndex(), 0);
    }
    // English is loaded at the end so that later tests see the English texts.
    LoadLanguage(lang + QStringLiteral("english.ini"));
}
