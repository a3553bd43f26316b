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

// One term per thing, as the English has: in each translation a word that names one thing
// stands in no text about another, and the texts about a thing all use its word. The table
// holds the slips a native reader found: German "Standbild" for both the tape's Freeze and a
// snapshot, "Aufnahme" for a snapshot, "überschreiben" for the tuner's override; French
// "réglages" beside "paramètres", "appareil" beside "périphérique", "chaîne" for a tuner
// channel, three names for a snapshot, and a tape command that read like the program's own
// recording.
TEST(LanguageResources, EachTranslationUsesOneTermPerThing) {
    const QStringList snapshotKeys = {
        "IDS_MAIN_BUTTON_SHOTFRAME",
        "IDS_CAPTURESETTING_CHECK_ENABLEAUTOSHOTFRAME",
        "IDS_SETTING_SHOTFRAME_CAPTION",
        "IDS_SETTING_SHOTFRAME_LABEL_FRAMESEACHTIME",
        "IDS_SETTING_SHOTFRAME_LABEL_AUTOSHOTINTERVAL",
        "IDS_SETTING_SHOTFRAME_LABEL_FRAMESTOSKIP",
        "IDS_SETTING_SHOTFRAME_GROUP_SHOTFRAMECAPTURE",
        "IDS_SETTINGS_AUDIO_SHOT",
    };
    const QStringList mentionsSnapshots = {"IDS_CAPTURESETTING_HINT_RECORDINNATIVE"};
    struct Rule {
        const char* language;
        const char* word;       // letter case ignored
        QStringList onlyIn;     // the keys that may hold it (empty: none)
        QStringList mustHoldIt; // the keys that must hold it
    };
    const Rule rules[] = {
        {"german", "Standbild", {"IDS_MAIN_MENU_DVFREEZE", "IDS_MAIN_MENU_DVTHAW"}, {}},
        {"german", "Schnappsch", snapshotKeys + mentionsSnapshots, snapshotKeys},
        {"german", "überschreib", {}, {}},
        {"german",
         "Band",
         {"IDS_MAIN_MENU_DVRECORD", "IDS_MAIN_MENU_DVRECORDFREEZE", "IDS_MAIN_MENU_DVRECORDSTROBE",
          "IDS_CAPTURESETTING_HINT_RECORDINNATIVE"},
         {"IDS_MAIN_MENU_DVRECORD", "IDS_MAIN_MENU_DVRECORDFREEZE",
          "IDS_MAIN_MENU_DVRECORDSTROBE"}},
        {"french", "réglage", {}, {}},
        {"french", "appareil", {}, {}},
        {"french", "chaîne", {}, {}},
        {"french", "capture d'image", {}, {}},
        {"french", "captures d'image", {}, {}},
        {"french", "capturer une image", {}, {}},
        {"french", "instantané", snapshotKeys + mentionsSnapshots, snapshotKeys},
        {"french",
         "bande",
         {"IDS_MAIN_MENU_DVRECORD", "IDS_MAIN_MENU_DVRECORDFREEZE", "IDS_MAIN_MENU_DVRECORDSTROBE",
          "IDS_CAPTURESETTING_HINT_RECORDINNATIVE"},
         {"IDS_MAIN_MENU_DVRECORD", "IDS_MAIN_MENU_DVRECORDFREEZE",
          "IDS_MAIN_MENU_DVRECORDSTROBE"}},
    };
    const QStringList keys = IniFile(languageFile("english.ini")).sectionKeys(Section);
    for (const Rule& rule : rules) {
        SCOPED_TRACE(std::string(rule.language) + ": " + rule.word);
        const IniFile ini(languageFile((std::string(rule.language) + ".ini").c_str()));
        const QString word = QString::fromUtf8(rule.word);
        // The word starts a word of the text: "Band" is not "Bandbreite"'s concern, but it is
        // "Bandaufnahme"'s.
        const QRegularExpression found(QStringLiteral("\\b") + QRegularExpression::escape(word),
                                       QRegularExpression::CaseInsensitiveOption);
        for (const QString& key : keys) {
            const QString text = ini.readString(Section, key, QString());
            const bool holds = found.match(text).hasMatch();
            if (holds && !rule.onlyIn.contains(key))
                ADD_FAILURE() << key.toStdString() << " = " << text.toStdString();
            if (!holds && rule.mustHoldIt.contains(key))
                ADD_FAILURE() << key.toStdString() << " lacks it: " << text.toStdString();
        }
    }
}

// Typography a reader notices: no double space in any translation, and French puts a
// no-break space before ":", "!", "?", ";" and a percent sign and inside guillemets, so that
// they never start a line or stand apart.
TEST(LanguageResources, TranslationsKeepTheirLanguagesTypography) {
    const QStringList keys = IniFile(languageFile("english.ini")).sectionKeys(Section);
    for (const char* language : {"german.ini", "french.ini"}) {
        SCOPED_TRACE(language);
        const IniFile ini(languageFile(language));
        for (const QString& key : keys) {
            const QString text = ini.readString(Section, key, QString());
            EXPECT_FALSE(text.contains(QStringLiteral("  "))) << key.toStdString();
        }
    }
    const IniFile french(languageFile("french.ini"));
    // An ordinary space or none before the sign; a percent sign that is no placeholder.
    static const QRegularExpression wrong(
        QStringLiteral("( [:!?;»])|(« )|([^\\x{a0}\\x{202f}]%(?![sdui%]))|(^%(?![sdui%]))|"
                       "(\\w[!?;])|(«\\w)|(\\w»)"));
    for (const QString& key : keys) {
        const QString text = french.readString(Section, key, QString());
        const QRegularExpressionMatch m = wrong.match(text);
        EXPECT_FALSE(m.hasMatch()) << key.toStdString() << ": " << text.toStdString() << " at \""
                                   << m.captured().toStdString() << "\"";
    }
}
