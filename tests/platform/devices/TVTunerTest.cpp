/*
 * Drives TVTuner against a virtual V4L2 tuner card whose signal strength depends only on the tuned
 * frequency. SetUp attaches the card and selects antenna input and country 1 before each test. The
 * tuner writes the plan frequency to the card at once, but it reports locks later through
 * channelSelected, so tests collect those reports with QSignalSpy and wait for them. The tests
 * cover single tuning, overrides kept per country and input type, full and stopped scans, a card
 * that stops answering, and a tuner with no device.
 */
#include "platform/devices/TVTuner.h"
#include "platform/devices/TVChannelTables.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A tuner card that receives North American channels 5 and 9 over the air.
std::shared_ptr<VirtualV4L2Device>
makeCard(std::chrono::milliseconds settle = std::chrono::milliseconds(1)) {
    VirtualV4L2Table t;
    t.card = "Tuner card";
    t.inputs = {{"Television", V4L2_INPUT_TYPE_TUNER, V4L2_STD_NTSC}};
    t.tuner = true;
    // Strong signal only at channel 5's and channel 9's carriers, so those are the only channels a
    // scan should report as locked.
    t.signal = [](quint32 hz) { return hz == 77250000 || hz == 187250000 ? 60000 : 300; };
    // settle is how long the virtual card waits after tuning before it answers; longer values slow
    // each scan step.
    return std::make_shared<VirtualV4L2Device>(t, settle);
}

// Takes the first argument of every emission, in emission order, as a channel report.
QList<TTVChannelInfo> reports(const QSignalSpy& spy) {
    QList<TTVChannelInfo> list;
    for (const auto& args : spy)
        list << args.at(0).value<TTVChannelInfo>();
    return list;
}

class TVTunerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tuner.setDevice(card);
        tuner.setInputType(1);
        tuner.setCountryCode(1);
    }
    std::shared_ptr<VirtualV4L2Device> card = makeCard();
    TVTuner tuner;
};

} // namespace

TEST_F(TVTunerTest, ChannelTunesItsPlanFrequencyAndReportsTheLock) {
    QSignalSpy selected(&tuner, &TVTuner::channelSelected);
    ASSERT_TRUE(tuner.setChannel(5));
    // The card's frequency is set by the time setChannel returns, while the lock report comes
    // later.
    EXPECT_EQ(card->frequencyHz(), 77250000u);
    ASSERT_TRUE(testsupport::waitFor([&] { return !selected.isEmpty(); }));
    const TTVChannelInfo info = reports(selected).last();
    EXPECT_EQ(info.Channel, 5);
    EXPECT_TRUE(info.SignalLocked);
    EXPECT_EQ(info.VideoFrequency, 77250000);
    // The audio carrier is 4.5 MHz above the video carrier: 77250000 + 4500000 = 81750000.
    EXPECT_EQ(info.AudioFrequency, 81750000);
    EXPECT_EQ(info.OverrideFrequency, -1);
}

TEST_F(TVTunerTest, OverridesAreKeptPerCountryAndInputTypeAndUsedWhenSwitchedOn) {
    ASSERT_TRUE(tuner.setChannel(5));
    ASSERT_TRUE(tuner.setFrequencyOverride(5, 77500000));
    // Kept, but the plan's frequency is tuned until overrides are in use.
    EXPECT_EQ(tuner.frequencyOverride(5), 77500000);
    // A stored override has no effect on tuning until overrides are switched on.
    EXPECT_EQ(card->frequencyHz(), 77250000u);
    tuner.setUseFrequencyOverrides(true);
    // Switching overrides on retunes the current channel at once.
    EXPECT_EQ(card->frequencyHz(), 77500000u);

    // Another input type and another country have overrides of their own.
    tuner.setInputType(0);
    EXPECT_EQ(tuner.frequencyOverride(5), -1);
    tuner.setCountryCode(49);
    tuner.setInputType(1);
    EXPECT_EQ(tuner.frequencyOverride(5), -1);
    tuner.setCountryCode(1);
    EXPECT_EQ(tuner.frequencyOverride(5), 77500000);

    // 0 Hz names no carrier; -1 removes; clear removes this country's and type's only.
    EXPECT_FALSE(tuner.setFrequencyOverride(5, 0));
    EXPECT_EQ(tuner.frequencyOverride(5), 77500000);
    EXPECT_TRUE(tuner.setFrequencyOverride(5, -1));
    EXPECT_EQ(tuner.frequencyOverride(5), -1);
    // Removing the override that is in use retunes to the plan frequency.
    EXPECT_EQ(card->frequencyHz(), 77250000u); // tuned again
    tuner.setFrequencyOverride(6, 83000000);
    tuner.setInputType(0);
    tuner.setFrequencyOverride(6, 84000000);
    // Only the cable overrides for country 1 are cleared; the antenna override for channel 6
    // stays.
    tuner.clearFrequencyOverrides();
    EXPECT_EQ(tuner.frequencyOverride(6), -1);
    tuner.setInputType(1);
    EXPECT_EQ(tuner.frequencyOverride(6), 83000000);
}

TEST_F(TVTunerTest, ScanReportsEveryChannelOfThePlanInOrderWithItsLock) {
    QSignalSpy started(&tuner, &TVTuner::scanStarted);
    QSignalSpy selected(&tuner, &TVTuner::channelSelected);
    QSignalSpy completed(&tuner, &TVTuner::scanCompleted);
    // Tuning channel 7 first gives the scan a channel to return to; clearing the spy afterwards
    // leaves only the scan's own reports.
    ASSERT_TRUE(tuner.setChannel(7));
    ASSERT_TRUE(testsupport::waitFor([&] { return selected.count() == 1; }));
    selected.clear();

    ASSERT_TRUE(tuner.startScan());
    EXPECT_TRUE(tuner.isScanning());
    // While a scan runs, both tuning and a second scan are refused.
    EXPECT_FALSE(tuner.setChannel(3)); // no tuning while a scan runs
    EXPECT_FALSE(tuner.startScan());
    ASSERT_EQ(started.count(), 1);
    // scanStarted carries the plan's lowest and highest channel, 2 and 69 for antenna in country
    // 1.
    EXPECT_EQ(started.at(0).at(0).toInt(), 2);
    EXPECT_EQ(started.at(0).at(1).toInt(), 69);
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    EXPECT_FALSE(tuner.isScanning());

    QList<int> channels, locked;
    for (const TTVChannelInfo& info : reports(selected)) {
        channels << info.Channel;
        if (info.SignalLocked)
            locked << info.Channel;
    }
    EXPECT_EQ(channels, TVChannelTables::channels(1, 1));
    EXPECT_EQ(locked, QList<int>({5, 9}));
    // Back on the channel it was on.
    EXPECT_EQ(card->frequencyHz(), 175250000u);
    EXPECT_EQ(tuner.channel(), 7);
}

TEST_F(TVTunerTest, StoppedScanEndsEarlyWithItsCompletion) {
    // A 50 ms settle per channel keeps the scan running long enough for the stop to land partway
    // through.
    card = makeCard(std::chrono::milliseconds(50));
    tuner.setDevice(card);
    QSignalSpy selected(&tuner, &TVTuner::channelSelected);
    QSignalSpy completed(&tuner, &TVTuner::scanCompleted);
    ASSERT_TRUE(tuner.startScan());
    ASSERT_TRUE(testsupport::waitFor([&] { return selected.count() >= 2; }));
    // A stopped scan still emits scanCompleted exactly once.
    EXPECT_TRUE(tuner.stopScan());
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    EXPECT_LT(selected.count(), TVChannelTables::channels(1, 1).size());
    EXPECT_FALSE(tuner.stopScan()); // nothing runs any more
}

TEST_F(TVTunerTest, ScanOverADeviceThatStopsAnsweringEndsWithItsCompletion) {
    card = makeCard(std::chrono::milliseconds(20));
    tuner.setDevice(card);
    QSignalSpy selected(&tuner, &TVTuner::channelSelected);
    QSignalSpy completed(&tuner, &TVTuner::scanCompleted);
    ASSERT_TRUE(tuner.startScan());
    ASSERT_TRUE(testsupport::waitFor([&] { return selected.count() >= 1; }));
    // Unplugging the card partway through makes the scan end early with its completion signal.
    card->setUnplugged(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    EXPECT_LT(selected.count(), TVChannelTables::channels(1, 1).size());
    EXPECT_FALSE(tuner.isScanning());
}

TEST(TVTunerWithoutDevice, KeepsItsSettingsAndRefusesToScan) {
    TVTuner tuner;
    EXPECT_FALSE(tuner.hasTuner());
    // With no device the channel is still stored, but invalid input types and countries are
    // refused.
    EXPECT_TRUE(tuner.setChannel(12));
    EXPECT_EQ(tuner.channel(), 12);
    EXPECT_FALSE(tuner.setInputType(2));
    EXPECT_FALSE(tuner.setCountryCode(-1));
    // A scan needs a tuner, so it is refused here.
    EXPECT_FALSE(tuner.startScan());
}
