/*
 * Builds the rename dialog by hand at fixed pixel positions; the name lives in FName, which the
 * edit's textChanged keeps current, so name() after exec gives what the edit last held.
 */
#include "library/FormRename.h"

#include "lang/ResStr.h"

#include <QLineEdit>
#include <QPushButton>

TfrmRename::TfrmRename(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("frmRename"));
    setWindowTitle(IDS_RENAME_TITLE);
    // The size closes round the children: 12 + 310 + 12 = 334 wide, buttons ending at 44 + 25 = 69
    // in a height of 78.
    setFixedSize(334, 78);
    txtRename = new QLineEdit(this);
    txtRename->setObjectName(QStringLiteral("txtRename"));
    txtRename->setGeometry(12, 12, 310, 23);
    btnOK = new QPushButton(IDS_RENAME_BUTTON_OK, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(160, 44, 75, 25);
    // Enter in the edit presses OK and so accepts.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(IDS_RENAME_BUTTON_CANCEL, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(247, 44, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtRename, &QLineEdit::textChanged, this,
            [this](const QString& text) { FName = text; });
}

void TfrmRename::setName(const QString& name) {
    // Set directly as well, since setText emits no textChanged when the text does not change.
    FName = name;
    txtRename->setText(name);
    txtRename->selectAll();
}
