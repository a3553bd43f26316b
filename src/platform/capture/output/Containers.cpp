#include "platform/capture/output/Containers.h"

#include "platform/gst/GstPtr.h"

#include <gst/gst.h>

namespace Containers {

namespace {

bool installed(const char* factory) {
    const GstObjectPtr<GstElementFactory> found(gst_element_factory_find(factory));
    return bool(found);
}

} // namespace

const char* muxerFactory(TRecordingMethod method) {
    switch (method) {
    case rm_ASF:
        return "avmux_asf";
    case rm_MP4:
        return "mp4mux";
    case rm_MKV:
        return "matroskamux";
    default:
        return "avimux";
    }
}

QString extension(TRecordingMethod method) {
    switch (method) {
    case rm_ASF:
        return QStringLiteral("asf");
    case rm_MP4:
        return QStringLiteral("mp4");
    case rm_MKV:
        return QStringLiteral("mkv");
    default:
        return QStringLiteral("avi");
    }
}

TRecordingMethod fromExtension(const QString& extension) {
    for (const TRecordingMethod method : {rm_ASF, rm_MP4, rm_MKV})
        if (extension.compare(Containers::extension(method), Qt::CaseInsensitive) == 0)
            return method;
    return rm_AVI;
}

bool holdsH264(TRecordingMethod method) {
    return method == rm_MP4 || method == rm_MKV;
}

QString audioEncoder(TRecordingMethod method) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    const auto first = [](std::initializer_list<const char*> factories) {
        for (const char* factory : factories)
            if (installed(factory))
                return QString::fromLatin1(factory);
        return QString();
    };
    switch (method) {
    case rm_MP4:
        // FFmpeg's AAC encoder sounds better than VisualOn's at the same rate.
        return first({"avenc_aac", "voaacenc", "fdkaacenc"});
    case rm_MKV:
        return first({"opusenc"});
    default:
        return {};
    }
}

namespace {

// The index bytes the MP4 muxer keeps room for, a second and a track: its own default, which
// holds a frame's size, time and place at 30 frames a second and the sound's packets, with
// timestamps that jitter (a new time entry for every frame) and a margin.
constexpr qint64 indexBytesPerSecond = 550;
constexpr qint64 shortestReserve = 3600;
constexpr qint64 longestReserve = 4 * 3600;

} // namespace

qint64 indexReserveBytes(qint64 seconds, int tracks) {
    return 2 * indexBytesPerSecond * qMax(1, tracks) * seconds;
}

qint64 indexReserveFor(qint64 freeBytes, double bytesPerSecond, int tracks) {
    qint64 seconds = longestReserve;
    if (freeBytes > 0 && bytesPerSecond >= 1)
        seconds =
            qBound(shortestReserve, qint64(double(freeBytes) / bytesPerSecond), longestReserve);
    // A nearly full disk: the room for the index must not take what the pictures need.
    if (freeBytes > 0)
        while (seconds > 60 && indexReserveBytes(seconds, tracks) > freeBytes / 8)
            seconds /= 2;
    return seconds;
}

void setUpMuxer(GstElement* muxer, TRecordingMethod method, qint64 indexReserveSeconds) {
    if (method != rm_MP4)
        return;
    // The index is written into the room at the front every half second, alternately into its two
    // halves, and the media data box runs to the end of the file until the stop: a file cut
    // off at any moment holds a whole index of everything but its last half second and the frames
    // still on their way to it, which GStreamer and ffmpeg play as they do a finished file. The
    // stop writes the final index there and the media data's length. (Fragments would do for the
    // kill too, but a normal stop left them as fragments; the muxer's mode that turns them into one
    // index at the stop leaves a cut-off file that GStreamer plays only to its first fragment.)
    g_object_set(muxer, "reserved-bytes-per-sec", guint(indexBytesPerSecond),
                 "reserved-max-duration",
                 guint64(qMax<qint64>(1, indexReserveSeconds)) * GST_SECOND,
                 "reserved-moov-update-period", guint64(IndexUpdateMs) * GST_MSECOND, nullptr);
}

qint64 indexRoomLeft(GstElement* muxer) {
    if (!muxer ||
        !g_object_class_find_property(G_OBJECT_GET_CLASS(muxer), "reserved-duration-remaining"))
        return -1;
    guint64 left = GST_CLOCK_TIME_NONE;
    g_object_get(muxer, "reserved-duration-remaining", &left, nullptr);
    return left == GST_CLOCK_TIME_NONE ? -1 : qint64(left / GST_SECOND);
}

} // namespace Containers
