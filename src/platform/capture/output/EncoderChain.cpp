#include "platform/capture/output/EncoderChain.h"

#include "platform/capture/output/AsfProfiles.h"
#include "platform/capture/output/Containers.h"
#include "platform/capture/output/EncoderProperties.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/gst/ElementChain.h"
#include "platform/gst/GstPtr.h"

#include <QList>
#include <array>
#include <cmath>
#include <gst/video/video.h>

namespace EncoderChain {

namespace {

struct RestampState {
    GstSegment segment;
    bool haveSegment = false;
};

GstClockTime toRunningTime(const GstSegment& segment, GstClockTime ts) {
    if (!GST_CLOCK_TIME_IS_VALID(ts))
        return ts;
    guint64 rt = 0;
    const int sign = gst_segment_to_running_time_full(&segment, GST_FORMAT_TIME, ts, &rt);
    return sign > 0 ? rt : 0;
}

GstPadProbeReturn restamp(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* state = static_cast<RestampState*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT)
            return GST_PAD_PROBE_OK;
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        if (segment->format != GST_FORMAT_TIME)
            return GST_PAD_PROBE_OK;
        state->segment = *segment;
        state->haveSegment = true;
        GstSegment fresh;
        gst_segment_init(&fresh, GST_FORMAT_TIME);
        GstEvent* replacement = gst_event_new_segment(&fresh);
        gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = replacement;
        return GST_PAD_PROBE_OK;
    }
    if (!state->haveSegment)
        return GST_PAD_PROBE_OK;
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_BUFFER_PTS(buffer) = toRunningTime(state->segment, GST_BUFFER_PTS(buffer));
    GST_BUFFER_DTS(buffer) = toRunningTime(state->segment, GST_BUFFER_DTS(buffer));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

// Sets a capsfilter's caps; takes caps.
void setCaps(GstElement* filter, GstCaps* caps) {
    const GstCapsPtr held(caps);
    g_object_set(filter, "caps", held.get(), nullptr);
}

GstCaps* i420() {
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr);
}

void restampOutput(GstElement* encoder) {
    const GstPadPtr pad(gst_element_get_static_pad(encoder, "src"));
    restampInRunningTime(pad.get());
}

bool hasProperty(GstElement* element, const char* name) {
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// Settings that suit a live source, for the encoders whose defaults do not.
void tuneVideoEncoder(GstElement* encoder, const QString& factory,
                      const CaptureSettings& settings) {
    const int fps = settings.FrameRate > 0 ? qRound(settings.FrameRate) : 30;
    if (factory == QLatin1String("x264enc")) {
        gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "superfast");
        gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
        g_object_set(encoder, "key-int-max", guint(2 * fps), nullptr);
        if (Containers::holdsH264(settings.RecordingMethod)) {
            // Constant quality: the rate factor decides and the size follows the picture, so
            // a still scene costs next to nothing. "quantizer" is the rate factor in this
            // mode; the user's own settings below may change both.
            gst_util_set_object_arg(G_OBJECT(encoder), "pass", "qual");
            g_object_set(encoder, "quantizer",
                         guint(qBound(H264RateFactorRange.minimum, settings.H264RateFactor,
                                      H264RateFactorRange.maximum)),
                         nullptr);
        }
    } else if (factory.startsWith(QLatin1String("avenc_"))) {
        // Windows Media video takes the ASF settings, with the chosen profile behind them.
        const bool wmv = factory.startsWith(QLatin1String("avenc_wmv"));
        const AsfRecordingValues asf = AsfProfiles::resolve(settings);
        const int bitRate = wmv ? asf.videoBitRate : settings.ASFVideoBitRate;
        if (hasProperty(encoder, "bitrate"))
            g_object_set(encoder, "bitrate", bitRate > 0 ? bitRate : 2000000, nullptr);
        if (hasProperty(encoder, "gop-size"))
            g_object_set(encoder, "gop-size",
                         asf.keyFrameSpacing > 0 ? asf.keyFrameSpacing : 2 * fps, nullptr);
        // The quality bounds the coarsest quantiser a frame may get: at 0 the bit rate
        // alone decides (31, the encoder's own bound), at 100 every frame stays near its
        // best (2) even where that costs more than the bit rate.
        if (wmv && asf.quality >= 0 && hasProperty(encoder, "qmax"))
            g_object_set(encoder, "qmax", 31 - (asf.quality * 29 + 50) / 100, nullptr);
    }
}

void tuneAudioEncoder(GstElement* encoder, const QString& factory,
                      const CaptureSettings& settings) {
    const AsfRecordingValues asf = AsfProfiles::resolve(settings);
    if (factory.startsWith(QLatin1String("avenc_wma")) && asf.audioBitRate > 0 &&
        hasProperty(encoder, "bitrate"))
        g_object_set(encoder, "bitrate", asf.audioBitRate, nullptr);
}

// Streaming thread, on the caps that reach the scaler of a half-size deinterlacing: the
// filter behind it asks for half the height (and width) of the frames coming in.
GstPadProbeReturn halveCaps(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    auto* filter = static_cast<GstElement*>(data);
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo video;
    if (!gst_video_info_from_caps(&video, caps))
        return GST_PAD_PROBE_OK;
    const bool halveWidth = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(filter), "halve-width"));
    const int width = halveWidth ? qMax(2, video.width / 2 & ~1) : video.width;
    const int height = qMax(2, video.height / 2 & ~1);
    const GstCapsPtr half(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height",
                                              G_TYPE_INT, height, nullptr));
    g_object_set(filter, "caps", half.get(), nullptr);
    return GST_PAD_PROBE_OK;
}

// Sets up a scaler and the filter behind it for half the frame height, and the width too
// when halveWidth.
void setUpHalfSize(GstElement* scale, GstElement* filter, bool halveWidth) {
    g_object_set_data(G_OBJECT(filter), "halve-width", GINT_TO_POINTER(halveWidth ? 1 : 0));
    const GstPadPtr pad(gst_element_get_static_pad(scale, "sink"));
    // The probe holds the filter as long as the pad lives; the filter holds nothing back.
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, halveCaps,
                      gst_object_ref(filter), gst_object_unref);
}

void setUpDeinterlacer(GstElement* element, const char* method, const char* fields) {
    // Every frame is taken as interlaced: a capture card rarely says that it is.
    gst_util_set_object_arg(G_OBJECT(element), "mode", "interlaced");
    gst_util_set_object_arg(G_OBJECT(element), "method", method);
    gst_util_set_object_arg(G_OBJECT(element), "fields", fields);
}

// The ASF deinterlace mode: "normal" interpolates the missing field at full size, the half
// sizes keep the lines of one field (half the height; "half size" halves the width too),
// double rate makes a frame of every field, inverse telecine restores film frames from
// 3:2 pulldown. A size set for the recording still decides the final size. The factories
// the mode takes, in order:
QList<QByteArray> asfDeinterlaceFactories(TASFDeinterlaceMode mode, bool sizeSet) {
    switch (mode) {
    case adm_DeinterlaceNormal:
        return {"deinterlace"};
    case adm_DeinterlaceHalfSize:
    case adm_DeinterlaceHalfSizeDoubleRate:
    case adm_DeinterlaceVerticalHalfSizeDoubleRate:
        if (sizeSet)
            return {"deinterlace"};
        return {"deinterlace", "videoscale", "capsfilter"};
    case adm_DeinterlaceInverseTelecine:
        return {"ivtc"};
    default:
        return {};
    }
}

// ... and their settings; the mode's elements start at first in chain.
void setUpAsfDeinterlace(const ElementChain& chain, int first, TASFDeinterlaceMode mode,
                         bool sizeSet) {
    const auto half = [&](bool halveWidth) {
        if (!sizeSet)
            setUpHalfSize(chain.at(first + 1), chain.at(first + 2), halveWidth);
    };
    switch (mode) {
    case adm_DeinterlaceNormal:
        setUpDeinterlacer(chain.at(first), "greedyh", "top");
        break;
    case adm_DeinterlaceHalfSize:
        setUpDeinterlacer(chain.at(first), "scalerbob", "top");
        half(true);
        break;
    case adm_DeinterlaceHalfSizeDoubleRate:
        setUpDeinterlacer(chain.at(first), "scalerbob", "all");
        half(true);
        break;
    case adm_DeinterlaceVerticalHalfSizeDoubleRate:
        setUpDeinterlacer(chain.at(first), "scalerbob", "all");
        half(false);
        break;
    default:
        break;
    }
}

// The ASF frame rate, kept by a probe on the way in: every frame falls in a 1/rate slot of
// the stream's time (a quarter slot absorbs the jitter of a live source's timestamps), and
// at most one frame a slot passes. Fixed, every frame is stamped at its slot and a slot the
// source left empty gets the previous frame again, so the file holds exactly the rate.
// (videorate would do it, but it holds every frame until the next one arrives, and so the
// first frame of a recording that is still starting.) Streaming thread.
struct FrameRateState {
    double rate = 0;
    bool fixed = false;
    GstPad* out = nullptr; // the gate's src pad, for the repeated frames
    qint64 lastSlot = -1;
    GstBuffer* previous = nullptr;
    ~FrameRateState() {
        if (previous)
            gst_buffer_unref(previous);
    }
};

GstClockTime slotTime(const FrameRateState* state, qint64 slot) {
    return GstClockTime(double(slot) * GST_SECOND / state->rate);
}

GstBuffer* stampedAt(const FrameRateState* state, GstBuffer* buffer, qint64 slot) {
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = slotTime(state, slot);
    GST_BUFFER_DURATION(buffer) = slotTime(state, slot + 1) - slotTime(state, slot);
    return buffer;
}

GstEvent* frameRateCaps(const FrameRateState* state, GstEvent* event) {
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int numerator = 0;
    int denominator = 1;
    const bool known =
        structure && gst_structure_get_fraction(structure, "framerate", &numerator, &denominator);
    if (!state->fixed && known && denominator > 0 && double(numerator) / denominator <= state->rate)
        return event;
    gst_util_double_to_fraction(state->rate, &numerator, &denominator);
    const GstCapsPtr changed(gst_caps_copy(caps));
    gst_caps_set_simple(changed.get(), "framerate", GST_TYPE_FRACTION, numerator, denominator,
                        nullptr);
    GstEvent* replacement = gst_event_new_caps(changed.get());
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    gst_event_unref(event);
    return replacement;
}

GstPadProbeReturn keepFrameRate(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* state = static_cast<FrameRateState*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS)
            GST_PAD_PROBE_INFO_DATA(info) = frameRateCaps(state, event);
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return GST_PAD_PROBE_OK;
    const auto slot = qint64(std::floor(double(pts) / GST_SECOND * state->rate + 0.25));
    if (slot <= state->lastSlot)
        return GST_PAD_PROBE_DROP;
    if (state->fixed) {
        // The gap is filled before this frame goes on: the gate's sink pad holds its stream
        // lock, so nothing else is pushed meanwhile.
        for (qint64 s = state->lastSlot + 1; state->previous && s < slot; ++s)
            if (gst_pad_push(state->out, stampedAt(state, gst_buffer_copy(state->previous), s)) !=
                GST_FLOW_OK)
                break;
        buffer = stampedAt(state, buffer, slot);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        gst_buffer_replace(&state->previous, buffer);
    }
    state->lastSlot = slot;
    return GST_PAD_PROBE_OK;
}

// Sets up an identity element as the gate that keeps the ASF frame rate.
void setUpFrameRateGate(GstElement* gate, double rate, bool fixed) {
    auto* state = new FrameRateState;
    state->rate = rate;
    state->fixed = fixed;
    state->out = gst_element_get_static_pad(gate, "src");
    // The pad lives as long as the gate; the state drops its reference with the probe.
    gst_object_unref(state->out);
    const GstPadPtr pad(gst_element_get_static_pad(gate, "sink"));
    gst_pad_add_probe(
        pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        keepFrameRate, state, [](gpointer data) { delete static_cast<FrameRateState*>(data); });
}

// Keeps the picture's levels on the way into an encoder. JPEG pictures are full range by
// definition (JFIF), so players stretch nothing; every other codec stored in AVI or ASF, and
// raw YUV, is read as video range (black at 16, white at 235). A capture card delivers video
// range and a webcam's decoded JPEG full range, so the samples are remapped when the two
// differ. The converter in front cannot do it: it copies YUV of one layout unchanged whatever
// the ranges (GStreamer 1.22), and a colorimetry asked of it would reach the source, which
// may claim it without delivering it.
struct LevelsState {
    bool fullRange = false; // what the encoder's readers expect
    bool remap = false;     // the stream's range differs
    GstVideoInfo info;
    std::array<guint8, 256> luma{};
    std::array<guint8, 256> chroma{};
};

guint8 clampLevel(double v) {
    return guint8(qBound(0.0, std::round(v), 255.0));
}

void prepareTables(LevelsState* state) {
    for (int v = 0; v < 256; ++v) {
        if (state->fullRange) {
            state->luma[size_t(v)] = clampLevel((v - 16) * 255.0 / 219.0);
            state->chroma[size_t(v)] = clampLevel((v - 128) * 255.0 / 224.0 + 128);
        } else {
            state->luma[size_t(v)] = clampLevel(v * 219.0 / 255.0 + 16);
            state->chroma[size_t(v)] = clampLevel((v - 128) * 224.0 / 255.0 + 128);
        }
    }
}

// Streaming thread, on the stream's caps: whether to remap, and the caps the encoder sees.
GstEvent* levelsCaps(LevelsState* state, GstEvent* event) {
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    state->remap = false;
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps))
        return event;
    const GstVideoFormatInfo* f = info.finfo;
    const GstVideoColorRange wanted =
        state->fullRange ? GST_VIDEO_COLOR_RANGE_0_255 : GST_VIDEO_COLOR_RANGE_16_235;
    if (!GST_VIDEO_FORMAT_INFO_IS_YUV(f) || GST_VIDEO_FORMAT_INFO_DEPTH(f, 0) != 8 ||
        GST_VIDEO_FORMAT_INFO_IS_TILED(f) || info.colorimetry.range == wanted)
        return event;
    state->remap = true;
    state->info = info;
    info.colorimetry.range = wanted;
    const GstCapsPtr remapped(gst_video_info_to_caps(&info));
    GstEvent* replacement = gst_event_new_caps(remapped.get());
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    gst_event_unref(event);
    return replacement;
}

void remapFrame(const LevelsState* state, GstVideoFrame* frame) {
    const GstVideoFormatInfo* f = frame->info.finfo;
    // Y, U and V; the alpha of AYUV keeps its value.
    for (int c = 0; c < 3; ++c) {
        const auto& table = c == 0 ? state->luma : state->chroma;
        const int plane = GST_VIDEO_FORMAT_INFO_PLANE(f, c);
        const int pstride = GST_VIDEO_FORMAT_INFO_PSTRIDE(f, c);
        const int width = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(f, c, GST_VIDEO_FRAME_WIDTH(frame));
        const int height = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(f, c, GST_VIDEO_FRAME_HEIGHT(frame));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, plane);
        auto* base = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, plane)) +
                     GST_VIDEO_FORMAT_INFO_POFFSET(f, c);
        for (int y = 0; y < height; ++y) {
            guint8* p = base + qsizetype(y) * stride;
            for (int x = 0; x < width; ++x, p += pstride)
                *p = table[*p];
        }
    }
}

GstPadProbeReturn keepLevels(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* state = static_cast<LevelsState*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS)
            GST_PAD_PROBE_INFO_DATA(info) = levelsCaps(state, event);
        return GST_PAD_PROBE_OK;
    }
    if (!state->remap)
        return GST_PAD_PROBE_OK;
    // The frame is shared with the display and the grabber: the file gets its own copy.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, &state->info, buffer, GST_MAP_READWRITE)) {
        remapFrame(state, &frame);
        gst_video_frame_unmap(&frame);
    }
    return GST_PAD_PROBE_OK;
}

// Whether the encoder writes JPEG pictures.
bool writesJpeg(GstElement* encoder) {
    const GstPadPtr pad(gst_element_get_static_pad(encoder, "src"));
    if (!pad)
        return false;
    const GstCapsPtr caps(gst_pad_query_caps(pad.get(), nullptr));
    bool jpeg = false;
    for (guint i = 0; caps && i < gst_caps_get_size(caps.get()) && !jpeg; ++i)
        jpeg = gst_structure_has_name(gst_caps_get_structure(caps.get(), i), "image/jpeg");
    return jpeg;
}

// libav's encoders built on its MPEG video core refuse interlaced input outright ("interlacing
// not supported by codec"), all but MPEG-4 and MPEG-2, which code the fields. A DV camcorder
// and most capture cards send interlaced frames: these encoders take them as the frames they
// are, woven, as a codec without field coding stores them anyway (the ASF deinterlace mode is
// there to turn them into progressive pictures first).
bool refusesInterlaced(const QString& factory) {
    return factory.startsWith(QLatin1String("avenc_")) && factory != QLatin1String("avenc_mpeg4") &&
           factory != QLatin1String("avenc_mpeg2video");
}

GstPadProbeReturn declareProgressive(GstPad*, GstPadProbeInfo* info, gpointer) {
    // Streaming thread, before the caps reach the encoder.
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* mode = structure ? gst_structure_get_string(structure, "interlace-mode") : nullptr;
    if (!mode || g_str_equal(mode, "progressive"))
        return GST_PAD_PROBE_OK;
    const GstCapsPtr changed(gst_caps_copy(caps));
    gst_caps_set_simple(changed.get(), "interlace-mode", G_TYPE_STRING, "progressive", nullptr);
    gst_structure_remove_field(gst_caps_get_structure(changed.get(), 0), "field-order");
    GstEvent* replacement = gst_event_new_caps(changed.get());
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
    return GST_PAD_PROBE_OK;
}

// The encoder is told its frames are progressive.
void declareProgressiveAt(GstElement* encoder) {
    const GstPadPtr pad(gst_element_get_static_pad(encoder, "sink"));
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, declareProgressive, nullptr,
                      nullptr);
}

// Adds the level keeping to the sink pad of an encoder (or of whatever takes raw video);
// the state lives with the pad.
void keepLevelsAt(GstElement* element, bool fullRange) {
    auto* state = new LevelsState;
    state->fullRange = fullRange;
    prepareTables(state);
    const GstPadPtr pad(gst_element_get_static_pad(element, "sink"));
    gst_pad_add_probe(
        pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        keepLevels, state, [](gpointer data) { delete static_cast<LevelsState*>(data); });
}

} // namespace

void restampInRunningTime(GstPad* pad) {
    auto* state = new RestampState;
    gst_segment_init(&state->segment, GST_FORMAT_TIME);
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        restamp, state, [](gpointer data) { delete static_cast<RestampState*>(data); });
}

GstElementPtr videoEncoder(const QString& factory, const CaptureSettings& settings,
                           QString* error) {
    const bool asf = factory.startsWith(QLatin1String("avenc_wmv"));
    const AsfRecordingValues asfValues = AsfProfiles::resolve(settings);
    const bool scaled = asf && asfValues.width > 0 && asfValues.height > 0;
    const bool x264 = factory == QLatin1String("x264enc");
    const bool gate = asf && asfValues.frameRate > 0;
    const QList<QByteArray> deinterlace =
        asf ? asfDeinterlaceFactories(asfValues.deinterlace, scaled) : QList<QByteArray>();
    // converter ! [deinterlace] ! [scaler ! filter] ! [frame-rate gate] ! [filter] ! encoder
    QList<QByteArray> factories{"videoconvert"};
    factories << deinterlace;
    if (scaled)
        factories << "videoscale"
                  << "capsfilter";
    if (gate)
        factories << "identity";
    if (x264)
        factories << "capsfilter";
    factories << factory.toUtf8();
    const ElementChain chain = ElementChain::make(factories, error);
    if (chain.isEmpty())
        return {};
    int at = 1;
    if (asf)
        setUpAsfDeinterlace(chain, at, asfValues.deinterlace, scaled);
    at += int(deinterlace.size());
    if (scaled) {
        setCaps(chain.at(at + 1),
                gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, asfValues.width, "height",
                                    G_TYPE_INT, asfValues.height, nullptr));
        at += 2;
    }
    if (gate)
        setUpFrameRateGate(chain.at(at), asfValues.frameRate, asfValues.fixedFrameRate);
    if (x264)
        setCaps(chain.at(chain.size() - 2), i420());
    GstElement* encoder = chain.last();
    tuneVideoEncoder(encoder, factory, settings);
    // What the user set in the encoder's own settings comes last.
    EncoderProperties::apply(encoder, settings.EncoderProperties.value(factory));
    keepLevelsAt(encoder, writesJpeg(encoder));
    if (refusesInterlaced(factory))
        declareProgressiveAt(encoder);
    restampOutput(encoder);
    return chain.intoBin(error);
}

QMap<QString, QString> engineValues(const QString& factory, const CaptureSettings& settings) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GstElement* made = gst_element_factory_make(factory.toUtf8().constData(), nullptr);
    if (!made)
        return {};
    const GstElementPtr encoder(gstRef(made));
    const QMap<QString, QString> own = EncoderProperties::current(encoder.get());
    if (EncoderRegistry::indexOfAudio(factory) >= 0)
        tuneAudioEncoder(encoder.get(), factory, settings);
    else
        tuneVideoEncoder(encoder.get(), factory, settings);
    QMap<QString, QString> result = EncoderProperties::current(encoder.get());
    for (auto it = result.begin(); it != result.end();)
        it = it.value() == own.value(it.key()) ? result.erase(it) : std::next(it);
    return result;
}

GstElementPtr rawVideo(QString* error) {
    const ElementChain chain =
        ElementChain::make({"videoconvert", "capsfilter", "identity"}, error);
    if (chain.isEmpty())
        return {};
    setCaps(chain.at(1), i420());
    // Raw YUV in AVI carries no range; every reader takes it as video range.
    keepLevelsAt(chain.at(2), false);
    return chain.intoBin(error);
}

GstElementPtr audioEncoder(const QString& factory, const CaptureSettings& settings,
                           QString* error) {
    const bool wma = factory.startsWith(QLatin1String("avenc_wma"));
    const AsfRecordingValues asf = AsfProfiles::resolve(settings);
    const bool channels = wma && asf.audioChannels > 0;
    QList<QByteArray> factories{"audioconvert", "audioresample"};
    if (channels)
        factories << "capsfilter";
    factories << factory.toUtf8();
    const ElementChain chain = ElementChain::make(factories, error);
    if (chain.isEmpty())
        return {};
    GstElement* encoder = chain.last();
    if (channels)
        setCaps(chain.at(2), gst_caps_new_simple("audio/x-raw", "channels", G_TYPE_INT,
                                                 asf.audioChannels, nullptr));
    tuneAudioEncoder(encoder, factory, settings);
    EncoderProperties::apply(encoder, settings.EncoderProperties.value(factory));
    restampOutput(encoder);
    return chain.intoBin(error);
}

GstCaps* audioFormatCaps(TAudioFormat format) {
    if (format <= af_default || format > af_48000_16b_2ch)
        return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                   G_TYPE_STRING, "interleaved", nullptr);
    static const int rates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};
    const int index = int(format) - int(af_8000_8b_1ch);
    const int rate = rates[index / 4];
    const bool sixteenBits = (index % 4) >= 2;
    const int channels = (index % 2) + 1;
    // 8-bit PCM in AVI and WAV is unsigned.
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, sixteenBits ? "S16LE" : "U8",
                               "layout", G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, rate,
                               "channels", G_TYPE_INT, channels, nullptr);
}

GstElementPtr rawAudio(TAudioFormat format, QString* error) {
    const ElementChain chain =
        ElementChain::make({"audioconvert", "audioresample", "capsfilter"}, error);
    if (chain.isEmpty())
        return {};
    setCaps(chain.at(2), audioFormatCaps(format));
    return chain.intoBin(error);
}

} // namespace EncoderChain
