/*
 * Paints the window's background picture and turns the first non-null picture, or an outline set
 * directly, into a mask on the top-level window. m_outlineFixed keeps later pictures from
 * reshaping the window. applyMask() runs when the outline is fixed and whenever the widget moves
 * or is shown, shifting the outline by this widget's offset within its window. Left presses start
 * a system move of the window.
 */
#include "platform/widgets/SkinBackground.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

SkinBackground::SkinBackground(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle every time, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SkinBackground::setPicture(const QPixmap& picture) {
    m_picture = picture;
    if (!m_outlineFixed && !m_picture.isNull()) {
        // The outline is taken with the transparent colour current at this moment; a colour set
        // later does not change it.
        m_outline = regionOf(m_picture.toImage(), m_transparent);
        m_outlineFixed = true;
        applyMask();
    }
    update();
}

QPixmap SkinBackground::picture() const {
    return m_picture;
}

void SkinBackground::setTransparentColor(const QColor& color) {
    m_transparent = color;
}

QColor SkinBackground::transparentColor() const {
    return m_transparent;
}

QRegion SkinBackground::outline() const {
    return m_outline;
}

void SkinBackground::setOutline(const QRegion& outline) {
    m_outline = outline;
    m_outlineFixed = true;
    applyMask();
}

bool SkinBackground::hasOutline() const {
    return m_outlineFixed && !m_outline.isEmpty();
}

QRegion SkinBackground::regionOf(const QImage& image, const QColor& transparent) {
    if (image.isNull())
        return QRegion();
    // RGB32 gives every pixel opaque alpha, matching transparent.rgb(), so the colour comparison
    // does not depend on the source image's format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return QRegion(QBitmap::fromImage(rgb.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
}

bool SkinBackground::startWindowDrag(QWidget* anyChild) {
    if (!anyChild)
        return false;
    QWindow* handle = anyChild->window()->windowHandle();
    // windowHandle() is null until the window has a native window, and then nothing moves.
    return handle && handle->startSystemMove();
}

void SkinBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_picture.isNull()) {
        // The Window colour is laid down first so that transparent parts of the picture show it.
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.drawPixmap(0, 0, m_picture);
        return;
    }
    // Without a picture the area shows a black frame, so a skin that lost its background
    // still shows where the window is.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(Qt::black);
    // The rectangle is shrunk by one so that the right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SkinBackground::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        startWindowDrag(this);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SkinBackground::moveEvent(QMoveEvent* event) {
    applyMask();
    QWidget::moveEvent(event);
}

void SkinBackground::showEvent(QShowEvent* event) {
    applyMask();
    QWidget::showEvent(event);
}

void SkinBackground::applyMask() {
    if (!m_outlineFixed)
        return;
    QWidget* top = window();
    if (m_outline.isEmpty()) {
        top->clearMask();
        return;
    }
    // The outline is in this widget's coordinates, so a child at (10, 20) in its window shifts the
    // mask by (10, 20).
    const QPoint offset = top == this ? QPoint() : mapTo(top, QPoint(0, 0));
    top->setMask(m_outline.translated(offset));
}
