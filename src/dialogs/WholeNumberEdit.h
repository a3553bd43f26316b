#pragma once

#include <QString>
#include <functional>

class QLineEdit;

// A whole number as the dialogs read it from an edit box: optional sign, decimal digits, no
// blanks, within the 32-bit range. An empty text is not a number.
bool ParseWholeNumber(const QString& text, int* value = nullptr);

// The whole number in an edit box; fallback when its text is not one.
int WholeNumberIn(const QLineEdit* edit, int fallback);

// The filter of the dialogs' numeric edit boxes: on every change the text is tested with
// parses; when it does not parse its last character is dropped (the caret goes to the end)
// until it parses or is empty. changed, when given, runs for every text the filter keeps (the
// empty one too), with whether that text parses. UI thread.
void InstallEditFilter(QLineEdit* edit, std::function<bool(const QString&)> parses,
                       std::function<void(bool parsed)> changed = {});

// The filter for whole numbers.
void InstallWholeNumberFilter(QLineEdit* edit, std::function<void(bool isNumber)> changed = {});
