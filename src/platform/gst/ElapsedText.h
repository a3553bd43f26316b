#pragma once

#include <QString>

// An elapsed time in the engine's 100 ns units as hours:minutes:seconds: minutes and seconds of
// two digits, hours of at least hourDigits; with milliseconds, ".mmm" after the seconds. A time
// below zero reads as zero.
QString elapsedText(qint64 time100ns, int hourDigits, bool milliseconds = false);
