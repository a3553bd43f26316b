#pragma once

#include "platform/widgets/MessageBoxes.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The questions and messages of the media library. The program's own are the standard
// dialogs (LibraryPrompts::dialogs); tests put scripted answers in their place. UI thread.
struct LibraryPrompts {
    // A one-line input box; nothing when cancelled.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                         const QString& text)>
        inputText;
    // The rename dialog (TfrmRename) pre-filled with a name; nothing unless closed with OK.
    std::function<std::optional<QString>(const QString& name)> rename;
    MessageBoxes messages;
    // The window the boxes belong to.
    QPointer<QWidget> owner;

    // A plain message box with a fixed text.
    void message(const QString& text) const;
    // Error and warning boxes without an owner window.
    void error(const QString& text, const QString& caption) const;
    void warning(const QString& text, const QString& caption) const;
    // A yes/no question; true for yes.
    bool confirm(const QString& question) const;
    // A message that does not wait for the user (a playlist run goes on meanwhile).
    void notify(const QString& text) const;

    static LibraryPrompts dialogs(QWidget* owner);
};
