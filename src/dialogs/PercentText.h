#pragma once

#include <QString>

class QLabel;
class QSlider;

// The percentage a slider shows in its label and hint: value * 100 / (maximum - minimum),
// truncated toward zero, followed by "%" (a 0..128 slider at 64 reads "50%", a -180..180
// slider at -90 reads "-25%"). An empty range reads "0%".
QString PercentText(int value, int minimum, int maximum);
// The same for the slider's own value and range.
QString PercentText(const QSlider* slider);

// The level and balance bars of the device settings: position / divisor * 100 rounded to the
// nearest whole number, halves to even, and "%" (-32768 of 65535 reads "-50%").
QString RoundedPercentText(int position, int divisor);

// Shows a percentage in the slider's label and as its hint.
void ShowPercent(QSlider* slider, QLabel* label, const QString& text);
