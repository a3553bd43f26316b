#pragma once

#include <QPixmap>
#include <QWidget>

// The window's face: draws the background picture and shapes the top-level window from it
// (pixels of the transparent colour, magenta by default, are cut out with a window mask).
// Pressing the mouse on it drags the window (QWindow::startSystemMove).
class SkinBackground : public QWidget {
    Q_OBJECT
public:
    explicit SkinBackground(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture); // null: plain dark background, no mask
    QPixmap picture() const;
    void setTransparentColor(const QColor& color);
    QColor transparentColor() const;

    // The region of the picture that is not the transparent colour (what the window keeps).
    static QRegion regionOf(const QImage& image, const QColor& transparent);

    // Lets any widget drag the top-level window (the product logo does too).
    static void startWindowDrag(QWidget* anyChild);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyMask();
    QPixmap m_picture;
    QColor m_transparent{255, 0, 255};
};
