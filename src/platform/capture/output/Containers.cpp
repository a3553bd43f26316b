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

void setUpMuxer(GstElement* muxer, TRecordingMethod method) {
    if (method != rm_MP4)
        return;
    // The fragments follow one moov that holds no samples, and a normal stop adds the index of
    // every fragment (mfra) and the length to the moov, so the finished file seeks at once. The
    // mode that rewrites the file as one moov at the stop leaves a cut-off file that GStreamer
    // plays only to its first fragment.
    g_object_set(muxer, "fragment-duration", guint(1000), nullptr);
}

} // namespace Containers
