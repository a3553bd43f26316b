/*
 * Fills the dialogs' service struct with Qt's standard folder and file choosers and the desktop
 * message boxes, and sends error reports through those message boxes.
 */
#include "dialogs/DialogServices.h"

#include "lang/ResStr.h"

#include <QFileDialog>

DialogServices DialogServices::desktop() {
    DialogServices services;
    services.chooseFolder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    services.chooseFile = [](QWidget* parent, const QString& title, const QString& filter) {
        // An empty start directory leaves the chooser's starting place to QFileDialog.
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    services.messages = MessageBoxes::desktop();
    return services;
}

void DialogServices::showError(QWidget* parent, const QString& text) const {
    messages.show(parent, QMessageBox::Critical, MSG_APPLICATION_ERROR, text);
}
