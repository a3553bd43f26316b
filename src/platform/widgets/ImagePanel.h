#pragma once

#include <QPixmap>
#include <QWidget>

// A transparent panel that draws its picture unscaled at its top-left corner; its children
// are drawn over it. autoSizeToPicture makes the panel take the picture's size when one is
// set (the Home and work pages).
class ImagePanel : public QWidget {
    Q_OBJECT
public:
    explicit ImagePanel(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture); // null: no picture
    QPixmap picture() const;
    void setAutoSizeToPicture(bool on);
    bool autoSizeToPicture() const;
    void setCaption(const QString& caption); // drawn centred (the waiting window)
    QString caption() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QString m_caption;
    bool m_autoSize = false;
};
