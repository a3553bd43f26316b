#pragma once

#include "platform/capture/settings/SoundLevels.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;
class VideoDisplay;

// Shows the frames of a VideoDisplay: aspect kept, black around. It tells the display its
// size so the pipeline scales frames down before converting them, takes a frame on each
// frameAvailable and repaints. Double click is signalled (full screen toggle). UI thread.
class VideoWidget : public QWidget {
    Q_OBJECT
public:
    explicit VideoWidget(QWidget* parent = nullptr);
    void setDisplay(VideoDisplay* display); // null detaches; the widget shows black
    VideoDisplay* display() const;
    QImage currentFrame() const;
    // Where the current frame is drawn (aspect kept, centred); empty without a frame.
    QRect frameRect() const;

    // Text shown over the picture in its top right corner (a recording's status, the tape's
    // position), one or more lines; it is painted onto the widget only, never into the frames.
    // Empty hides it. A red mark before it says that recording runs: only while recording is
    // set, so the tape's line alone in a preview carries none.
    void setStatusText(const QString& text, bool recording = true);
    QString statusText() const;
    bool statusShowsRecording() const { return m_statusRecording; }
    // Where the status is drawn (over the frame, or the whole widget without one); empty
    // when there is none.
    QRect statusRect() const;

    // A note beside the status's first line (the time the disk has left), in red when alarm
    // is set; shown only with a status.
    void setStatusNote(const QString& note, bool alarm);
    QString statusNote() const { return m_statusNote; }
    bool statusNoteAlarm() const { return m_statusNoteAlarm; }

    // The sound level meter over the picture's left edge: one bar a channel showing the level,
    // the peak above it in a lighter shade and the held peak as a line, and above each bar a
    // mark that turns red once the channel clipped. Painted onto the widget only, never into
    // the frames. No channels hide it.
    void setSoundLevels(const SoundLevels& levels);
    SoundLevels soundLevels() const { return m_levels; }
    // Where the meter is drawn (over the frame, or the whole widget without one); empty
    // without channels.
    QRect meterRect() const;
    // Where the bar of channel is drawn from its bottom (the scale's floor) to its top (full
    // scale), and its clip mark; empty without that channel.
    QRect meterBarRect(int channel) const;
    QRect meterClipRect(int channel) const;
    // The lowest level the meter shows (dB); the bar is empty below it.
    static constexpr double meterFloor = -60.0;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tells the display whether the picture can be seen: the widget visible in a window
    // that is not minimized.
    void updateShown();
    void takeFrame();
    void clearFrame();
    // The status's font and box for the area it is shown over.
    QFont statusFont(const QRect& area) const;
    QRect statusBox(const QRect& area, const QFont& font) const;
    void paintStatus(QPainter& painter) const;
    // The width of the note and the room before it on the status's first line.
    int statusNoteWidth(const QFont& font) const;
    // The meter's geometry for the area it is shown over.
    struct MeterLayout {
        QRect box;
        QList<QRect> bars;
        QList<QRect> clips;
    };
    MeterLayout meterLayout(const QRect& area) const;
    void paintMeter(QPainter& painter) const;
    QPointer<VideoDisplay> m_display;
    QImage m_frame;
    QString m_statusText;
    bool m_statusRecording = true;
    QString m_statusNote;
    bool m_statusNoteAlarm = false;
    SoundLevels m_levels;
    QPointer<QWidget> m_watchedWindow;
};
