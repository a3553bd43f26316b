#include "lang/ResStr.h"

#include <type_traits>

// Every key of TextKeys.def must be declared in ResStr.h, so that the windows can name it.
#define KAVORI_TEXT(key, english)                                                                  \
    static_assert(std::is_same_v<decltype(key), QString>, #key " is not declared in ResStr.h");
#include "lang/TextKeys.def"
#undef KAVORI_TEXT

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
