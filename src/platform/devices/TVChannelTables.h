#pragma once

#include <QList>
#include <optional>

// Analogue TV channel plans: which video carrier frequency a channel number stands for, by
// country (the international dialling code, as the program stores it) and input type
// (0 cable, 1 antenna). Countries are grouped by the plan they broadcast in:
//   North America, Mexico, Korea, Taiwan, Philippines and others of NTSC-M: broadcast
//     channels 2-69; cable channels 1-125 (the standard cable plan).
//   Japan: channels 1-62, cable as broadcast.
//   Western Europe (B/G), Scandinavia, most of Asia and Africa with PAL-B/G: E2-E12 and
//     E21-E69 (channels 13-20 do not exist), cable as broadcast.
//   United Kingdom and Ireland (PAL-I): UHF 21-69.
//   France (SECAM-L): UHF 21-69.
//   Eastern Europe and the former Soviet states (D/K): R1-R12 and UHF 21-69.
//   China (PAL-D/K): 1-12 and 13-68.
//   Australia: 0-12 and 28-69.
//   Country code 0, and any code not listed, use the North American plan.
namespace TVChannelTables {

struct Plan {
    int minChannel = 0;
    int maxChannel = 0;
    int soundOffsetHz = 0; // sound carrier above the video carrier
};

Plan plan(int countryCode, int inputType);

// The video carrier of a channel in Hz; none for a channel the plan does not have.
std::optional<int> videoFrequency(int countryCode, int inputType, int channel);

// The channels of the plan that exist, lowest first.
QList<int> channels(int countryCode, int inputType);

} // namespace TVChannelTables
