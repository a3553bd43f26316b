/*
 * Builds the desktop implementation of MessageBoxes' two function members, and the helpers that go
 * through exec. show() and askYesNo() only fill in a Message and call exec, so replacing exec
 * changes what they do as well; neither of them uses post.
 */
#include "platform/widgets/MessageBoxes.h"

MessageBoxes::Message MessageBoxes::Message::with(QMessageBox::Icon icon, const QString& caption,
                                                  const QString& text, const QString& name) {
    Message message;
    message.icon = icon;
    message.caption = caption;
    message.text = text;
    message.name = name;
    return message;
}

void MessageBoxes::show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                        const QString& text) const {
    // The Message defaults give a single OK button with no default button set.
    exec(parent, Message::with(icon, caption, text));
}

bool MessageBoxes::askYesNo(QWidget* parent, const QString& caption,
                            const QString& question) const {
    Message message = Message::with(QMessageBox::Question, caption, question);
    message.buttons = QMessageBox::Yes | QMessageBox::No;
    message.defaultButton = QMessageBox::No;
    // Any button other than Yes gives false.
    return exec(parent, message) == QMessageBox::Yes;
}

MessageBoxes MessageBoxes::desktop() {
    MessageBoxes boxes;
    boxes.exec = [](QWidget* parent, const Message& m) {
        // Each icon that has a static QMessageBox helper uses it; those helpers run their own
        // modal loop and return the button pressed.
        switch (m.icon) {
        case QMessageBox::Question:
            return QMessageBox::question(parent, m.caption, m.text, m.buttons, m.defaultButton);
        case QMessageBox::Warning:
            return QMessageBox::warning(parent, m.caption, m.text, m.buttons, m.defaultButton);
        case QMessageBox::Critical:
            return QMessageBox::critical(parent, m.caption, m.text, m.buttons, m.defaultButton);
        case QMessageBox::Information:
            return QMessageBox::information(parent, m.caption, m.text, m.buttons, m.defaultButton);
        case QMessageBox::NoIcon:
            break;
        }
        // NoIcon has no static helper, so a box is built here and run with exec(), whose int
        // result is the standard button pressed.
        QMessageBox box(m.icon, m.caption, m.text, m.buttons, parent);
        if (m.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(m.defaultButton);
        return QMessageBox::StandardButton(box.exec());
    };
    boxes.post = [](QWidget* parent, const Message& m, Qt::WindowModality modality) {
        auto* box = new QMessageBox(m.icon, m.caption, m.text, m.buttons, parent);
        box->setObjectName(m.name);
        if (m.defaultButton != QMessageBox::NoButton)
            box->setDefaultButton(m.defaultButton);
        // The box lives on the heap and the function returns at once, so deleting it on close is
        // what frees it.
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (modality == Qt::WindowModal) {
            // open() shows the box window-modal and returns without a local event loop.
            box->open();
        } else {
            box->setWindowModality(modality);
            box->show();
        }
    };
    return boxes;
}
