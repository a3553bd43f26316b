#pragma once

#include "platform/capture/overlay/TextOverlay.h"

#include <QSize>
#include <QStaticText>
#include <memory>
#include <vector>

class QPainter;

// Draws a TextOverlay onto frames. Lives on the streaming thread: each line keeps its
// layout while its text stays the same, so a frame only lays out the lines whose counters
// changed.
class TextOverlayRenderer {
public:
    void draw(QPainter& dc, const std::shared_ptr<const TextOverlay>& overlay,
              const TextOverlayValues& values, QSize frameSize);

    // The rectangle the last frame's text covered (its background box when opaque).
    QRect lastBounds() const { return m_lastBounds; }
    // The rectangle the last frame's text drew in: its bounds with a line's height around
    // them for glyphs that reach past their advance (italics, accents); the drawing is
    // clipped to it. Null when nothing was drawn.
    QRect lastInkArea() const { return m_lastInkArea; }

private:
    struct CachedLine {
        QString text;
        QStaticText layout;
        bool valid = false;
    };
    std::shared_ptr<const TextOverlay> m_overlay;
    std::vector<CachedLine> m_lines;
    int m_lineSpacing = 0;
    QRect m_lastBounds;
    QRect m_lastInkArea;
};
