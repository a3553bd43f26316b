// The formatter of translated texts: whatever the text, it inserts the arguments and nothing
// else.
//
// Input: the text on the first line, one argument on each following line.

#include "FuzzSupport.h"
#include "lang/SafeFormat.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList args = input.split(u'\n');
    const QString text = args.takeFirst();

    const QString result = FormatText(text, args);
    qsizetype argChars = 0;
    for (const QString& a : args)
        argChars += a.size();
    FUZZ_CHECK(result.size() <= text.size() + argChars);
    if (!text.contains(u'%'))
        FUZZ_CHECK(result == text);

    // Without arguments every conversion stays as typed and "%%" is one sign.
    const QString bare = FormatText(text, {});
    FUZZ_CHECK(bare.size() <= text.size());
    FUZZ_CHECK(bare.size() >= text.size() - text.count(QLatin1String("%%")));
    return 0;
}
