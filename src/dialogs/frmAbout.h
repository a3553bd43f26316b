#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The about window: product name and title line, the rights notice, the home page and
// support address as links, and the legal warning. Its texts are filled on every show, so
// a language chosen since the window was made shows. UI thread.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* ImgAbout = nullptr;
    QLabel* lblProductTitle = nullptr;
    QLabel* lblCopyRight = nullptr;
    QFrame* BevelTop = nullptr;
    QFrame* BevelBottom1 = nullptr;
    QLabel* lblHomePage = nullptr;
    QLabel* lblEmail = nullptr;
    QLabel* lblWarning = nullptr;
    QFrame* BevelBottom2 = nullptr;
    QPushButton* btnOK = nullptr;

    void FormShow();
    void lblHomePageClick();
    void lblEmailClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
