/*
 * Makes small thumbnails of files on up to two pool threads and keeps them in memory for the UI
 * thread. request() puts a path at the front of a queue guarded by m_mutex and starts a worker
 * while fewer than two run. Each worker takes the newest path, builds it with make(), posts the
 * result to deliver() on the object's thread, then writes the desktop cache. deliver() fills the
 * in-memory cache or the failed set and emits ready(); forget() marks a pending path so its result
 * is dropped.
 */
#include "platform/widgets/ThumbnailLoader.h"
#include "platform/desktop/FileSystem.h"

#include "platform/widgets/ThumbnailCache.h"

#include <QFile>
#include <QImageReader>
#include <QMutexLocker>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWorkers = 2;
// QCache's default cost per insert is 1, so this caps the count at 2000; 80 x 60 x 4 bytes x 2000
// is about 38 MB.
constexpr int kCachedThumbnails = 2000; // about 40 MB of 80 x 60 pictures

QImage fitted(const QImage& image, QSize box) {
    if (image.isNull())
        return QImage();
    QImage result = image;
    if (image.width() > box.width() || image.height() > box.height())
        result = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Only larger images are scaled, keeping aspect: in an 80 x 60 box, 640 x 480 becomes 80 x 60
    // and 100 x 40 becomes 80 x 32.
    return result.convertToFormat(result.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QSize thumbSize, QObject* parent)
    : QObject(parent), m_size(thumbSize), m_cache(kCachedThumbnails) {
    m_pool.setMaxThreadCount(kWorkers);
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        QMutexLocker lock(&m_mutex);
        // Workers check m_stopping before taking each path, so after this each finishes at most
        // the one it holds; waitForDone() blocks until they have returned, before the members are
        // destroyed.
        m_stopping = true;
        m_queue.clear();
    }
    m_pool.waitForDone();
}

const QImage* ThumbnailLoader::cached(const QByteArray& path) const {
    return m_cache.object(path);
}

bool ThumbnailLoader::failed(const QByteArray& path) const {
    return m_failed.contains(path);
}

void ThumbnailLoader::request(const QByteArray& path) {
    // Paths already cached or known to fail are not queued again; the view reads them through
    // cached() and failed().
    if (path.isEmpty() || m_cache.contains(path) || m_failed.contains(path))
        return;
    QMutexLocker lock(&m_mutex);
    if (m_waiting.contains(path)) {
        const auto it = std::find(m_queue.begin(), m_queue.end(), path);
        // A waiting path found at the front needs nothing; one not in the queue has been taken by
        // a worker and will be delivered.
        if (it == m_queue.begin() || it == m_queue.end())
            return; // at the front already, or being decoded
        m_queue.erase(it);
    }
    m_waiting.insert(path);
    // Newest first: a path asked for again moves ahead of older requests.
    m_queue.push_front(path);
    // m_running counts started workers, and each lowers it under the same lock as it exits, so at
    // most kWorkers run and a new one starts when the queue refills.
    if (m_running < kWorkers) {
        ++m_running;
        m_pool.start([this] { runWorker(); });
    }
}

void ThumbnailLoader::cancelPending() {
    QMutexLocker lock(&m_mutex);
    // Paths already taken by workers stay in m_waiting until they are delivered, so pendingCount()
    // still counts them.
    for (const QByteArray& path : m_queue)
        m_waiting.remove(path);
    m_queue.clear();
}

void ThumbnailLoader::clearCache() {
    m_cache.clear();
    m_failed.clear();
}

void ThumbnailLoader::forget(const QByteArray& path) {
    m_cache.remove(path);
    m_failed.remove(path);
    if (m_waiting.contains(path))
        m_outdated.insert(path);
}

int ThumbnailLoader::pendingCount() const {
    return m_waiting.size();
}

// Worker thread: takes the newest request until none is left.
void ThumbnailLoader::runWorker() {
    for (;;) {
        QByteArray path;
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping || m_queue.empty()) {
                // Lowered under the lock together with the empty check, so a request() arriving
                // afterwards sees the free slot and starts a worker.
                --m_running;
                return;
            }
            path = m_queue.front();
            m_queue.pop_front();
        }
        const Made made = make(path, m_size);
        const QImage image = made.thumbnail;
        // Queued to the object's thread, so deliver() and the signal run there; the lambda holds
        // its own copies of the path and image.
        QMetaObject::invokeMethod(
            this, [this, path, image] { deliver(path, image); }, Qt::QueuedConnection);
        // The view has its picture; the desktop cache learns of it afterwards.
        storeInCache(made);
    }
}

// UI thread.
void ThumbnailLoader::deliver(const QByteArray& path, const QImage& image) {
    m_waiting.remove(path);
    // forget() was called while this path was pending; the result is dropped, and ready() prompts
    // the view to request it again.
    if (m_outdated.remove(path)) {
        // Made from the file as it was before: the view asks again as it repaints.
        emit ready(path);
        return;
    }
    if (image.isNull())
        m_failed.insert(path);
    else
        m_cache.insert(path, new QImage(image));
    emit ready(path);
}

QImage ThumbnailLoader::makeThumbnail(const QByteArray& path, QSize thumbSize) {
    const Made made = make(path, thumbSize);
    storeInCache(made);
    return made.thumbnail;
}

void ThumbnailLoader::storeInCache(const Made& made) {
    if (made.uri.isEmpty())
        return;
    if (made.failed)
        thumbcache::storeFailure(made.uri, made.mtime);
    else if (!made.toStore.isNull())
        thumbcache::store(made.toStore, made.uri, made.mtime, made.size);
}

ThumbnailLoader::Made ThumbnailLoader::make(const QByteArray& path, QSize thumbSize) {
    Made made;
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return made;
    const qint64 mtime = qint64(info.st_mtime);
    const QByteArray uri = desktop::fileUri(path);
    // Files inside the cache folder, and paths without a URI, are neither looked up in the shared
    // cache nor written to it.
    const bool shared = !uri.isEmpty() && !thumbcache::isInsideCache(path);
    if (shared) {
        const QImage known = thumbcache::lookUp(uri, mtime);
        if (!known.isNull()) {
            // A thumbnail found in the cache leaves the result without a URI, so storeInCache()
            // does not write it back.
            made.thumbnail = fitted(known, thumbSize);
            return made;
        }
        // A matching failure entry ends here with a null thumbnail and no URI, so storeInCache()
        // writes nothing and deliver() marks the path failed.
        if (thumbcache::knownFailure(uri, mtime))
            return made;
    }
    // Opened by its bytes: a name that is no valid UTF-8 is read all the same.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return made;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return made;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Decoded straight at the cache's size: JPEG scales in the DCT, so a camera picture
    // costs a fraction of a full decode.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > 128 || full.height() > 128))
        reader.setScaledSize(full.scaled(128, 128, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (shared) {
        // The URI is set only for shared files, so storeInCache() writes only those.
        made.uri = uri;
        made.mtime = mtime;
        made.size = qint64(info.st_size);
    }
    if (image.isNull()) {
        made.failed = true;
        return made;
    }
    made.toStore = image;
    made.thumbnail = fitted(image, thumbSize);
    return made;
}
