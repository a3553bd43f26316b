#pragma once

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

    // Text shown over the picture in its top right corner (a recording's status), one or more
    // lines; it is painted onto the widget only, never into the frames. Empty hides it.
    void setStatusText(const QString& text);
    QString statusText() const;
    // Where the status is drawn (over the frame, or the whole widget without one); empty
    // when there is none.
    QRect statusRect() const;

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
    QPointer<VideoDisplay> m_display;
    QImage m_frame;
    QString m_statusText;
    QPointer<QWidget> m_watchedWindow;
};
