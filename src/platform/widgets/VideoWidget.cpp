#include "platform/widgets/VideoWidget.h"

#include "platform/capture/pipeline/VideoDisplay.h"

#include <QMouseEvent>
#include <QPainter>

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted (frame or black), so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoWidget::setDisplay(VideoDisplay* display) {
    if (m_display == display)
        return;
    if (m_display)
        disconnect(m_display, nullptr, this, nullptr);
    m_display = display;
    m_frame = QImage();
    if (m_display) {
        connect(m_display, &VideoDisplay::frameAvailable, this, &VideoWidget::takeFrame);
        connect(m_display, &VideoDisplay::cleared, this, &VideoWidget::clearFrame);
        m_display->setTargetSize(size());
        takeFrame();
    }
    update();
}

VideoDisplay* VideoWidget::display() const {
    return m_display;
}

QImage VideoWidget::currentFrame() const {
    return m_frame;
}

QRect VideoWidget::frameRect() const {
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void VideoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect target = frameRect();
    if (target.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRegion around = QRegion(rect()).subtracted(target);
    for (const QRect& r : around)
        painter.fillRect(r, Qt::black);
    // Frames come already scaled down to about this size; only a small final fit remains.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_frame.size() != target.size());
    painter.drawImage(target, m_frame);
}

void VideoWidget::resizeEvent(QResizeEvent* event) {
    if (m_display)
        m_display->setTargetSize(size());
    QWidget::resizeEvent(event);
}

void VideoWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void VideoWidget::takeFrame() {
    if (!m_display)
        return;
    QImage frame = m_display->takeFrame();
    if (frame.isNull())
        return;
    m_frame = std::move(frame);
    update();
}

void VideoWidget::clearFrame() {
    m_frame = QImage();
    update();
}
