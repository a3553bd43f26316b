#include "platform/capture/pipeline/CodedSourceStage.h"

#include "platform/capture/overlay/RecordingTimeMeta.h"
#include "platform/devices/DVFrames.h"
#include "platform/gst/ElementChain.h"

#include <gst/video/video.h>

namespace {

using SharedCounters = std::shared_ptr<CodedSourceStage::Counters>;

// What a DV frame's subcode says of it.
struct Subcode {
    std::size_t frameSize = 0;
    bool hasTimeCode = false;
    bool dropFrame = false;
    DVFrames::TimeCode timeCode;
    QDateTime recorded; // invalid when the frame does not say
};

// The frame's time code and recording date as metas on the frame, which the decoder and the
// picture stages pass on to the overlay's placeholders. The file branch takes the same buffer;
// its muxer leaves metas out.
void attachSubcode(GstPadProbeInfo* info, const Subcode& subcode) {
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    if (subcode.hasTimeCode) {
        const DVFrames::TimeCode& t = subcode.timeCode;
        gst_buffer_add_video_time_code_meta_full(
            buffer, guint(DVFrames::frameRateNumerator(subcode.frameSize)),
            guint(DVFrames::frameRateDenominator(subcode.frameSize)), nullptr,
            subcode.dropFrame ? GST_VIDEO_TIME_CODE_FLAGS_DROP_FRAME
                              : GST_VIDEO_TIME_CODE_FLAGS_NONE,
            guint(t.hours), guint(t.minutes), guint(t.seconds), guint(t.frames), 0);
    }
    if (subcode.recorded.isValid()) {
        const GstCapsPtr caps(recordingTimeCaps());
        gst_buffer_add_reference_timestamp_meta(
            buffer, caps.get(), GstClockTime(subcode.recorded.toMSecsSinceEpoch()) * GST_MSECOND,
            GST_CLOCK_TIME_NONE);
    }
}

GstPadProbeReturn checkDVFrame(GstPad*, GstPadProbeInfo* info, gpointer data) {
    // Streaming thread of the demuxer, once per DV frame.
    CodedSourceStage::Counters* counters = static_cast<SharedCounters*>(data)->get();
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    Subcode subcode;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        counters->brokenBlocks += DVFrames::brokenBlocks(map.data, map.size);
        subcode.frameSize = map.size;
        subcode.hasTimeCode = DVFrames::timeCodeOf(map.data, map.size, &subcode.timeCode);
        subcode.dropFrame = DVFrames::dropFrameTimeCode(map.data, map.size);
        if (!DVFrames::recordingTimeOf(map.data, map.size, &subcode.recorded) ||
            subcode.recorded.toMSecsSinceEpoch() < 0)
            subcode.recorded = QDateTime();
        gst_buffer_unmap(buffer, &map);
    }
    if (subcode.hasTimeCode || subcode.recorded.isValid())
        attachSubcode(info, subcode);
    ++counters->frames;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn countFrame(GstPad*, GstPadProbeInfo*, gpointer data) {
    ++(*static_cast<SharedCounters*>(data))->frames;
    return GST_PAD_PROBE_OK;
}

} // namespace

CodedSourceStage::CodedSourceStage(SourceCoding coding, bool keepCoded, bool keepSound) {
    const bool dv = coding == SourceCoding::DV;
    const bool soundOut = dv && (keepCoded || keepSound);
    // The libav DV decoder takes a third of libdv's time per frame for the same picture.
    QByteArray decoderName = dv ? "avdec_dvvideo" : "jpegdec";
    if (dv) {
        const GstObjectPtr<GstElementFactory> libav(
            gst_element_factory_find(decoderName.constData()));
        if (!libav)
            decoderName = "dvdec";
    }
    QList<QByteArray> factories{"queue", "tee", "queue", decoderName, "videoconvert"};
    if (dv)
        factories << "dvdemux";
    if (soundOut)
        factories << "identity";
    const ElementChain made = ElementChain::make(factories, nullptr);
    if (made.isEmpty())
        return;
    GstElement* inQueue = made.at(0);
    GstElement* tee = made.at(1);
    GstElement* decodeQueue = made.at(2);
    GstElement* decoder = made.at(3);
    GstElement* convert = made.at(4);
    GstElement* demux = dv ? made.at(5) : nullptr;
    GstElement* audioOut = soundOut ? made.at(6) : nullptr;
    m_bin = gstRef(gst_bin_new(nullptr));
    GstBin* bin = GST_BIN(m_bin.get());
    gst_bin_add_many(bin, inQueue, tee, decodeQueue, decoder, convert, nullptr);
    gst_element_link_many(tee, decodeQueue, decoder, convert, nullptr);
    if (keepCoded) {
        // The picture takes what the decoder manages; the file takes every frame.
        gst_util_set_object_arg(G_OBJECT(decodeQueue), "leaky", "downstream");
        g_object_set(decodeQueue, "max-size-buffers", 2u, "max-size-bytes", 0u, "max-size-time",
                     guint64(0), nullptr);
    }
    addGhostPad(m_bin.get(), inQueue, "sink");
    addGhostPad(m_bin.get(), convert, "src");
    m_tee = tee;
    m_decodeQueue = decodeQueue;

    const GstPadPtr teeSink(gst_element_get_static_pad(tee, "sink"));
    // The probe shares the counters, so they live as long as the pad does.
    gst_pad_add_probe(teeSink.get(), GST_PAD_PROBE_TYPE_BUFFER, dv ? checkDVFrame : countFrame,
                      new SharedCounters(m_counters),
                      [](gpointer data) { delete static_cast<SharedCounters*>(data); });

    if (dv) {
        gst_bin_add(bin, demux);
        gst_element_link(inQueue, demux);
        m_padAdded = SignalConnection(demux, "pad-added", G_CALLBACK(onPadAdded), this);
        if (audioOut) {
            gst_bin_add(bin, audioOut);
            m_audioOut = audioOut;
            const GstPadPtr pcm(gst_element_get_static_pad(audioOut, "src"));
            GstPad* ghost = gst_ghost_pad_new("audio", pcm.get());
            gst_pad_set_active(ghost, TRUE);
            gst_element_add_pad(m_bin.get(), ghost);
            m_noMorePads = SignalConnection(demux, "no-more-pads", G_CALLBACK(onNoMorePads), this);
        }
    } else {
        gst_element_link(inQueue, tee);
    }

    if (keepCoded) {
        const GstPadPtr coded(gst_element_request_pad_simple(tee, "src_%u"));
        GstPad* ghost = gst_ghost_pad_new("coded", coded.get());
        gst_pad_set_active(ghost, TRUE);
        gst_element_add_pad(m_bin.get(), ghost);
    }
}

CodedSourceStage::~CodedSourceStage() {
    // The demuxer's handlers point here: they go first (the pipeline is at NULL by now).
    m_padAdded.disconnect();
    m_noMorePads.disconnect();
}

GstPadPtr CodedSourceStage::decoderEntry() const {
    return GstPadPtr(m_decodeQueue ? gst_element_get_static_pad(m_decodeQueue, "sink") : nullptr);
}

void CodedSourceStage::onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    // Streaming thread of the demuxer, on its first frame.
    auto* self = static_cast<CodedSourceStage*>(data);
    GstElement* target = nullptr;
    const gchar* name = GST_PAD_NAME(pad);
    if (g_str_equal(name, "video"))
        target = self->m_tee;
    else if (g_str_equal(name, "audio"))
        target = self->m_audioOut;
    if (!target)
        return;
    const GstPadPtr sink(gst_element_get_static_pad(target, "sink"));
    if (!gst_pad_is_linked(sink.get()))
        gst_pad_link(pad, sink.get());
}

void CodedSourceStage::onNoMorePads(GstElement*, gpointer data) {
    // A DV stream without sound: the file's sound track ends at once, so the muxer does not
    // wait for it.
    auto* self = static_cast<CodedSourceStage*>(data);
    const GstPadPtr sink(gst_element_get_static_pad(self->m_audioOut, "sink"));
    if (!gst_pad_is_linked(sink.get())) {
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_send_event(sink.get(), gst_event_new_stream_start("kavori-dv-audio"));
        gst_pad_send_event(sink.get(), gst_event_new_segment(&segment));
        gst_pad_send_event(sink.get(), gst_event_new_eos());
    }
}
