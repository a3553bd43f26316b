#include "LangTestUtil.h"
#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

using langtest::english;

namespace {

QString languageFile(const char* name) {
    return testsupport::sourceDir() + QStringLiteral("/resources/Lang/") + QLatin1String(name);
}

// What the program fills in or breaks a text at, in order, as the text stands in the file: a
// translation must keep them. A bare "%" is the one MSG_MAIN_COMPELETEDPERCENT begins with,
// where the percentage goes before it.
QStringList placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%[sdui%]?|#13"));
    QStringList found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found << match.captured();
    return found;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

// Every translation shipped beside english.ini: it holds every key of english.ini in the same
// order, each text carries the same placeholders ("%s", "%d", "%%", a bare "%", "#13") in the
// same order, the file is valid UTF-8, and most texts are really translated.
TEST(LanguageResources, EveryTranslationHoldsEveryKeyWithTheSamePlaceholders) {
    const IniFile english(languageFile("english.ini"));
    const QStringList englishKeys = english.sectionKeys(Section);
    ASSERT_FALSE(englishKeys.isEmpty());

    QStringList translations =
        QDir(languageFile("")).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    translations.removeAll(QStringLiteral("english.ini"));
    // The shipped languages at least; a file added later is checked the same way.
    for (const char* expected : {"german.ini", "french.ini"})
        EXPECT_TRUE(translations.contains(QLatin1String(expected))) << expected;

    for (const QString& name : translations) {
        SCOPED_TRACE(name.toStdString());
        const QString path = languageFile(name.toUtf8().constData());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(readBytes(path));
        EXPECT_FALSE(utf8.hasError());
        EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter));

        const IniFile ini(path);
        // Keys of its own are accepted (a language file may hold more), but those of
        // english.ini all come, in english.ini's order.
        QStringList known = ini.sectionKeys(Section);
        known.removeIf([&](const QString& key) { return !englishKeys.contains(key); });
        EXPECT_EQ(known, englishKeys);

        int differing = 0;
        for (const QString& key : englishKeys) {
            const QString source = english.readString(Section, key, QString());
            const QString raw = ini.readString(Section, key, QString());
            EXPECT_FALSE(ExpandLineBreaks(raw).isEmpty()) << key.toStdString();
            EXPECT_EQ(placeholders(raw), placeholders(source)) << key.toStdString();
            if (raw != source)
                ++differing;
        }
        // Names, numbers and "OK" stay as they are; almost everything else is translated.
        EXPECT_GT(differing, englishKeys.size() * 3 / 4);
    }
}

TEST(LanguageResources, BuiltFolderHoldsTheLanguageFiles) {
    for (const char* name : {"english.ini", "german.ini", "french.ini"})
        EXPECT_TRUE(
            QFileInfo(testsupport::binDir() + QStringLiteral("/Lang/") + QLatin1String(name))
                .isFile())
            << name;
}
