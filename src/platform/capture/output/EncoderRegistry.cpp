#include "platform/capture/output/EncoderRegistry.h"

#include "platform/gst/GstPtr.h"

#include <algorithm>
#include <cstring>
#include <gst/gst.h>

namespace {

struct Lists {
    QList<EncoderInfo> video;
    QList<EncoderInfo> audio;
};

// The caps of the request sink pads of a muxer whose template name begins with prefix
// ("video_" or "audio_"); empty caps when the muxer is not installed.
GstCapsPtr muxerSinkCaps(const char* muxer, const char* prefix) {
    GstCapsPtr result(gst_caps_new_empty());
    const GstObjectPtr<GstElementFactory> factory(gst_element_factory_find(muxer));
    if (!factory)
        return result;
    for (const GList* l = gst_element_factory_get_static_pad_templates(factory.get()); l;
         l = l->next) {
        auto* templ = static_cast<GstStaticPadTemplate*>(l->data);
        if (templ->direction != GST_PAD_SINK || !g_str_has_prefix(templ->name_template, prefix))
            continue;
        // Merging takes both and hands back the result.
        result.reset(gst_caps_merge(result.release(), gst_static_pad_template_get_caps(templ)));
    }
    return result;
}

// An encoder whose output the muxers cannot take (raw formats excluded, since a raw stream
// is no compression) is of no use for recording.
bool feedsMuxer(GstElementFactory* factory, GstCaps* muxerCaps) {
    bool fits = false;
    for (const GList* l = gst_element_factory_get_static_pad_templates(factory); l && !fits;
         l = l->next) {
        auto* templ = static_cast<GstStaticPadTemplate*>(l->data);
        if (templ->direction != GST_PAD_SRC)
            continue;
        const GstCapsPtr caps(gst_static_pad_template_get_caps(templ));
        if (!gst_caps_is_any(caps.get())) {
            for (guint i = 0; i < gst_caps_get_size(caps.get()) && !fits; ++i) {
                const GstStructure* s = gst_caps_get_structure(caps.get(), i);
                const gchar* name = gst_structure_get_name(s);
                if (g_str_equal(name, "video/x-raw") || g_str_equal(name, "audio/x-raw"))
                    continue;
                const GstCapsPtr one(gst_caps_copy_nth(caps.get(), i));
                fits = gst_caps_can_intersect(one.get(), muxerCaps);
            }
        }
    }
    return fits;
}

// Encoders that are registered but cannot record here. libav's OpenMAX IL wrappers open only
// on the embedded boards that have an OpenMAX implementation. gst-libav 1.22 hands the MPEG-1
// and MPEG-2 encoders of FFmpeg 5 a nanosecond time base, which they refuse as a frame rate
// ("MPEG-1/2 does not support 1000000000/1 fps"), so they never negotiate; mpeg2enc records
// MPEG-2 instead.
bool unusable(const gchar* factory) {
    return g_str_has_suffix(factory, "_omx") || g_str_equal(factory, "avenc_mpeg1video") ||
           g_str_equal(factory, "avenc_mpeg2video");
}

QList<EncoderInfo> collect(std::initializer_list<const char*> klasses, GstCaps* muxerCaps) {
    QList<EncoderInfo> list;
    g_autolist(GstElementFactory) factories =
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_ENCODER, GST_RANK_NONE);
    for (GList* l = factories; l; l = l->next) {
        auto* factory = static_cast<GstElementFactory*>(l->data);
        const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        if (!klass)
            continue;
        const bool wanted = std::any_of(klasses.begin(), klasses.end(),
                                        [&](const char* k) { return strstr(klass, k) != nullptr; });
        if (!wanted || unusable(gst_plugin_feature_get_name(factory)) ||
            !feedsMuxer(factory, muxerCaps))
            continue;
        const gchar* longName =
            gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        const QString name = QString::fromUtf8(gst_plugin_feature_get_name(factory));
        list.append(EncoderInfo{name, longName ? QString::fromUtf8(longName) : name});
    }
    std::sort(list.begin(), list.end(), [](const EncoderInfo& a, const EncoderInfo& b) {
        const int byName = a.displayName.compare(b.displayName, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.factoryName < b.factoryName;
    });
    return list;
}

const Lists& lists() {
    // Built once; a function-local static is initialised thread-safely.
    static const Lists instance = [] {
        // The program initialises GStreamer first thing; a tool that asks before it did still
        // gets the real lists rather than empty ones kept for the whole run.
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        Lists result;
        const auto sinkCaps = [](const char* prefix) {
            return GstCapsPtr(gst_caps_merge(muxerSinkCaps("avimux", prefix).release(),
                                             muxerSinkCaps("avmux_asf", prefix).release()));
        };
        result.video = collect({"Encoder/Video", "Encoder/Image"}, sinkCaps("video_").get());
        result.audio = collect({"Encoder/Audio"}, sinkCaps("audio_").get());
        return result;
    }();
    return instance;
}

int indexIn(const QList<EncoderInfo>& list, const QString& factory) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].factoryName == factory)
            return i;
    }
    return -1;
}

} // namespace

const QList<EncoderInfo>& EncoderRegistry::videoEncoders() {
    return lists().video;
}
const QList<EncoderInfo>& EncoderRegistry::audioEncoders() {
    return lists().audio;
}
int EncoderRegistry::indexOfVideo(const QString& factory) {
    return indexIn(videoEncoders(), factory);
}
int EncoderRegistry::indexOfAudio(const QString& factory) {
    return indexIn(audioEncoders(), factory);
}
