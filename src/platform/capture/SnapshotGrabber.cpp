/*
 * Grabs frames from GStreamer pad probes and writes them to JPEG or BMP files. Requests are kept
 * under m_mutex: single shots queue in m_pending and one burst is held in the m_burst fields. The
 * atomic m_wanted tells the buffer probe whether to look closer at a frame. On the streaming
 * thread, take() swaps out the queue, advances the burst and hands a referenced buffer plus the
 * pad's caps to a one-thread pool, so files are written one at a time in request order. write()
 * names, converts, saves and reports each frame back through queued calls on the object's own
 * thread.
 */
#include "platform/capture/SnapshotGrabber.h"

#include "platform/capture/AutoFileNamer.h"
#include "platform/capture/BmpWriter.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QMutexLocker>
#include <QSaveFile>
#include <gst/video/video.h>
#include <memory>

namespace {

// Writer thread: the frame scaled to the zoom and converted to 32-bit RGB in one pass.
QImage toImage(GstBuffer* buffer, GstCaps* caps, int zoomPercent) {
    // A missing or unparsable caps gives a null image, which write() reports as a frame that could
    // not be converted.
    GstVideoInfo in;
    if (!caps || !gst_video_info_from_caps(&in, caps))
        return {};
    // A zoom of 0 or less means 100%. Example: 720 x 576 at 50% gives 360 x 288. The product is
    // taken in 64 bits, and qMax keeps at least one pixel (1 x 1 at 10% would otherwise be 0).
    const int zoom = zoomPercent > 0 ? zoomPercent : 100;
    const int width = qMax(1, int(qint64(in.width) * zoom / 100));
    const int height = qMax(1, int(qint64(in.height) * zoom / 100));
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    GstVideoInfo out;
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRx, guint(width), guint(height));
    // The output description matches the QImage's own memory, including its row padding and total
    // size, so the converter writes straight into the image.
    out.stride[0] = int(image.bytesPerLine());
    out.size = gsize(image.sizeInBytes());
    // The converter changes size and format only; an interlaced frame (DV) stays so.
    out.fps_n = in.fps_n;
    out.fps_d = in.fps_d;
    GST_VIDEO_INFO_INTERLACE_MODE(&out) = GST_VIDEO_INFO_INTERLACE_MODE(&in);
    GstVideoFrame src, dst;
    if (!gst_video_frame_map(&src, &in, buffer, GST_MAP_READ))
        return {};
    // Wraps the image's bytes without copying and with no free function, so the QImage keeps
    // owning them; the wrapper is unreffed before the image is returned.
    GstBuffer* target =
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), image.bits(), gsize(image.sizeInBytes()), 0,
                                    gsize(image.sizeInBytes()), nullptr, nullptr);
    bool ok = gst_video_frame_map(&dst, &out, target, GST_MAP_WRITE);
    if (ok) {
        GstVideoConverter* converter = gst_video_converter_new(&in, &out, nullptr);
        ok = converter != nullptr;
        if (converter) {
            gst_video_converter_frame(converter, &src, &dst);
            gst_video_converter_free(converter);
        }
        gst_video_frame_unmap(&dst);
    }
    gst_video_frame_unmap(&src);
    gst_buffer_unref(target);
    // Any failed mapping or converter creation yields a null image rather than a half-written one.
    return ok ? image : QImage();
}

} // namespace

SnapshotGrabber::SnapshotGrabber(AutoFileNamer* namer, QObject* parent)
    : QObject(parent), m_namer(namer) {
    // One thread makes the writes run strictly in submission order; an expiry of -1 keeps that
    // thread alive between jobs.
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
}

SnapshotGrabber::~SnapshotGrabber() {
    // Jobs capture this, so none may still run once the object is gone.
    m_writer.waitForDone();
}

void SnapshotGrabber::waitForWriter() {
    m_writer.waitForDone();
}

void SnapshotGrabber::runOnWriter(std::function<void()> job) {
    m_writer.start(std::move(job));
}

PadProbe SnapshotGrabber::attach(GstPad* pad, Stream stream) {
    // Owned by the probe; the lambda given as its destroy function deletes it.
    auto* probe = new Probe{this, stream};
    return PadProbe(pad, GST_PAD_PROBE_TYPE_BUFFER, &SnapshotGrabber::onBuffer, probe,
                    [](gpointer data) { delete static_cast<Probe*>(data); });
}

void SnapshotGrabber::setStreams(TFrameGrabber streams) {
    m_streams = streams;
}

bool SnapshotGrabber::takesFrom(Stream stream) const {
    // Only exact matches count, so fg_Disabled or any other value takes from neither stream.
    const int streams = m_streams.load();
    if (stream == Stream::Preview)
        return streams == fg_PreviewStream || streams == fg_BothStreams;
    return streams == fg_CaptureStream || streams == fg_BothStreams;
}

void SnapshotGrabber::setFolder(const QString& folder) {
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
}

void SnapshotGrabber::capture(const Shot& shot) {
    QMutexLocker lock(&m_mutex);
    // Every pending shot goes out with the same next frame.
    m_pending.append(shot);
    m_wanted = true;
}

void SnapshotGrabber::armBurst(const Shot& shot, int count, int interval) {
    QMutexLocker lock(&m_mutex);
    m_burstShot = shot;
    // A count below 1 becomes 1. Example: armBurst(shot, 5, 2) takes frames 1, 4, 7, 10 and 13
    // after arming, skipping two between each.
    m_burstLeft = qBound(1, count, MaxBurstCount);
    m_burstInterval = qBound(0, interval, MaxBurstInterval);
    m_burstSkip = 0;
    // Stays false until the first burst frame is taken, which is what endRunningBurst checks.
    m_burstStarted = false;
    m_burstArmed = true;
    m_wanted = true;
}

void SnapshotGrabber::cancelBurst() {
    QMutexLocker lock(&m_mutex);
    m_burstLeft = 0;
    m_burstStarted = false;
    m_burstArmed = false;
    // Single captures already queued still need the probe to look.
    m_wanted = !m_pending.isEmpty();
}

bool SnapshotGrabber::endRunningBurst() {
    QMutexLocker lock(&m_mutex);
    // A burst that is armed but has taken no frame yet is left armed, and false is returned.
    if (m_burstLeft == 0 || !m_burstStarted)
        return false;
    m_burstLeft = 0;
    m_burstStarted = false;
    m_burstArmed = false;
    m_wanted = !m_pending.isEmpty();
    return true;
}

GstPadProbeReturn SnapshotGrabber::onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    // Streaming thread: nearly every frame passes with one atomic read.
    if (probe->grabber->m_wanted.load(std::memory_order_relaxed))
        probe->grabber->take(pad, GST_PAD_PROBE_INFO_BUFFER(info), probe->stream);
    // The buffer always passes on unchanged; the grabber only adds a reference to it.
    return GST_PAD_PROBE_OK;
}

void SnapshotGrabber::take(GstPad* pad, GstBuffer* buffer, Stream stream) {
    // Streaming thread.
    if (!takesFrom(stream))
        return;
    QList<Shot> shots;
    QString folder;
    bool burstDone = false;
    {
        QMutexLocker lock(&m_mutex);
        // The swap empties the queue under the lock, so each queued shot is taken exactly once.
        shots.swap(m_pending);
        if (m_burstLeft > 0) {
            if (m_burstSkip > 0) {
                --m_burstSkip;
            } else {
                shots.append(m_burstShot);
                m_burstStarted = true;
                m_burstSkip = m_burstInterval;
                if (--m_burstLeft == 0) {
                    m_burstStarted = false;
                    m_burstArmed = false;
                    burstDone = true;
                }
            }
        }
        // Recomputed so the probe goes back to its one-read path once nothing waits.
        m_wanted = !m_pending.isEmpty() || m_burstLeft > 0;
        folder = m_folder;
    }
    // The caps are fetched at most once per frame, and only if some shot gets past the checks; all
    // jobs share them.
    std::shared_ptr<GstCapsPtr> caps;
    for (const Shot& shot : shots) {
        const bool automatic = shot.fileName.isEmpty();
        if (automatic ? !AutoFileNamer::isAbsoluteFolder(folder)
                      : QDir::isRelativePath(shot.fileName)) {
            reportFailure(shot.dest, QString(),
                          QStringLiteral("frame capture: \"%1\" is not an absolute folder")
                              .arg(automatic ? folder : shot.fileName));
            continue;
        }
        // Named frames (a recording's poster) are one per request and always written.
        if (automatic && !takeWriterSlot()) {
            const qint64 dropped = ++m_dropped;
            reportFailure(shot.dest, QString(),
                          QStringLiteral("frame capture: %1 frames wait for the writer; frame "
                                         "dropped (%2 so far)")
                              .arg(MaxQueuedFrames)
                              .arg(dropped));
            continue;
        }
        // Fetched only now, after a shot has passed both checks.
        if (!caps)
            caps = std::make_shared<GstCapsPtr>(gst_pad_get_current_caps(pad));
        // Each job holds its own reference, so the frame stays valid after the probe returns.
        auto frame = std::make_shared<GstBufferPtr>(gst_buffer_ref(buffer));
        // Shot and folder are copied into the job, so a later setFolder does not change a queued
        // write. Only automatic shots give back the slot taken by takeWriterSlot.
        m_writer.start([this, frame, caps, shot, folder, automatic] {
            write(std::move(*frame), *caps, shot, folder);
            if (automatic)
                --m_queued;
        });
    }
    // Emitted on the owner's thread, after the last burst frame has been queued.
    if (burstDone)
        QMetaObject::invokeMethod(this, &SnapshotGrabber::burstFinished, Qt::QueuedConnection);
}

bool SnapshotGrabber::takeWriterSlot() {
    int queued = m_queued.load();
    // On failure compare_exchange_weak reloads queued, so the limit is checked again before each
    // retry.
    do {
        if (queued >= MaxQueuedFrames)
            return false;
    } while (!m_queued.compare_exchange_weak(queued, queued + 1));
    return true;
}

void SnapshotGrabber::reportFailure(TFrameCaptureDest dest, const QString& fileName,
                                    const QString& message) {
    // Streaming or writer thread.
    QMetaObject::invokeMethod(
        this,
        [this, dest, fileName, message] {
            emit log(message);
            emit frameWritten(fileName, dest, false);
        },
        Qt::QueuedConnection);
}

void SnapshotGrabber::write(GstBufferPtr buffer, const GstCapsPtr& caps, const Shot& shot,
                            const QString& folder) {
    // Writer thread.
    const QString extension =
        shot.dest == fc_JpegFile ? QStringLiteral("jpg") : QStringLiteral("bmp");
    const bool automatic = shot.fileName.isEmpty();
    const QString fileName =
        automatic ? m_namer->next(folder, shot.prefix, shot.naming, extension) : shot.fileName;
    if (fileName.isEmpty()) {
        reportFailure(shot.dest, QString(),
                      QStringLiteral("frame capture: no name in \"%1\"").arg(folder));
        return;
    }
    const QImage image = toImage(buffer.get(), caps.get(), shot.zoomPercent);
    // Drops the frame's reference right after conversion, before encoding.
    buffer.reset();
    bool ok = !image.isNull();
    QString error;
    if (ok) {
        // QSaveFile writes to a temporary file; the target appears only on commit.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly)) {
            ok = false;
            error = file.errorString();
        } else {
            if (shot.dest == fc_JpegFile) {
                QImageWriter writer(&file, "jpeg");
                writer.setQuality(shot.jpegQuality);
                ok = writer.write(image);
                if (!ok)
                    error = writer.errorString();
            } else {
                ok = writeBmp(&file, image, shot.rgbFormat);
            }
            // Commit runs only after a successful write; an uncommitted file is discarded.
            ok = ok && file.commit();
            // The encoder's message takes precedence over the file's.
            if (!ok && error.isEmpty())
                error = file.errorString();
        }
    } else {
        error = QStringLiteral("the frame could not be converted");
    }
    // Released after the file is committed or has failed; from then on a committed file is seen on
    // disk by taken().
    if (automatic)
        m_namer->release(fileName);
    if (ok) {
        QMetaObject::invokeMethod(
            this, [this, fileName, dest = shot.dest] { emit frameWritten(fileName, dest, true); },
            Qt::QueuedConnection);
    } else {
        reportFailure(shot.dest, fileName,
                      QStringLiteral("frame capture to %1 failed: %2").arg(fileName, error));
    }
}
