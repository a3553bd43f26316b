/*
 * Converts 100 ns ticks to whole milliseconds and splits them. For example, 36,610,000,000 ticks
 * is 3,661,000 ms, which reads as 1:01:01 with hourDigits 1, and as 01:01:01.000 with hourDigits 2
 * and milliseconds.
 */
#include "platform/gst/ElapsedText.h"

#include <QtGlobal>

QString elapsedText(qint64 time100ns, int hourDigits, bool milliseconds) {
    const qint64 ms = qMax<qint64>(0, time100ns) / 10'000;
    const qint64 seconds = ms / 1000;
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(seconds / 3600, hourDigits, 10, QLatin1Char('0'))
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (milliseconds)
        text += QStringLiteral(".%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    return text;
}
