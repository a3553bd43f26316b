// The INI reader and writer on any file: reading never fails, and writing one value changes
// that value alone.
//
// Input: a first line "section|key|value" naming what is read and then written (the value is
// the rest of the line), then the file's bytes.

#include "FuzzSupport.h"
#include "platform/ini/IniFile.h"

#include <QStringList>

namespace {

// The blanks the reader drops around names and values.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f' || u == 0x1A;
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString firstLine(const QString& text) {
    const qsizetype cr = text.indexOf(u'\r');
    const qsizetype lf = text.indexOf(u'\n');
    qsizetype end = text.size();
    if (cr >= 0)
        end = cr;
    if (lf >= 0 && lf < end)
        end = lf;
    return text.left(end);
}

bool hasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

// A key whose line reads back as that key: not a comment, not a header, no "=" in it.
bool plainKey(const QString& key) {
    const QString trimmed = trimBlanks(key);
    return !trimmed.isEmpty() && !trimmed.startsWith(u';') && !trimmed.startsWith(u'[') &&
           !trimmed.contains(u'=') && !hasLineBreak(trimmed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype newline = input.indexOf('\n');
    if (newline < 0)
        newline = input.size();
    const QString query = QString::fromUtf8(input.left(newline));
    const qsizetype bar1 = query.indexOf(u'|');
    const qsizetype bar2 = bar1 < 0 ? -1 : query.indexOf(u'|', bar1 + 1);
    const QString section = bar1 < 0 ? query : query.left(bar1);
    const QString key = bar1 < 0 ? QString() : query.mid(bar1 + 1, bar2 < 0 ? -1 : bar2 - bar1 - 1);
    const QString value = bar2 < 0 ? QString() : query.mid(bar2 + 1);
    const size_t fileStart = std::min(size, size_t(newline) + 1);
    const QString path =
        writeFuzzFile(QStringLiteral("fuzz.ini"), data + fileStart, size - fileStart);

    IniFile ini(path);
    ini.setLocale(QLocale::c());
    const QStringList keys = ini.sectionKeys(section);
    QStringList values;
    for (const QString& k : keys) {
        FUZZ_CHECK(ini.hasKey(section, k));
        values.append(ini.readString(section, k, QString()));
    }
    (void)ini.readInteger(section, key, -1);
    (void)ini.readBool(section, key, true);
    (void)ini.readFloat(section, key, 0.5);
    bool ok = false;
    (void)IniFile::parseInteger(ini.readString(section, key, QString()), &ok);

    ini.writeString(section, key, value);
    FUZZ_CHECK(ini.flush());
    if (!plainKey(key) || hasLineBreak(section))
        return 0;

    const IniFile again(path);
    FUZZ_CHECK(again.readString(section, key, QStringLiteral("<missing>")) ==
               trimBlanks(firstLine(value)));
    const QString writtenKey = trimBlanks(key).toCaseFolded();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i].toCaseFolded() != writtenKey)
            FUZZ_CHECK(again.readString(section, keys[i], QString()) == values[i]);
    }
    return 0;
}
