#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <atomic>

// The newest frame to show, handed from the streaming thread to the UI thread. Only one
// frame is ever in flight: a frame that arrives before the widget took the previous one
// replaces it, so a slow window never holds up the pipeline.
class VideoDisplay : public QObject {
    Q_OBJECT
public:
    explicit VideoDisplay(QObject* parent = nullptr);

    // Streaming thread: publish a frame (already scaled down to about targetSize()).
    void pushFrame(const QImage& frame);
    // UI thread: take the newest frame (null when none arrived since the last take).
    QImage takeFrame();
    // UI thread: clear to black (a stopped stream).
    void clear();

    // The size the widget paints into; the pipeline scales frames down to fit it before
    // converting them, so a big source does not cost a full-size conversion per frame.
    QSize targetSize() const;
    void setTargetSize(const QSize& size);

    // Whether anybody can see the frames (the window is not minimized, the picture not
    // hidden). While not, the pipeline skips decoding and converting what only the screen
    // would use. Set on the UI thread, read on streaming threads; shown at first.
    bool isShown() const { return m_shown.load(std::memory_order_relaxed); }
    void setShown(bool shown);

signals:
    void frameAvailable(); // queued to the UI thread
    void cleared();
    void targetSizeChanged(const QSize& size);

private:
    mutable QMutex m_mutex;
    QImage m_pending;
    bool m_signalPending = false;
    QSize m_targetSize{640, 480};
    std::atomic<bool> m_shown{true};
};
