/*
 * Exercises IniFile, a reader and writer of INI text that keeps every line it does not change, by
 * writing raw bytes into a temporary folder, loading them, reading values back and comparing the
 * exact bytes that flush leaves on disk. The fixture's helpers write and read whole files, so each
 * test checks byte sequences rather than parsed results alone. The tests cover lookups that ignore
 * case (the first duplicate wins; comments and malformed lines are skipped), parsing of integers
 * and locale-dependent floats, in-place edits, encodings and line endings, damaged and oversized
 * files, and places that cannot be written. Writes stay in memory until flush, so each test opens
 * a fresh IniFile on the same path to see what was actually stored.
 */
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each test gets its own QTemporaryDir, which is deleted with the fixture, so no test sees another
// test's files.
class IniFileTest : public ::testing::Test {
protected:
    // path() and writeBytes() share the default name, so a test can write with writeBytes() and
    // later reach the same file through path().
    QString path(const QString& name = QStringLiteral("test.ini")) const {
        return m_dir.filePath(name);
    }
    // Opening with WriteOnly truncates any earlier content, so loops can rewrite the same file
    // case after case. The QFile closes when it goes out of scope, which happens before any
    // IniFile is built on the returned path.
    QString writeBytes(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    // An unreadable or missing file yields an empty array, so a byte comparison against expected
    // content also fails when flush created nothing.
    static QByteArray readBytes(const QString& fileName) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    QTemporaryDir m_dir;
};

// Sentinel default: a read that returns it means the key was not found, and the loop below expects
// hasKey to be false in exactly those cases.
const QString Missing = QStringLiteral("<default>");

// The cases pin these rules: a key before any section is unreachable, even with an empty section
// name. Only the text after the first '=' is the value, trimmed of spaces and tabs, with quotes
// kept. A header without ']' is ignored, so following keys stay in the previous section. When a
// section name repeats, only its first occurrence counts, so OnlyHere is not found and StoragePath
// keeps its first value.
TEST_F(IniFileTest, ReadsStringsWithProfileSemantics) {
    const QByteArray content = "; a comment=not a key\n"
                               "Orphan=before any section\n"
                               "[General]\n"
                               "StoragePath=/home/me/Videos/Kavori/\n"
                               "  Spaced Key  =  \t spaced value \t \n"
                               "Empty=\n"
                               "Equals=a=b=c\n"
                               "Dup=first\n"
                               "dup=second\n"
                               ";Commented=1\n"
                               "no equals sign here\n"
                               "Quoted=\"kept\"\n"
                               "[ Spaced Section ]\n"
                               "Key=in spaced section\n"
                               "[Broken\n"
                               "Inside=after a broken header\n"
                               "[general]\n"
                               "StoragePath=second section of the same name\n"
                               "OnlyHere=later section\n";
    const IniFile ini(writeBytes(content));
    ASSERT_TRUE(ini.exists());

    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"General", "StoragePath", QStringLiteral("/home/me/Videos/Kavori/")},
        {"GENERAL", "storagepath", QStringLiteral("/home/me/Videos/Kavori/")},
        {"general", "STORAGEPATH", QStringLiteral("/home/me/Videos/Kavori/")},
        {"General", "Spaced Key", QStringLiteral("spaced value")},
        {"General", "Empty", QString()},
        {"General", "Equals", QStringLiteral("a=b=c")},
        {"General", "Dup", QStringLiteral("first")},
        {"General", "Commented", Missing},
        {"General", "no equals sign here", Missing},
        {"General", "Quoted", QStringLiteral("\"kept\"")},
        {"General", "Orphan", Missing},
        {"", "Orphan", Missing},
        {"Spaced Section", "Key", QStringLiteral("in spaced section")},
        {"General", "Inside", Missing},
        {"Spaced Section", "Inside", QStringLiteral("after a broken header")},
        {"Spaced Section", "[Broken", Missing},
        {"General", "OnlyHere", Missing},
        {"Nowhere", "Key", Missing},
    };
    // SCOPED_TRACE prefixes any failure with section/key, so the failing row can be identified in
    // the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const QString section = QString::fromLatin1(c.section);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(ini.readString(section, key, Missing), c.expected);
        // hasKey must agree with readString: true exactly when the read did not fall back to the
        // default.
        EXPECT_EQ(ini.hasKey(section, key), c.expected != Missing);
    }
    // Keys of the first matching section, in file order and with the file's spelling; "dup" is
    // left out because it repeats "Dup" when case is ignored, and "Inside" is absent because it
    // belongs to Spaced Section.
    EXPECT_EQ(ini.sectionKeys(QStringLiteral("general")),
              QStringList({"StoragePath", "Spaced Key", "Empty", "Equals", "Dup", "Quoted"}));
}

// Integers: optional sign, surrounding blanks, leading zeros read as decimal (007 is 7), and 0x
// with at most eight hex digits read as a 32-bit pattern (0xFFFFFFFF gives -1). Overflow, trailing
// text, decimals, exponents and empty text give the default 77. Among these rows, only "0" reads
// as false; every other value, even unparsable text or an empty one, reads as true.
TEST_F(IniFileTest, ReadsIntegersBooleansAndFloats) {
    struct Case {
        const char* text;
        int integer;  // read with default 77
        bool boolean; // read with default true
    };
    const Case cases[] = {
        {"0", 0, false},
        {"42", 42, true},
        {"  42  ", 42, true},
        {"-180", -180, true},
        {"+7", 7, true},
        {"007", 7, true},
        {"0x1F", 31, true},
        {"0X1f", 31, true},
        {"0xFFFFFFFF", -1, true},
        {"0x7FFFFFFF", 2147483647, true},
        {"0x", 77, true},
        {"0x123456789", 77, true},
        {"0xG1", 77, true},
        {"0x0x10", 77, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", 77, true},
        {"99999999999999999999", 77, true},
        {"12abc", 77, true},
        {"abc", 77, true},
        {"1.5", 77, true},
        {"1e3", 77, true},
        {"", 77, true},
        {"- 5", 77, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case rewrites the same test.ini with one section S holding one key K.
        const QString file = writeBytes(QByteArray("[S]\nK=") + c.text + "\n");
        const IniFile ini(file);
        // The lower-case names also check that the lookup ignores case.
        EXPECT_EQ(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), 77), c.integer);
        EXPECT_EQ(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), c.boolean);
    }
    // none.ini is never created, so both reads must return the caller's default.
    const IniFile empty(path(QStringLiteral("none.ini")));
    EXPECT_FALSE(empty.readBool(QStringLiteral("S"), QStringLiteral("K"), false));
    EXPECT_EQ(empty.readInteger(QStringLiteral("S"), QStringLiteral("K"), -1), -1);
}

// Reading with the C locale accepts only a dot, plus exponents, and rejects "nan" and "inf". With
// German, both comma and dot are accepted, but a group separator ("1.000,5") is rejected. Writing
// uses the locale's decimal separator, no group separator (12345,5), no trailing zeros (30) and up
// to 15 significant digits (1/3 gives fifteen threes).
TEST_F(IniFileTest, FloatsFollowTheLocaleNotation) {
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* text;
        double expected; // read with default -1
    };
    const auto C = QLocale::C;
    const auto German = QLocale::German;
    const Case cases[] = {
        {C, QLocale::AnyTerritory, "29.97", 29.97}, {C, QLocale::AnyTerritory, "29,97", -1},
        {C, QLocale::AnyTerritory, "1e2", 100},     {C, QLocale::AnyTerritory, "fast", -1},
        {C, QLocale::AnyTerritory, "", -1},         {C, QLocale::AnyTerritory, "nan", -1},
        {C, QLocale::AnyTerritory, "inf", -1},      {German, QLocale::Germany, "29,97", 29.97},
        {German, QLocale::Germany, "29.97", 29.97}, {German, QLocale::Germany, "1.000,5", -1},
        {German, QLocale::Germany, "25", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini(writeBytes(QByteArray("[Device]\nFrameRate=") + c.text + "\n"));
        // The locale is set after construction and before readFloat, so the read uses it instead
        // of whatever IniFile starts with.
        ini.setLocale(QLocale(c.language, c.territory));
        EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("Device"), QStringLiteral("FrameRate"), -1),
                         c.expected);
    }

    struct WriteCase {
        QLocale locale;
        double value;
        const char* text;
    };
    const WriteCase writes[] = {
        {QLocale::c(), 29.97, "29.97"},
        {QLocale::c(), 30, "30"},
        {QLocale::c(), 1.0 / 3.0, "0.333333333333333"},
        {QLocale(QLocale::German, QLocale::Germany), 29.97, "29,97"},
        {QLocale(QLocale::German, QLocale::Germany), 12345.5, "12345,5"},
    };
    for (const WriteCase& w : writes) {
        SCOPED_TRACE(w.text);
        const QString file = path(QStringLiteral("float.ini"));
        // Removing the file first makes each write start from an empty document, so the output is
        // exactly one section and one key.
        QFile::remove(file);
        IniFile ini(file);
        ini.setLocale(w.locale);
        ini.writeFloat(QStringLiteral("Device"), QStringLiteral("FrameRate"), w.value);
        ASSERT_TRUE(ini.flush());
        EXPECT_EQ(readBytes(file), QByteArray("[Device]\nFrameRate=") + w.text + "\n");
        // A fresh reader with the same locale must recover the written value within 1e-12, which
        // the 15-digit output allows for 1/3.
        IniFile back(file);
        back.setLocale(w.locale);
        EXPECT_NEAR(back.readFloat(QStringLiteral("Device"), QStringLiteral("FrameRate"), -1),
                    w.value, 1e-12);
    }
}

// Rules shown by the expected bytes: a replaced key stays on its line, keeping the file's spelling
// ("width", "StoragePath") but losing blanks around '=' and the value. New keys go right after the
// last key line of their section, ahead of its trailing blank lines (Height before the blank,
// Added before the two blanks). New sections are appended at the end in the order they were first
// written. Booleans are stored as 1 and 0, and comments and unknown keys are kept untouched.
TEST_F(IniFileTest, ReplacesValuesInPlaceAndKeepsEveryOtherLine) {
    const QByteArray before = "; Settings of the capture program\n"
                              "[General]\n"
                              "StoragePath=/old/\n"
                              "  ; indented comment\n"
                              "Unknown=kept as is\n"
                              "  width =  100  \n"
                              "\n"
                              "[Extra]\n"
                              "Foreign=1\n"
                              "\n"
                              "\n"
                              "[Device]\n"
                              "TVChannel=5\n";
    const QString file = writeBytes(before);
    IniFile ini(file);
    ini.writeString(QStringLiteral("general"), QStringLiteral("STORAGEPATH"),
                    QStringLiteral("/new/"));
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("Width"), 640);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("Height"), 480);
    ini.writeString(QStringLiteral("Extra"), QStringLiteral("Added"), QStringLiteral("x"));
    ini.writeInteger(QStringLiteral("Device"), QStringLiteral("TVChannel"), 7);
    ini.writeBool(QStringLiteral("Device"), QStringLiteral("IsFrequencyOverride"), true);
    ini.writeString(QStringLiteral("Shot"), QStringLiteral("ShotFrame"), QStringLiteral("File"));
    ini.writeString(QStringLiteral("Overlay"), QStringLiteral("OverlayText"), QStringLiteral("Hi"));
    ini.writeBool(QStringLiteral("Shot"), QStringLiteral("Flag"), false);
    ASSERT_TRUE(ini.flush());

    const QByteArray after = "; Settings of the capture program\n"
                             "[General]\n"
                             "StoragePath=/new/\n"
                             "  ; indented comment\n"
                             "Unknown=kept as is\n"
                             "width=640\n"
                             "Height=480\n"
                             "\n"
                             "[Extra]\n"
                             "Foreign=1\n"
                             "Added=x\n"
                             "\n"
                             "\n"
                             "[Device]\n"
                             "TVChannel=7\n"
                             "IsFrequencyOverride=1\n"
                             "[Shot]\n"
                             "ShotFrame=File\n"
                             "Flag=0\n"
                             "[Overlay]\n"
                             "OverlayText=Hi\n";
    EXPECT_EQ(readBytes(file), after);

    // Writing the same values again changes nothing.
    IniFile again(file);
    again.writeString(QStringLiteral("General"), QStringLiteral("StoragePath"),
                      QStringLiteral("/new/"));
    again.writeInteger(QStringLiteral("Shot"), QStringLiteral("Flag"), 0);
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(readBytes(file), after);
}

// Only the text before the first CR or LF of a value is stored, so a value cannot add lines such
// as a new [General] section; "a\rb" is stored as "a".
TEST_F(IniFileTest, KeepsOnlyTheFirstLineOfAValue) {
    const QString file = path();
    IniFile ini(file);
    ini.writeString(QStringLiteral("Overlay"), QStringLiteral("OverlayText"),
                    QStringLiteral("first line\r\n[General]\nStoragePath=/etc/"));
    ini.writeString(QStringLiteral("Overlay"), QStringLiteral("Other"), QStringLiteral("a\rb"));
    ASSERT_TRUE(ini.flush());
    EXPECT_EQ(readBytes(file), QByteArray("[Overlay]\nOverlayText=first line\nOther=a\n"));
    const IniFile back(file);
    // No StoragePath under General proves that the text after the line break did not reach the
    // file as lines of its own.
    EXPECT_FALSE(back.hasKey(QStringLiteral("General"), QStringLiteral("StoragePath")));
    EXPECT_EQ(back.readString(QStringLiteral("Overlay"), QStringLiteral("OverlayText"), Missing),
              QStringLiteral("first line"));
}

TEST_F(IniFileTest, ReadsAndKeepsEncodingsAndLineEndings) {
    const QString text = QStringLiteral("[General]\r\nTitle=Grüße ½\r\nStoragePath=/x/\r\n");
    // The encoder writes no BOM itself; the table puts the BOM in front by hand so that each case
    // controls it exactly.
    const auto utf16 = [](const QString& s, QStringEncoder::Encoding encoding) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder.encode(s));
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray bom;
    };
    // An LF-only copy of the text, used for the plain-LF case and for UTF-16BE, so both
    // line-ending styles are covered.
    const QString lf = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const Case cases[] = {
        {"UTF-8 CR LF", text.toUtf8(), QByteArray()},
        {"UTF-8 LF", lf.toUtf8(), QByteArray()},
        {"UTF-8 BOM", "\xEF\xBB\xBF" + text.toUtf8(), "\xEF\xBB\xBF"},
        {"UTF-16LE BOM", "\xFF\xFE" + utf16(text, QStringEncoder::Utf16LE), "\xFF\xFE"},
        {"UTF-16BE BOM", "\xFE\xFF" + utf16(lf, QStringEncoder::Utf16BE), "\xFE\xFF"},
        {"Latin-1", text.toLatin1(), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeBytes(c.bytes);
        IniFile ini(file);
        EXPECT_EQ(ini.readString(QStringLiteral("general"), QStringLiteral("title"), Missing),
                  QStringLiteral("Grüße ½"));
        EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("StoragePath"), Missing),
                  QStringLiteral("/x/"));

        ini.writeString(QStringLiteral("General"), QStringLiteral("StoragePath"),
                        QStringLiteral("/ä/"));
        ini.writeString(QStringLiteral("Overlay"), QStringLiteral("OverlayText"),
                        QStringLiteral("é"));
        ASSERT_TRUE(ini.flush());
        const QByteArray written = readBytes(file);
        EXPECT_TRUE(written.startsWith(c.bom));
        // For files without a BOM, none may be added. The line-ending style of the original is
        // reused for the new lines too.
        if (c.bom.isEmpty()) {
            EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
            const bool crlf = c.bytes.contains("\r\n");
            // Five lines after the edit: [General], Title, StoragePath, and the appended [Overlay]
            // and OverlayText. In a CR LF file all five end in CR LF; otherwise none do.
            EXPECT_EQ(written.count("\r\n"), crlf ? 5 : 0);
            EXPECT_EQ(written.count('\n'), 5);
        }
        // The same bytes for the lines that were not touched, in the file's own encoding.
        const IniFile back(file);
        EXPECT_EQ(back.readString(QStringLiteral("General"), QStringLiteral("Title"), Missing),
                  QStringLiteral("Grüße ½"));
        EXPECT_EQ(
            back.readString(QStringLiteral("General"), QStringLiteral("StoragePath"), Missing),
            QStringLiteral("/ä/"));
        EXPECT_EQ(
            back.readString(QStringLiteral("Overlay"), QStringLiteral("OverlayText"), Missing),
            QStringLiteral("é"));
    }

    // Latin-1 stays Latin-1 while it can hold the text, and becomes UTF-8 when it cannot.
    const QString latin = writeBytes(QStringLiteral("[A]\nName=Grüße\n").toLatin1());
    {
        IniFile ini(latin);
        // ß fits in Latin-1, so the appended line uses Latin-1 and the untouched Name line keeps
        // its bytes.
        ini.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("ß"));
        ASSERT_TRUE(ini.flush());
        EXPECT_EQ(readBytes(latin), QStringLiteral("[A]\nName=Grüße\nB=ß\n").toLatin1());
    }
    {
        IniFile ini(latin);
        // € has no Latin-1 form, so the whole file, the untouched Name line included, is rewritten
        // as UTF-8.
        ini.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("€"));
        ASSERT_TRUE(ini.flush());
        EXPECT_EQ(readBytes(latin), QStringLiteral("[A]\nName=Grüße\nB=€\n").toUtf8());
    }
    // Once the only byte that was not UTF-8 is replaced, Latin-1 bytes that form UTF-8 would
    // read back as other text: such a file is written as UTF-8 too.
    const QString lone = writeBytes(QByteArray("[A]\nName=\xE9\n"));
    {
        IniFile ini(lone);
        ini.writeString(QStringLiteral("A"), QStringLiteral("Name"), QStringLiteral("Ã©"));
        ASSERT_TRUE(ini.flush());
        // A fresh IniFile must return the written text unchanged, which requires that the file was
        // saved as UTF-8 rather than as Latin-1 bytes that would then be decoded differently.
        EXPECT_EQ(IniFile(lone).readString(QStringLiteral("A"), QStringLiteral("Name"), Missing),
                  QStringLiteral("Ã©"));
    }
}

// Each damaged input must load without failing, must give the expected Width (or -1), and must
// accept a new Height that reads back after flush. A last line without a newline is still read
// (64), an unfinished header is ignored, and lone CR ends lines (33).
TEST_F(IniFileTest, SurvivesBadFiles) {
    QByteArray binary;
    // Deterministic byte noise of 70000 bytes, the same on every run.
    for (int i = 0; i < 70000; ++i)
        binary.append(char((i * 7919 + 13) % 256));
    static const char nullBytes[] = "[General]\0Width=12\0\0\n\xFF\xFE";
    // Subtracting one drops only the literal's terminating NUL, while the (pointer, size)
    // constructor keeps the embedded NUL bytes that a plain C-string constructor would cut at.
    const QByteArray nulls(nullBytes, sizeof nullBytes - 1);
    struct Case {
        const char* name;
        QByteArray bytes;
        int width; // read with default -1
    };
    const Case cases[] = {
        {"empty", QByteArray(), -1},
        {"only a BOM", "\xEF\xBB\xBF", -1},
        {"UTF-16 BOM with an odd byte", QByteArray("\xFF\xFE[\0G", 5), -1},
        {"truncated in a line", "[General]\nWidth=64", 64},
        {"truncated in a header", "[General]\nWidth=64\n[Dev", 64},
        {"binary", binary, -1},
        {"NUL bytes", nulls, -1},
        {"only line breaks", QByteArray(5000, '\n'), -1},
        {"lone CR line ends", "[General]\rWidth=33\rHeight=2\r", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeBytes(c.bytes);
        IniFile ini(file);
        // exists() reports the file's presence, so it is true even for an empty or garbage file.
        EXPECT_TRUE(ini.exists());
        EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("Width"), -1), c.width);
        ini.writeInteger(QStringLiteral("General"), QStringLiteral("Height"), 480);
        EXPECT_TRUE(ini.flush());
        const IniFile back(file);
        // After the rewrite, the new Height and the original Width (or its absence) must both read
        // back, so flush keeps a damaged file readable.
        EXPECT_EQ(back.readInteger(QStringLiteral("General"), QStringLiteral("Height"), -1), 480);
        EXPECT_EQ(back.readInteger(QStringLiteral("General"), QStringLiteral("Width"), -1),
                  c.width);
    }
}

// A missing file acts as an empty document: reads give defaults, writes stay in memory, and only
// flush creates the file, with LF line ends and no BOM.
TEST_F(IniFileTest, MissingFileIsEmptyAndIsCreatedByFlush) {
    const QString file = path(QStringLiteral("new.ini"));
    IniFile ini(file);
    EXPECT_FALSE(ini.exists());
    EXPECT_FALSE(ini.hasSection(QStringLiteral("General")));
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Language"),
                             QStringLiteral("english.ini")),
              QStringLiteral("english.ini"));
    ini.writeString(QStringLiteral("General"), QStringLiteral("Language"),
                    QStringLiteral("german.ini"));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(ini.flush());
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(readBytes(file), QByteArray("[General]\nLanguage=german.ini\n"));
}

TEST_F(IniFileTest, UnwritablePlacesReportFailureAndKeepTheFile) {
    // A file in a folder that cannot exist (its parent is a file): fails even for root.
    writeBytes("not a folder", QStringLiteral("plain"));
    // The parent "plain" is an ordinary file, so the folder for Capture.ini cannot exist and flush
    // must fail.
    IniFile inFile(path(QStringLiteral("plain/Capture.ini")));
    inFile.writeInteger(QStringLiteral("General"), QStringLiteral("Width"), 1);
    EXPECT_FALSE(inFile.flush());
    EXPECT_FALSE(inFile.exists());

    // A folder in the place of the file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini")));
    IniFile folder(path(QStringLiteral("folder.ini")));
    // exists() is false for a directory, and the failed flush must leave that directory in place.
    EXPECT_FALSE(folder.exists());
    folder.writeInteger(QStringLiteral("General"), QStringLiteral("Width"), 1);
    EXPECT_FALSE(folder.flush());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder.ini"))).isDir());

    // A read-only file keeps its content (root may write it anyway; then it holds the value).
    const QString readOnly = writeBytes("[General]\nWidth=5\n", QStringLiteral("ro.ini"));
    // Only read permission for owner and group, so flush cannot replace the content unless the
    // process runs as root.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    IniFile ro(readOnly);
    ro.writeInteger(QStringLiteral("General"), QStringLiteral("Width"), 6);
    const bool written = ro.flush();
    EXPECT_EQ(readBytes(readOnly),
              written ? QByteArray("[General]\nWidth=6\n") : QByteArray("[General]\nWidth=5\n"));
    // Root ignores file permissions, so failure is required only for other users; the byte check
    // above already covers both outcomes.
    if (geteuid() != 0) {
        EXPECT_FALSE(written);
    }
}

// Each case puts [General] first, then filler past MaxFileSize or MaxLines, then a [Tail] section.
// Width must still be read while Tail is not, and the rewritten file must stay within both limits,
// so nothing past the limit is carried over.
TEST_F(IniFileTest, HugeFileIsReadUpToTheLimit) {
    struct Case {
        const char* name;
        QByteArray fillerLine;
        qint64 fillerLines;
    };
    const Case cases[] = {
        {"over the size limit", QByteArray(1000, 'x') + "=y\n",
         (IniFile::MaxFileSize + 4 * 1024 * 1024) / 1003},
        {"over the line limit", "x=y\n", qint64(IniFile::MaxLines) + 1000},
        {"over both with empty lines", "\n", IniFile::MaxFileSize + 100},
    };
    const QString file = path(QStringLiteral("huge.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope closes the QFile so that every byte is on disk before IniFile opens
            // the file.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("[General]\nWidth=800\n[Filler]\n");
            // The filler is written in blocks of 1024 lines, then the remainder one line at a
            // time, so the total is exactly fillerLines without millions of small writes.
            const QByteArray block = c.fillerLine.repeated(1024);
            qint64 written = 0;
            for (; written + 1024 <= c.fillerLines; written += 1024)
                out.write(block);
            for (; written < c.fillerLines; ++written)
                out.write(c.fillerLine);
            out.write("[Tail]\nKey=beyond the limit\n");
        }
        IniFile ini(file);
        EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("Width"), -1), 800);
        EXPECT_FALSE(ini.hasSection(QStringLiteral("Tail")));
        ini.writeInteger(QStringLiteral("General"), QStringLiteral("Width"), 640);
        ASSERT_TRUE(ini.flush());
        EXPECT_LE(QFileInfo(file).size(), IniFile::MaxFileSize);
        const IniFile back(file);
        EXPECT_EQ(back.readInteger(QStringLiteral("General"), QStringLiteral("Width"), -1), 640);
        // The newline count bounds the line count of the rewritten file by MaxLines.
        EXPECT_LE(readBytes(file).count('\n'), IniFile::MaxLines);
    }
}

} // namespace
