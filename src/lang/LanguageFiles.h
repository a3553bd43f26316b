#pragma once

#include <QList>
#include <QString>

// The part of the Language menu that needs no window: which language files there are, and
// what choosing one does. The main window builds the QMenu from ListLanguageFiles and calls
// SwitchLanguageFile from an entry's handler, then unchecks the other entries, checks the
// chosen one and applies its texts. UI thread only.

struct LanguageEntry {
    QString caption;  // the file name up to its first "." ("english" for english.ini)
    QString fileName; // the file name alone
    QString name;     // the language's own name ("Deutsch"), else the caption
    bool current;     // the file is currentLanguageFile, letter case ignored
};

// The files "*.ini" (letter case ignored) in languageFolder, hidden ones included, folders
// skipped. Linux returns directory entries in no useful order, so the list is sorted by file
// name, letter case ignored. An empty list when the folder is missing.
QList<LanguageEntry> ListLanguageFiles(const QString& languageFolder,
                                       const QString& currentLanguageFile);

// The caption plus ".ini", with every "&" removed (a menu may have added accelerators).
QString LanguageFileNameForCaption(const QString& caption);

// Loads the language file named by caption from languageFolder into the text table and
// writes its name as General/Language into configFile at once (a failure to write is
// ignored). Fills newLanguageName (the file name) and newLanguageFile (its path) when given.
// Returns false, and changes nothing, when there is no such file or the name would lead out
// of languageFolder.
bool SwitchLanguageFile(const QString& languageFolder, const QString& caption,
                        const QString& configFile, QString* newLanguageName,
                        QString* newLanguageFile);
