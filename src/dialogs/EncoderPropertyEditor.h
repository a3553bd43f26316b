#pragma once

#include "dialogs/DialogServices.h"
#include "platform/capture/output/EncoderProperties.h"

#include <QDialog>
#include <QMap>

class QPushButton;

// The settings of one encoder, as the codec "Setting..." buttons show them: every property the
// encoder lets the user set, a check box for a switch, a list for a choice (by its nick), an
// edit box for a number (its range in the hint) or a text. A value the encoder refuses is
// reported and the old one put back. UI thread.
class EncoderPropertyEditor : public QDialog {
    Q_OBJECT
public:
    // engineValues are the values the engine gives the encoder before the stored ones
    // (EncoderChain::engineValues): shown as the defaults, so that what the editor shows is
    // what records.
    EncoderPropertyEditor(const QString& factory, const QString& title,
                          const QMap<QString, QString>& stored, QWidget* parent = nullptr,
                          const QMap<QString, QString>& engineValues = {});

    // The values that differ from the defaults shown (the engine's values, else the encoder's
    // own), to keep for the next recording.
    QMap<QString, QString> values() const;
    // Sets a value as the user typed it; false (reported, old value back) when refused.
    bool setValue(const QString& name, const QString& text);
    QWidget* editorFor(const QString& name) const { return m_editors.value(name); }
    int propertyCount() const { return int(m_properties.size()); }

    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnDefaults = nullptr;
    DialogServices services = DialogServices::desktop();

private:
    void showValue(const EncoderProperty& property, const QString& value);
    void restoreDefaults();

    QString m_factory;
    QList<EncoderProperty> m_properties;
    QMap<QString, QString> m_values; // every property, serialised
    QMap<QString, QWidget*> m_editors;
};
