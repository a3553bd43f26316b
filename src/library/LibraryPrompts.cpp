/*
 * Fills LibraryPrompts with the standard dialogs. The lambdas capture the owner as a QPointer, so
 * a prompt asked after the window is destroyed gets a null parent, not a dangling one.
 */
#include "library/LibraryPrompts.h"

#include "core/Globals.h"
#include "library/FormRename.h"

#include <QInputDialog>

LibraryPrompts LibraryPrompts::dialogs(QWidget* owner) {
    QPointer<QWidget> parent(owner);
    LibraryPrompts prompts;
    prompts.owner = parent;
    prompts.inputText = [parent](const QString& caption, const QString& prompt,
                                 const QString& text) -> std::optional<QString> {
        bool ok = false;
        const QString name =
            QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
        if (!ok)
            return std::nullopt;
        return name;
    };
    prompts.rename = [parent](const QString& name) -> std::optional<QString> {
        TfrmRename dialog(parent);
        dialog.setName(name);
        // The modal loop runs here; the dialog lives on the stack and goes when the lambda
        // returns, its name read first.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.name();
    };
    prompts.messages = MessageBoxes::desktop();
    return prompts;
}

void LibraryPrompts::message(const QString& text) const {
    // The product name is the caption of every box that has no caption of its own.
    messages.show(owner, QMessageBox::Information, ProductName, text);
}

void LibraryPrompts::error(const QString& text, const QString& caption) const {
    messages.show(nullptr, QMessageBox::Critical, caption, text);
}

void LibraryPrompts::warning(const QString& text, const QString& caption) const {
    messages.show(nullptr, QMessageBox::Warning, caption, text);
}

bool LibraryPrompts::confirm(const QString& question) const {
    return messages.askYesNo(owner, ProductName, question);
}

void LibraryPrompts::notify(const QString& text) const {
    // Qt::NonModal lets the call return while the box is still open.
    messages.post(owner, MessageBoxes::Message::with(QMessageBox::Warning, ProductName, text),
                  Qt::NonModal);
}
