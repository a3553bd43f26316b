/*
 * Builds the file-writing branch of a capture pipeline. Video goes from a given pad through a
 * queue and an encoder or raw chain into an AVI or ASF muxer and a filesink. Optional audio goes
 * through conversion, resampling, a rate and channel filter, volume and panorama into the same
 * muxer. RecordingFormat decides, for each pass, which streams are compressed and by which
 * encoder. Two buffer probes share one Alignment: the video probe records when the first and the
 * latest frame run, and the audio probe drops audio that ends before the first frame, so both
 * streams start together.
 */
#include "platform/capture/RecordingBranch.h"

#include "platform/capture/EncoderChain.h"
#include "platform/capture/EncoderRegistry.h"

namespace {

// Any index outside the registry's video list, including -1, falls back to jpegenc.
QString videoFactory(int index) {
    const auto& list = EncoderRegistry::videoEncoders();
    if (index >= 0 && index < list.size())
        return list[index].factoryName;
    return QStringLiteral("jpegenc");
}

// An index outside the list gives an empty name, and compressed then turns audio compression off.
QString audioFactory(int index) {
    const auto& list = EncoderRegistry::audioEncoders();
    if (index >= 0 && index < list.size())
        return list[index].factoryName;
    return {};
}

// ASF always compresses both streams with the wmv2 and wmav2 encoders and ignores the chosen
// compressors. Otherwise ct_Audio compresses only audio, ct_Video only video, and any other type
// both.
RecordingFormat compressed(const CaptureSettings& settings) {
    RecordingFormat format;
    format.container = settings.RecordingMethod;
    format.audioFormat = settings.AudioFormat;
    if (settings.RecordingMethod == rm_ASF) {
        format.compressVideo = format.compressAudio = true;
        format.videoEncoder = QStringLiteral("avenc_wmv2");
        format.audioEncoder = QStringLiteral("avenc_wmav2");
        return format;
    }
    format.compressVideo = settings.CompressionType != ct_Audio;
    format.compressAudio = settings.CompressionType != ct_Video;
    format.videoEncoder = videoFactory(settings.VideoCompressor);
    format.audioEncoder = audioFactory(settings.AudioCompressor);
    if (format.audioEncoder.isEmpty())
        format.compressAudio = false;
    return format;
}

// Zero buffers and zero bytes switch those limits off, so only the time bound limits the queue.
GstElement* queueElement(guint64 maxTime) {
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    if (queue)
        g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", maxTime,
                     nullptr);
    return queue;
}

// Requests a muxer pad from the template and links the element's src to it. The error names video
// or audio by the template's prefix. Both pad references are dropped afterwards, and the request
// pad stays on the muxer.
bool linkToMuxer(GstElement* from, GstElement* mux, const char* templ, QString* error) {
    GstPad* sink = gst_element_request_pad_simple(mux, templ);
    GstPad* src = gst_element_get_static_pad(from, "src");
    const bool ok = sink && src && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    if (!ok && error)
        *error =
            QStringLiteral("the muxer does not take this %1 stream")
                .arg(QLatin1String(templ).startsWith(QLatin1String("video")) ? "video" : "audio");
    if (src)
        gst_object_unref(src);
    if (sink)
        gst_object_unref(sink);
    return ok;
}

// Converts a timestamp into running time using the pad's sticky segment. With a segment that
// starts at 10 s and has base 0, a timestamp of 12 s gives 2 s. An invalid timestamp, or one
// outside the segment, gives -1. With no segment yet, the raw timestamp is used.
qint64 runningTimeOf(GstPad* pad, GstClockTime ts) {
    if (!GST_CLOCK_TIME_IS_VALID(ts))
        return -1;
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event)
        return qint64(ts);
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const guint64 rt = gst_segment_to_running_time(segment, GST_FORMAT_TIME, ts);
    gst_event_unref(event);
    return GST_CLOCK_TIME_IS_VALID(rt) ? qint64(rt) : -1;
}

} // namespace

// Never drops frames. The first frame with a valid time fixes videoStart once, and each frame
// moves videoEnd: a frame at 4.00 s lasting 40 ms gives 4.04 s.
GstPadProbeReturn RecordingBranch::onVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    // Streaming thread of the tee, once per frame.
    auto* alignment = static_cast<Alignment*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const qint64 start = runningTimeOf(pad, GST_BUFFER_PTS(buffer));
    if (start < 0)
        return GST_PAD_PROBE_OK;
    if (alignment->videoStart.load() < 0)
        alignment->videoStart = start;
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    alignment->videoEnd = start + (GST_CLOCK_TIME_IS_VALID(duration) ? qint64(duration) : 0);
    return GST_PAD_PROBE_OK;
}

// Before the first frame, all audio is dropped. After it, buffers that end at or before videoStart
// are dropped. The first buffer reaching past videoStart passes even if it starts earlier: with
// videoStart at 1.0 s, a buffer covering 0.98 to 1.02 s passes. A buffer whose end can't be
// computed also passes.
GstPadProbeReturn RecordingBranch::onAudio(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* alignment = static_cast<Alignment*>(data);
    if (alignment->audioStarted.load())
        return GST_PAD_PROBE_OK;
    const qint64 videoStart = alignment->videoStart.load();
    if (videoStart < 0)
        return GST_PAD_PROBE_DROP;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    const qint64 end = runningTimeOf(
        pad,
        GST_CLOCK_TIME_IS_VALID(duration) && GST_CLOCK_TIME_IS_VALID(pts) ? pts + duration : pts);
    if (end >= 0 && end <= videoStart)
        return GST_PAD_PROBE_DROP;
    // Streaming thread of the audio source: from here on every buffer passes.
    alignment->audioStarted = true;
    return GST_PAD_PROBE_OK;
}

// Compressing on the fly, or ASF without compression, writes the final format in the first pass.
// Any other setting writes raw streams, with only the audio format set and the other fields left
// at their defaults.
RecordingFormat RecordingFormat::firstPass(const CaptureSettings& settings) {
    if (settings.CompressionMode == cm_CompressOnTheFly ||
        (settings.RecordingMethod == rm_ASF && settings.CompressionMode == cm_NoCompression))
        return compressed(settings);
    RecordingFormat raw;
    raw.audioFormat = settings.AudioFormat;
    return raw;
}

RecordingFormat RecordingFormat::secondPass(const CaptureSettings& settings) {
    return compressed(settings);
}

// The level is clamped to 0..65535, and 32768 is unity gain: 16384 gives 0.5 and 65535 gives about
// 2.0.
double RecordingBranch::gainOf(int level) {
    return qBound(0, level, 65535) / 32768.0;
}

// -32768 gives -1 (full left), 0 gives the centre, and 32767 gives just under 1.
double RecordingBranch::panoramaOf(int balance) {
    return qBound(-1.0, balance / 32768.0, 1.0);
}

// Does nothing while the pointers are null, which is the case unless build has linked an audio
// branch.
void RecordingBranch::setAudioLevel(int level, int balance) {
    if (m_volume)
        g_object_set(m_volume, "volume", gainOf(level), nullptr);
    if (m_panorama)
        g_object_set(m_panorama, "panorama", float(panoramaOf(balance)), nullptr);
}

// Adds the elements to the given pipeline and returns false with a message on failure. A null
// audioSource gives a video-only file. Elements that were made but not yet added are sunk and
// unreffed; the chains are released by their GstElementPtr holders.
bool RecordingBranch::build(GstBin* pipeline, GstElement* videoFrom, const char* videoPad,
                            GstElement* audioSource, const char* audioPad,
                            const RecordingFormat& format, const CaptureSettings& settings,
                            const QString& fileName, QString* error) {
    GstElement* mux =
        gst_element_factory_make(format.container == rm_ASF ? "avmux_asf" : "avimux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    GstElement* videoQueue = queueElement(2 * GST_SECOND);
    // untouchedVideo passes frames on unchanged through identity.
    GstElementPtr videoChain =
        format.untouchedVideo  ? gstRef(gst_element_factory_make("identity", nullptr))
        : format.compressVideo ? EncoderChain::videoEncoder(format.videoEncoder, settings, error)
                               : EncoderChain::rawVideo();
    if (!mux || !sink || !videoQueue || !videoChain) {
        for (GstElement* e : {mux, sink, videoQueue})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        // The encoder factory may already have filled in a message, so the generic text is used
        // only when error is still empty.
        if (error && error->isEmpty())
            *error = QStringLiteral("a recording element is missing");
        return false;
    }
    // Every muxed chunk goes to the kernel at once: a killed process loses no more than what
    // the queues held, not a user-space write buffer of many small compressed frames.
    g_object_set(sink, "location", fileName.toLocal8Bit().constData(), "buffer-mode", 2, nullptr);
    // The pipeline goes on without waiting for the file's first data: a stage that needs
    // several frames before it gives one (a deinterlacer's field history) would otherwise
    // wait for frames that the source holds back until the display has started.
    g_object_set(sink, "async", FALSE, nullptr);
    gst_bin_add_many(pipeline, mux, sink, videoQueue, videoChain.get(), nullptr);
    if (!gst_element_link(mux, sink) ||
        !gst_element_link_pads(videoFrom, videoPad, videoQueue, "sink") ||
        !gst_element_link(videoQueue, videoChain.get())) {
        if (error)
            *error = QStringLiteral("cannot link the file branch");
        return false;
    }
    if (!linkToMuxer(videoChain.get(), mux, "video_%u", error))
        return false;
    {
        // The probe sits on the queue's sink, so frame times are taken before the queue.
        GstPad* pad = gst_element_get_static_pad(videoQueue, "sink");
        m_videoProbe =
            PadProbe(pad, GST_PAD_PROBE_TYPE_BUFFER, &RecordingBranch::onVideo, m_alignment.get());
        gst_object_unref(pad);
    }
    if (!audioSource)
        return true;

    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* volume = gst_element_factory_make("volume", nullptr);
    GstElement* panorama = gst_element_factory_make("audiopanorama", nullptr);
    GstElement* audioQueue = queueElement(3 * GST_SECOND);
    GstElementPtr audioChain =
        format.compressAudio ? EncoderChain::audioEncoder(format.audioEncoder, settings, error)
                             : EncoderChain::rawAudio(format.audioFormat);
    if (!convert || !resample || !volume || !panorama || !audioQueue || !audioChain) {
        for (GstElement* e : {convert, resample, volume, panorama, audioQueue})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        if (error && error->isEmpty())
            *error = QStringLiteral("an audio element is missing");
        return false;
    }
    // The simple method pans by attenuating the other channel.
    gst_util_set_object_arg(G_OBJECT(panorama), "method", "simple");
    gst_bin_add_many(pipeline, convert, resample, volume, panorama, audioQueue, audioChain.get(),
                     nullptr);
    // The format's rate and channels are chosen before the level stage, so a mono format
    // is not panned and then mixed down again.
    GstCaps* rateAndChannels = EncoderChain::audioFormatCaps(format.audioFormat);
    // Removing format leaves only rate and channels, so the sample format is still free for the
    // elements after the filter to settle.
    gst_structure_remove_field(gst_caps_get_structure(rateAndChannels, 0), "format");
    GstElement* formatFilter = gst_element_factory_make("capsfilter", nullptr);
    g_object_set(formatFilter, "caps", rateAndChannels, nullptr);
    gst_caps_unref(rateAndChannels);
    gst_bin_add(pipeline, formatFilter);
    if (!gst_element_link_pads(audioSource, audioPad, convert, "sink") ||
        !gst_element_link_many(convert, resample, formatFilter, volume, panorama, audioQueue,
                               audioChain.get(), nullptr)) {
        if (error)
            *error = QStringLiteral("cannot link the audio branch");
        return false;
    }
    // The pointers are stored only after linking succeeds, so setAudioLevel never touches a
    // half-built branch.
    m_volume = volume;
    m_panorama = panorama;
    {
        // The probe sits on audioconvert's sink, so times are the source's, taken before any
        // conversion.
        GstPad* pad = gst_element_get_static_pad(convert, "sink");
        m_audioProbe =
            PadProbe(pad, GST_PAD_PROBE_TYPE_BUFFER, &RecordingBranch::onAudio, m_alignment.get());
        gst_object_unref(pad);
    }
    setAudioLevel(settings.AudioInputLevel, settings.AudioInputBalance);
    return linkToMuxer(audioChain.get(), mux, "audio_%u", error);
}
