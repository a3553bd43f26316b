/*
 * Builds and runs one GStreamer pipeline for a preview or a recording. The chain is: video source,
 * a coded-source stage when the source is compressed, effects and overlay bins, then a tee feeding
 * a display branch and, for a recording, a recorder. build() assembles all of it and returns null
 * with error text on any failure. start() sets it playing, and finish() sends end-of-stream and
 * waits up to a bound for EOS or an error. teardown(), also run by the destructor, releases the
 * bus watch, sets the NULL state and removes the snapshot probe. Settings and the overlay handler
 * are kept in the plan, so stages made later still get them.
 */
#include "platform/capture/CapturePipeline.h"

#include "platform/capture/BusWatch.h"
#include "platform/capture/SourceFactory.h"
#include "platform/capture/VideoDisplay.h"

namespace {

// The text is "element name: message". gst_message_parse_error hands gerror and debug to the
// caller, so both are freed here.
QString errorText(GstMessage* message) {
    GError* gerror = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &gerror, &debug);
    QString text =
        QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                     QString::fromUtf8(gerror ? gerror->message : "error"));
    if (gerror)
        g_error_free(gerror);
    g_free(debug);
    return text;
}

} // namespace

// The processing point: the video effects, then the overlay stage.
bool CapturePipeline::addProcessingPoint(GstElement* source, GstElement* tee, QString* error) {
    // The settings and handler stored in the plan by applySettings() and setFrameOverlayHandler()
    // are applied here, so values set before the stages existed still take effect.
    m_videoEffects = std::make_unique<VideoEffects>();
    m_overlayStage = std::make_unique<OverlayStage>();
    m_videoEffects->apply(m_plan.settings);
    m_overlayStage->apply(m_plan.settings);
    m_overlayStage->setFrameOverlayHandler(m_plan.overlayHandler);
    // A file cannot change its frame size midway: a recording keeps the size it starts with
    // and a picture turned meanwhile is fitted into it.
    m_videoEffects->setKeepOutputCaps(m_plan.recording.has_value());
    m_effects = m_videoEffects->bin();
    m_overlay = m_overlayStage->bin();
    // Nothing has been added to the bin yet; the unique_ptrs still own both stages.
    if (!m_effects || !m_overlay) {
        if (error)
            *error = QStringLiteral("the processing stages cannot be made");
        return false;
    }
    GstBin* bin = GST_BIN(m_pipeline.get());
    gst_bin_add_many(bin, m_effects, m_overlay, nullptr);
    // The link order is source, effects, overlay, tee. Here "source" is either the raw source or
    // the coded stage's output.
    if (!gst_element_link_many(source, m_effects, m_overlay, tee, nullptr)) {
        if (error)
            *error = QStringLiteral("cannot link the processing stages");
        return false;
    }
    return true;
}

void CapturePipeline::applySettings(const CaptureSettings& settings) {
    // The settings are stored in the plan so that stages built later pick them up, and they are
    // pushed to the stages that already exist.
    m_plan.settings = settings;
    if (m_videoEffects)
        m_videoEffects->apply(settings);
    if (m_overlayStage)
        m_overlayStage->apply(settings);
}

void CapturePipeline::setFrameOverlayHandler(CaptureEngine::FrameOverlayHandler handler) {
    // The handler is copied into the plan before the parameter is moved into the stage.
    m_plan.overlayHandler = handler;
    if (m_overlayStage)
        m_overlayStage->setFrameOverlayHandler(std::move(handler));
}

std::unique_ptr<CapturePipeline> CapturePipeline::build(const PipelinePlan& plan,
                                                        VideoDisplay* display,
                                                        SnapshotGrabber* grabber, QString* error) {
    // On any failure below, returning null destroys p, and its destructor runs teardown().
    // Elements already added to the bin belong to the pipeline.
    std::unique_ptr<CapturePipeline> p(new CapturePipeline);
    p->m_plan = plan;
    p->m_pipeline =
        gstRef(gst_pipeline_new(plan.recording ? "kavori-recording" : "kavori-preview"));

    GstElementPtr source =
        createVideoSource(plan.video, plan.size, plan.frameRate, error, plan.pixelFormat);
    GstElement* tee = gst_element_factory_make("tee", "tee");
    if (!source || !tee) {
        // The tee is still floating, since it was never added to the bin; sinking and then
        // unreferencing it destroys it.
        if (tee)
            gst_object_unref(gst_object_ref_sink(tee));
        // A more specific message that createVideoSource may already have written is kept.
        if (error && error->isEmpty())
            *error = QStringLiteral("cannot create the video source");
        return nullptr;
    }
    GstBin* bin = GST_BIN(p->m_pipeline.get());
    p->m_videoSource = source.get();
    gst_bin_add_many(bin, source.get(), tee, nullptr);
    GstElement* pictures = source.get();
    const SourceCoding coding = sourceCodingOf(plan.video, plan.pixelFormat);
    // Only a recording can keep the coded stream untouched; a preview always works on decoded
    // pictures.
    const bool untouched = plan.recording && plan.untouched;
    if (coding != SourceCoding::Raw) {
        p->m_codedStage = std::make_unique<CodedSourceStage>(coding, untouched);
        GstElement* stage = p->m_codedStage->bin();
        if (!stage) {
            if (error)
                *error = QStringLiteral("the decoder of the source is missing");
            return nullptr;
        }
        gst_bin_add(bin, stage);
        if (!gst_element_link(source.get(), stage)) {
            if (error)
                *error = QStringLiteral("cannot link the decoder of the source");
            return nullptr;
        }
        pictures = stage;
    }
    if (!p->addProcessingPoint(pictures, tee, error))
        return nullptr;

    p->m_display = std::make_unique<DisplayBranch>(display);
    if (!p->m_display->bin()) {
        if (error)
            *error = QStringLiteral("the display elements are missing");
        return nullptr;
    }
    gst_bin_add(bin, p->m_display->bin());
    if (!gst_element_link(tee, p->m_display->bin())) {
        if (error)
            *error = QStringLiteral("cannot link the display");
        return nullptr;
    }

    if (plan.recording) {
        GstElementPtr audio;
        GstElement* stage = p->m_codedStage ? p->m_codedStage->bin() : nullptr;
        // The source's own sound needs an untouched recording, audioFromSource and a coded stage.
        // If that stage carries no audio, the build fails rather than falling back to plan.audio.
        const bool sourceSound = untouched && plan.audioFromSource && stage;
        if (sourceSound && !p->m_codedStage->hasAudio()) {
            if (error)
                *error = QStringLiteral("the source's sound cannot be taken");
            return nullptr;
        }
        if (sourceSound) {
            // The stream's own sound, taken from the stage below.
        } else if (plan.audio) {
            audio = createAudioSource(*plan.audio, error);
            if (!audio)
                return nullptr;
            p->m_audioSource = audio.get();
            gst_bin_add(bin, audio.get());
        }
        RecordingFormat format = *plan.recording;
        // The untouched video comes from the stage's "coded" pad and bypasses the effects and
        // overlay. Otherwise the recorder takes processed frames from a tee request pad "src_%u".
        format.untouchedVideo = untouched && stage;
        GstElement* videoFrom = format.untouchedVideo ? stage : tee;
        const char* videoPad = format.untouchedVideo ? "coded" : "src_%u";
        GstElement* audioFrom = sourceSound ? stage : p->m_audioSource;
        const char* audioPad = sourceSound ? "audio" : nullptr;
        if (!p->m_recorder.build(bin, videoFrom, videoPad, audioFrom, audioPad, format,
                                 plan.settings, plan.fileName, error))
            return nullptr;
    }

    if (grabber) {
        // The grabber probes the tee's sink pad, so it sees frames after the effects and overlay.
        // The stream kind tells the grabber which pipeline the frames come from.
        GstPad* pad = gst_element_get_static_pad(tee, "sink");
        p->m_grabProbe = grabber->attach(pad, plan.recording ? SnapshotGrabber::Stream::Capture
                                                             : SnapshotGrabber::Stream::Preview);
        gst_object_unref(pad);
    }
    return p;
}

CapturePipeline::~CapturePipeline() {
    teardown();
}

void CapturePipeline::setMessageHandler(MessageHandler handler) {
    if (m_watch) {
        // The previous watch is released first, so only the newest handler receives bus messages.
        m_watch->release();
    }
    GstBusPtr bus(gst_element_get_bus(m_pipeline.get()));
    m_watch = new BusWatch(bus.get(), std::move(handler));
}

bool CapturePipeline::start(QString* error) {
    const GstStateChangeReturn result = gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
    // Asynchronous and no-preroll results count as started; only an outright failure does not.
    if (result != GST_STATE_CHANGE_FAILURE) {
        m_running = true;
        return true;
    }
    // The reason is on the bus: the element that refused its state change posted it.
    if (error) {
        GstBusPtr bus(gst_element_get_bus(m_pipeline.get()));
        // This is a non-blocking pop of the first error message already waiting on the bus.
        GstMessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        *error = message ? errorText(message.get()) : QStringLiteral("cannot start the stream");
    }
    // After a failed start the pipeline is torn down, so m_running stays false and no watch
    // remains.
    teardown();
    return false;
}

bool CapturePipeline::finish(std::chrono::milliseconds bound, QString* error) {
    // A pipeline that never ran has nothing to flush; it is torn down and reported as not
    // finished.
    if (!m_running) {
        teardown();
        return false;
    }
    GstBusPtr bus(gst_element_get_bus(m_pipeline.get()));
    gst_element_send_event(m_pipeline.get(), gst_event_new_eos());
    bool clean = true;
    bool ended = false;
    // Each pop waits only for what remains of one shared deadline. For example, with a bound of
    // 2000 ms, an error after 500 ms leaves 1500 ms to wait for EOS. An error does not end the
    // loop; only the first error's text is kept.
    const GstClockTime deadline = gst_util_get_timestamp() + GST_MSECOND * bound.count();
    while (!ended) {
        const GstClockTime now = gst_util_get_timestamp();
        if (now >= deadline)
            break;
        GstMessagePtr message(gst_bus_timed_pop_filtered(
            bus.get(), deadline - now, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message)
            break;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS) {
            ended = true;
        } else {
            clean = false;
            if (error && error->isEmpty())
                *error = errorText(message.get());
        }
    }
    if (!ended && error && error->isEmpty())
        *error = QStringLiteral("the stream did not end within %1 ms").arg(bound.count());
    teardown();
    // The result is true only when EOS arrived and no error came before it.
    return ended && clean;
}

void CapturePipeline::teardown() {
    if (m_watch) {
        m_watch->release();
        m_watch = nullptr;
    }
    // The NULL state stops the streaming threads before the probe is removed.
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    m_running = false;
    // Probes and signal handlers go before the elements they point into.
    m_grabProbe.remove();
}

bool CapturePipeline::fromSource(GstMessage* message) const {
    GstObject* src = GST_MESSAGE_SRC(message);
    // A message counts as coming from a source when its sender is the video or audio source
    // element itself or any element nested inside it.
    for (GstElement* source : {m_videoSource, m_audioSource}) {
        if (source &&
            (src == GST_OBJECT(source) || gst_object_has_as_ancestor(src, GST_OBJECT(source))))
            return true;
    }
    return false;
}

qint64 CapturePipeline::runningTime() const {
    if (!m_running)
        return 0;
    // A recording has what its frames span, from its first frame of video: the time the
    // device delivered, whatever delay its own clock has.
    if (isRecording()) {
        // A recording reports the span between the recorder's first and last video timestamps, for
        // example start 500 and end 2500 give 2000. Before any video arrives, or when end is
        // earlier than start, it reports 0.
        const qint64 start = m_recorder.videoStart();
        const qint64 end = m_recorder.videoEnd();
        return start < 0 || end < start ? 0 : end - start;
    }
    // A preview reports pipeline clock time minus base time, in nanoseconds; it is 0 without a
    // clock or before the base time.
    GstClock* clock = gst_element_get_clock(m_pipeline.get());
    if (!clock)
        return 0;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(m_pipeline.get());
    return now > base ? qint64(now - base) : 0;
}

void CapturePipeline::setDisplayTarget(QSize size) {
    if (m_display)
        m_display->setTargetSize(size);
}
