#include "dialogs/PercentText.h"

QString PercentText(int value, int minimum, int maximum) {
    const qint64 span = qint64(maximum) - minimum;
    const qint64 percent = span == 0 ? 0 : qint64(value) * 100 / span;
    return QString::number(percent) + u'%';
}
