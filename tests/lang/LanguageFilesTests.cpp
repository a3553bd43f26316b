/*
 * Tests the language-folder functions against a temporary tree that holds a Lang folder and a
 * Capture.ini path. ListLanguageFiles builds the menu entries, LanguageFileNameForCaption maps a
 * caption back to a file name, and SwitchLanguageFile loads that file into the text table and
 * records it in Capture.ini. Through TextTableTest, each test starts from the built-in English
 * table, so IDS_MAIN_BUTTON_CLOSE reads "Close" until a switch succeeds.
 */
#include "LangTestUtil.h"
#include "lang/LanguageFiles.h"

#include <QDir>
#include <QTemporaryDir>

using langtest::readFile;
using langtest::TextTableTest;
using langtest::writeFile;

namespace {

// Each test gets a fresh temporary root. lang ends with a slash so file names can be appended to
// it, and config names a Capture.ini that does not exist until a test writes it.
class LanguageFilesTest : public TextTableTest {
protected:
    void SetUp() override {
        TextTableTest::SetUp();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Lang")));
        lang = root.filePath(QStringLiteral("Lang")) + u'/';
        config = root.filePath(QStringLiteral("Capture.ini"));
    }
    // Writes a one-key file with "\n" line ends holding only the close button's text, so
    // IDS_MAIN_BUTTON_CLOSE shows afterwards which file was loaded.
    void addLanguage(const QString& fileName, const QByteArray& close) {
        ASSERT_TRUE(writeFile(lang + fileName, "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=" + close + "\n"));
    }

    QTemporaryDir root;
    QString lang;
    QString config;
};

} // namespace

// The caption is the file name up to its first dot, so "pt.br.ini" lists as "pt" and ".hidden.ini"
// as an empty caption. The ".ini" ending matches in any letter case, while other endings and a
// folder named like a file are left out. The order ignores letter case, which puts "Zulu" after
// "pt".
TEST_F(LanguageFilesTest, ListsIniFilesByNameWithTheCurrentOneChecked) {
    addLanguage(QStringLiteral("german.ini"), "Schliessen");
    addLanguage(QStringLiteral("english.ini"), "Close");
    addLanguage(QStringLiteral("pt.br.ini"), "Fechar");
    addLanguage(QStringLiteral("Zulu.INI"), "Vala");
    addLanguage(QStringLiteral(".hidden.ini"), "x");
    ASSERT_TRUE(writeFile(lang + "readme.txt", "not a language"));
    ASSERT_TRUE(writeFile(lang + "english.ini.bak", "not a language"));
    ASSERT_TRUE(QDir(lang).mkdir(QStringLiteral("folder.ini")));

    struct Case {
        QString current;
        QString checked; // caption of the checked entry, or empty
    };
    // The current file is matched by file name alone, in any letter case, whatever folder it
    // names. A name without ".ini", or an empty one, checks no entry.
    const Case cases[] = {
        {lang + "german.ini", QStringLiteral("german")},
        {QStringLiteral("/elsewhere/ENGLISH.ini"), QStringLiteral("english")},
        {QStringLiteral("english"), QString()},
        {QString(), QString()},
        {lang + "pt.br.ini", QStringLiteral("pt")},
    };
    for (const Case& c : cases) {
        const QList<LanguageEntry> entries = ListLanguageFiles(lang, c.current);
        QStringList captions, fileNames, checked;
        for (const LanguageEntry& entry : entries) {
            captions << entry.caption;
            fileNames << entry.fileName;
            if (entry.current)
                checked << entry.caption;
        }
        EXPECT_EQ(captions, QStringList({"", "english", "german", "pt", "Zulu"}));
        EXPECT_EQ(fileNames, QStringList({".hidden.ini", "english.ini", "german.ini", "pt.br.ini",
                                          "Zulu.INI"}));
        EXPECT_EQ(checked, c.checked.isEmpty() ? QStringList() : QStringList{c.checked})
            << c.current.toStdString();
    }
}

// A folder that does not exist and the freshly made, empty Lang folder both give an empty list.
TEST_F(LanguageFilesTest, MissingFolderListsNothing) {
    EXPECT_TRUE(ListLanguageFiles(root.filePath(QStringLiteral("nowhere")), QString()).isEmpty());
    EXPECT_TRUE(ListLanguageFiles(lang, QString()).isEmpty());
}

// Every ampersand is dropped, doubled ones too, before ".ini" is appended, so an empty caption or
// a lone "&" yields just ".ini".
TEST_F(LanguageFilesTest, FileNameIsTheCaptionWithoutAmpersands) {
    const struct {
        const char* caption;
        const char* fileName;
    } cases[] = {
        {"english", "english.ini"},
        {"&german", "german.ini"},
        {"ge&r&&man", "german.ini"},
        {"pt", "pt.ini"},
        {"", ".ini"},
        {"&", ".ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFileNameForCaption(QString::fromUtf8(c.caption)),
                  QString::fromUtf8(c.fileName))
            << c.caption;
}

// A successful switch returns the file name and its full path, loads the texts at once and writes
// Capture.ini on the spot. The second switch replaces the value, so no trace of the first language
// remains.
TEST_F(LanguageFilesTest, SwitchLoadsTheFileAndWritesTheLanguageKeyAtOnce) {
    addLanguage(QStringLiteral("german.ini"), "Schliessen");
    addLanguage(QStringLiteral("english.ini"), "Close");

    QString name, file;
    ASSERT_TRUE(SwitchLanguageFile(lang, QStringLiteral("&german"), config, &name, &file));
    EXPECT_EQ(name, QStringLiteral("german.ini"));
    EXPECT_EQ(QFileInfo(file), QFileInfo(lang + "german.ini"));
    EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Schliessen"));
    EXPECT_TRUE(readFile(config).contains("Language=german.ini")) << readFile(config).data();

    ASSERT_TRUE(SwitchLanguageFile(lang, QStringLiteral("english"), config, &name, &file));
    EXPECT_EQ(name, QStringLiteral("english.ini"));
    EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Close"));
    EXPECT_TRUE(readFile(config).contains("Language=english.ini"));
    EXPECT_FALSE(readFile(config).contains("german"));
}

// Only the Language line of [General] changes. The comment, the blank line, the CRLF endings and
// the Language line of another section stay byte for byte.
TEST_F(LanguageFilesTest, SwitchKeepsEveryOtherLineOfCaptureIni) {
    addLanguage(QStringLiteral("german.ini"), "Schliessen");
    const QByteArray before = "; settings\r\n"
                              "[General]\r\n"
                              "Skin=skin\r\n"
                              "Language=english.ini\r\n"
                              "Left=100\r\n"
                              "\r\n"
                              "[Shot]\r\n"
                              "ShotFrame=File\r\n"
                              "Language=not this one\r\n";
    ASSERT_TRUE(writeFile(config, before));
    ASSERT_TRUE(SwitchLanguageFile(lang, QStringLiteral("german"), config, nullptr, nullptr));
    QByteArray expected = before;
    expected.replace("Language=english.ini", "Language=german.ini");
    EXPECT_EQ(readFile(config), expected);
}

TEST_F(LanguageFilesTest, CaptionWithoutItsFileChangesNothing) {
    addLanguage(QStringLiteral("pt.br.ini"), "Fechar");
    addLanguage(QStringLiteral("german.ini"), "Schliessen");
    ASSERT_TRUE(QDir(lang).mkdir(QStringLiteral("folder.ini")));
    ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("outside.ini")),
                          "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Outside\n"));
    ASSERT_TRUE(QDir(lang).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(writeFile(lang + "sub/inner.ini", "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Inner\n"));
    const QByteArray configBefore = "[General]\nLanguage=english.ini\n";
    ASSERT_TRUE(writeFile(config, configBefore));

    // "pt" comes from pt.br.ini but names pt.ini, which is not there. The rest would name a
    // folder, or a file outside the language folder or below it.
    for (const QString& caption :
         {QStringLiteral("pt"), QStringLiteral("folder"), QStringLiteral("missing"),
          QStringLiteral("../outside"), QStringLiteral("sub/inner"),
          root.filePath(QStringLiteral("outside"))}) {
        // Each refused caption must leave both out parameters, the loaded texts and Capture.ini
        // exactly as they were.
        QString name = QStringLiteral("unchanged"), file = QStringLiteral("unchanged");
        EXPECT_FALSE(SwitchLanguageFile(lang, caption, config, &name, &file))
            << caption.toStdString();
        EXPECT_EQ(name, QStringLiteral("unchanged"));
        EXPECT_EQ(file, QStringLiteral("unchanged"));
        EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Close"));
        EXPECT_EQ(readFile(config), configBefore);
    }

    // Once pt.ini exists the same caption succeeds, and a null file pointer is accepted.
    addLanguage(QStringLiteral("pt.ini"), "Fechar");
    QString name;
    EXPECT_TRUE(SwitchLanguageFile(lang, QStringLiteral("pt"), config, &name, nullptr));
    EXPECT_EQ(name, QStringLiteral("pt.ini"));
    EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Fechar"));
}

// Capture.ini cannot be created below folders that do not exist, yet the switch still reports
// success and loads the texts.
TEST_F(LanguageFilesTest, UnwritableCaptureIniStillSwitches) {
    addLanguage(QStringLiteral("german.ini"), "Schliessen");
    const QString unwritable = root.filePath(QStringLiteral("no/such/folder/Capture.ini"));
    QString name;
    EXPECT_TRUE(SwitchLanguageFile(lang, QStringLiteral("german"), unwritable, &name, nullptr));
    EXPECT_EQ(name, QStringLiteral("german.ini"));
    EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Schliessen"));
}

// With no Capture.ini present, the switch creates one with a [General] section holding the
// Language key.
TEST_F(LanguageFilesTest, CreatesCaptureIniWhenThereIsNone) {
    addLanguage(QStringLiteral("german.ini"), "Schliessen");
    ASSERT_TRUE(SwitchLanguageFile(lang, QStringLiteral("german"), config, nullptr, nullptr));
    const QByteArray written = readFile(config);
    EXPECT_TRUE(written.contains("[General]")) << written.data();
    EXPECT_TRUE(written.contains("Language=german.ini")) << written.data();
}
