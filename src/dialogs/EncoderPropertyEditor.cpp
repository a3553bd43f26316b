/*
 * Shows one encoder's settable properties as a form and keeps one serialised value per property.
 * The constructor gets the list from EncoderProperties, builds an editor for each property kind,
 * and seeds m_values and each editor with the property's current value. Every user edit goes
 * through setValue, which asks EncoderProperties::check to validate and normalise the text. A
 * refusal puts the previous value back and reports an error. values() then returns only what
 * differs from the defaults.
 */
#include "dialogs/EncoderPropertyEditor.h"

#include "lang/ResStr.h"
#include "lang/SafeFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Seventeen significant digits keep the bounds exact; a maximum of 4294967295 prints whole rather
// than as 4.29497e+09.
QString rangeHint(const EncoderProperty& p) {
    return FormatText(IDS_SETTING_ENCODER_RANGE,
                      {QString::number(p.minimum, 'g', 17), QString::number(p.maximum, 'g', 17)});
}

// Why the encoder does not take a value, in the user's language (the engine's own reason is
// English).
QString refusalReason(const EncoderProperty& p, const QString& text) {
    // Integer and Real properties are refused for being out of range; every other kind is reported
    // as not being one of the choices.
    if (p.kind == EncoderProperty::Integer || p.kind == EncoderProperty::Real)
        return FormatText(MSG_SETTING_ENCODER_NOTINRANGE,
                          {p.name, QString::number(p.minimum, 'g', 17),
                           QString::number(p.maximum, 'g', 17), text});
    return FormatText(MSG_SETTING_ENCODER_NOTACHOICE, {text, p.name});
}

} // namespace

EncoderPropertyEditor::EncoderPropertyEditor(const QString& factory, const QString& title,
                                             const QMap<QString, QString>& stored, QWidget* parent,
                                             const QMap<QString, QString>& engineValues)
    : QDialog(parent), m_factory(factory),
      m_properties(EncoderProperties::list(factory, stored, engineValues)) {
    setObjectName(QStringLiteral("frmEncoderProperties"));
    setWindowTitle(title);
    setModal(true);

    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const EncoderProperty& p : m_properties) {
        QWidget* editor = nullptr;
        const QString name = p.name;
        switch (p.kind) {
        case EncoderProperty::Boolean: {
            auto* box = new QCheckBox;
            // A switch is serialised as the text true or false, the same form showValue compares
            // against.
            connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
                setValue(name, on ? QStringLiteral("true") : QStringLiteral("false"));
            });
            editor = box;
            break;
        }
        case EncoderProperty::Enumeration: {
            auto* list = new QComboBox;
            // Each item shows the nick and also stores it as item data, so showValue can find the
            // item with findData; the next loop attaches each description as that item's tooltip.
            for (const auto& [nick, description] : p.choices)
                list->addItem(nick, nick);
            for (int i = 0; i < p.choices.size(); ++i)
                list->setItemData(i, p.choices[i].second, Qt::ToolTipRole);
            // activated fires only on a user's choice, not on setCurrentIndex, so showValue's
            // updates never call setValue.
            connect(list, &QComboBox::activated, this,
                    [this, name, list](int index) { setValue(name, list->itemText(index)); });
            editor = list;
            break;
        }
        default: {
            auto* edit = new QLineEdit;
            edit->setPlaceholderText(rangeHint(p));
            // editingFinished fires on Return and again on focus loss; the comparison skips a
            // second check of unchanged text. After a refusal the editor shows the old value
            // again, so the same refusal is not reported twice.
            connect(edit, &QLineEdit::editingFinished, this, [this, name, edit] {
                if (edit->text() != m_values.value(name))
                    setValue(name, edit->text());
            });
            editor = edit;
            break;
        }
        }
        editor->setObjectName(name);
        editor->setToolTip(p.kind == EncoderProperty::Integer || p.kind == EncoderProperty::Real
                               ? p.blurb + QStringLiteral(" (") + rangeHint(p) + u')'
                               : p.blurb);
        auto* caption = new QLabel(p.name);
        caption->setToolTip(p.blurb);
        layout->addRow(caption, editor);
        m_editors.insert(name, editor);
        // Both maps must hold the property before showValue runs, because it looks up the editor
        // by name.
        m_values.insert(name, p.value);
        showValue(p, p.value);
    }
    if (m_properties.isEmpty())
        layout->addRow(new QLabel(IDS_SETTING_ENCODER_LABEL_NOSETTINGS));

    auto* scroll = new QScrollArea;
    scroll->setWidget(form);
    // A resizable scroll area lets the form widen with the dialog, so AllNonFixedFieldsGrow can
    // stretch the editors.
    scroll->setWidgetResizable(true);

    btnDefaults = new QPushButton(IDS_SETTING_ENCODER_BUTTON_DEFAULTS);
    btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
    btnOK = new QPushButton(IDS_SETTING_BUTTON_OK);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(IDS_SETTING_BUTTON_CANCEL);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(btnDefaults);
    bar->addStretch();
    bar->addWidget(btnOK);
    bar->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(scroll, 1);
    main->addLayout(bar);
    resize(520, 480);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDefaults, &QPushButton::clicked, this, &EncoderPropertyEditor::restoreDefaults);
}

void EncoderPropertyEditor::showValue(const EncoderProperty& p, const QString& value) {
    QWidget* editor = m_editors.value(p.name);
    // Blocking signals stops setChecked from firing toggled, which would call setValue again and
    // re-check a value already accepted.
    const QSignalBlocker quiet(editor);
    // An enumeration value that is not among the choices makes findData return -1, which leaves
    // the list with nothing selected.
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(value == QLatin1String("true"));
    else if (auto* list = qobject_cast<QComboBox*>(editor))
        list->setCurrentIndex(list->findData(value));
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(value);
}

bool EncoderPropertyEditor::setValue(const QString& name, const QString& text) {
    // The property is found by a linear search on its name; an unknown name returns false with no
    // report.
    const auto it = std::find_if(m_properties.cbegin(), m_properties.cend(),
                                 [&](const EncoderProperty& p) { return p.name == name; });
    if (it == m_properties.cend())
        return false;
    QString normalised;
    // An empty result means the text is accepted; normalised then holds the encoder's form of the
    // text, and that form is what gets stored and shown.
    const QString refused = EncoderProperties::check(m_factory, name, text, &normalised);
    if (!refused.isEmpty()) {
        // The editor is reset to the last accepted value before the modal box opens, so the
        // refused text does not stay on screen.
        showValue(*it, m_values.value(name));
        services.showError(this,
                           FormatText(MSG_SETTING_ENCODER_REFUSED, {refusalReason(*it, text)}));
        return false;
    }
    m_values[name] = normalised;
    showValue(*it, normalised);
    return true;
}

void EncoderPropertyEditor::restoreDefaults() {
    for (const EncoderProperty& p : m_properties) {
        // Defaults are written straight into the map without going through check.
        m_values[p.name] = p.defaultValue;
        showValue(p, p.defaultValue);
    }
}

QMap<QString, QString> EncoderPropertyEditor::values() const {
    QMap<QString, QString> result;
    for (const EncoderProperty& p : m_properties) {
        const QString value = m_values.value(p.name);
        // Only differences come back: a bitrate left at its default of 2048 is omitted, while one
        // set to 4000 returns as bitrate = 4000.
        if (value != p.defaultValue)
            result.insert(p.name, value);
    }
    return result;
}
