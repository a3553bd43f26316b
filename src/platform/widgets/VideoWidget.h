#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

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

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void takeFrame();
    void clearFrame();
    QPointer<VideoDisplay> m_display;
    QImage m_frame;
};
