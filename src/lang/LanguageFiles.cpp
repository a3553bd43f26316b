#include "lang/LanguageFiles.h"
#include "lang/QtTexts.h"
#include "lang/ResStr.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>

QList<LanguageEntry> ListLanguageFiles(const QString& languageFolder,
                                       const QString& currentLanguageFile) {
    const QString currentName = QFileInfo(currentLanguageFile).fileName();
    const QFileInfoList files =
        QDir(languageFolder)
            .entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden | QDir::System,
                           QDir::Name | QDir::IgnoreCase);
    QList<LanguageEntry> entries;
    entries.reserve(files.size());
    for (const QFileInfo& file : files) {
        const QString fileName = file.fileName();
        const QString caption = fileName.section(u'.', 0, 0);
        // A reader looks for the name of the language in that language, not for a file name.
        const QString name = LanguageOwnName(file.filePath());
        entries.append({caption, fileName, name.isEmpty() ? caption : name,
                        fileName.compare(currentName, Qt::CaseInsensitive) == 0});
    }
    return entries;
}

QString LanguageFileNameForCaption(const QString& caption) {
    QString fileName = caption + QStringLiteral(".ini");
    fileName.remove(u'&');
    return fileName;
}

bool SwitchLanguageFile(const QString& languageFolder, const QString& caption,
                        const QString& configFile, QString* newLanguageName,
                        QString* newLanguageFile) {
    const QString fileName = LanguageFileNameForCaption(caption);
    // The caption comes from a file name in the folder, but it is still text from outside:
    // a separator would let it name a file elsewhere.
    if (fileName.contains(u'/') || fileName.contains(QChar(0)))
        return false;
    const QString path = QDir(languageFolder).filePath(fileName);
    if (!QFileInfo(path).isFile())
        return false;

    if (newLanguageName)
        *newLanguageName = fileName;
    if (newLanguageFile)
        *newLanguageFile = path;
    LoadLanguage(path);

    IniFile config(configFile);
    config.writeString(QStringLiteral("General"), QStringLiteral("Language"), fileName);
    config.flush();
    return true;
}
