/*
 * Default implementations of a page's optional hooks, plus helpers the pages share for radio
 * groups and number edits.
 */
#include "dialogs/setting/SettingPage.h"

#include "dialogs/WholeNumberEdit.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

// By default a page always passes its check.
bool SettingPage::CheckPage(QString*) const {
    return true;
}

void SettingPage::afterApply() {}

QRadioButton* AddRadio(QGroupBox* group, QBoxLayout* layout, const QString& name) {
    auto* button = new QRadioButton(group);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

bool ReadNumber(const QLineEdit* edit, int fallback, SettingRange range, int* value,
                QString* error) {
    // Text that does not parse is replaced by fallback before the range check. For example, "abc"
    // with fallback 0 passes any range that contains 0. The message quotes the raw text.
    if (!ParseWholeNumber(edit->text(), value))
        *value = fallback;
    if (range.contains(*value))
        return true;
    if (error)
        *error = FormatText(MSG_SETTING_OUTOFRANGE, {edit->text(), QString::number(range.minimum),
                                                     QString::number(range.maximum)});
    return false;
}

int CheckedIndex(std::span<QRadioButton* const> buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return int(i);
    return -1;
}

void CheckIndex(std::span<QRadioButton* const> buttons, int index) {
    // Exclusive buttons cannot all be unchecked.
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(false);
    // While auto-exclusive is off, an index of -1 unchecks every button.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(int(i) == index);
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(true);
}
