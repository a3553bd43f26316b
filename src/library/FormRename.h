#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The small rename dialog of files and folders: one edit with the name, OK and Cancel.
// Setting the name selects all of it; every edit goes to the name. UI thread.
class TfrmRename : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRename(QWidget* owner = nullptr);

    QString name() const { return FName; }
    void setName(const QString& name);

    QLineEdit* txtRename = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString FName;
};
