#pragma once

#include "platform/widgets/MessageBoxes.h"

#include <QString>
#include <functional>

class QWidget;

// The desktop's own dialogs and message boxes as the settings dialogs call them. Each dialog
// holds a copy, so a test can answer them without a modal loop. UI thread.
struct DialogServices {
    // A folder chosen by the user, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>
        chooseFolder;
    // A file chosen by the user, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)> chooseFile;
    MessageBoxes messages;

    // A modal error box with the application's "Error" caption.
    void showError(QWidget* parent, const QString& text) const;

    // The desktop's folder and file choosers and message boxes.
    static DialogServices desktop();
};
