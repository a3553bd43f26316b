/*
 * Paints a TextOverlay's lines onto a frame in white, with a black box behind them unless the
 * overlay is transparent. Each line keeps its own QStaticText layout. A line is rebuilt only when
 * its text for this frame differs from the cached text, and a line marked constant is not
 * regenerated once it is cached. A different overlay object drops every cached layout and measures
 * the line spacing again. Each call records the covered rectangle and the clip rectangle, and
 * resets both to null when it draws nothing.
 */
#include "platform/capture/overlay/TextOverlayRenderer.h"

#include <QFontMetrics>
#include <QPainter>

void TextOverlayRenderer::draw(QPainter& dc, const std::shared_ptr<const TextOverlay>& overlay,
                               const TextOverlayValues& values, QSize frameSize) {
    m_lastBounds = QRect();
    m_lastInkArea = QRect();
    if (!overlay || overlay->lineCount() == 0)
        return;
    // Compared by pointer: a new TextOverlay with identical text still resets the cache.
    if (overlay != m_overlay) {
        m_overlay = overlay;
        m_lines.assign(size_t(overlay->lineCount()), CachedLine());
        m_lineSpacing = QFontMetrics(overlay->font).lineSpacing();
    }
    // Coordinates come from Capture.ini unchecked; bounded so no sum below can overflow.
    constexpr int limit = 1 << 20;
    const int left = qBound(-limit, overlay->left, limit);
    const int top = qBound(-limit, overlay->top, limit);
    const int rightSetting = qBound(-limit, overlay->right, limit);
    // A right edge at or left of `left` means the frame's right edge. For example, left 10, right
    // 0 and frame width 640 give right 640 and width 630, and a left beyond the frame gives width
    // 0.
    const int right = rightSetting > left ? rightSetting : qMax(left, frameSize.width());
    const int width = right - left;

    // The box is then united with each line's own extent, so a line wider than the box widens the
    // bounds, toward the left when it is centred or right-aligned.
    QRect bounds(left, top, width, m_lineSpacing * overlay->lineCount());
    std::vector<QPointF> origins(m_lines.size());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        CachedLine& line = m_lines[i];
        if (!line.valid || !overlay->lineIsConstant(int(i))) {
            QString text = overlay->lineText(int(i), values);
            if (!line.valid || text != line.text) {
                line.text = std::move(text);
                line.layout.setText(line.text);
                line.layout.setTextFormat(Qt::PlainText);
                line.layout.setPerformanceHint(QStaticText::AggressiveCaching);
                line.layout.prepare(QTransform(), overlay->font);
                line.valid = true;
            }
        }
        const qreal textWidth = line.layout.size().width();
        qreal x = left;
        if (overlay->align == tf_Center)
            x = left + (width - textWidth) / 2.0;
        else if (overlay->align == tf_Right)
            x = right - textWidth;
        // Lines are stacked one line spacing apart from `top`, so an empty line still takes up its
        // height.
        origins[i] = QPointF(x, top + m_lineSpacing * qreal(i));
        bounds =
            bounds.united(QRectF(origins[i], QSizeF(textWidth, m_lineSpacing)).toAlignedRect());
    }

    // At least one pixel of margin, even when the font reports a line spacing of 0.
    const int margin = qMax(1, m_lineSpacing);
    const QRect inkArea = bounds.adjusted(-margin, -margin, margin, margin);
    dc.save();
    dc.setClipRect(inkArea, Qt::IntersectClip);
    if (!overlay->transparent)
        dc.fillRect(bounds, Qt::black);
    dc.setFont(overlay->font);
    dc.setPen(Qt::white);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].text.isEmpty())
            dc.drawStaticText(origins[i], m_lines[i].layout);
    }
    dc.restore();
    m_lastBounds = bounds;
    m_lastInkArea = inkArea;
}
