// Loading a language file into the text table, and formatting every text as the windows do.
//
// Input: the language file's bytes.

#include "FuzzSupport.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeFuzzFile(QStringLiteral("language.ini"), data, size);
    ResetTextTable();
    LoadLanguage(path);
    const QStringList args{QStringLiteral("C:\\%s"), QStringLiteral("%d%%"), QStringLiteral("3")};
    for (const TextKey& key : TextTable()) {
        const QString& text = *key.text;
        // Trimmed, and every "#13" turned into a line break.
        FUZZ_CHECK(!text.contains(QLatin1String("#13")));
        FUZZ_CHECK(text.isEmpty() || text.front().unicode() > 32 || text.startsWith(u"\r\n"));
        FUZZ_CHECK(text.isEmpty() || text.back().unicode() > 32 || text.endsWith(u"\r\n"));
        (void)FormatText(text, args);
    }
    return 0;
}
