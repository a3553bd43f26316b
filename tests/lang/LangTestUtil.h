#pragma once

#include "lang/ResStr.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace langtest {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const TextKey* findKey(const char* name) {
    for (const TextKey& key : TextTable())
        if (qstrcmp(key.name, name) == 0)
            return &key;
    return nullptr;
}

inline QString english(const TextKey& key) {
    return QString::fromUtf8(key.englishDefault);
}

// A language file that gives every key the text prefix + key name.
inline QByteArray fullLanguageFile(const QByteArray& prefix) {
    QByteArray text = "[LANGRES]\r\n";
    for (const TextKey& key : TextTable())
        text += QByteArray(key.name) + '=' + prefix + key.name + "\r\n";
    return text;
}

// Every test starts and ends with the built-in English texts.
class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTextTable(); }
    void TearDown() override { ResetTextTable(); }
};

} // namespace langtest
