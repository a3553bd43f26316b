/*
 * Builds one capture pipeline from a PipelinePlan and runs it. build() adds and links, in order,
 * the video source, an optional stage for coded sources, the effects and overlay stages, a tee,
 * the display branch, and then either the recording branch or a sound-meter branch. At the first
 * failure it returns null with a reason, and destroying the half-built object runs teardown().
 * Settings and the overlay handler are stored in m_plan and also pushed to any stages that already
 * exist. start(), finish() and teardown() keep m_running in step, and the bus helpers sort
 * messages by which element they came from.
 */
#include "platform/capture/pipeline/CapturePipeline.h"

#include "platform/capture/pipeline/SourceFactory.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/gst/ElementChain.h"

#include <gst/video/video.h>

// The processing point: the video effects, then the overlay stage.
bool CapturePipeline::addProcessingPoint(GstElement* source, GstElement* tee, QString* error) {
    // The stages take their settings and overlay handler from m_plan, so values stored by
    // applySettings() or setFrameOverlayHandler() are in place from the first frame.
    m_videoEffects = std::make_unique<VideoEffects>();
    m_overlayStage = std::make_unique<OverlayStage>();
    m_videoEffects->apply(m_plan.settings);
    m_overlayStage->apply(m_plan.settings);
    m_overlayStage->setFrameOverlayHandler(m_plan.overlayHandler, m_plan.overlayArea);
    // A file cannot change its frame size midway: a recording keeps the size it starts with
    // and a picture turned meanwhile is fitted into it.
    m_videoEffects->setKeepOutputCaps(m_plan.recording.has_value());
    m_effects = m_videoEffects->bin();
    m_overlay = m_overlayStage->bin();
    // Both bins are asked for before either is checked; the reason comes from the effects stage
    // when its bin is missing, otherwise from the overlay stage.
    if (!m_effects || !m_overlay) {
        if (error)
            *error = !m_effects ? m_videoEffects->error() : m_overlayStage->error();
        return false;
    }
    GstBin* bin = m_pipeline.bin();
    gst_bin_add_many(bin, m_effects, m_overlay, nullptr);
    // Pictures flow from the source (or the decoding stage) through effects and then overlay into
    // the tee; the elements must be in the bin before they can be linked.
    if (!gst_element_link_many(source, m_effects, m_overlay, tee, nullptr)) {
        if (error)
            *error = QStringLiteral("cannot link the processing stages");
        return false;
    }
    return true;
}

void CapturePipeline::applySettings(const CaptureSettings& settings) {
    // The plan keeps the settings even while no stages exist, so a later addProcessingPoint()
    // applies them.
    m_plan.settings = settings;
    if (m_videoEffects)
        m_videoEffects->apply(settings);
    if (m_overlayStage)
        m_overlayStage->apply(settings);
}

void CapturePipeline::setFrameOverlayHandler(FrameOverlayHandler handler, QRect area) {
    // The plan takes a copy of the handler before it is moved into the live stage.
    m_plan.overlayHandler = handler;
    m_plan.overlayArea = area;
    if (m_overlayStage)
        m_overlayStage->setFrameOverlayHandler(std::move(handler), area);
}

std::unique_ptr<CapturePipeline> CapturePipeline::build(const PipelinePlan& plan,
                                                        VideoDisplay* display,
                                                        SnapshotGrabber* grabber, QString* error) {
    std::unique_ptr<CapturePipeline> p(new CapturePipeline);
    p->m_plan = plan;
    p->m_pipeline.reset(
        gstRef(gst_pipeline_new(plan.recording ? "kavori-recording" : "kavori-preview")));

    // The helper fills in the reason itself when it cannot make the tee.
    const ElementChain tees = ElementChain::make({"tee"}, error);
    if (tees.isEmpty())
        return nullptr;
    GstElement* tee = tees.first();
    p->m_tee = tee;
    GstElementPtr source =
        createVideoSource(plan.video, plan.size, plan.frameRate, error, plan.pixelFormat);
    // The source factory may already have set a reason; the generic one only fills an empty
    // string.
    if (!source) {
        if (error && error->isEmpty())
            *error = QStringLiteral("cannot create the video source");
        return nullptr;
    }
    GstBin* bin = p->m_pipeline.bin();
    p->m_videoSource = source.get();
    gst_bin_add_many(bin, source.get(), tee, nullptr);
    GstElement* pictures = source.get();
    const SourceCoding coding = sourceCodingOf(plan.video, plan.pixelFormat);
    // A preview always decodes, so untouched only counts for a recording.
    const bool untouched = plan.recording && plan.untouched;
    if (coding != SourceCoding::Raw) {
        p->m_codedStage = std::make_unique<CodedSourceStage>(
            coding, untouched, !plan.recording && plan.audioFromSource && plan.soundMeter);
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
    // pictures is the raw source, or the decoding stage's bin for DV or JPEG.
    if (!p->addProcessingPoint(pictures, tee, error))
        return nullptr;

    p->m_display = std::make_unique<DisplayBranch>(display);
    if (!p->m_display->bin()) {
        if (error)
            *error = p->m_display->error();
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
        // Taking the source's own sound needs the coded stage; an untouched recording of a raw
        // source falls back to plan.audio.
        const bool sourceSound = untouched && plan.audioFromSource && stage;
        // When the source's sound is wanted but the stage has none, the build fails rather than
        // recording from another device.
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
        // Only a coded stage can hand over untouched frames; for a raw source the file is encoded
        // from the tee.
        format.untouchedVideo = untouched && stage;
        if (sourceSound) {
            // The DV stream's own sound (16-bit PCM at the camcorder's rate) is kept as it
            // came, like its frames: no encoder, no other rate or sample size.
            format.compressAudio = false;
            format.audioFormat = af_default;
            format.soundInVideoStream = true;
        }
        // "coded" and "audio" are the ghost pads of the coded stage; "src_%u" asks the tee for a
        // new branch. A null audio pad means the audio source's own pad.
        GstElement* videoFrom = format.untouchedVideo ? stage : tee;
        const char* videoPad = format.untouchedVideo ? "coded" : "src_%u";
        GstElement* audioFrom = sourceSound ? stage : p->m_audioSource;
        const char* audioPad = sourceSound ? "audio" : nullptr;
        p->m_recorder.setSoundMeter(plan.soundMeter);
        if (format.untouchedVideo && plan.sceneFileName)
            p->m_recorder.setSceneSplitting(plan.sceneFileName);
        // Tape-only filtering needs untouched frames from a DV source; for any other case it is
        // switched off.
        p->m_recorder.setTapeFramesOnly(format.untouchedVideo && plan.tapeFramesOnly &&
                                        coding == SourceCoding::DV);
        if (!p->m_recorder.build(bin, videoFrom, videoPad, audioFrom, audioPad, format,
                                 plan.settings, plan.fileName, error))
            return nullptr;
    } else if (plan.audioFromSource && plan.soundMeter && p->m_codedStage) {
        // The camcorder's own sound, as a native recording would take it: its own rate and
        // channels.
        CaptureSettings settings = plan.settings;
        settings.AudioFormat = af_default;
        // The meter reads the coded stage's "audio" ghost pad, not a separate device.
        if (!p->m_meter.build(bin, p->m_codedStage->bin(), settings, error, "audio"))
            return nullptr;
    } else if (plan.audio && plan.soundMeter) {
        // The preview's sound source stands apart from the video source: a sound card that
        // fails takes the meter with it, never the picture.
        GstElementPtr audio = createAudioSource(*plan.audio, error);
        if (!audio)
            return nullptr;
        gst_bin_add(bin, audio.get());
        if (!p->m_meter.build(bin, audio.get(), plan.settings, error))
            return nullptr;
    }

    // Losses are watched at the source's output and at the display's queue and sink.
    if (plan.drops) {
        p->m_drops = std::make_unique<FrameDropMonitor>(plan.drops, plan.dropLog);
        const GstPadPtr pad(gst_element_get_static_pad(p->m_videoSource, "src"));
        p->m_drops->watchSource(pad.get());
        p->m_drops->watchDisplay(p->m_display->queue(), p->m_display->sink());
    }

    // The decoded pictures feed only the screen and frame grabs unless the file is encoded
    // from them.
    if (!plan.recording || (untouched && p->m_codedStage)) {
        // With a coded stage, the gate sits at the decoder's queue so the coded frames bound for
        // the file still pass; otherwise it sits at the effects stage's entry.
        const GstPadPtr entry = p->m_codedStage
                                    ? p->m_codedStage->decoderEntry()
                                    : GstPadPtr(gst_element_get_static_pad(p->m_effects, "sink"));
        if (entry)
            p->m_pictureGate.attach(entry.get(), display, grabber);
    }

    // The grab probe sits at the tee's input, after effects and overlay. Its stream kind follows
    // whether this is a recording.
    if (grabber) {
        const GstPadPtr pad(gst_element_get_static_pad(tee, "sink"));
        p->m_grabProbe =
            grabber->attach(pad.get(), plan.recording ? SnapshotGrabber::Stream::Capture
                                                      : SnapshotGrabber::Stream::Preview);
    }
    return p;
}

CapturePipeline::~CapturePipeline() {
    teardown();
}

void CapturePipeline::setMessageHandler(MessageHandler handler) {
    m_pipeline.watch(std::move(handler));
}

bool CapturePipeline::start(QString* error) {
    // m_running is set only on success; finish() and runningTime() depend on it.
    if (m_pipeline.start()) {
        m_running = true;
        return true;
    }
    if (error) {
        const QString reason = m_pipeline.lastError();
        *error = reason.isEmpty() ? QStringLiteral("cannot start the stream") : reason;
    }
    // A failed start leaves nothing half-started: the pipeline goes to NULL and the probes are
    // removed.
    teardown();
    return false;
}

bool CapturePipeline::finish(std::chrono::milliseconds bound, QString* error) {
    // Never started: nothing to drain, so the result is false and *error is left alone.
    if (!m_running) {
        teardown();
        return false;
    }
    // Held out of the pipeline's state changes: the end of the stream still reaches it, and the
    // pipeline takes it down on its own before the rest.
    m_recorder.holdSceneFiles();
    const bool clean = m_pipeline.finish(bound);
    // An earlier reason in *error is kept, not overwritten by the pipeline's last error.
    if (error && error->isEmpty())
        *error = m_pipeline.lastError();
    teardown();
    return clean;
}

void CapturePipeline::carryPictureToNow() {
    // Only a running recording has a file whose end can be moved.
    if (m_running && isRecording())
        m_recorder.setEnd(clockTime());
}

void CapturePipeline::teardown() {
    // Scene files are closed first, then the pipeline goes to NULL, and only then are the probes
    // and gates removed.
    m_recorder.closeSceneFiles();
    m_pipeline.teardown();
    m_running = false;
    // Probes and signal handlers go before the elements they point into.
    m_grabProbe.remove();
    m_pictureGate.detach();
    if (m_drops)
        m_drops->detach();
}

bool CapturePipeline::fromSource(GstMessage* message) const {
    GstObject* src = GST_MESSAGE_SRC(message);
    // A preview's metered sound source is not kept in m_audioSource, so its faults are not
    // reported here; fromSoundMeter() covers them.
    for (GstElement* source : {m_videoSource, m_audioSource}) {
        if (source &&
            (src == GST_OBJECT(source) || gst_object_has_as_ancestor(src, GST_OBJECT(source))))
            return true;
    }
    return false;
}

void CapturePipeline::countQos(GstMessage* message) {
    if (!m_drops)
        return;
    GstObject* src = GST_MESSAGE_SRC(message);
    GstElement* display = m_display ? m_display->bin() : nullptr;
    // Display branch elements are checked before the recorder; a message from neither branch is
    // ignored.
    if (display &&
        (src == GST_OBJECT(display) || gst_object_has_as_ancestor(src, GST_OBJECT(display))))
        m_drops->countQos(FrameDropMonitor::Branch::Display, message);
    else if (m_recorder.contains(src))
        m_drops->countQos(FrameDropMonitor::Branch::Writer, message);
}

qint64 CapturePipeline::runningTime() const {
    if (!m_running)
        return 0;
    // A recording has what its frames span, from its first frame of video: the time the
    // device delivered, whatever delay its own clock has.
    if (isRecording()) {
        const qint64 start = m_recorder.videoStart();
        const qint64 end = m_recorder.videoEnd();
        // videoStart() below zero means no frame has been recorded yet. For example, start
        // 2000000000 and end 5000000000 give 3000000000 ns; an end before the start gives 0.
        return start < 0 || end < start ? 0 : end - start;
    }
    return clockTime();
}

qint64 CapturePipeline::clockTime() const {
    const GstObjectPtr<GstClock> clock(gst_element_get_clock(m_pipeline.get()));
    // The pipeline has no clock before it plays, so the result is 0.
    if (!clock)
        return 0;
    const GstClockTime now = gst_clock_get_time(clock.get());
    const GstClockTime base = gst_element_get_base_time(m_pipeline.get());
    // Running time is the clock's time minus the base time, clamped to 0 if the clock has not
    // passed the base.
    return now > base ? qint64(now - base) : 0;
}

void CapturePipeline::setDisplayTarget(QSize size) {
    if (m_display)
        m_display->setTargetSize(size);
}

QSize CapturePipeline::frameSize() const {
    if (!m_tee)
        return {};
    const GstPadPtr pad(gst_element_get_static_pad(m_tee, "sink"));
    // Current caps exist only once the tee's input has negotiated, so the size is empty until
    // then.
    const GstCapsPtr caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps.get()))
        return {};
    return QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
}
