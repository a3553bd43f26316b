#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// A solid picture; alpha 0 gives a fully transparent one.
inline QPixmap solidPixmap(int width, int height, const QColor& color) {
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

// A plain parent with a known opaque colour, so what a transparent child leaves uncovered
// can be seen in a grab of the parent.
inline QWidget* makeBackdrop(const QColor& color, const QSize& size) {
    auto* backdrop = new QWidget;
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, color);
    backdrop->setPalette(palette);
    backdrop->resize(size);
    return backdrop;
}

inline QColor pixelAt(QWidget* widget, const QPoint& point) {
    return widget->grab().toImage().pixelColor(point);
}
