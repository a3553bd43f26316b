#include "platform/capture/pipeline/VideoDisplay.h"

#include <QMetaObject>
#include <QMutexLocker>

VideoDisplay::VideoDisplay(QObject* parent) : QObject(parent) {}

void VideoDisplay::pushFrame(const QImage& frame) {
    bool notify = false;
    {
        QMutexLocker lock(&m_mutex);
        m_pending = frame;
        if (!m_signalPending) {
            m_signalPending = true;
            notify = true;
        }
    }
    // Streaming thread: one queued notification per frame the UI has not taken yet, so a
    // busy UI thread never collects a backlog of events or frames.
    if (notify)
        QMetaObject::invokeMethod(this, &VideoDisplay::frameAvailable, Qt::QueuedConnection);
}

QImage VideoDisplay::takeFrame() {
    QMutexLocker lock(&m_mutex);
    m_signalPending = false;
    QImage frame = m_pending;
    m_pending = QImage();
    return frame;
}

void VideoDisplay::clear() {
    {
        QMutexLocker lock(&m_mutex);
        m_pending = QImage();
        m_signalPending = false;
    }
    emit cleared();
}

QSize VideoDisplay::targetSize() const {
    QMutexLocker lock(&m_mutex);
    return m_targetSize;
}

void VideoDisplay::setTargetSize(const QSize& size) {
    {
        QMutexLocker lock(&m_mutex);
        if (size == m_targetSize || !size.isValid())
            return;
        m_targetSize = size;
    }
    emit targetSizeChanged(size);
}

void VideoDisplay::setShown(bool shown) {
    m_shown.store(shown, std::memory_order_relaxed);
}
