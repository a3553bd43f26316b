#include "library/LibraryPrompts.h"

#include "app/Globals.h"
#include "library/FormRename.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

LibraryPrompts LibraryPrompts::dialogs(QWidget* owner) {
    QPointer<QWidget> parent(owner);
    LibraryPrompts prompts;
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
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.name();
    };
    prompts.message = [parent](const QString& text) {
        QMessageBox::information(parent, ProductName, text);
    };
    prompts.error = [](const QString& text, const QString& caption) {
        QMessageBox::critical(nullptr, caption, text);
    };
    prompts.warning = [](const QString& text, const QString& caption) {
        QMessageBox::warning(nullptr, caption, text);
    };
    prompts.confirm = [parent](const QString& question) {
        return QMessageBox::question(parent, ProductName, question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.notify = [parent](const QString& text) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, ProductName, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };
    return prompts;
}
