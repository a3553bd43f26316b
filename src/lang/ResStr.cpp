/*
 * TextKeys.def is expanded twice: into one QString global per key, set to its English text, and
 * into a table linking each key name to that global.
 */
#include "lang/ResStr.h"

#define KAVORI_TEXT(key, english) QString key = QString::fromUtf8(english);
#include "lang/TextKeys.def"
#undef KAVORI_TEXT

const QList<TextKey>& TextTable() {
    static const QList<TextKey> table = {
#define KAVORI_TEXT(key, english) TextKey{#key, &key, english},
#include "lang/TextKeys.def"
#undef KAVORI_TEXT
    };
    return table;
}

void ResetTextTable() {
    for (const TextKey& key : TextTable())
        *key.text = QString::fromUtf8(key.englishDefault);
}
