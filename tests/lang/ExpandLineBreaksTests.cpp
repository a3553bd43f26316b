/*
 * Drives ExpandLineBreaks through a table of inputs and expected outputs. Characters with codes up
 * to 32 are trimmed from both ends, then every "#13" becomes "\r\n". Anything else, such as a lone
 * "#", "#1", "#14" or "# 13", is left as it is.
 */
#include "lang/ResStr.h"

#include <gtest/gtest.h>

TEST(ExpandLineBreaks, TrimsControlCharactersAndExpandsEveryHash13) {
    struct Case {
        QString input;
        QString expected;
    };
    // In "###1313" the match starts at the third hash, so two hashes stay in front and "13"
    // follows the break.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("  \t\r\n\x01 text \x1f\x7f"), QStringLiteral("text \x1f\x7f")},
        {QStringLiteral("\x20\x20inner  blanks\x20"), QStringLiteral("inner  blanks")},
        // Code 160 (no-break space) is above 32 and stays.
        {QStringLiteral("\u00a0kept\u00a0"), QStringLiteral("\u00a0kept\u00a0")},
        {QStringLiteral("one#13two#13three"), QStringLiteral("one\r\ntwo\r\nthree")},
        {QStringLiteral("#13"), QStringLiteral("\r\n")},
        {QStringLiteral("  #13  "), QStringLiteral("\r\n")},
        {QStringLiteral("###1313"), QStringLiteral("##\r\n13")},
        {QStringLiteral("#14 #1 13 # 13"), QStringLiteral("#14 #1 13 # 13")},
        {QStringLiteral("end#13"), QStringLiteral("end\r\n")},
        // Trimming comes first: a break at the end made by "#13" is kept.
        {QStringLiteral("end#13  "), QStringLiteral("end\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandLineBreaks(c.input), c.expected) << c.input.toStdString();
}
