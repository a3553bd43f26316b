#include "platform/widgets/VideoWidget.h"

#include "platform/capture/pipeline/VideoDisplay.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Room around the status text inside its box, and the box's distance from the picture's edge,
// as parts of the font's height.
constexpr double statusPadding = 0.35;
constexpr double statusMargin = 0.5;

} // namespace

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted (frame or black), so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoWidget::setDisplay(VideoDisplay* display) {
    if (m_display == display)
        return;
    if (m_display)
        disconnect(m_display, nullptr, this, nullptr);
    m_display = display;
    m_frame = QImage();
    if (m_display) {
        connect(m_display, &VideoDisplay::frameAvailable, this, &VideoWidget::takeFrame);
        connect(m_display, &VideoDisplay::cleared, this, &VideoWidget::clearFrame);
        m_display->setTargetSize(size());
        updateShown();
        takeFrame();
    }
    update();
}

VideoDisplay* VideoWidget::display() const {
    return m_display;
}

QImage VideoWidget::currentFrame() const {
    return m_frame;
}

QRect VideoWidget::frameRect() const {
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void VideoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect target = frameRect();
    if (target.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        paintMeter(painter);
        paintStatus(painter);
        return;
    }
    const QRegion around = QRegion(rect()).subtracted(target);
    for (const QRect& r : around)
        painter.fillRect(r, Qt::black);
    // Frames come already scaled down to about this size; only a small final fit remains.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_frame.size() != target.size());
    painter.drawImage(target, m_frame);
    paintMeter(painter);
    paintStatus(painter);
}

void VideoWidget::resizeEvent(QResizeEvent* event) {
    if (m_display)
        m_display->setTargetSize(size());
    QWidget::resizeEvent(event);
}

void VideoWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The widget may have moved into another window (full-screen video): watch the one it
    // is in now for being minimized.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updateShown();
}

void VideoWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateShown();
}

bool VideoWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        updateShown();
    return QWidget::eventFilter(watched, event);
}

void VideoWidget::updateShown() {
    if (m_display)
        m_display->setShown(isVisible() && !window()->isMinimized());
}

void VideoWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void VideoWidget::takeFrame() {
    if (!m_display)
        return;
    QImage frame = m_display->takeFrame();
    if (frame.isNull())
        return;
    m_frame = std::move(frame);
    update();
}

void VideoWidget::clearFrame() {
    m_frame = QImage();
    update();
}

void VideoWidget::setStatusText(const QString& text, bool recording) {
    if (text == m_statusText && recording == m_statusRecording)
        return;
    m_statusText = text;
    m_statusRecording = recording;
    update();
}

QString VideoWidget::statusText() const {
    return m_statusText;
}

QFont VideoWidget::statusFont(const QRect& area) const {
    // The text grows with the picture (full screen too), and shrinks until its box fits
    // across the picture of a small window.
    QFont f = font();
    f.setBold(true);
    int pixels = qBound(10, area.height() / 20, 48);
    for (; pixels > 7; --pixels) {
        f.setPixelSize(pixels);
        if (statusBox(area, f).width() <= area.width() * 9 / 10)
            break;
    }
    f.setPixelSize(pixels);
    return f;
}

QRect VideoWidget::statusBox(const QRect& area, const QFont& font) const {
    const QFontMetrics metrics(font);
    QSize text = metrics.boundingRect(QRect(), Qt::AlignLeft, m_statusText).size();
    const int firstLine = metrics.horizontalAdvance(m_statusText.section(QLatin1Char('\n'), 0, 0));
    text.setWidth(qMax(text.width(), firstLine + statusNoteWidth(font)));
    const int pad = qRound(metrics.height() * statusPadding);
    const int margin = qRound(metrics.height() * statusMargin);
    // A red mark before the text, as wide as a line is high, says that recording runs.
    const int mark = m_statusRecording ? metrics.height() + pad : 0;
    const QSize box(text.width() + mark + 2 * pad, text.height() + 2 * pad);
    return QRect(QPoint(area.right() + 1 - margin - box.width(), area.top() + margin), box);
}

QRect VideoWidget::statusRect() const {
    if (m_statusText.isEmpty())
        return QRect();
    const QRect area = frameRect().isEmpty() ? rect() : frameRect();
    return statusBox(area, statusFont(area));
}

void VideoWidget::paintStatus(QPainter& painter) const {
    if (m_statusText.isEmpty())
        return;
    const QRect area = frameRect().isEmpty() ? rect() : frameRect();
    const QFont f = statusFont(area);
    const QRect box = statusBox(area, f);
    const QFontMetrics metrics(f);
    const int pad = qRound(metrics.height() * statusPadding);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // White on a dark, mostly opaque box: legible over a bright picture and a dark one.
    QPainterPath path;
    path.addRoundedRect(QRectF(box), pad, pad);
    painter.fillPath(path, QColor(0, 0, 0, 190));
    const int line = metrics.height();
    const int mark = m_statusRecording ? line + pad : 0;
    if (m_statusRecording) {
        const QRectF dot(box.left() + pad + line * 0.2, box.top() + pad + line * 0.2, line * 0.6,
                         line * 0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 30, 30));
        painter.drawEllipse(dot);
    }
    painter.setFont(f);
    painter.setPen(Qt::white);
    const QRect text(box.left() + pad + mark, box.top() + pad, box.width() - 2 * pad - mark,
                     box.height() - 2 * pad);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, m_statusText);
    if (!m_statusNote.isEmpty()) {
        const int firstLine =
            metrics.horizontalAdvance(m_statusText.section(QLatin1Char('\n'), 0, 0));
        const int gap = statusNoteWidth(f) - metrics.horizontalAdvance(m_statusNote);
        // A light red stays legible on the dark box.
        painter.setPen(m_statusNoteAlarm ? QColor(255, 80, 80) : QColor(Qt::white));
        painter.drawText(QRect(text.left() + firstLine + gap, text.top(),
                               text.width() - firstLine - gap, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, m_statusNote);
    }
    painter.restore();
}

void VideoWidget::setStatusNote(const QString& note, bool alarm) {
    if (note == m_statusNote && alarm == m_statusNoteAlarm)
        return;
    m_statusNote = note;
    m_statusNoteAlarm = alarm;
    update();
}

int VideoWidget::statusNoteWidth(const QFont& font) const {
    if (m_statusNote.isEmpty())
        return 0;
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QStringLiteral("   ")) +
           metrics.horizontalAdvance(m_statusNote);
}

void VideoWidget::setSoundLevels(const SoundLevels& levels) {
    if (levels == m_levels)
        return;
    const QRect before = meterRect();
    m_levels = levels;
    // Twenty times a second: only the meter is painted again.
    update(before.united(meterRect()));
}

VideoWidget::MeterLayout VideoWidget::meterLayout(const QRect& area) const {
    MeterLayout layout;
    const int channels = int(m_levels.channels.size());
    if (channels == 0 || area.isEmpty())
        return layout;
    // The bars grow with the picture (full screen too); a small window still shows them.
    const int bar = qBound(4, area.height() / 45, 20);
    const int gap = qMax(2, bar / 2);
    const int margin = qMax(4, area.height() / 40);
    const int height = area.height() * 2 / 5;
    const int width = channels * bar + (channels + 1) * gap;
    // Along the left edge, in the middle: clear of the status in the top right corner.
    layout.box =
        QRect(area.left() + margin, area.top() + (area.height() - height) / 2, width, height);
    for (int c = 0; c < channels; ++c) {
        const int x = layout.box.left() + gap + c * (bar + gap);
        const QRect clip(x, layout.box.top() + gap, bar, bar);
        layout.clips << clip;
        layout.bars << QRect(QPoint(x, clip.bottom() + 1 + gap),
                             QPoint(x + bar - 1, layout.box.bottom() - gap));
    }
    return layout;
}

QRect VideoWidget::meterRect() const {
    return meterLayout(frameRect().isEmpty() ? rect() : frameRect()).box;
}

QRect VideoWidget::meterBarRect(int channel) const {
    return meterLayout(frameRect().isEmpty() ? rect() : frameRect()).bars.value(channel);
}

QRect VideoWidget::meterClipRect(int channel) const {
    return meterLayout(frameRect().isEmpty() ? rect() : frameRect()).clips.value(channel);
}

void VideoWidget::paintMeter(QPainter& painter) const {
    const MeterLayout layout = meterLayout(frameRect().isEmpty() ? rect() : frameRect());
    if (layout.box.isEmpty())
        return;
    painter.save();
    // Dark and mostly opaque behind the bars, as behind the status.
    painter.fillRect(layout.box, QColor(0, 0, 0, 190));
    for (int c = 0; c < layout.bars.size(); ++c) {
        const SoundChannelLevel& level = m_levels.channels.at(c);
        const QRect bar = layout.bars.at(c);
        // The top of a bar at dB: the scale runs evenly in dB from the floor to full scale.
        const auto top = [&](double dB) {
            const double part = qBound(0.0, (dB - meterFloor) / -meterFloor, 1.0);
            return bar.bottom() + 1 - qRound(part * bar.height());
        };
        painter.fillRect(bar, QColor(40, 40, 40));
        const auto fill = [&](double dB, int alpha) {
            const int y = top(dB);
            if (y > bar.bottom())
                return;
            // Green up to -18 dB, yellow up to -6 dB, red above: where the sound gets loud.
            const struct {
                double from;
                QColor colour;
            } zones[] = {{meterFloor, QColor(40, 200, 60, alpha)},
                         {-18, QColor(230, 210, 40, alpha)},
                         {-6, QColor(230, 40, 30, alpha)}};
            for (int z = 0; z < 3; ++z) {
                const int zoneBottom = top(zones[z].from);
                const int zoneTop = z < 2 ? top(zones[z + 1].from) : bar.top();
                const int from = qMax(y, zoneTop);
                if (from < zoneBottom)
                    painter.fillRect(QRect(bar.left(), from, bar.width(), zoneBottom - from),
                                     zones[z].colour);
            }
        };
        fill(level.peak, 110);
        fill(level.level, 255);
        if (level.hold > meterFloor) {
            const int y = qMin(top(level.hold), bar.bottom());
            painter.fillRect(QRect(bar.left(), y, bar.width(), qMax(1, bar.width() / 4)),
                             Qt::white);
        }
        painter.fillRect(layout.clips.at(c),
                         level.clipped ? QColor(255, 30, 30) : QColor(70, 70, 70));
    }
    painter.restore();
}
