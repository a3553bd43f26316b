#include "platform/devices/simulated/SimulatedMjpegCamera.h"

#include "platform/devices/simulated/EncodedFrameSource.h"

#include <QHash>
#include <QList>
#include <memory>
#include <mutex>

namespace SimulatedMjpegCamera {

namespace {

constexpr int loopLength = 30;

using FrameSet = std::shared_ptr<const QList<GstBuffer*>>;

// The pictures of one size, made on first use and kept for the whole process; the buffers
// are shared read-only by every source of that size.
FrameSet framesOf(QSize size) {
    static std::mutex lock;
    static QHash<quint64, FrameSet> cache;
    std::lock_guard guard(lock);
    const quint64 key = (quint64(size.width()) << 32) | quint64(size.height());
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    const QByteArray description =
        "videotestsrc pattern=smpte75 horizontal-speed=8 num-buffers=" +
        QByteArray::number(loopLength) +
        " ! video/x-raw,format=I420,width=" + QByteArray::number(size.width()) +
        ",height=" + QByteArray::number(size.height()) +
        ",framerate=30/1 ! textoverlay text=\"Kavori Test Camera  MJPEG\" "
        "font-desc=\"Sans 24\" valignment=top halignment=left shaded-background=true ! "
        "jpegenc quality=85 ! appsink name=out";
    auto set = std::make_shared<QList<GstBuffer*>>();
    for (const QByteArray& jpeg : EncodedFrameSource::encode(description)) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(jpeg.size()), nullptr);
        gst_buffer_fill(buffer, 0, jpeg.constData(), gsize(jpeg.size()));
        set->append(buffer); // kept for the whole process
    }
    if (!set->isEmpty())
        cache.insert(key, set);
    return set;
}

} // namespace

GstElement* createSource(QSize size, double frameRate, int failAfter) {
    if (!size.isValid())
        size = QSize(1280, 720);
    if (frameRate <= 0)
        frameRate = 30;
    GstCaps* caps = gst_caps_new_simple(
        "image/jpeg", "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT, size.height(),
        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, "parsed", G_TYPE_BOOLEAN, TRUE, nullptr);
    return EncodedFrameSource::create(
        caps, frameRate,
        [size](qint64 number) -> GstBuffer* {
            // Streaming thread: a shallow copy shares the stored picture and takes its own
            // timestamps.
            const FrameSet set = framesOf(size);
            if (set->isEmpty())
                return nullptr;
            return gst_buffer_copy((*set)[int(number % set->size())]);
        },
        failAfter);
}

} // namespace SimulatedMjpegCamera
