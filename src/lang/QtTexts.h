#pragma once

#include <QString>

// Qt's own texts (the standard buttons of message boxes, the file and folder choosers, the
// context menu of a text field) in the language of a Kavori language file rather than the
// desktop's: the file names its locale as Locale in section LANGUAGE, and Qt's translation
// catalogue "qtbase" of that locale is installed in place of the one installed before. A file
// that names no locale keeps the catalogue in use; a locale Qt has no catalogue for (English)
// leaves Qt's built-in English. UI thread; does nothing before the application exists.
void LoadQtTexts(const QString& languageFile);

// The locale a language file names ("de"), or an empty string.
QString LanguageLocale(const QString& languageFile);

// The language's own name a language file gives ("Deutsch"), or an empty string.
QString LanguageOwnName(const QString& languageFile);
