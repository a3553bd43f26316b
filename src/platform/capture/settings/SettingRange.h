#pragma once

// The values a whole-number setting can hold, both ends included. Capture.ini reads a value
// outside its range as the key's default, the recovery journal refuses an entry with one, and
// the settings dialogs offer no more. Each range is declared once, beside its setting.
struct SettingRange {
    int minimum;
    int maximum;
    constexpr bool contains(int value) const { return value >= minimum && value <= maximum; }
};
