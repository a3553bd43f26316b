#pragma once

#include <QList>
#include <QString>

// The text table: one string per language key, named as the key (misspellings included),
// each starting with its built-in English text. Read and written on the UI thread only; a
// language switch refills them, so windows read them when they set their captions. They are
// set during static initialisation, so no other static initialiser may read them. The keys
// and their English texts are listed once, in TextKeys.def.

#define KAVORI_TEXT(key, english) extern QString key;
#include "lang/TextKeys.def"
#undef KAVORI_TEXT

struct TextKey {
    const char* name;           // the key as it stands in section LANGRES
    QString* text;              // the global of that key
    const char* englishDefault; // UTF-8; a line break is "\r\n"
};

// Every key in the order LoadLanguage reads them.
const QList<TextKey>& TextTable();

// Puts every text back to its built-in English default.
void ResetTextTable();

// Fills the table from the language file at path (section LANGRES, keys in any letter case).
// A missing file leaves the table as it is; a key missing from the file keeps its current text.
void LoadLanguage(const QString& path);

// Drops leading and trailing characters with codes up to 32, then turns every "#13" into
// CR LF.
QString ExpandLineBreaks(const QString& text);
