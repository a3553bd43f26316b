/*
 * Checks the channel plan lookup against known video carrier frequencies, one parameterized test
 * per row of frequencyCases, with PrintTo naming each row in failure output. It then checks that
 * every plan's channel list runs in strict order between the plan's lowest and highest channel. It
 * also checks which channels the simulated tuner locks on for a region, and how near a carrier a
 * frequency must be to find its station.
 */
#include "platform/devices/TVChannelTables.h"
#include "platform/devices/simulated/SimulatedDevices.h"

#include <gtest/gtest.h>

namespace {

struct FrequencyCase {
    int country;
    int inputType; // 0 cable, 1 antenna
    int channel;
    // A row with -1 expects the lookup to return no value; the test turns that empty optional into
    // -1 so both cases compare as plain ints.
    int hz; // -1: the plan has no such channel
};

const FrequencyCase frequencyCases[] = {
    {1, 1, 2, 55250000},    {1, 1, 5, 77250000},    {1, 1, 7, 175250000},
    {1, 1, 14, 471250000},  {1, 1, 69, 801250000},  {1, 1, 1, -1},
    {1, 0, 1, 73250000},    {1, 0, 14, 121250000},  {1, 0, 23, 217250000},
    {1, 0, 95, 91250000},   {1, 0, 125, 799250000}, {0, 1, 5, 77250000}, // 0: North America
    {49, 1, 2, 48250000},   {49, 1, 5, 175250000},  {49, 1, 13, -1},
    {49, 1, 21, 471250000}, {49, 1, 69, 855250000}, {44, 1, 2, -1},
    {44, 1, 21, 471250000}, {81, 1, 1, 91250000},   {81, 1, 13, 471250000},
    {7, 1, 1, 49750000},    {7, 1, 6, 175250000},   {86, 1, 25, 607250000},
    {61, 1, 0, 46250000},   {61, 1, 28, 527250000}, {61, 1, 20, -1},
};

// Google Test finds this overload by argument lookup, so a failing row prints its country, input
// type and channel.
[[maybe_unused]] void PrintTo(const FrequencyCase& c, std::ostream* os) {
    *os << "country " << c.country << (c.inputType ? " antenna" : " cable") << " channel "
        << c.channel;
}

class ChannelFrequency : public ::testing::TestWithParam<FrequencyCase> {};

} // namespace

TEST_P(ChannelFrequency, MatchesThePlan) {
    const FrequencyCase& c = GetParam();
    // An empty optional becomes -1 here, matching the rows whose hz is -1.
    EXPECT_EQ(TVChannelTables::videoFrequency(c.country, c.inputType, c.channel).value_or(-1),
              c.hz);
}

INSTANTIATE_TEST_SUITE_P(Tuner, ChannelFrequency, ::testing::ValuesIn(frequencyCases));

TEST(TVChannelTables, PlansHoldOnlyChannelsWithAFrequencyInOrder) {
    // Country 33 appears only in this list and never among the frequency rows.
    for (int country : {0, 1, 7, 33, 44, 49, 61, 81, 86})
        for (int type : {0, 1}) {
            const auto plan = TVChannelTables::plan(country, type);
            const auto list = TVChannelTables::channels(country, type);
            ASSERT_FALSE(list.isEmpty());
            EXPECT_EQ(list.first(), plan.minChannel) << country;
            EXPECT_EQ(list.last(), plan.maxChannel) << country;
            // Strictly increasing, so a list holds each channel once.
            for (int i = 1; i < list.size(); ++i)
                EXPECT_LT(list[i - 1], list[i]);
        }
    // The antenna plan for country 1 starts at 2, which is why the row {1, 1, 1, -1} expects no
    // frequency for channel 1.
    EXPECT_EQ(TVChannelTables::plan(1, 1).minChannel, 2);
    EXPECT_EQ(TVChannelTables::plan(1, 1).maxChannel, 69);
}

TEST(SimulatedTuner, LocksOnItsDocumentedChannels) {
    EXPECT_EQ(SimulatedDevices::lockedChannels(1, 1), QList<int>({3, 5, 8, 12}));
    EXPECT_EQ(SimulatedDevices::lockedChannels(1, 0), QList<int>({3, 6, 10, 21}));
    EXPECT_EQ(SimulatedDevices::lockedChannels(44, 1), QList<int>({22, 24, 27, 31}));
    // tunerStationAt looks up stations in the region set here, so this call must come before it.
    SimulatedDevices::setTunerRegion(1, 1);
    EXPECT_EQ(SimulatedDevices::tunerStationAt(77250000), 5);
    // 77000000 is 250 kHz below channel 5's carrier of 77250000, inside the half-megahertz window.
    EXPECT_EQ(SimulatedDevices::tunerStationAt(77000000), 5); // within half a megahertz
    // No locked station lies within half a megahertz of this frequency, so the result is -1.
    EXPECT_EQ(SimulatedDevices::tunerStationAt(83250000), -1);
}
