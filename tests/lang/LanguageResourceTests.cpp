#include "LangTestUtil.h"
#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

using langtest::english;

namespace {

QString languageFile(const char* name) {
    return testsupport::sourceDir() + QStringLiteral("/resources/Lang/") + QLatin1String(name);
}

// The conversions a text carries, in order: a translation must keep them as they are.
QStringList conversions(const QString& text) {
    static const QRegularExpression conversion(QStringLiteral("%[sdui%]"));
    QStringList found;
    for (const QRegularExpressionMatch& match : conversion.globalMatch(text))
        found << match.captured();
    return found;
}

const QString Section = QStringLiteral("LANGRES");

} // namespace

TEST(LanguageResources, EnglishIniHoldsEveryKeyInOrderWithTheBuiltInText) {
    const IniFile ini(languageFile("english.ini"));
    ASSERT_TRUE(ini.exists());
    QStringList expected;
    for (const TextKey& key : TextTable())
        expected << QLatin1String(key.name);
    EXPECT_EQ(ini.sectionKeys(Section), expected);
    for (const TextKey& key : TextTable())
        EXPECT_EQ(ExpandLineBreaks(ini.readString(Section, QLatin1String(key.name), QString())),
                  english(key))
            << key.name;
}

TEST(LanguageResources, GermanIniTranslatesEveryKeyKeepingItsConversions) {
    const IniFile ini(languageFile("german.ini"));
    ASSERT_TRUE(ini.exists());
    QStringList expected;
    for (const TextKey& key : TextTable())
        expected << QLatin1String(key.name);
    EXPECT_EQ(ini.sectionKeys(Section), expected);
    int differing = 0;
    for (const TextKey& key : TextTable()) {
        const QString german =
            ExpandLineBreaks(ini.readString(Section, QLatin1String(key.name), QString()));
        EXPECT_FALSE(german.isEmpty()) << key.name;
        EXPECT_EQ(conversions(german), conversions(english(key))) << key.name;
        EXPECT_FALSE(german.contains(QChar::ReplacementCharacter)) << key.name;
        if (german != english(key))
            ++differing;
    }
    // Names, numbers and "OK" stay as they are; almost everything else is German.
    EXPECT_GT(differing, TextTable().size() * 3 / 4);
}

TEST(LanguageResources, BuiltFolderHoldsTheLanguageFiles) {
    for (const char* name : {"english.ini", "german.ini"})
        EXPECT_TRUE(
            QFileInfo(testsupport::binDir() + QStringLiteral("/Lang/") + QLatin1String(name))
                .isFile())
            << name;
}
