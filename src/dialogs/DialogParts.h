#pragma once

#include <QLatin1String>
#include <initializer_list>
#include <utility>

class QDialog;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QSize;
class QTabWidget;
class QWidget;

// The pieces the dialogs build their controls from. UI thread.

// A new W named name: a control's object name is its name in the dialog.
template <typename W, typename... Args> W* Named(const char* name, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)...);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A group box whose title is bold; what it holds keeps the normal font.
QGroupBox* BoldGroup(const char* name, QWidget* parent = nullptr);

// The row of buttons under a dialog's pages, at its right; OK, when given, is the default.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// The frame of a dialog with one page: the page control "pageGeneral" holding "tabGeneral",
// above the row of "btnOK" (the default button; accepts) and "btnCancel" (rejects).
void BuildGeneralPageFrame(QDialog* dialog, QTabWidget*& pageGeneral, QWidget*& tabGeneral,
                           QPushButton*& btnOK, QPushButton*& btnCancel);

// A dialog of fixed size: its designed size, or what its controls need with the captions of
// the current language where that is more. Called once the captions are set.
void FixDialogSize(QDialog* dialog, const QSize& designSize);
