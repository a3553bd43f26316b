#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class VideoDisplay;

// Shows the frames of a VideoDisplay: aspect kept, black around. Double click is signalled
// (full screen toggle). Runs on the UI thread; takes one frame per repaint.
class VideoWidget : public QWidget {
    Q_OBJECT
public:
    explicit VideoWidget(QWidget* parent = nullptr);
    void setDisplay(VideoDisplay* display);
    QImage currentFrame() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void takeFrame();
    QPointer<VideoDisplay> m_display;
    QImage m_frame;
};
