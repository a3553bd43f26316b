#include "dialogs/DialogServices.h"

#include "lang/ResStr.h"

#include <QFileDialog>
#include <QMessageBox>

DialogServices DialogServices::desktop() {
    DialogServices services;
    services.chooseFolder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    services.chooseFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    services.showError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, MSG_APPLICATION_ERROR, text);
    };
    return services;
}
