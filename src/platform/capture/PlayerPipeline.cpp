/*
 * Plays a local clip or a single picture through GStreamer and hands each frame to a VideoDisplay,
 * telling the UI the position, the end of stream and errors. open builds either a playbin with a
 * custom video sink or, for picture files, an appsrc ! imagefreeze pipeline, and waits for it to
 * preroll paused. The transport methods combine flushing seeks at a chosen rate with state changes
 * and record the mode in m_state. Frames arrive on streaming threads through the appsink
 * callbacks, while bus messages are forwarded to the UI thread and filtered by m_generation, so a
 * message from a closed pipeline is ignored. open calls close first, and the destructor calls it
 * too.
 */
#include "platform/capture/PlayerPipeline.h"

#include "platform/capture/GstPtr.h"
#include "platform/capture/SampleImage.h"
#include "platform/capture/VideoDisplay.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QUrl>
#include <gst/app/gstappsrc.h>

namespace {

// Decides by the file suffix alone, ignoring case: "Shot.PNG" gives "png" and counts as a picture,
// while a name with no suffix never does.
bool isPicture(const QString& fileName) {
    static const QStringList pictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("bmp"), QStringLiteral("png"),
                                         QStringLiteral("gif")};
    return pictures.contains(QFileInfo(fileName).suffix().toLower());
}

// When the wait runs out, gst_element_get_state returns ASYNC rather than FAILURE, so a slow
// preroll does not fail ensurePrerolled.
constexpr GstClockTime kPrerollBound = 5 * GST_SECOND;

} // namespace

// While the timer runs, the position is reported every 100 ms. The scaler follows the display's
// target size, so frames are resized when the widget changes; without a display, no size is
// tracked.
PlayerPipeline::PlayerPipeline(VideoDisplay* display, QObject* parent)
    : QObject(parent), m_display(display) {
    m_positionTimer.setInterval(100);
    connect(&m_positionTimer, &QTimer::timeout, this, &PlayerPipeline::reportPosition);
    if (m_display)
        connect(m_display, &VideoDisplay::targetSizeChanged, this,
                [this](const QSize& size) { m_scaler.setTargetSize(size); });
}

PlayerPipeline::~PlayerPipeline() {
    close();
}

// Replaces m_stage as a side effect, so each open gets a fresh stage. The appsink holds one buffer
// and never drops, so the streaming thread waits until the previous frame has been taken. Preroll
// frames and regular frames both reach show. The scaler works at the videoscale sink pad and
// starts with the display's current size, or an empty size when there is no display.
GstElement* PlayerPipeline::makeVideoSink() {
    // stage (full-size frames, the frame tap) ! videoscale ! videoconvert ! capsfilter ! appsink
    GstElement* bin = gst_bin_new("player-video");
    m_stage = std::make_unique<OverlayStage>();
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
    // The sink keeps time: frames are shown when due, one at a time.
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", FALSE, "emit-signals",
                 TRUE, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    g_signal_connect(sink, "new-sample", G_CALLBACK(&PlayerPipeline::onNewSample), this);
    g_signal_connect(sink, "new-preroll", G_CALLBACK(&PlayerPipeline::onNewPreroll), this);
    gst_bin_add_many(GST_BIN(bin), m_stage->bin(), scale, convert, filter, sink, nullptr);
    gst_element_link_many(m_stage->bin(), scale, convert, filter, sink, nullptr);
    GstPad* scaleSink = gst_element_get_static_pad(scale, "sink");
    m_scaler.attach(scaleSink, filter, m_display ? m_display->targetSize() : QSize());
    gst_object_unref(scaleSink);
    addGhostPad(bin, m_stage->bin(), "sink");
    return bin;
}

// autoaudiosink is accepted only if it reaches READY, and it is returned in NULL again. Otherwise,
// or when m_audio is false, a synced fakesink lets the pipeline clock pace the clip.
GstElement* PlayerPipeline::makeAudioSink() {
    // A machine without a sound server (a build server) still plays the clip, silently,
    // at the clip's pace.
    if (m_audio) {
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr)) {
            if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
                gst_element_set_state(sink, GST_STATE_NULL);
                return sink;
            }
            gst_element_set_state(sink, GST_STATE_NULL);
            gst_object_unref(sink);
        }
    }
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Returns a playbin whose floating reference has been sunk, so the caller owns it, or null when
// the element can't be made. A relative file name is resolved against the working directory before
// it becomes a file URI.
GstElement* PlayerPipeline::makePlaybin(const QString& fileName) {
    GstElement* playbin = gst_element_factory_make("playbin", "player");
    if (!playbin)
        return nullptr;
    gst_object_ref_sink(playbin);
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toEncoded();
    // Native video: playbin converts and scales nothing itself, so the stage sees the
    // clip's frames at their own size and only the display's copy is scaled down.
    guint flags = 0;
    // The current flags are read first so playbin's defaults stay set and only the native-video
    // bit is added.
    g_object_get(playbin, "flags", &flags, nullptr);
    flags |= 0x40; // GST_PLAY_FLAG_NATIVE_VIDEO
    g_object_set(playbin, "uri", uri.constData(), "flags", flags, "video-sink", makeVideoSink(),
                 "audio-sink", makeAudioSink(), nullptr);
    return playbin;
}

GstElement* PlayerPipeline::makeStillPipeline(const QString& fileName) {
    // Qt reads the picture formats the program handles (GStreamer has no parser for BMP);
    // the one frame is repeated, so the display and the frame tap always have it and no
    // end of stream comes.
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    // The image is on the heap because the buffer wraps its pixels without copying. Its ownership
    // passes to the buffer's destroy notify, so every return before that point deletes it by hand.
    // On little-endian machines the RGB32 layout matches the BGRx caps.
    auto* image = new QImage(reader.read().convertToFormat(QImage::Format_RGB32));
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    GstElement* pipeline = gst_pipeline_new("player");
    gst_object_ref_sink(pipeline);
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* freeze = gst_element_factory_make("imagefreeze", nullptr);
    GstElement* sink = makeVideoSink();
    // Framerate 0/1 marks a single still frame, which imagefreeze then repeats; width and height
    // come from the decoded image.
    GstCaps* caps = gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, image->width(),
        "height", G_TYPE_INT, image->height(), "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipeline), src, freeze, sink, nullptr);
    // Unreffing the pipeline also frees the elements already added to it, including the video sink
    // bin.
    if (!gst_element_link_many(src, freeze, sink, nullptr)) {
        gst_object_unref(pipeline);
        delete image;
        return nullptr;
    }
    // The lambda deletes the QImage when the last reference to the buffer goes away.
    GstBuffer* buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, image->bits(), gsize(image->sizeInBytes()), 0,
        gsize(image->sizeInBytes()), image,
        [](gpointer data) { delete static_cast<QImage*>(data); });
    GST_BUFFER_PTS(buffer) = 0;
    // push_buffer takes the buffer's reference; appsrc queues it until the pipeline starts, so
    // pushing before any state change is fine.
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    return pipeline;
}

// Returns false for an empty name, a missing or non-regular file, a pipeline that can't be built,
// or a failure to pause; every failure path ends in close. A picture always starts playing,
// whatever autoStart says.
bool PlayerPipeline::open(const QString& fileName, bool autoStart) {
    close();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    m_fileName = fileName;
    m_still = isPicture(fileName);
    m_atEnd = false;
    m_pipeline = m_still ? makeStillPipeline(fileName) : makePlaybin(fileName);
    if (!m_pipeline) {
        close();
        return false;
    }
    ++m_generation;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // The handler runs on whichever thread posts a message and drops every message, so nothing
    // piles up on the bus.
    gst_bus_set_sync_handler(bus, &PlayerPipeline::onSyncMessage, this, nullptr);
    gst_object_unref(bus);

    // Pausing and then waiting lets the preroll frame reach the display through onNewPreroll
    // before opened is emitted.
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !ensurePrerolled()) {
        close();
        return false;
    }
    m_state = State::Stopped;
    emit opened();
    if (autoStart || m_still)
        play();
    reportPosition();
    return true;
}

// Also runs when nothing is open, and then only resets the fields. The pipeline goes to NULL
// before the handler is cleared and the object is unreffed.
void PlayerPipeline::close() {
    m_positionTimer.stop();
    if (m_pipeline) {
        // Streaming threads end with the NULL state; only then can no message be posted
        // to the handler any more.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    // Lambdas already queued by onSyncMessage carry the old generation and now do nothing.
    ++m_generation;
    // The scaler and stage go only after the pipeline holding them has been released.
    m_scaler.detach();
    m_stage.reset();
    m_state = State::Closed;
    m_still = false;
    m_atEnd = false;
}

bool PlayerPipeline::ensurePrerolled() {
    GstState current = GST_STATE_NULL;
    return gst_element_get_state(m_pipeline, &current, nullptr, kPrerollBound) !=
           GST_STATE_CHANGE_FAILURE;
}

// positionNs is in nanoseconds, and negative values are clamped to 0. A forward rate plays from
// pos to the end. A negative rate plays the segment 0..pos backwards, so rewinding from 3 s runs
// from 3 s down to 0. ACCURATE lands on the exact time, not on a keyframe.
bool PlayerPipeline::seekAt(double rate, qint64 positionNs) {
    if (!ensurePrerolled())
        return false;
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const gint64 pos = qMax<qint64>(0, positionNs);
    bool ok;
    if (rate > 0)
        ok = gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, pos,
                              GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    else
        ok = gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0,
                              GST_SEEK_TYPE_SET, pos);
    if (ok) {
        m_atEnd = false;
        // The flushing seek prerolls again; waiting for it lets the position and the shown
        // picture be the new ones when the call returns.
        ensurePrerolled();
    }
    return ok;
}

// Converts nanoseconds into the 100 ns units used by callers: 2.5 s, which is 2 500 000 000 ns,
// gives 25 000 000. Returns 0 when nothing is open or the query fails.
qint64 PlayerPipeline::position() const {
    gint64 pos = 0;
    if (m_pipeline && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &pos) && pos >= 0)
        return pos / 100;
    return 0;
}

// Same units as position; an unknown or zero duration gives 0.
qint64 PlayerPipeline::duration() const {
    gint64 dur = 0;
    if (m_pipeline && gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &dur) && dur > 0)
        return dur / 100;
    return 0;
}

// At the end of stream it restarts from 0. From a backward or fast mode it seeks again at normal
// speed from the current position, multiplied by 100 back into nanoseconds. From Paused or Stopped
// it only sets PLAYING. m_state changes only on success.
bool PlayerPipeline::play() {
    if (!m_pipeline)
        return false;
    bool ok = true;
    if (m_atEnd) {
        ok = seekAt(1.0, 0);
    } else if (m_state == State::PlayingBackwards || m_state == State::Rewinding ||
               m_state == State::FastForwarding) {
        ok = seekAt(1.0, position() * 100);
    }
    ok = ok && gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        m_state = State::Playing;
        m_positionTimer.start();
    }
    return ok;
}

bool PlayerPipeline::pause() {
    if (!m_pipeline)
        return false;
    const bool ok = gst_element_set_state(m_pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        m_state = State::Paused;
        m_positionTimer.stop();
        reportPosition();
    }
    return ok;
}

// Pauses and then seeks to the start; a picture skips the seek because it has only its one frame.
// The position is reported even when a step failed.
bool PlayerPipeline::stop() {
    if (!m_pipeline)
        return false;
    m_positionTimer.stop();
    bool ok = gst_element_set_state(m_pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    ok = ok && (m_still || seekAt(1.0, 0));
    if (ok)
        m_state = State::Stopped;
    reportPosition();
    return ok;
}

// At the end of stream it starts from the full duration, otherwise from the current position; both
// are in 100 ns units and are turned into nanoseconds for the seek.
bool PlayerPipeline::playBackwards() {
    if (!m_pipeline || m_still)
        return false;
    const qint64 from = m_atEnd ? duration() : position();
    const bool ok =
        seekAt(-1.0, from * 100) &&
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        m_state = State::PlayingBackwards;
        m_positionTimer.start();
    }
    return ok;
}

// At the end of stream the fast run starts again from 0, at m_fastRatio times normal speed.
bool PlayerPipeline::fastForward() {
    if (!m_pipeline || m_still)
        return false;
    const qint64 from = m_atEnd ? 0 : position();
    const bool ok =
        seekAt(m_fastRatio, from * 100) &&
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        m_state = State::FastForwarding;
        m_positionTimer.start();
    }
    return ok;
}

// Like playBackwards, but at -m_fastRatio.
bool PlayerPipeline::rewind() {
    if (!m_pipeline || m_still)
        return false;
    const qint64 from = m_atEnd ? duration() : position();
    const bool ok =
        seekAt(-m_fastRatio, from * 100) &&
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        m_state = State::Rewinding;
        m_positionTimer.start();
    }
    return ok;
}

// Keeps the current direction and speed: while rewinding, the seek uses -m_fastRatio with the new
// position as the end of the backward segment. The argument is in 100 ns units.
bool PlayerPipeline::setPosition(qint64 position100ns) {
    if (!m_pipeline || m_still)
        return false;
    double rate = 1.0;
    if (m_state == State::PlayingBackwards)
        rate = -1.0;
    else if (m_state == State::Rewinding)
        rate = -m_fastRatio;
    else if (m_state == State::FastForwarding)
        rate = m_fastRatio;
    const bool ok = seekAt(rate, position100ns * 100);
    if (ok)
        reportPosition();
    return ok;
}

// Pictures never report a position.
void PlayerPipeline::reportPosition() {
    if (m_pipeline && !m_still)
        emit positionChanged(position(), duration());
}

// Runs on the appsink's streaming thread, so pushFrame is called from that thread, not the UI
// thread.
void PlayerPipeline::show(GstSample* sample) {
    // Streaming thread: whoever drops the last reference to the image unmaps the frame.
    const QImage image = imageFromSample(sample);
    if (m_display && !image.isNull())
        m_display->pushFrame(image);
}

// Returns OK even without a sample, so streaming goes on.
GstFlowReturn PlayerPipeline::onNewSample(GstElement* sink, gpointer data) {
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    if (sample)
        static_cast<PlayerPipeline*>(data)->show(sample);
    return GST_FLOW_OK;
}

GstFlowReturn PlayerPipeline::onNewPreroll(GstElement* sink, gpointer data) {
    // A paused or stopped clip shows the picture it stands at.
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "pull-preroll", &sample);
    if (sample)
        static_cast<PlayerPipeline*>(data)->show(sample);
    return GST_FLOW_OK;
}

// Only EOS, ERROR and DURATION_CHANGED are forwarded, and every message is dropped from the bus
// either way. The generation is read when the message is posted. The shared_ptr keeps one message
// reference across the lambda's copies and releases it when the lambda is destroyed.
GstBusSyncReply PlayerPipeline::onSyncMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<PlayerPipeline*>(data);
    const auto type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR &&
        type != GST_MESSAGE_DURATION_CHANGED)
        return GST_BUS_DROP;
    // Any thread: the message goes to the UI thread; a message of a pipeline closed
    // meanwhile is dropped there.
    const quint64 generation = self->m_generation;
    std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
    QMetaObject::invokeMethod(
        self,
        [self, held, generation] {
            if (generation == self->m_generation.load())
                self->onMessage(held.get());
        },
        Qt::QueuedConnection);
    return GST_BUS_DROP;
}

// Runs on the UI thread. EOS sets m_atEnd, so play, rewind and the other transport calls pick the
// right end next time. An error stops the position reports and emits its text, or an empty string;
// the pipeline stays open.
void PlayerPipeline::onMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        m_atEnd = true;
        m_positionTimer.stop();
        reportPosition();
        emit endOfStream();
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        if (error)
            g_error_free(error);
        m_positionTimer.stop();
        emit failed(text);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        reportPosition();
        break;
    default:
        break;
    }
}
