#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// The program's message boxes: the main window, the media library and the dialogs show
// every box through a copy of this, so a test answers them by replacing its functions,
// without a modal loop. The program's own are the desktop's QMessageBox. UI thread.
struct MessageBoxes {
    struct Message {
        QMessageBox::Icon icon = QMessageBox::Information;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // The object name of a box that does not wait, by which it can be found.
        QString name;

        static Message with(QMessageBox::Icon icon, const QString& caption, const QString& text,
                            const QString& name = {});
    };

    // Shows the box and waits for the user: the button that closed it.
    std::function<QMessageBox::StandardButton(QWidget* parent, const Message& message)> exec;
    // Shows the box and returns at once, so the caller's events go on meanwhile; the box
    // deletes itself once closed. A window-modal box blocks its parent window, a non-modal
    // one nothing.
    std::function<void(QWidget* parent, const Message& message, Qt::WindowModality modality)> post;

    // A box with an OK button that waits for the user.
    void show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
              const QString& text) const;
    // A yes/no question with No as the default; true for yes.
    bool askYesNo(QWidget* parent, const QString& caption, const QString& question) const;

    static MessageBoxes desktop();
};
