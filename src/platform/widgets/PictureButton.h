#pragma once

#include <QAbstractButton>
#include <QPixmap>

// An image button with one picture per state (normal, hover, down, disabled); a state
// without a picture falls back to the normal one, and with no normal picture nothing is
// drawn. Pictures are drawn unscaled at the top-left corner (or centred) over a transparent
// face; the caption (text()) is drawn over the picture; the hint is the tool tip.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { Normal = 0, Hover = 1, Down = 2, Disabled = 3 };

    explicit PictureButton(QWidget* parent = nullptr);

    void setPicture(State state, const QPixmap& picture); // a null pixmap clears it
    QPixmap picture(State state) const;
    State currentState() const;
    // The picture drawn now: the current state's, else the normal one (may be null).
    QPixmap currentPicture() const;

    // Centre the picture in the button instead of drawing it at the top-left corner (btnBF,
    // the Home page's File Browse button).
    void setCentered(bool centered);
    bool isCentered() const;

    // Where the caption goes; an empty rectangle means the whole button. The caption is
    // drawn with the button's font and its palette's ButtonText colour, or BrightText while
    // the button is hovered or down.
    void setCaptionRect(const QRect& rect);
    QRect captionRect() const;
    void setCaptionAlignment(Qt::Alignment alignment); // default Qt::AlignCenter
    Qt::Alignment captionAlignment() const;
    // A caption that does not fit on one line breaks between words (default: one line).
    void setCaptionWordWrap(bool wrap);
    bool captionWordWrap() const;
    // Whether the caption is drawn at all (default true): a skin whose pictures carry their
    // own words hides it.
    void setCaptionVisible(bool visible);
    bool isCaptionVisible() const;

    void setHint(const QString& hint); // tool tip; empty switches it off
    QString hint() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_pictures[4];
    QRect m_captionRect;
    Qt::Alignment m_captionAlignment = Qt::AlignCenter;
    bool m_captionWordWrap = false;
    bool m_captionVisible = true;
    bool m_hovered = false;
    bool m_centered = false;
};
