/*
 * Tests LoadLanguage, which reads the [LANGRES] section of a language file and overwrites the
 * matching texts of the shared table. Files are written into a temporary folder. ResetTextTable
 * runs before each test and in most loops, so every check starts from the built-in English. Keys
 * absent from a file, unusable paths and damaged content leave the other texts as they were.
 */
#include "LangTestUtil.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

using langtest::english;
using langtest::findKey;
using langtest::fullLanguageFile;
using langtest::TextTableTest;
using langtest::writeFile;

namespace {

class LoadLanguageTest : public TextTableTest {
protected:
    // EXPECT is used rather than ASSERT because a fatal gtest assertion cannot appear in a
    // function returning a value. The path is returned even when the write failed.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

// Compares by the address of each key's QString, so the set names the texts a test expects to
// change. Every other text must still equal its English default.
void expectEnglishExcept(const QSet<const QString*>& changed) {
    for (const TextKey& key : TextTable()) {
        if (!changed.contains(key.text)) {
            EXPECT_EQ(*key.text, english(key)) << key.name;
        }
    }
}

} // namespace

TEST_F(LoadLanguageTest, OneKeyFileChangesOnlyThatKey) {
    LoadLanguage(file("fr.ini", "[LANGRES]\r\nIDS_MAIN_BUTTON_CLOSE=Fermer\r\n"));
    EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Fermer"));
    expectEnglishExcept({&IDS_MAIN_BUTTON_CLOSE});
}

// Loading overwrites only the keys a file names. After the full file, the small one changes the
// close button, and every other key keeps its "full:" text instead of going back to English.
TEST_F(LoadLanguageTest, KeysMissingFromTheFileKeepThePreviousLanguage) {
    const QString small = file("fr.ini", "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Fermer\n");
    const QString full = file("full.ini", fullLanguageFile("full:"));

    LoadLanguage(small);
    LoadLanguage(full);
    for (const TextKey& key : TextTable())
        EXPECT_EQ(*key.text, QStringLiteral("full:") + QLatin1String(key.name)) << key.name;

    LoadLanguage(small);
    EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Fermer"));
    for (const TextKey& key : TextTable()) {
        if (key.text != &IDS_MAIN_BUTTON_CLOSE) {
            EXPECT_EQ(*key.text, QStringLiteral("full:") + QLatin1String(key.name)) << key.name;
        }
    }
}

// Resetting before each case keeps an earlier value from hiding one that failed to load. An empty
// value clears the text rather than keeping the English. In "##133" the break starts at the second
// hash, leaving "#" before it and "3" after.
TEST_F(LoadLanguageTest, ValuesAreTrimmedAndLineBreaksExpanded) {
    struct Case {
        QByteArray line; // the value as it stands in the file
        QString expected;
    };
    const Case cases[] = {
        {"Zwei#13Zeilen", QStringLiteral("Zwei\r\nZeilen")},
        {"   Blanks around   ", QStringLiteral("Blanks around")},
        {"\tTabbed\t", QStringLiteral("Tabbed")},
        {"#13#13", QStringLiteral("\r\n\r\n")},
        {"a #13 b", QStringLiteral("a \r\n b")},
        {"##133", QStringLiteral("#\r\n3")},
        {"#1 3", QStringLiteral("#1 3")},
        {"", QString()},
    };
    for (const Case& c : cases) {
        ResetTextTable();
        LoadLanguage(file("case.ini", "[LANGRES]\nIDS_MAIN_LABEL_EXPLAIN=" + c.line + "\n"));
        EXPECT_EQ(IDS_MAIN_LABEL_EXPLAIN, c.expected) << c.line.toStdString();
    }
}

// Section and key names match in any letter case. A known key under another section is not read,
// and an unknown key is skipped.
TEST_F(LoadLanguageTest, KeysAndSectionInAnyLetterCaseOtherSectionsIgnored) {
    LoadLanguage(file("mixed.ini", "[Other]\n"
                                   "IDS_MAIN_BUTTON_HELP=wrong section\n"
                                   "[langres]\n"
                                   "ids_main_button_close=Fermer\n"
                                   "Ids_Main_Button_Min=Reduire\n"
                                   "UNKNOWN_KEY=ignored\n"));
    EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Fermer"));
    EXPECT_EQ(IDS_MAIN_BUTTON_MIN, QStringLiteral("Reduire"));
    EXPECT_EQ(IDS_MAIN_BUTTON_HELP, QStringLiteral("Help"));
}

// A missing file, a folder and an empty path each count as no file, so the French close text from
// the first load must survive.
TEST_F(LoadLanguageTest, NoFileAtThePathLeavesTheTableAlone) {
    LoadLanguage(file("fr.ini", "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Fermer\n"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    for (const QString& path : {dir.filePath(QStringLiteral("missing.ini")),
                                dir.filePath(QStringLiteral("folder.ini")), QString()}) {
        LoadLanguage(path);
        EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, QStringLiteral("Fermer")) << path.toStdString();
        expectEnglishExcept({&IDS_MAIN_BUTTON_CLOSE});
    }
}

TEST_F(LoadLanguageTest, DamagedFilesNeverBreakTheTable) {
    QByteArray binary(64 * 1024, '\0');
    // The fixed seed gives the same random bytes on every run.
    QRandomGenerator random(1234);
    for (char& byte : binary)
        byte = char(random.bounded(256));

    // A value reaching past the size IniFile reads at most: the part before it still counts.
    QByteArray huge = "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Fermer\n; ";
    huge += QByteArray(20 * 1024 * 1024, 'x');
    huge += "\nIDS_MAIN_BUTTON_MIN=after the limit\n";

    // The nul inside the value stays in the file, because only the array's final terminator is
    // dropped.
    static const char withNul[] = "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Fer\0mer\n";

    struct Case {
        const char* name;
        QByteArray bytes;
        QString close; // IDS_MAIN_BUTTON_CLOSE afterwards
    };
    const Case cases[] = {
        {"empty", QByteArray(), QStringLiteral("Close")},
        {"binary", binary, QStringLiteral("Close")},
        {"only a header", "[LANGRES]", QStringLiteral("Close")},
        {"no newline at end", "[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Fermer", QStringLiteral("Fermer")},
        {"nul bytes", QByteArray(withNul, sizeof(withNul) - 1), QString()}, // any text will do
        {"huge", huge, QStringLiteral("Fermer")},
    };
    for (const Case& c : cases) {
        ResetTextTable();
        LoadLanguage(file("damaged.ini", c.bytes));
        // A null expected text skips the close-button check. IDS_MAIN_BUTTON_MIN is also excused
        // from the English check, because the huge case may or may not reach it.
        if (!c.close.isNull()) {
            EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, c.close) << c.name;
        }
        expectEnglishExcept({&IDS_MAIN_BUTTON_CLOSE, &IDS_MAIN_BUTTON_MIN});
    }
}

// Cuts the file inside the value of IDS_MAIN_BUTTON_STOP. Since fullLanguageFile writes keys in
// table order, the keys before it load fully, it gets the cut value "full:IDS_MAI", and later keys
// stay English.
TEST_F(LoadLanguageTest, TruncatedFileLoadsTheKeysBeforeTheCut) {
    QByteArray full = fullLanguageFile("full:");
    const QByteArray cutKey = "IDS_MAIN_BUTTON_STOP=full:IDS_MAI";
    const qsizetype cut = full.indexOf(cutKey);
    ASSERT_GT(cut, 0);
    full.truncate(cut + cutKey.size());
    LoadLanguage(file("cut.ini", full));

    bool beforeCut = true;
    for (const TextKey& key : TextTable()) {
        if (key.text == &IDS_MAIN_BUTTON_STOP) {
            EXPECT_EQ(*key.text, QStringLiteral("full:IDS_MAI"));
            beforeCut = false;
        } else if (beforeCut) {
            EXPECT_EQ(*key.text, QStringLiteral("full:") + QLatin1String(key.name)) << key.name;
        } else {
            EXPECT_EQ(*key.text, english(key)) << key.name;
        }
    }
}

// The same two keys are written as UTF-8 with and without BOM, UTF-16 in both byte orders with
// BOM, and Latin-1. The Latin-1 case drops the euro sign, which that encoding cannot hold, and the
// second key checks that "#13" expands in every encoding.
TEST_F(LoadLanguageTest, ReadsEveryEncodingALanguageFileComesIn) {
    const QString text = QStringLiteral("[LANGRES]\r\nIDS_MAIN_BUTTON_CLOSE=Schließen Ä€\r\n"
                                        "IDS_MAIN_BUTTON_MIN=Größe#13ändern\r\n");
    auto encode = [&](QStringConverter::Encoding encoding, QStringConverter::Flags flags) {
        QStringEncoder encoder(encoding, flags);
        return QByteArray(encoder(text));
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QString close;
    };
    const Case cases[] = {
        {"UTF-8", text.toUtf8(), QStringLiteral("Schließen Ä€")},
        {"UTF-8 with BOM", encode(QStringConverter::Utf8, QStringConverter::Flag::WriteBom),
         QStringLiteral("Schließen Ä€")},
        {"UTF-16 LE with BOM", encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom),
         QStringLiteral("Schließen Ä€")},
        {"UTF-16 BE with BOM", encode(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom),
         QStringLiteral("Schließen Ä€")},
        {"Latin-1", QString(text).remove(u'€').toLatin1(), QStringLiteral("Schließen Ä")},
    };
    for (const Case& c : cases) {
        ResetTextTable();
        LoadLanguage(file("enc.ini", c.bytes));
        EXPECT_EQ(IDS_MAIN_BUTTON_CLOSE, c.close) << c.name;
        EXPECT_EQ(IDS_MAIN_BUTTON_MIN, QStringLiteral("Größe\r\nändern")) << c.name;
    }
}
