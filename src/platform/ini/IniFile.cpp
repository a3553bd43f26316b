/*
 * Reads an INI file into memory, edits it line by line and writes it back. The constructor bounds
 * the read and detects the encoding from a byte-order mark or by trying UTF-8. parse() then splits
 * the text into sections whose lines are spans of m_text, indexed per section by case-folded key.
 * Writes move a line's text into m_edits or insert new lines, so spans already taken stay valid.
 * serialize() rebuilds the text with the line ending found on reading, and flush() encodes and
 * saves it.
 */
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The profile functions drop spaces and tabs around names and values (and the DOS end-of-file
// character); other control characters and non-breaking spaces belong to the text.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f' || u == 0x1A;
}

// Returns a view into text, so the caller's string must outlive it; for example "\t a \x1A" comes
// back as "a", and an all-blank text as an empty view.
QStringView trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString fold(QStringView name) {
    return trimBlanks(name).toString().toCaseFolded();
}

// Cuts at the first CR or LF, so "a\r\nb" keeps "a"; a value with no break is returned whole.
QString firstLine(const QString& value) {
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\r' || value[i] == u'\n')
            return value.left(i);
    }
    return value;
}

bool isHexDigits(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return !text.isEmpty();
}

// Group separators are left out when writing and refused when reading, so in an English locale
// "1,234" does not read as 1234.
QLocale numberLocale(QLocale locale) {
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

IniFile::IniFile(const QString& fileName)
    : m_fileName(fileName), m_locale(numberLocale(QLocale::system())) {
    QFileInfo info(fileName);
    m_exists = info.isFile();
    if (!m_exists)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // read(n) sets n bytes aside before it reads, so ask for the file's size rather than the
    // limit: 16 MiB for every settings read costs time, and far more under a memory checker.
    // A file that grew since its size was taken is read on up to the limit.
    QByteArray data = file.read(std::min(file.size(), MaxFileSize));
    if (data.size() < MaxFileSize && !file.atEnd())
        data += file.read(MaxFileSize - data.size());
    const bool truncated = !file.atEnd();

    QString text;
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(data.constData() + 3, data.size() - 3);
    } else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        m_encoding = data.startsWith("\xFF\xFE") ? Encoding::Utf16LE : Encoding::Utf16BE;
        QStringDecoder decoder(m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE
                                                               : QStringDecoder::Utf16BE);
        // The length after the mark is rounded down to whole code units: 2 + 7 bytes decode the 6
        // bytes after the mark.
        text = decoder.decode(QByteArrayView(data).sliced(2, (data.size() - 2) & ~qsizetype(1)));
    } else {
        // A file cut at the size limit may end inside a character; judge the encoding by the
        // complete lines only.
        if (truncated) {
            const qsizetype lastBreak = data.lastIndexOf('\n');
            data.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(data);
        // One invalid sequence anywhere turns the whole file Latin-1, which decodes every byte;
        // otherwise the default UTF-8 stays.
        if (decoder.hasError()) {
            m_encoding = Encoding::Latin1;
            text = QString::fromLatin1(data);
        }
    }
    if (truncated) {
        // Drops the partial last line in every encoding; taking the later of LF and CR keeps a
        // CR-only file's last complete line.
        const qsizetype lastBreak = std::max(text.lastIndexOf(u'\n'), text.lastIndexOf(u'\r'));
        text.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
    }
    m_text = std::move(text);
    parse();
}

// Spans index m_text as it was parsed, so m_text must not change after parse() except by dropping
// text past the last kept line.
QStringView IniFile::text(const Line& line) const {
    if (line.edit >= 0)
        return m_edits[line.edit];
    return QStringView(m_text).mid(line.start, line.length);
}

// The first write gives the line its own entry in m_edits; later writes reuse it, so rewriting a
// key does not grow m_edits.
void IniFile::setText(Line& line, const QString& text) {
    if (line.edit < 0) {
        line.edit = qint32(m_edits.size());
        m_edits.append(text);
    } else {
        m_edits[line.edit] = text;
    }
}

// The first line break in the text sets the ending of every line written back: "\r\n", "\r" or
// "\n"; a text with no break keeps "\n".
void IniFile::parse() {
    const QString& all = m_text;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == u'\r') {
            m_lineEnd = (i + 1 < all.size() && all[i + 1] == u'\n') ? QStringLiteral("\r\n")
                                                                    : QStringLiteral("\r");
            break;
        }
        if (all[i] == u'\n') {
            m_lineEnd = QStringLiteral("\n");
            break;
        }
    }

    m_sections.clear();
    m_sectionIndex.clear();
    // Section 0 holds the lines before the first header and is never entered in m_sectionIndex, so
    // its keys are kept but cannot be read by name.
    m_sections.push_back(Section{});

    qsizetype start = 0;
    int count = 0;
    while (start < all.size() && count < MaxLines) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const Line line{qint32(start), qint32(end - start), -1};
        // CRLF counts as one break while a lone CR or LF each ends a line, so "a\r\rb" gives "a",
        // "" and "b".
        if (end + 1 < all.size() && all[end] == u'\r' && all[end + 1] == u'\n')
            start = end + 2;
        else
            start = end + 1;
        ++count;

        const QStringView raw = text(line);
        const QStringView trimmed = trimBlanks(raw);
        const qsizetype close = trimmed.lastIndexOf(u']');
        // Text after the last ']' is ignored, so "[a]b] x" names the section "a]b"; a line like
        // "[x" stays an ordinary line.
        if (trimmed.startsWith(u'[') && close > 0) {
            Section section;
            section.name = trimBlanks(trimmed.mid(1, close - 1)).toString();
            section.header = line;
            section.hasHeader = true;
            const QString folded = section.name.toCaseFolded();
            // A repeated header still becomes its own section and is written back, but lookups
            // reach only the first of that name.
            if (!m_sectionIndex.contains(folded))
                m_sectionIndex.insert(folded, int(m_sections.size()));
            m_sections.push_back(std::move(section));
            continue;
        }
        Section& section = m_sections.back();
        const qsizetype eq = raw.indexOf(u'=');
        // The key is what precedes the first '='; lines starting with ';' or without '=' are kept
        // as text only, and "=x" is not indexed.
        if (eq >= 0 && !trimmed.startsWith(u';')) {
            const QString key = fold(raw.left(eq));
            if (!key.isEmpty() && !section.keyIndex.contains(key))
                section.keyIndex.insert(key, int(section.lines.size()));
        }
        section.lines.push_back(line);
    }
    // Lines past the limit are not kept, so the text ends with the last line that is.
    if (start < all.size())
        m_text.truncate(start);
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const {
    const auto s = m_sectionIndex.constFind(fold(section));
    if (s == m_sectionIndex.constEnd())
        return nullptr;
    const Section& sec = m_sections[size_t(*s)];
    const auto k = sec.keyIndex.constFind(fold(key));
    if (k == sec.keyIndex.constEnd())
        return nullptr;
    return &sec.lines[size_t(*k)];
}

bool IniFile::hasSection(const QString& section) const {
    return m_sectionIndex.contains(fold(section));
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findLine(section, key) != nullptr;
}

// Lists keys in file order with their spelling as written, each once: a line is listed only if it
// is the one its folded key is indexed to.
QStringList IniFile::sectionKeys(const QString& section) const {
    QStringList keys;
    const auto s = m_sectionIndex.constFind(fold(section));
    if (s == m_sectionIndex.constEnd())
        return keys;
    const Section& sec = m_sections[size_t(*s)];
    for (size_t i = 0; i < sec.lines.size(); ++i) {
        const QStringView line = text(sec.lines[i]);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const auto k = sec.keyIndex.constFind(fold(line.left(eq)));
        if (k != sec.keyIndex.constEnd() && *k == int(i))
            keys.append(trimBlanks(line.left(eq)).toString());
    }
    return keys;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* line = findLine(section, key);
    if (!line)
        return def;
    const QStringView raw = text(*line);
    // The value is everything after the first '=', trimmed: "k = a = b" reads "a = b".
    return trimBlanks(raw.mid(raw.indexOf(u'=') + 1)).toString();
}

int IniFile::parseInteger(const QString& text, bool* ok) {
    *ok = false;
    // Hex takes 1 to 8 digits with no sign and wraps to int, so "0xFFFFFFFF" gives -1; a bare "0x"
    // fails in the decimal parse.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        const QStringView digits = QStringView(text).mid(2);
        if (!isHexDigits(digits) || digits.size() > 8)
            return 0;
        const uint value = digits.toUInt(ok, 16);
        return int(value);
    }
    // Parsed as 64-bit so out-of-range text can be told apart: "2147483648" is refused rather than
    // wrapped.
    const qlonglong value = text.toLongLong(ok, 10);
    if (!*ok || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        *ok = false;
        return 0;
    }
    return int(value);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const Line* line = findLine(section, key);
    if (!line)
        return def;
    bool ok = false;
    // An empty value or text such as "yes" fails to parse and yields def, unlike readString.
    const int value = parseInteger(readString(section, key, QString()), &ok);
    return ok ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    if (!findLine(section, key))
        return def;
    const QString text = readString(section, key, QString());
    bool ok = false;
    // With a German locale "1,5" reads as 1.5 here; "1.5" is refused (its '.' is a group
    // separator) and read by the C fallback.
    double value = m_locale.toDouble(text, &ok);
    if (!ok)
        value = numberLocale(QLocale::c()).toDouble(text, &ok);
    return ok && std::isfinite(value) ? value : def;
}

// A missing section is appended at the end of the file with a header "[name]" held in m_edits, and
// indexed so later writes find it.
IniFile::Section& IniFile::sectionForWrite(const QString& section) {
    const QString folded = fold(section);
    const auto s = m_sectionIndex.constFind(folded);
    if (s != m_sectionIndex.constEnd())
        return m_sections[size_t(*s)];
    Section created;
    created.name = trimBlanks(section).toString();
    created.hasHeader = true;
    setText(created.header, u'[' + created.name + u']');
    m_sectionIndex.insert(folded, int(m_sections.size()));
    m_sections.push_back(std::move(created));
    return m_sections.back();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString folded = fold(key);
    if (folded.isEmpty())
        return;
    Section& sec = sectionForWrite(section);
    const QString value1 = firstLine(value);
    const auto k = sec.keyIndex.constFind(folded);
    if (k != sec.keyIndex.constEnd()) {
        Line& line = sec.lines[size_t(*k)];
        const QStringView raw = text(line);
        // Keeps the key as first spelled and writes the value with no blanks around '=': "Name =
        // old" becomes "Name=new".
        setText(line, trimBlanks(raw.left(raw.indexOf(u'='))).toString() + u'=' + value1);
        return;
    }
    // After the section's last line that is not blank, so a blank line that separates it from
    // the next section stays where it is. Only blank lines follow the insertion point, so no
    // key index moves.
    size_t at = sec.lines.size();
    // Lines ["a=1", "", ""] give at = 1, so the new key lands right after "a=1".
    while (at > 0 && trimBlanks(text(sec.lines[at - 1])).isEmpty())
        --at;
    Line line;
    setText(line, trimBlanks(key).toString() + u'=' + value1);
    sec.keyIndex.insert(folded, int(at));
    sec.lines.insert(sec.lines.begin() + qsizetype(at), line);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    // No group separator, so readFloat in the same locale reads it back; 0.1 is written "0.1", or
    // "0,1" in a German locale.
    writeString(section, key, m_locale.toString(value, 'g', 15));
}

void IniFile::setLocale(const QLocale& locale) {
    m_locale = numberLocale(locale);
}

// Every line, the last too, gets m_lineEnd, so a file that ended without a break gains one;
// section 0 contributes no header.
QString IniFile::serialize() const {
    QString result;
    result.reserve(m_text.size() + 4096);
    for (const Section& section : m_sections) {
        if (section.hasHeader) {
            result += text(section.header);
            result += m_lineEnd;
        }
        for (const Line& line : section.lines) {
            result += text(line);
            result += m_lineEnd;
        }
    }
    return result;
}

QByteArray IniFile::encode(const QString& text) const {
    switch (m_encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool le = m_encoding == Encoding::Utf16LE;
        QStringEncoder encoder(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        return QByteArray(le ? "\xFF\xFE" : "\xFE\xFF", 2) + QByteArray(encoder.encode(text));
    }
    case Encoding::Latin1: {
        // A value that Latin-1 cannot hold turns the file into UTF-8, which the next read
        // recognises; the other lines keep their text.
        for (QChar c : text) {
            if (c.unicode() > 0xFF)
                return text.toUtf8();
        }
        // So does a text whose Latin-1 bytes happen to be valid UTF-8 (once the value written
        // replaced the line that was not): the next read would take them for UTF-8 and find
        // other characters ("Ã©" would come back as "é").
        const QByteArray latin1 = text.toLatin1();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString asUtf8 = utf8.decode(latin1);
        if (!utf8.hasError() && asUtf8 != text)
            return text.toUtf8();
        return latin1;
    }
    }
    return text.toUtf8();
}

// Saving changes nothing in memory, so edits can go on and flush() be called again; m_exists turns
// true only when the commit succeeds.
bool IniFile::flush() {
    QSaveFile file(m_fileName);
    // A folder we may not create files in, with a file we may write, is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = encode(serialize());
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    m_exists = true;
    return true;
}
