#pragma once

#include "platform/capture/settings/CaptureSettings.h"

#include <QWidget>
#include <span>

class QBoxLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;

// One page of the settings dialog (TfrmSetting): its controls, their captions, and how it is
// filled from the engine's settings and the global record and written back to them. The
// dialog holds the pages, tracks which ones changed and applies them. UI thread.
class SettingPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The page's title on its tab, in the current language.
    virtual QString caption() const = 0;
    // The captions of the page's controls, in the current language.
    virtual void LoadCaptions() = 0;
    // Fills the controls from the engine's settings (and the global record).
    virtual void LoadSettings(const CaptureSettings& settings) = 0;
    // Whether the page can be applied; the reason in *error when not.
    virtual bool CheckPage(QString* error) const;
    // Writes the controls into settings (and the global record); only after CheckPage passed.
    // The dialog hands settings to the engine afterwards.
    virtual void ApplyPage(CaptureSettings& settings) = 0;
    // Runs after the engine took the settings of an applied page.
    virtual void afterApply();

signals:
    // The user changed a value of the page, so Apply has something to write.
    void changed();
};

// Pieces the pages build their controls from.

QRadioButton* AddRadio(QGroupBox* group, QBoxLayout* layout, const QString& name);

// The number in an edit, fallback when it is not one; false (with the message) when it is
// outside range.
bool ReadNumber(const QLineEdit* edit, int fallback, SettingRange range, int* value,
                QString* error);

// The index of the checked button of a group; -1 when none is.
int CheckedIndex(std::span<QRadioButton* const> buttons);

// Checks the button at index and unchecks the others; an index outside the choices checks
// none.
void CheckIndex(std::span<QRadioButton* const> buttons, int index);
