#pragma once

#include <QAbstractButton>
#include <QPixmap>

// An image button with one picture per state (normal, hover, down, disabled); a state
// without a picture falls back to the normal one. The caption is drawn over the picture;
// the hint is the tool tip.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { Normal = 0, Hover = 1, Down = 2, Disabled = 3 };

    explicit PictureButton(QWidget* parent = nullptr);

    void setPicture(State state, const QPixmap& picture); // a null pixmap clears it
    QPixmap picture(State state) const;
    State currentState() const;

    // Centre the picture in the button (the File Browse shot button) instead of drawing it
    // at the top-left corner.
    void setCentered(bool centered);

    void setHint(const QString& hint);    // tool tip; empty switches it off
    QString hint() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_pictures[4];
    bool m_hovered = false;
    bool m_centered = false;
};
