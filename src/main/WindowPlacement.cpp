/*
 * Works out a position for a window frame so that it lies wholly on the available screen areas,
 * and applies it to the main window. PositionOnScreens leaves a frame alone when the union of the
 * screens already covers it. Otherwise it chooses a target screen, first by largest overlap and
 * then, with no overlap, by the distance from the frame's centre, and clamps each axis into that
 * screen separately. MoveOntoScreens gathers each screen's available geometry and moves the window
 * to the result.
 */
#include "main/WindowPlacement.h"

#include "main/MainUnit.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <limits>

namespace {

qint64 area(const QRect& rect) {
    // The product is taken in 64 bits so that large rectangles cannot overflow int; an empty
    // intersection counts as no overlap.
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

// Squared distance from the frame's centre to the nearest point of the screen.
qint64 distanceSquared(const QRect& frame, const QRect& screen) {
    const QPoint centre = frame.center();
    // Zero when the centre lies within the screen's span; e.g. a screen spanning x 0..1919 and a
    // centre at x 2000 give dx 81.
    const qint64 dx = centre.x() < screen.left()    ? screen.left() - centre.x()
                      : centre.x() > screen.right() ? centre.x() - screen.right()
                                                    : 0;
    const qint64 dy = centre.y() < screen.top()      ? screen.top() - centre.y()
                      : centre.y() > screen.bottom() ? centre.y() - screen.bottom()
                                                     : 0;
    return dx * dx + dy * dy;
}

int clampInto(int position, int length, int start, int available) {
    // A frame as long as the screen or longer is pinned to the screen's start, so its top left
    // corner stays reachable.
    if (length >= available)
        return start;
    // e.g. start 0, available 1920, length 800, position 1500: the upper bound is 1120, so the
    // frame moves left by 380.
    return qBound(start, position, start + available - length);
}

} // namespace

QPoint PositionOnScreens(const QRect& frame, const QList<QRect>& availableScreens) {
    QRegion screens;
    for (const QRect& screen : availableScreens)
        screens += screen;
    // The region test lets a frame that straddles several screens stay put as long as no part of
    // it falls outside all of them.
    if (screens.isEmpty() || QRegion(frame).subtracted(screens).isEmpty())
        return frame.topLeft();

    QRect target;
    qint64 bestOverlap = 0;
    for (const QRect& screen : availableScreens) {
        const qint64 overlap = area(frame.intersected(screen));
        // A strict comparison, so on equal overlaps the screen listed first wins.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            target = screen;
        }
    }
    if (bestOverlap == 0) {
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (const QRect& screen : availableScreens) {
            const qint64 distance = distanceSquared(frame, screen);
            // Empty screens are skipped, so one with a zero-sized area is never chosen as the
            // nearest.
            if (!screen.isEmpty() && distance < nearest) {
                nearest = distance;
                target = screen;
            }
        }
    }
    return QPoint(clampInto(frame.left(), frame.width(), target.left(), target.width()),
                  clampInto(frame.top(), frame.height(), target.top(), target.height()));
}

void TfrmMain::MoveOntoScreens() {
    // The window has no caption to drag it by from off-screen: a stored position from another
    // screen layout (or a hand-edited one) must not leave it out of reach.
    QList<QRect> available;
    for (const QScreen* screen : QGuiApplication::screens())
        available << screen->availableGeometry();
    move(PositionOnScreens(QRect(pos(), size()), available));
}
