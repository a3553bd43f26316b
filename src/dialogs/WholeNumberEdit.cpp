/*
 * Parses whole numbers by hand and wires line-edit filters that trim text back until it parses.
 * InstallEditFilter takes any parse test, InstallWholeNumberFilter plugs ParseWholeNumber into it,
 * and WholeNumberIn reads a box through the same parser.
 */
#include "dialogs/WholeNumberEdit.h"

#include <QLineEdit>
#include <limits>

bool ParseWholeNumber(const QString& text, int* value) {
    if (text.isEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    // A lone "+" or "-" has no digits, so it fails.
    if (i == text.size())
        return false;
    qint64 result = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c.unicode() - u'0');
        // The running value is capped at INT_MAX + 1 while digits accumulate, so the 64-bit sum
        // cannot overflow on long input. "2147483648" passes this loop and fails the range check
        // below, while "-2147483648" passes both.
        if (result > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        result = -result;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return false;
    if (value)
        *value = int(result);
    return true;
}

int WholeNumberIn(const QLineEdit* edit, int fallback) {
    int value = fallback;
    // value starts as the fallback, but the fallback is returned explicitly whenever parsing
    // fails.
    return ParseWholeNumber(edit->text(), &value) ? value : fallback;
}

void InstallEditFilter(QLineEdit* edit, std::function<bool(const QString&)> parses,
                       std::function<void(bool parsed)> changed) {
    QObject::connect(
        edit, &QLineEdit::textChanged, edit,
        [edit, parses = std::move(parses), changed = std::move(changed)](const QString& text) {
            // Dropping a character is itself a change, which runs this again
            // (re-entrantly, on the UI thread) until the text parses or is empty.
            if (!text.isEmpty() && !parses(text)) {
                edit->setText(text.left(text.size() - 1));
                // After the trim, the caret is put at the end of what is left.
                edit->setCursorPosition(int(edit->text().size()));
                return;
            }
            if (changed)
                changed(!text.isEmpty());
        });
}

void InstallWholeNumberFilter(QLineEdit* edit, std::function<void(bool isNumber)> changed) {
    InstallEditFilter(
        edit, [](const QString& text) { return ParseWholeNumber(text); }, std::move(changed));
}
