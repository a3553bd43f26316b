#pragma once

#include <QString>

// The percentage a slider shows in its label and hint: value * 100 / (maximum - minimum),
// truncated toward zero, followed by "%" (a 0..128 slider at 64 reads "50%", a -180..180
// slider at -90 reads "-25%").
QString PercentText(int value, int minimum, int maximum);
