#pragma once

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
    // A plain message box with a fixed text.
    std::function<void(const QString& text)> message;
    // Error and warning boxes without an owner window.
    std::function<void(const QString& text, const QString& caption)> error;
    std::function<void(const QString& text, const QString& caption)> warning;
    // A yes/no question; true for yes.
    std::function<bool(const QString& question)> confirm;
    // A message that does not wait for the user (a playlist run goes on meanwhile).
    std::function<void(const QString& text)> notify;

    static LibraryPrompts dialogs(QWidget* owner);
};
