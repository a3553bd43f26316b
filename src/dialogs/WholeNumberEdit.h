#pragma once

#include <QString>
#include <functional>

class QLineEdit;

// A whole number as the settings dialogs read it from an edit box: optional sign, decimal
// digits, no blanks, within the 32-bit range. An empty text is not a number.
bool ParseWholeNumber(const QString& text, int* value = nullptr);

// The filter of the dialogs' numeric edit boxes: on every change the text is tested; when it
// is not a whole number its last character is dropped (the caret goes to the end) until it is
// one or empty. changed runs for every text the filter keeps (the empty one too), with whether
// that text is a whole number. UI thread.
void InstallWholeNumberFilter(QLineEdit* edit, std::function<void(bool isNumber)> changed);
