#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>
#include <algorithm>
#include <deque>

// Makes thumbnails of picture files on worker threads: from the desktop's thumbnail cache
// when it holds a valid one, else decoded scaled down at decode time (JPEG DCT scaling) and
// stored there for the next time. The newest request is served first, so the items the
// view paints now (the visible ones) come before those asked for earlier. Results are kept
// in a bounded memory cache.
//
// Public methods and the ready signal are on the UI thread; decoding runs on the loader's
// own pool and never touches widgets.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // thumbSize is the box every thumbnail is fitted into (aspect kept).
    explicit ThumbnailLoader(QSize thumbSize, QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // The finished thumbnail of a file (native path bytes), or null while there is none.
    const QImage* cached(const QByteArray& path) const;
    // True when the file could not be made into a thumbnail (missing, damaged, unknown).
    bool failed(const QByteArray& path) const;
    // Asks for a thumbnail; a request already waiting moves to the front.
    void request(const QByteArray& path);
    // Forgets waiting requests (the one being decoded finishes).
    void cancelPending();
    // Forgets finished thumbnails and failures, so they are made again when asked for.
    void clearCache();
    // The file was written anew: its thumbnail or failure is forgotten, and a decode of it
    // that is under way is not kept, so the next request reads the new file.
    void forget(const QByteArray& path);
    int pendingCount() const;

    // The thumbnail of one file, made on the calling thread; null when it cannot be made.
    static QImage makeThumbnail(const QByteArray& path, QSize thumbSize);

    // A thumbnail and what the desktop cache is still to learn of it.
    struct Made {
        QImage thumbnail;
        QImage toStore; // the decoded picture at cache size, when the cache lacks it
        bool failed = false;
        QByteArray uri;
        qint64 mtime = 0;
        qint64 size = 0;
    };
    static Made make(const QByteArray& path, QSize thumbSize);
    static void storeInCache(const Made& made);

signals:
    void ready(const QByteArray& path);

private:
    void runWorker();
    void deliver(const QByteArray& path, const QImage& image);

    QSize m_size;
    QThreadPool m_pool;
    mutable QMutex m_mutex; // guards m_queue, m_running and m_stopping
    std::deque<QByteArray> m_queue;
    int m_running = 0;
    bool m_stopping = false;
    // UI thread only.
    QSet<QByteArray> m_waiting;
    QCache<QByteArray, QImage> m_cache;
    QSet<QByteArray> m_failed;
    QSet<QByteArray> m_outdated; // waiting requests whose file was written since
};
