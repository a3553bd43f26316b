#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

// An INI file with the semantics of the Windows private-profile functions that Capture.ini,
// the language files and Skin.ini were written for: sections and keys compared without
// regard to letter case, the first of duplicate sections or keys wins, blanks around names
// and values dropped, only the first line of a value exists, values replaced in place with
// every other line (comments, unknown keys, blank lines) kept, new keys appended at the end
// of their section and new sections at the end of the file.
//
// The whole file is read on construction (at most MaxFileSize bytes and MaxLines lines, so a
// huge or binary file costs bounded memory and time; what lies beyond is neither read nor
// written back) and written back by flush(), in the encoding and with the line ending it was
// read with. Not thread-safe: one owner at a time.
class IniFile {
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    static constexpr int MaxLines = 1 << 20;

    // Reads the file if it exists; a missing or unreadable file is an empty one.
    explicit IniFile(const QString& fileName);

    QString fileName() const { return m_fileName; }
    // The file existed when read, or has been written by flush().
    bool exists() const { return m_exists; }

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sectionKeys(const QString& section) const;

    // A present key with an empty value reads as the empty text, not as the default.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal after "0x"; anything else (also out of the 32-bit range)
    // reads as def.
    int readInteger(const QString& section, const QString& key, int def) const;
    // An integer; non-zero is true.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // In the notation of locale() (the user's, by default); "C" notation is accepted too.
    double readFloat(const QString& section, const QString& key, double def) const;

    // Only the first line of value is stored: a line break can never start a line of its own
    // in the file.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "1" / "0"
    // Up to 15 significant digits, with the decimal separator of locale().
    void writeFloat(const QString& section, const QString& key, double value);

    // Writes the whole file (to a temporary file that replaces it, or in place where the
    // folder does not allow that). False when it could not be written; the file then keeps
    // its previous content.
    bool flush();

    // The notation of floats; QLocale::system() unless set.
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale& locale);

    // Integer text as readInteger takes it: decimal, or hexadecimal after "0x" (up to eight
    // digits, wrapping into the signed range as the profile functions do). ok says whether
    // the whole text was a number.
    static int parseInteger(const QString& text, bool* ok);

private:
    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };

    // A line is a span of m_text as read, or an entry of m_edits once written.
    struct Line {
        qint32 start = 0;
        qint32 length = 0;
        qint32 edit = -1;
    };
    struct Section {
        QString name; // between the brackets; empty for the lines before the first header
        Line header;  // absent (length 0, no edit) for the lines before the first header
        bool hasHeader = false;
        std::vector<Line> lines;      // the header line is not among them
        QHash<QString, int> keyIndex; // case-folded key -> first line holding it
    };

    QStringView text(const Line& line) const;
    void setText(Line& line, const QString& text);
    void parse();
    const Line* findLine(const QString& section, const QString& key) const;
    Section& sectionForWrite(const QString& section);
    QByteArray encode(const QString& text) const;
    QString serialize() const;

    QString m_fileName;
    bool m_exists = false;
    Encoding m_encoding = Encoding::Utf8;
    QString m_lineEnd = QStringLiteral("\n");
    QLocale m_locale;
    QString m_text;
    QStringList m_edits;
    std::vector<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // case-folded name -> first section of that name
};
