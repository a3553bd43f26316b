#pragma once

#include <QPixmap>
#include <QRegion>
#include <QWidget>

// The window's face: draws the background picture unscaled at its top-left corner, or a
// black frame around its area when it has none. The first picture it gets (the skin's Home
// background, set while the main window is created) fixes the window's outline once: its
// pixels of the transparent colour (magenta) are cut out of the top-level window with a
// window mask. Later pictures (the background of another mode) are painted inside that
// outline and do not reshape the window. Pressing the mouse on it drags the window
// (QWindow::startSystemMove).
class SkinBackground : public QWidget {
    Q_OBJECT
public:
    explicit SkinBackground(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture); // null: black frame; the outline stays
    QPixmap picture() const;
    void setTransparentColor(const QColor& color); // before the first picture
    QColor transparentColor() const;

    // The outline in this widget's coordinates; empty until fixed. setOutline replaces it
    // (an empty region removes the mask).
    QRegion outline() const;
    void setOutline(const QRegion& outline);
    bool hasOutline() const;

    // The region of the picture that is not the transparent colour (what the window keeps).
    static QRegion regionOf(const QImage& image, const QColor& transparent);

    // Lets any widget drag its top-level window; false where the platform cannot.
    static bool startWindowDrag(QWidget* anyChild);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyMask();
    QPixmap m_picture;
    QRegion m_outline;
    bool m_outlineFixed = false;
    QColor m_transparent{255, 0, 255};
};
