#pragma once

#include <QPixmap>
#include <QWidget>

// A transparent panel that draws its picture unscaled at its top-left corner; its children
// are drawn over it and the parent shows through wherever the picture is transparent or
// missing. autoSizeToPicture makes the panel take the picture's size when one is set (the
// Home and work pages; the skin's placement applied afterwards sets the final size).
// A filled panel (the waiting window): setAutoFillBackground(true) and the palette's Window
// colour.
class ImagePanel : public QWidget {
    Q_OBJECT
public:
    explicit ImagePanel(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture); // null: no picture
    QPixmap picture() const;
    void setAutoSizeToPicture(bool on);
    bool autoSizeToPicture() const;
    void setCaption(const QString& caption); // drawn centred, font and WindowText colour
    QString caption() const;

    // Pressing the left button on the panel drags the top-level window (the product logo).
    void setDragsWindow(bool on);
    bool dragsWindow() const;

signals:
    void pressed(); // left button pressed on the panel itself

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    QString m_caption;
    bool m_autoSize = false;
    bool m_dragsWindow = false;
};
