#include "platform/gst/ElapsedText.h"

#include <gtest/gtest.h>

// One formatter for the recording status (hh:mm:ss), the length of a kept recording (h:mm:ss)
// and the overlay's stream time (hh:mm:ss.mmm).
TEST(ElapsedText, PadsHoursAsAskedAndTheRestToTwoDigits) {
    constexpr qint64 second = 10'000'000; // 100 ns units
    struct Case {
        qint64 time;
        int hourDigits;
        bool milliseconds;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, false, "00:00:00"},
        {0, 1, false, "0:00:00"},
        {59 * second + second / 2, 2, false, "00:00:59"},
        {3661 * second, 1, false, "1:01:01"},
        {3661 * second, 2, false, "01:01:01"},
        {10 * 3600 * second, 1, false, "10:00:00"},
        {100 * 3600 * second + 59 * 60 * second, 2, false, "100:59:00"},
        {second + 2345 * 10'000 + 9'999, 2, true, "00:00:03.345"},
        {7 * 10'000, 2, true, "00:00:00.007"},
        {-5 * second, 2, true, "00:00:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elapsedText(c.time, c.hourDigits, c.milliseconds).toStdString(), c.text)
            << c.time << " " << c.hourDigits;
}
