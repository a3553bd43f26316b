/*
 * Paints a button as one of four pictures chosen by its state, with its text drawn on top.
 * currentState() picks the state from enabled, down and a hover flag that the enter, leave and
 * change events keep. currentPicture() falls back to the normal picture, and both paintEvent() and
 * sizeHint() work from those pictures. Every setter calls update(), so the next paint uses the new
 * value.
 */
#include "platform/widgets/PictureButton.h"

#include <QEnterEvent>
#include <QEvent>
#include <QPainter>

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    // The face is transparent: the page behind shows wherever the picture does not cover.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The button takes no keyboard focus, by tab or by click.
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPicture(State state, const QPixmap& picture) {
    // State doubles as the index into the four-element m_pictures, so only the four enumerators
    // are valid here.
    m_pictures[state] = picture;
    // The normal picture decides sizeHint(), so layouts are told to ask again.
    updateGeometry();
    update();
}

QPixmap PictureButton::picture(State state) const {
    return m_pictures[state];
}

PictureButton::State PictureButton::currentState() const {
    // The order sets priority: a disabled button shows its disabled picture even while pressed or
    // hovered, and a pressed one shows its down picture even while hovered.
    if (!isEnabled())
        return Disabled;
    if (isDown())
        return Down;
    if (m_hovered)
        return Hover;
    return Normal;
}

QPixmap PictureButton::currentPicture() const {
    const QPixmap& own = m_pictures[currentState()];
    // A state without its own picture uses the normal one, which may itself be null.
    return own.isNull() ? m_pictures[Normal] : own;
}

void PictureButton::setCentered(bool centered) {
    m_centered = centered;
    update();
}

bool PictureButton::isCentered() const {
    return m_centered;
}

void PictureButton::setCaptionRect(const QRect& rect) {
    m_captionRect = rect;
    update();
}

QRect PictureButton::captionRect() const {
    return m_captionRect;
}

void PictureButton::setCaptionAlignment(Qt::Alignment alignment) {
    m_captionAlignment = alignment;
    update();
}

Qt::Alignment PictureButton::captionAlignment() const {
    return m_captionAlignment;
}

void PictureButton::setCaptionWordWrap(bool wrap) {
    m_captionWordWrap = wrap;
    update();
}

bool PictureButton::captionWordWrap() const {
    return m_captionWordWrap;
}

void PictureButton::setCaptionVisible(bool visible) {
    m_captionVisible = visible;
    update();
}

bool PictureButton::isCaptionVisible() const {
    return m_captionVisible;
}

void PictureButton::setHint(const QString& hint) {
    setToolTip(hint);
}

QString PictureButton::hint() const {
    return toolTip();
}

QSize PictureButton::sizeHint() const {
    const QPixmap& normal = m_pictures[Normal];
    if (normal.isNull())
        return QSize(24, 24);
    return normal.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap pic = currentPicture();
    if (!pic.isNull()) {
        QPoint at(0, 0);
        if (m_centered) {
            const QSize size = pic.deviceIndependentSize().toSize();
            // For a 100 x 40 button and an 80 x 20 picture this gives (10, 10); a picture larger
            // than the button gets a negative offset and is clipped on both sides.
            at = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
        }
        painter.drawPixmap(at, pic);
    }
    const QString caption = text();
    if (m_captionVisible && !caption.isEmpty()) {
        painter.setFont(font());
        const State state = currentState();
        const QPalette::ColorRole role =
            state == Hover || state == Down ? QPalette::BrightText : QPalette::ButtonText;
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, role));
        const QRect box = m_captionRect.isEmpty() ? rect() : m_captionRect;
        // Word wrap and single line are exclusive flags, so exactly one of them is added to the
        // alignment.
        painter.drawText(box,
                         int(m_captionAlignment) |
                             (m_captionWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine),
                         caption);
    }
}

void PictureButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PictureButton::changeEvent(QEvent* event) {
    // A button disabled or hidden under the mouse gets no leave event; it must not come back
    // showing its hover picture.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hovered = false;
    // Every change event repaints, so a new font, palette or enabled state shows at once.
    update();
    QAbstractButton::changeEvent(event);
}
