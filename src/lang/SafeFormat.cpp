/*
 * Scans the text once, copying each character. A recognised conversion is replaced by the next
 * argument, and arguments are never scanned themselves.
 */
#include "lang/SafeFormat.h"

QString FormatText(const QString& text, const QStringList& args) {
    QString result;
    result.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A "%" as the last character has no conversion letter after it, so it is copied as is.
        if (c != u'%' || i + 1 >= text.size()) {
            result.append(c);
            continue;
        }
        const QChar conversion = text.at(i + 1);
        if (conversion == u'%') {
            result.append(u'%');
            ++i;
        } else if (conversion == u's' || conversion == u'd' || conversion == u'u' ||
                   conversion == u'i') {
            if (next < args.size())
                result.append(args.at(next++));
            else
                result.append(c).append(conversion);
            ++i;
        } else {
            result.append(c);
        }
    }
    return result;
}
