#include "platform/capture/output/RecordingBranch.h"

#include "platform/capture/output/Containers.h"
#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/output/SoundMeter.h"
#include "platform/devices/DVFrames.h"
#include "platform/devices/DVSceneDetector.h"
#include "platform/gst/ElementChain.h"

#include <gst/audio/audio.h>
#include <gst/tag/tag.h>

#include <QFile>

namespace {

QString videoFactory(int index) {
    const auto& list = EncoderRegistry::videoEncoders();
    if (index >= 0 && index < list.size())
        return list[index].factoryName;
    return QStringLiteral("jpegenc");
}

QString audioFactory(int index) {
    const auto& list = EncoderRegistry::audioEncoders();
    if (index >= 0 && index < list.size())
        return list[index].factoryName;
    return {};
}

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
    if (Containers::holdsH264(settings.RecordingMethod)) {
        // The file type names its codecs; a machine without the sound encoder records the
        // picture alone rather than nothing.
        format.compressVideo = true;
        format.videoEncoder = QStringLiteral("x264enc");
        format.audioEncoder = Containers::audioEncoder(settings.RecordingMethod);
        format.compressAudio = !format.audioEncoder.isEmpty();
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

void setQueueTime(GstElement* queue, guint64 maxTime) {
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", maxTime,
                 nullptr);
}

bool linkToMuxer(GstElement* from, GstElement* mux, const char* templ, QString* error) {
    // A muxer's pads are asked for; the scene splitter's bin has its own.
    GstPadPtr sink(gst_element_get_static_pad(mux, templ));
    if (!sink)
        sink.reset(gst_element_request_pad_simple(mux, templ));
    const GstPadPtr src(gst_element_get_static_pad(from, "src"));
    const bool ok = sink && src && gst_pad_link(src.get(), sink.get()) == GST_PAD_LINK_OK;
    if (!ok && error)
        *error =
            QStringLiteral("the muxer does not take this %1 stream")
                .arg(QLatin1String(templ).startsWith(QLatin1String("video")) ? "video" : "audio");
    return ok;
}

qint64 runningTimeOf(GstPad* pad, GstClockTime ts) {
    if (!GST_CLOCK_TIME_IS_VALID(ts))
        return -1;
    const GstEventPtr event(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
    if (!event)
        return qint64(ts);
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event.get(), &segment);
    const guint64 rt = gst_segment_to_running_time(segment, GST_FORMAT_TIME, ts);
    return GST_CLOCK_TIME_IS_VALID(rt) ? qint64(rt) : -1;
}

// How long the sound in buffer lasts, from its samples when the pad's caps say their rate: a
// source may stamp its sound with the duration of the frame it came with, and a frame's
// duration is not always the time to the next one.
GstClockTime soundDuration(GstPad* pad, GstBuffer* buffer) {
    const GstCapsPtr caps(gst_pad_get_current_caps(pad));
    GstAudioInfo info;
    if (caps && gst_audio_info_from_caps(&info, caps.get()) && info.rate > 0 && info.bpf > 0)
        return gst_util_uint64_scale_int(gst_buffer_get_size(buffer) / guint(info.bpf), GST_SECOND,
                                         info.rate);
    return GST_BUFFER_DURATION(buffer);
}

// Streaming thread of the sound, inside the probe on pad that holds buffer: sends silence
// of length ns into pad ahead of buffer, in its format. Nothing for a format without silence.
void pushSilence(GstPad* pad, GstBuffer* buffer, qint64 length) {
    const GstCapsPtr caps(gst_pad_get_current_caps(pad));
    GstAudioInfo info;
    if (!caps || !gst_audio_info_from_caps(&info, caps.get()) || info.rate <= 0 || info.bpf <= 0)
        return;
    const guint64 frames = gst_util_uint64_scale_int(guint64(length), info.rate, GST_SECOND);
    if (frames == 0)
        return;
    GstBuffer* silence = gst_buffer_new_allocate(nullptr, gsize(frames * guint(info.bpf)), nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(silence, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(silence);
        return;
    }
    gst_audio_format_info_fill_silence(info.finfo, map.data, map.size);
    gst_buffer_unmap(silence, &map);
    const GstClockTime duration = gst_util_uint64_scale_int(frames, GST_SECOND, info.rate);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    GST_BUFFER_PTS(silence) = pts > duration ? pts - duration : 0;
    GST_BUFFER_DURATION(silence) = duration;
    // The stream lock this thread holds is taken again; buffer follows the silence.
    gst_pad_chain(pad, silence);
}

} // namespace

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

GstPadProbeReturn RecordingBranch::onAudio(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* alignment = static_cast<Alignment*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime duration = soundDuration(pad, buffer);
    const qint64 end = runningTimeOf(
        pad,
        GST_CLOCK_TIME_IS_VALID(duration) && GST_CLOCK_TIME_IS_VALID(pts) ? pts + duration : pts);
    if (alignment->audioStarted.load() || alignment->soundInVideoStream.load()) {
        const bool started = alignment->audioStarted.exchange(true);
        // A hole in the sound (a camcorder whose frames, with the sound in them, stopped
        // coming for a while; frames the machine was too slow to take in): silence fills it,
        // as repeated frames fill the picture's, so the sound after it stays with the picture.
        // Smaller steps are the clock's jitter.
        const qint64 start = runningTimeOf(pad, pts);
        const qint64 previous = alignment->audioEnd.load();
        const qint64 jitter = qMax<qint64>(
            20 * GST_MSECOND, GST_CLOCK_TIME_IS_VALID(duration) ? qint64(duration) / 2 : 0);
        if (started && previous >= 0 && start >= 0 && start - previous > jitter)
            pushSilence(pad, buffer, start - previous);
        if (end >= 0)
            alignment->audioEnd = end;
        return GST_PAD_PROBE_OK;
    }
    const qint64 videoStart = alignment->videoStart.load();
    if (videoStart < 0)
        return GST_PAD_PROBE_DROP;
    if (end >= 0 && end <= videoStart)
        return GST_PAD_PROBE_DROP;
    // Streaming thread of the audio source: from here on every buffer passes.
    alignment->audioStarted = true;
    // Sound that starts after the first frame (a sound card that opens more slowly than the
    // camera) would play early by the difference: silence takes its place.
    const qint64 start = runningTimeOf(pad, pts);
    if (start > videoStart)
        pushSilence(pad, buffer, start - videoStart);
    if (end >= 0)
        alignment->audioEnd = end;
    return GST_PAD_PROBE_OK;
}

// What the scene cutter shares between the streaming threads that feed and drain the splitter.
struct RecordingBranch::Scenes {
    SceneFileNamer namer;
    GstElement* splitter = nullptr; // owned by the pipeline
    GstElement* muxer = nullptr;    // owned by the splitter
    DVSceneDetector detector;       // the thread that feeds the splitter only
    std::atomic<int> cuts{0};
};

namespace {

using SharedScenes = std::shared_ptr<RecordingBranch::Scenes>;

// Streaming thread of the splitter's output, as a scene's first frame is about to be written:
// the scene's file, and its recording date for the file's INFO chunk.
gchar* sceneLocation(GstElement*, guint fragment, GstSample* first, gpointer data) {
    RecordingBranch::Scenes* scenes = static_cast<SharedScenes*>(data)->get();
    QDateTime recorded;
    GstBuffer* buffer = first ? gst_sample_get_buffer(first) : nullptr;
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        recorded = DVFrames::frameInfo(map.data, map.size).recorded;
        gst_buffer_unmap(buffer, &map);
    }
    GstTagList* tags = gst_tag_list_new_empty();
    if (recorded.isValid()) {
        const QDate day = recorded.date();
        GDate* date =
            g_date_new_dmy(GDateDay(day.day()), GDateMonth(day.month()), GDateYear(day.year()));
        gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_DATE, date, nullptr);
        g_date_free(date);
    }
    // Each file starts with the tags of its own scene; the muxer writes them into its header.
    gst_tag_setter_reset_tags(GST_TAG_SETTER(scenes->muxer));
    gst_tag_setter_merge_tags(GST_TAG_SETTER(scenes->muxer), tags, GST_TAG_MERGE_REPLACE);
    gst_tag_list_unref(tags);
    const QString name = scenes->namer(int(fragment), recorded);
    return g_strdup(QFile::encodeName(name).constData());
}

} // namespace

GstPadProbeReturn RecordingBranch::onSceneFrame(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    // Streaming thread that feeds the splitter, once per frame, before the frame enters it:
    // a cut asked for at the frame's own time puts the frame first in the new file.
    Scenes* scenes = static_cast<SharedScenes*>(data)->get();
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    const DVFrames::FrameInfo frame = DVFrames::frameInfo(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    const DVSceneDetector::Cut cut = scenes->detector.next(frame);
    if (cut == DVSceneDetector::Cut::None)
        return GST_PAD_PROBE_OK;
    const qint64 at = runningTimeOf(pad, GST_BUFFER_PTS(buffer));
    if (at < 0)
        return GST_PAD_PROBE_OK;
    GST_INFO_OBJECT(scenes->splitter, "new scene at %" GST_TIME_FORMAT ": %s",
                    GST_TIME_ARGS(GstClockTime(at)), DVSceneDetector::describe(cut));
    g_signal_emit_by_name(scenes->splitter, "split-at-running-time", guint64(at));
    ++scenes->cuts;
    return GST_PAD_PROBE_OK;
}

namespace {

// Streaming thread of a stream into the scene splitter's muxer. A format change (4:3 to 16:9,
// the sound's rate) reaches the muxer just before the frame it comes with, which opens the
// next file; the muxer would take it into the file it is finishing and state the new format
// in that file's header. The file keeps the format of its frames: a muxer pad that has its
// format already takes no other. The next file's muxer, started afresh, is given the new
// format before its first frame.
GstPadProbeReturn keepFileFormat(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    const GstCapsPtr current(gst_pad_get_current_caps(pad));
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    if (!current || gst_caps_is_equal(current.get(), caps))
        return GST_PAD_PROBE_OK;
    GST_INFO_OBJECT(pad, "format changes to %" GST_PTR_FORMAT " for the next file", caps);
    return GST_PAD_PROBE_DROP;
}

} // namespace

void RecordingBranch::closeSceneFiles() {
    if (!m_sceneFiles)
        return;
    gst_element_set_locked_state(m_sceneFiles, TRUE);
    gst_element_set_state(m_sceneFiles, GST_STATE_NULL);
}

void RecordingBranch::holdSceneFiles() {
    if (m_sceneFiles)
        gst_element_set_locked_state(m_sceneFiles, TRUE);
}

int RecordingBranch::scenesCut() const {
    return m_scenes ? m_scenes->cuts.load() : 0;
}

bool RecordingBranch::buildSplitter(GstBin* pipeline, ElementChain& videoQueue, bool withSound,
                                    QString* error, GstElement** mux) {
    const ElementChain parts = ElementChain::make({"splitmuxsink", "avimux", "filesink"}, error);
    if (parts.isEmpty())
        return false;
    GstElement* splitter = parts.at(0);
    auto scenes = std::make_shared<Scenes>();
    scenes->namer = m_sceneNamer;
    scenes->splitter = splitter;
    scenes->muxer = parts.at(1);
    // As a single file is written (see build): every chunk to the kernel at once, and no wait
    // for the first data. Each file is finished before the next begins, so a file the program
    // hears of is complete.
    g_object_set(parts.at(2), "buffer-mode", 2, "async", FALSE, nullptr);
    g_object_set(splitter, "muxer", parts.at(1), "sink", parts.at(2), "async-finalize", FALSE,
                 "send-keyframe-requests", FALSE, nullptr);
    // The handler shares the state, so it lasts as long as the splitter calls it.
    g_signal_connect_data(
        splitter, "format-location-full", G_CALLBACK(sceneLocation), new SharedScenes(scenes),
        [](gpointer data, GClosure*) { delete static_cast<SharedScenes*>(data); },
        GConnectFlags(0));
    if (!videoQueue.addTo(pipeline, error))
        return false;
    // The splitter sits in a bin of its own, which the stop takes down before the rest (see
    // closeSceneFiles).
    GstElement* files = gst_bin_new("scenefiles");
    // A recording of the tape's recorded part may wait long for its first frame (the tape is
    // still stopped, or blank): the stream runs meanwhile, without the files' first data.
    if (m_tapeFramesOnly)
        g_object_set(files, "async-handling", TRUE, nullptr);
    gst_bin_add(GST_BIN(files), splitter);
    const GstPadPtr video(gst_element_request_pad_simple(splitter, "video"));
    gst_element_add_pad(files, gst_ghost_pad_new("video", video.get()));
    if (withSound) {
        const GstPadPtr sound(gst_element_request_pad_simple(splitter, "audio_%u"));
        gst_element_add_pad(files, gst_ghost_pad_new("audio", sound.get()));
    }
    // The splitter asked the muxer for its pads as its own were asked for.
    GstIterator* pads = gst_element_iterate_sink_pads(scenes->muxer);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
        auto* pad = GST_PAD(g_value_get_object(&item));
        m_formatProbes.emplace_back(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, keepFileFormat,
                                    nullptr);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    gst_bin_add(pipeline, files);
    m_elements << files;
    m_sceneFiles = files;
    const GstPadPtr out(gst_element_get_static_pad(videoQueue.last(), "src"));
    m_sceneProbe = PadProbe(out.get(), GST_PAD_PROBE_TYPE_BUFFER, &RecordingBranch::onSceneFrame,
                            new SharedScenes(scenes),
                            [](gpointer data) { delete static_cast<SharedScenes*>(data); });
    m_scenes = scenes;
    *mux = files;
    return true;
}

RecordingFormat RecordingFormat::firstPass(const CaptureSettings& settings) {
    if (settings.CompressionMode == cm_CompressOnTheFly ||
        (settings.RecordingMethod != rm_AVI && settings.CompressionMode == cm_NoCompression))
        return compressed(settings);
    RecordingFormat raw;
    raw.audioFormat = settings.AudioFormat;
    return raw;
}

RecordingFormat RecordingFormat::secondPass(const CaptureSettings& settings) {
    return compressed(settings);
}

double RecordingBranch::gainOf(int level) {
    return qBound(AudioInputLevelRange.minimum, level, AudioInputLevelRange.maximum) / 32768.0;
}

double RecordingBranch::panoramaOf(int balance) {
    return qBound(-1.0, balance / 32768.0, 1.0);
}

bool RecordingBranch::contains(GstObject* object) const {
    for (GstElement* element : m_elements)
        if (object == GST_OBJECT(element) ||
            gst_object_has_as_ancestor(object, GST_OBJECT(element)))
            return true;
    return false;
}

qint64 RecordingBranch::indexRoomLeft() const {
    return Containers::indexRoomLeft(m_muxer);
}

void RecordingBranch::setAudioLevel(int level, int balance) {
    if (m_volume)
        g_object_set(m_volume, "volume", gainOf(level), nullptr);
    if (m_panorama)
        g_object_set(m_panorama, "panorama", float(panoramaOf(balance)), nullptr);
}

bool RecordingBranch::build(GstBin* pipeline, GstElement* videoFrom, const char* videoPad,
                            GstElement* audioSource, const char* audioPad,
                            const RecordingFormat& format, const CaptureSettings& settings,
                            const QString& fileName, QString* error) {
    // Everything is made before anything is added, so a missing plugin leaves the pipeline
    // untouched and is named in the error.
    const bool split = splitsScenes();
    const ElementChain file =
        split ? ElementChain()
              : ElementChain::make({Containers::muxerFactory(format.container), "filesink"}, error);
    if (!split && file.isEmpty())
        return false;
    if (!split)
        Containers::setUpMuxer(file.at(0), format.container, format.indexReserveSeconds);
    ElementChain videoQueue = ElementChain::make({"queue"}, error);
    if (videoQueue.isEmpty())
        return false;
    GstElementPtr videoChain =
        format.untouchedVideo  ? ElementChain::make({"identity"}, error).intoBin(error)
        : format.compressVideo ? EncoderChain::videoEncoder(format.videoEncoder, settings, error)
                               : EncoderChain::rawVideo(error);
    if (!videoChain)
        return false;
    ElementChain audio;
    if (audioSource) {
        audio = ElementChain::make(
            {"audioconvert", "audioresample", "capsfilter", "volume", "audiopanorama", "queue"},
            error);
        if (audio.isEmpty())
            return false;
        const int elements = m_soundMeter ? 8 : 7;
        if (m_soundMeter)
            audio.insert(5, SoundMeter::makeStage(format.audioFormat, error));
        audio.append(format.compressAudio
                         ? EncoderChain::audioEncoder(format.audioEncoder, settings, error)
                         : EncoderChain::rawAudio(format.audioFormat, error));
        if (audio.size() != elements)
            return false;
    }

    GstElement* mux = split ? nullptr : file.at(0);
    m_muxer = mux;
    GstElement* queue = videoQueue.first();
    setQueueTime(queue, 2 * GST_SECOND);
    // Every muxed chunk goes to the kernel at once: a killed process loses no more than what
    // the queues held, not a user-space write buffer of many small compressed frames.
    // The pipeline goes on without waiting for the file's first data: a stage that needs
    // several frames before it gives one (a deinterlacer's field history) would otherwise
    // wait for frames that the source holds back until the display has started.
    if (!split)
        g_object_set(file.at(1), "location", fileName.toLocal8Bit().constData(), "buffer-mode", 2,
                     "async", FALSE, nullptr);
    videoQueue.append(std::move(videoChain));
    if (split) {
        if (!buildSplitter(pipeline, videoQueue, audioSource != nullptr, error, &mux))
            return false;
    } else if (!file.addTo(pipeline, error) || !videoQueue.addTo(pipeline, error)) {
        return false;
    }
    for (const ElementChain* chain : std::initializer_list<const ElementChain*>{&file, &videoQueue})
        for (int i = 0; i < chain->size(); ++i)
            m_elements << chain->at(i);
    if (!gst_element_link_pads(videoFrom, videoPad, queue, "sink")) {
        if (error)
            *error = QStringLiteral("cannot link the file branch");
        return false;
    }
    if (!linkToMuxer(videoQueue.last(), mux, split ? "video" : "video_%u", error))
        return false;
    {
        const GstPadPtr pad(gst_element_get_static_pad(queue, "sink"));
        // Before all: what the tape's gate leaves out is never seen by the file branch.
        if (m_tapeFramesOnly && format.untouchedVideo)
            m_tapeGate.attachVideo(pad.get());
        // First, so that the times below see the repeats before the frame after them.
        m_filler.attach(pad.get(), audioSource ? &m_alignment->audioEnd : nullptr);
        m_videoProbe = PadProbe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, &RecordingBranch::onVideo,
                                m_alignment.get());
    }
    if (!audioSource)
        return true;
    m_alignment->soundInVideoStream = format.soundInVideoStream;

    // audioconvert ! audioresample ! capsfilter ! volume ! audiopanorama ! [meter] ! queue
    //   ! chain
    GstElement* convert = audio.at(0);
    GstElement* volume = audio.at(3);
    GstElement* panorama = audio.at(4);
    gst_util_set_object_arg(G_OBJECT(panorama), "method", "simple");
    // The meter measures the sound as it goes into the file, before the queue, so that it
    // moves with the sound source also while the camera stalls.
    // The muxer takes the sound only along with the picture: while the camera stalls, the
    // sound waits here. As long as it fits, the sound source runs on and nothing of the
    // sound is lost; the picture is filled in once the camera is back.
    setQueueTime(audio.at(audio.size() - 2), 10 * GST_SECOND);
    // The format's rate and channels are chosen before the level stage, so a mono format
    // is not panned and then mixed down again.
    const GstCapsPtr rateAndChannels(EncoderChain::audioFormatCaps(format.audioFormat));
    gst_structure_remove_field(gst_caps_get_structure(rateAndChannels.get(), 0), "format");
    g_object_set(audio.at(2), "caps", rateAndChannels.get(), nullptr);
    if (!audio.addTo(pipeline, error))
        return false;
    for (int i = 0; i < audio.size(); ++i)
        m_elements << audio.at(i);
    if (!gst_element_link_pads(audioSource, audioPad, convert, "sink")) {
        if (error)
            *error = QStringLiteral("cannot link the audio branch");
        return false;
    }
    m_volume = volume;
    m_panorama = panorama;
    {
        const GstPadPtr pad(gst_element_get_static_pad(convert, "sink"));
        // The sound of a frame the gate leaves out stays out with it; the gate's probes run on
        // the demuxer's thread, which hands out the frames and their sound.
        if (m_tapeGate.isAttached() && format.soundInVideoStream)
            m_tapeGate.attachSound(pad.get());
        m_audioProbe = PadProbe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, &RecordingBranch::onAudio,
                                m_alignment.get());
    }
    setAudioLevel(settings.AudioInputLevel, settings.AudioInputBalance);
    return linkToMuxer(audio.last(), mux, split ? "audio" : "audio_%u", error);
}
