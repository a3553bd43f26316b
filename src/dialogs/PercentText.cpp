/*
 * Formats slider positions as percentage texts. ShowPercent puts one text both in a label and in
 * the slider's tooltip.
 */
#include "dialogs/PercentText.h"

#include <QLabel>
#include <QSlider>
#include <cmath>

QString PercentText(int value, int minimum, int maximum) {
    // Widened to 64 bits, so neither a range such as INT_MIN..INT_MAX nor value * 100 can
    // overflow.
    const qint64 span = qint64(maximum) - minimum;
    const qint64 percent = span == 0 ? 0 : qint64(value) * 100 / span;
    return QString::number(percent) + u'%';
}

QString PercentText(const QSlider* slider) {
    return PercentText(slider->value(), slider->minimum(), slider->maximum());
}

QString RoundedPercentText(int position, int divisor) {
    // nearbyint rounds in the default mode: to nearest, halves to even.
    const double percent = divisor ? std::nearbyint(double(position) / divisor * 100.0) : 0.0;
    return QString::number(qint64(percent)) + u'%';
}

void ShowPercent(QSlider* slider, QLabel* label, const QString& text) {
    label->setText(text);
    slider->setToolTip(text);
}
