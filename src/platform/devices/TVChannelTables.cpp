/*
 * Maps a dialling country code to a broadcast region. For each region it gives the channel range
 * and sound offset (plan) and each channel's video carrier (videoFrequency), computed as a band's
 * base frequency plus the channel's offset times the channel spacing. channels() walks the plan's
 * range and keeps only the channels that videoFrequency knows, so gaps inside a range drop out.
 * inputType matters only to the NTSC region; every other region uses one table for both cable and
 * antenna.
 */
#include "platform/devices/TVChannelTables.h"

namespace TVChannelTables {

namespace {

enum class Region { NTSC, Japan, EuropeBG, UK, France, OIRT, China, Australia };

constexpr int MHz(double mhz) {
    // Rounds to the nearest hertz; the highest carrier, 951.25 MHz for channel 68 of the China
    // plan, is far below int's limit of about 2147 MHz.
    return int(mhz * 1000000.0 + 0.5);
}

Region regionOf(int country) {
    switch (country) {
    case 81:
        return Region::Japan;
    case 44:
    case 353:
        return Region::UK;
    case 33:
        return Region::France;
    case 7:
    case 380:
    case 375:
    case 370:
    case 371:
    case 372:
    case 373:
    case 374:
    case 994:
    case 995:
    case 359:
    case 40:
    case 36:
    case 420:
    case 421:
    case 48:
        return Region::OIRT;
    case 86:
        return Region::China;
    case 61:
        return Region::Australia;
    case 49:
    case 31:
    case 32:
    case 34:
    case 39:
    case 41:
    case 43:
    case 45:
    case 46:
    case 47:
    case 358:
    case 351:
    case 30:
    case 90:
    case 972:
    case 91:
    case 27:
    case 62:
    case 60:
    case 65:
    case 66:
    case 64:
    case 20:
        return Region::EuropeBG;
    default:
        return Region::NTSC;
    }
}

// Each band restarts from its own base; e.g. channel 3 is 55.25 + 1 × 6 = 61.25 MHz.
std::optional<int> ntscBroadcast(int ch) {
    if (ch >= 2 && ch <= 4)
        return MHz(55.25) + (ch - 2) * MHz(6);
    if (ch >= 5 && ch <= 6)
        return MHz(77.25) + (ch - 5) * MHz(6);
    if (ch >= 7 && ch <= 13)
        return MHz(175.25) + (ch - 7) * MHz(6);
    if (ch >= 14 && ch <= 69)
        return MHz(471.25) + (ch - 14) * MHz(6);
    return std::nullopt;
}

// Cable shares channels 2-13 with broadcast, and 95-99 lie below 14 in frequency: 95 is 91.25 MHz
// while 14 is 121.25 MHz.
std::optional<int> ntscCable(int ch) {
    if (ch == 1)
        return MHz(73.25);
    if (ch >= 2 && ch <= 13)
        return ntscBroadcast(ch);
    if (ch >= 14 && ch <= 22)
        return MHz(121.25) + (ch - 14) * MHz(6);
    // Example: channel 30 is 217.25 + 7 × 6 = 259.25 MHz.
    if (ch >= 23 && ch <= 94)
        return MHz(217.25) + (ch - 23) * MHz(6);
    if (ch >= 95 && ch <= 99)
        return MHz(91.25) + (ch - 95) * MHz(6);
    if (ch >= 100 && ch <= 125)
        return MHz(649.25) + (ch - 100) * MHz(6);
    return std::nullopt;
}

std::optional<int> japan(int ch) {
    if (ch >= 1 && ch <= 3)
        return MHz(91.25) + (ch - 1) * MHz(6);
    if (ch >= 4 && ch <= 7)
        return MHz(171.25) + (ch - 4) * MHz(6);
    if (ch >= 8 && ch <= 12)
        return MHz(193.25) + (ch - 8) * MHz(6);
    if (ch >= 13 && ch <= 62)
        return MHz(471.25) + (ch - 13) * MHz(6);
    return std::nullopt;
}

// 8 MHz UHF channels shared by several plans; e.g. 21 is 471.25 MHz and 69 is 471.25 + 48 × 8 =
// 855.25 MHz.
std::optional<int> uhf8(int ch) {
    if (ch >= 21 && ch <= 69)
        return MHz(471.25) + (ch - 21) * MHz(8);
    return std::nullopt;
}

// Channels 13-20 fall through to uhf8, which rejects them; that is the gap in this plan.
std::optional<int> europeBG(int ch) {
    if (ch >= 2 && ch <= 4)
        return MHz(48.25) + (ch - 2) * MHz(7);
    if (ch >= 5 && ch <= 12)
        return MHz(175.25) + (ch - 5) * MHz(7);
    return uhf8(ch);
}

std::optional<int> oirt(int ch) {
    static const double low[] = {49.75, 59.25, 77.25, 85.25, 93.25};
    // Channels 1-5 are not evenly spaced, so each is taken from the table at ch - 1.
    if (ch >= 1 && ch <= 5)
        return MHz(low[ch - 1]);
    if (ch >= 6 && ch <= 12)
        return MHz(175.25) + (ch - 6) * MHz(8);
    return uhf8(ch);
}

std::optional<int> china(int ch) {
    static const double low[] = {49.75, 57.75, 65.75, 77.25, 85.25};
    if (ch >= 1 && ch <= 5)
        return MHz(low[ch - 1]);
    if (ch >= 6 && ch <= 12)
        return MHz(168.25) + (ch - 6) * MHz(8);
    if (ch >= 13 && ch <= 24)
        return MHz(471.25) + (ch - 13) * MHz(8);
    if (ch >= 25 && ch <= 68)
        return MHz(607.25) + (ch - 25) * MHz(8);
    return std::nullopt;
}

std::optional<int> australia(int ch) {
    static const double low[] = {46.25, 57.25, 64.25, 86.25, 95.25, 102.25, 175.25};
    // Channel 0 is valid here and indexes low[0]; channels 13 to 27 have no carrier.
    if (ch >= 0 && ch <= 6)
        return MHz(low[ch]);
    if (ch >= 7 && ch <= 12)
        return MHz(182.25) + (ch - 7) * MHz(7);
    if (ch >= 28 && ch <= 69)
        return MHz(527.25) + (ch - 28) * MHz(7);
    return std::nullopt;
}

} // namespace

Plan plan(int countryCode, int inputType) {
    switch (regionOf(countryCode)) {
    case Region::NTSC:
        // inputType 0 gives the cable range 1-125; any other value gives the broadcast range 2-69.
        return inputType == 0 ? Plan{1, 125, MHz(4.5)} : Plan{2, 69, MHz(4.5)};
    case Region::Japan:
        return {1, 62, MHz(4.5)};
    case Region::EuropeBG:
        return {2, 69, MHz(5.5)};
    case Region::UK:
        return {21, 69, MHz(6.0)};
    case Region::France:
        return {21, 69, MHz(6.5)};
    case Region::OIRT:
        return {1, 69, MHz(6.5)};
    case Region::China:
        return {1, 68, MHz(6.5)};
    case Region::Australia:
        return {0, 69, MHz(5.5)};
    }
    return {};
}

std::optional<int> videoFrequency(int countryCode, int inputType, int channel) {
    switch (regionOf(countryCode)) {
    case Region::NTSC:
        return inputType == 0 ? ntscCable(channel) : ntscBroadcast(channel);
    case Region::Japan:
        return japan(channel);
    case Region::EuropeBG:
        return europeBG(channel);
    case Region::UK:
    case Region::France:
        return uhf8(channel);
    case Region::OIRT:
        return oirt(channel);
    case Region::China:
        return china(channel);
    case Region::Australia:
        return australia(channel);
    }
    return std::nullopt;
}

QList<int> channels(int countryCode, int inputType) {
    QList<int> list;
    const Plan p = plan(countryCode, inputType);
    // Example: the B/G plan's 2-69 yields 11 VHF channels plus 49 UHF channels, 60 entries in all.
    for (int ch = p.minChannel; ch <= p.maxChannel; ++ch)
        if (videoFrequency(countryCode, inputType, ch))
            list << ch;
    return list;
}

} // namespace TVChannelTables
