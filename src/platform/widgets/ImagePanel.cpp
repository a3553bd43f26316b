/*
 * Paints an optional picture at the widget's origin with a centred caption over it, and draws
 * nothing when both are empty. When auto-size is on, the picture setters resize the panel to the
 * picture. A left press emits pressed() and, when enabled, asks SkinBackground to move the
 * top-level window.
 */
#include "platform/widgets/ImagePanel.h"

#include "platform/widgets/SkinBackground.h"

#include <QMouseEvent>
#include <QPainter>

ImagePanel::ImagePanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

void ImagePanel::setPicture(const QPixmap& picture) {
    m_picture = picture;
    if (m_autoSize && !m_picture.isNull())
        resize(m_picture.deviceIndependentSize().toSize());
    update();
}

QPixmap ImagePanel::picture() const {
    return m_picture;
}

void ImagePanel::setAutoSizeToPicture(bool on) {
    m_autoSize = on;
    // Switching auto-size on resizes at once to a picture already set; switching it off keeps the
    // current size.
    if (m_autoSize && !m_picture.isNull())
        resize(m_picture.deviceIndependentSize().toSize());
}

bool ImagePanel::autoSizeToPicture() const {
    return m_autoSize;
}

void ImagePanel::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

QString ImagePanel::caption() const {
    return m_caption;
}

void ImagePanel::setDragsWindow(bool on) {
    m_dragsWindow = on;
}

bool ImagePanel::dragsWindow() const {
    return m_dragsWindow;
}

void ImagePanel::paintEvent(QPaintEvent*) {
    if (m_picture.isNull() && m_caption.isEmpty())
        return;
    QPainter painter(this);
    if (!m_picture.isNull())
        painter.drawPixmap(0, 0, m_picture);
    if (!m_caption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_caption);
    }
}

void ImagePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit pressed();
    if (m_dragsWindow)
        SkinBackground::startWindowDrag(this);
    // Accepted, so the press does not also reach the parent; other buttons go to the base class,
    // which ignores them so the parent can take them.
    event->accept();
}
