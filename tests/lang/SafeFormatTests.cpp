/*
 * Checks FormatText, which fills %s, %d, %u and %i conversions in order from a list of strings,
 * turns %% into one percent sign and copies every other character as written. One case table gives
 * a template, its arguments and the exact result. Two more tests check that non-ASCII characters
 * pass through and that a long template stays bounded.
 */
#include "lang/SafeFormat.h"

#include <gtest/gtest.h>

TEST(FormatText, FillsConversionsByPositionAndLeavesTheRestAlone) {
    struct Case {
        const char* text;
        QStringList args;
        const char* expected;
    };
    // The rows trace the rules. In "%s%s%s" with {"a"}, only the first conversion gets an
    // argument, so the rest stay as typed. "%%s" is an escaped percent followed by a plain s, so
    // it takes no argument. "%d%%" with no arguments still collapses the %% to give "%d%".
    const Case cases[] = {
        {"Channel: %d To %d", {"2", "69"}, "Channel: 2 To 69"},
        {"Copyright (C) 2026 %s.", {"Kavori Team"}, "Copyright (C) 2026 Kavori Team."},
        {"%u and %i", {"7", "-3"}, "7 and -3"},
        // Conversions without an argument stay as typed.
        {"%s%s%s", {"a"}, "a%s%s"},
        {"Channel: %d To %d", {}, "Channel: %d To %d"},
        {"%d%%", {}, "%d%"},
        // Extra arguments are ignored.
        {"only %s", {"one", "two", "three"}, "only one"},
        {"no conversion", {"unused"}, "no conversion"},
        // Percent signs.
        {"%d%%", {"42"}, "42%"},
        {"100%%", {}, "100%"},
        {"%%s", {"x"}, "%s"},
        {"%  completed...", {"42"}, "%  completed..."},
        {"%", {"x"}, "%"},
        {"ends in %", {}, "ends in %"},
        // Anything else stands as it is and takes no argument.
        {"%n%s", {"a"}, "%na"},
        {"%p %x %f %5d %-s %.2f %S", {"a"}, "%p %x %f %5d %-s %.2f %S"},
        {"%l%s", {"a"}, "%la"},
        // Arguments are inserted, never formatted again.
        {"%s|%s", {"%s%n%d", "b"}, "%s%n%d|b"},
        {"%s", {QString()}, ""},
    };
    // Streaming c.text names the failing row in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(FormatText, NonAsciiTextAndArgumentsPassThrough) {
    EXPECT_EQ(FormatText(QStringLiteral("Kanal: %d bis %d – ü"),
                         {QStringLiteral("5"), QStringLiteral("6")}),
              QStringLiteral("Kanal: 5 bis 6 – ü"));
    EXPECT_EQ(FormatText(QStringLiteral("© %s"), {QStringLiteral("Größe GmbH")}),
              QStringLiteral("© Größe GmbH"));
}

TEST(FormatText, LongTextsWithManyConversionsStayBounded) {
    // Each repeat holds one %s and one %d, but only one argument is given. The first %s becomes x
    // and every later conversion stays, while each %% loses a character, e.g. "x%n%d%" then
    // "%s%n%d%" for the first two repeats. The result therefore never grows past the template.
    const QString text = QStringLiteral("%s%n%d%%").repeated(10000);
    const QString filled = FormatText(text, {QStringLiteral("x")});
    EXPECT_TRUE(filled.startsWith(QStringLiteral("x%n%d%%s%n%d%")));
    EXPECT_LE(filled.size(), text.size());
}
