#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QTimer;

// The start-up card: a borderless translucent 505 x 206 window showing Splash.png with its
// alpha channel and the rights notice, closed by tmrShow after 1.5 s.
class TSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashForm(const QString& skinFolder, const QString& notice,
                         QWidget* parent = nullptr);

    QLabel* lblNotice = nullptr;
    QTimer* tmrShow = nullptr;
    QPixmap picture() const; // null when Splash.png is missing or unreadable

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tmrShowTimer();
    QPixmap m_picture;
};

// Shows the splash modally until tmrShow closes it; the caller builds the notice.
void ShowSplash(const QString& skinFolder, const QString& notice);
