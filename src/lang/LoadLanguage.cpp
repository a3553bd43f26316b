#include "lang/QtTexts.h"
#include "lang/ResStr.h"
#include "platform/ini/IniFile.h"

#include <QFileInfo>

namespace {
const QString LanguageSection = QStringLiteral("LANGRES");
} // namespace

// UI thread. A key the file lacks is read with its current text as the default, so it keeps
// the previous language's text; IniFile never fails on a bad file, it just finds fewer keys.
void LoadLanguage(const QString& path) {
    if (!QFileInfo(path).isFile())
        return;
    const IniFile ini(path);
    for (const TextKey& key : TextTable()) {
        const QString text =
            ini.readString(LanguageSection, QString::fromLatin1(key.name), *key.text);
        *key.text = ExpandLineBreaks(text);
    }
    // Qt's own buttons and choosers speak the same language as the program's texts.
    LoadQtTexts(path);
}

QString ExpandLineBreaks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    QString result = text.mid(begin, end - begin);
    // Replacing all at once equals replacing the first occurrence and searching again from the
    // start: CR LF holds none of '#', '1', '3', so a replacement never forms a new "#13".
    result.replace(QStringLiteral("#13"), QStringLiteral("\r\n"));
    return result;
}
