/*
 * Gives the settings dialogs a common frame. BuildGeneralPageFrame puts one tab page above a
 * right-aligned button row and connects OK to accept and Cancel to reject. FixDialogSize is meant
 * to run last, once the captions are set, because the size hint it compares against depends on the
 * caption texts.
 */
#include "dialogs/DialogParts.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

QGroupBox* BoldGroup(const char* name, QWidget* parent) {
    auto* group = Named<QGroupBox>(name, parent);
    // A style sheet on the box reaches its title only, not the controls inside.
    group->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    return group;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    // The stretch goes in before the buttons, so they are pushed to the right edge and keep the
    // order they were given in.
    row->addStretch();
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

void BuildGeneralPageFrame(QDialog* dialog, QTabWidget*& pageGeneral, QWidget*& tabGeneral,
                           QPushButton*& btnOK, QPushButton*& btnCancel) {
    pageGeneral = Named<QTabWidget>("pageGeneral");
    tabGeneral = Named<QWidget>("tabGeneral");
    pageGeneral->addTab(tabGeneral, QString());
    btnOK = Named<QPushButton>("btnOK");
    btnOK->setDefault(true);
    btnCancel = Named<QPushButton>("btnCancel");
    auto* main = new QVBoxLayout(dialog);
    // Stretch factor 1 gives the page all the extra height, while the button row keeps its natural
    // height.
    main->addWidget(pageGeneral, 1);
    main->addLayout(ButtonRow({btnOK, btnCancel}));
    QObject::connect(btnOK, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void FixDialogSize(QDialog* dialog, const QSize& designSize) {
    // expandedTo takes the larger value of each dimension on its own: a design size of 636x389
    // with a hint of 700x350 becomes 700x389.
    dialog->setFixedSize(designSize.expandedTo(dialog->sizeHint()));
}
