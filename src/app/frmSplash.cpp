#include "app/frmSplash.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TSplashForm::TSplashForm(const QString& skinFolder, const QString& notice, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    // The card's rounded corners and shadow come from the picture's alpha channel, so the
    // window itself must be see-through wherever the picture is.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(505, 206);
    setModal(true);

    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setGeometry(28, 104, 445, 77);
    QFont noticeFont = font();
    noticeFont.setPointSize(9);
    lblNotice->setFont(noticeFont);
    QPalette noticePalette = lblNotice->palette();
    noticePalette.setColor(QPalette::WindowText, Qt::white);
    lblNotice->setPalette(noticePalette);
    lblNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblNotice->setWordWrap(false);
    lblNotice->setText(notice);

    tmrShow = new QTimer(this);
    tmrShow->setObjectName(QStringLiteral("tmrShow"));
    tmrShow->setSingleShot(true);
    // A coarse timer may fire up to 5% early; the card is promised for the full 1.5 s.
    tmrShow->setTimerType(Qt::PreciseTimer);
    tmrShow->setInterval(1500);
    connect(tmrShow, &QTimer::timeout, this, &TSplashForm::tmrShowTimer);
    tmrShow->start();

    const QString file = skinFolder + QStringLiteral("Splash.png");
    // Only a regular file: a FIFO or a device of that name would block start-up for good. A
    // damaged file leaves the card without a picture.
    if (QFileInfo(file).isFile())
        m_picture.load(file);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QPixmap TSplashForm::picture() const {
    return m_picture;
}

void TSplashForm::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}

void TSplashForm::tmrShowTimer() {
    tmrShow->stop();
    accept();
}

void ShowSplash(const QString& skinFolder, const QString& notice) {
    TSplashForm form(skinFolder, notice);
    form.exec();
}
