#include "platform/capture/player/PlayerPipeline.h"

#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/gst/ElementChain.h"
#include "platform/gst/SampleImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <fcntl.h>
#include <gst/app/gstappsrc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPicture(const QString& fileName) {
    static const QStringList pictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("bmp"), QStringLiteral("png"),
                                         QStringLiteral("gif")};
    return pictures.contains(QFileInfo(fileName).suffix().toLower());
}

constexpr std::chrono::milliseconds kPrerollBound{5000};

// Sets or clears one of playbin's flags, by the name GStreamer gives it.
void setPlayFlag(GstElement* playbin, const char* nick, bool on) {
    GParamSpec* pspec = g_object_class_find_property(G_OBJECT_GET_CLASS(playbin), "flags");
    if (!pspec || !G_TYPE_IS_FLAGS(pspec->value_type))
        return;
    auto* flagsClass = static_cast<GFlagsClass*>(g_type_class_ref(pspec->value_type));
    if (const GFlagsValue* flag = g_flags_get_value_by_nick(flagsClass, nick)) {
        guint flags = 0;
        g_object_get(playbin, "flags", &flags, nullptr);
        g_object_set(playbin, "flags", on ? flags | flag->value : flags & ~flag->value, nullptr);
    }
    g_type_class_unref(flagsClass);
}

} // namespace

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

GstElementPtr PlayerPipeline::makeVideoSink() {
    // stage (full-size frames, the frame tap) ! videoscale ! videoconvert ! capsfilter ! appsink
    m_stage = std::make_unique<OverlayStage>();
    if (!m_stage->bin()) {
        m_error = m_stage->error();
        return {};
    }
    ElementChain chain =
        ElementChain::make({"videoscale", "videoconvert", "capsfilter", "appsink"}, &m_error);
    if (chain.isEmpty())
        return {};
    GstElement* scale = chain.at(0);
    GstElement* filter = chain.at(2);
    GstElement* sink = chain.at(3);
    const GstCapsPtr caps(gst_caps_from_string("video/x-raw,format=BGRx"));
    // The sink keeps time: frames are shown when due, one at a time.
    g_object_set(sink, "caps", caps.get(), "sync", TRUE, "max-buffers", 1u, "drop", FALSE,
                 "emit-signals", TRUE, "enable-last-sample", FALSE, nullptr);
    m_sampleConnection =
        SignalConnection(sink, "new-sample", G_CALLBACK(&PlayerPipeline::onNewSample), this);
    m_prerollConnection =
        SignalConnection(sink, "new-preroll", G_CALLBACK(&PlayerPipeline::onNewPreroll), this);
    chain.insert(0, gstRef(m_stage->bin()));
    GstElementPtr bin = chain.intoBin(&m_error, "player-video");
    if (!bin)
        return {};
    const GstPadPtr scaleSink(gst_element_get_static_pad(scale, "sink"));
    m_scaler.attach(scaleSink.get(), filter, m_display ? m_display->targetSize() : QSize());
    return bin;
}

GstElementPtr PlayerPipeline::makeAudioSink() {
    // A machine without a sound server (a build server) still plays the clip, silently,
    // at the clip's pace.
    if (m_audio) {
        if (GstElementPtr sink = makeElement("autoaudiosink")) {
            // Opening the device is the test: the sink is taken to READY and back.
            Pipeline trial;
            trial.reset(gstRef(sink.get()));
            const bool usable = trial.start(GST_STATE_READY);
            trial.teardown();
            if (usable)
                return sink;
        }
    }
    GstElementPtr sink = makeElement("fakesink");
    if (!sink)
        m_error = missingElementText("fakesink");
    else
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

GstElementPtr PlayerPipeline::makePlaybin(const QByteArray& nativePath) {
    const ElementChain chain = ElementChain::make({"playbin"}, &m_error);
    if (chain.isEmpty())
        return {};
    GstElementPtr playbin = gstRef(chain.first());
    GstElementPtr videoSink = makeVideoSink();
    GstElementPtr audioSink = makeAudioSink();
    if (!videoSink || !audioSink)
        return {};
    const QByteArray absolute = nativePath.startsWith('/')
                                    ? nativePath
                                    : QFile::encodeName(QDir::currentPath()) + '/' + nativePath;
    g_autofree gchar* uri = g_filename_to_uri(absolute.constData(), nullptr, nullptr);
    if (!uri) {
        m_error = QStringLiteral("no URI for the file");
        return {};
    }
    // Native video: playbin converts and scales nothing itself, so the stage sees the
    // clip's frames at their own size and only the display's copy is scaled down.
    g_object_set(playbin.get(), "uri", uri, "video-sink", videoSink.get(), "audio-sink",
                 audioSink.get(), nullptr);
    setPlayFlag(playbin.get(), "native-video", true);
    // The player never changes the sound's volume. playbin's own volume element would do
    // nothing but cost time, and GStreamer 1.22 never frees it with the playbin.
    setPlayFlag(playbin.get(), "soft-volume", false);
    return playbin;
}

GstElementPtr PlayerPipeline::makeStillPipeline(const QByteArray& nativePath) {
    // Qt reads the picture formats the program handles (GStreamer has no parser for BMP);
    // the one frame is repeated, so the display and the frame tap always have it and no
    // end of stream comes.
    // Opened by its bytes: QFile could not carry a name that is not UTF-8.
    QFile file;
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    auto image = std::make_unique<QImage>(reader.read().convertToFormat(QImage::Format_RGB32));
    if (image->isNull())
        return {};
    ElementChain chain = ElementChain::make({"appsrc", "imagefreeze"}, &m_error);
    if (chain.isEmpty())
        return {};
    GstElement* src = chain.first();
    chain.append(makeVideoSink());
    if (chain.size() != 3)
        return {};
    const GstCapsPtr caps(gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, image->width(),
        "height", G_TYPE_INT, image->height(), "framerate", GST_TYPE_FRACTION, 0, 1, nullptr));
    g_object_set(src, "caps", caps.get(), "format", GST_FORMAT_TIME, nullptr);
    GstElementPtr pipeline = gstRef(gst_pipeline_new("player"));
    if (!chain.addTo(GST_BIN(pipeline.get()), &m_error))
        return {};
    QImage* frame = image.release();
    GstBuffer* buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, frame->bits(), gsize(frame->sizeInBytes()), 0,
        gsize(frame->sizeInBytes()), frame,
        [](gpointer data) { delete static_cast<QImage*>(data); });
    GST_BUFFER_PTS(buffer) = 0;
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    return pipeline;
}

bool PlayerPipeline::open(const QByteArray& nativePath, bool autoStart) {
    close();
    struct stat info {};
    if (nativePath.isEmpty() || ::stat(nativePath.constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return false;
    const QString fileName = QFile::decodeName(nativePath);
    m_fileName = fileName;
    m_still = isPicture(fileName);
    m_atEnd = false;
    m_error.clear();
    m_pipeline.reset(m_still ? makeStillPipeline(nativePath) : makePlaybin(nativePath));
    if (!m_pipeline) {
        const QString reason = m_error;
        close();
        m_error = reason;
        return false;
    }
    m_pipeline.watch([this](GstMessage* message) { onMessage(message); }, this);

    // A file no element can take to PAUSED (no stream GStreamer recognises, a clip cut off in
    // its header) is refused with the reason the refusing element posted.
    if (!m_pipeline.start(GST_STATE_PAUSED) || !m_pipeline.settle(kPrerollBound)) {
        const QString reason = m_pipeline.lastError();
        close();
        m_error = reason.isEmpty() ? QStringLiteral("the file cannot be played") : reason;
        return false;
    }
    m_state = State::Stopped;
    emit opened();
    if (autoStart || m_still)
        play();
    reportPosition();
    return true;
}

void PlayerPipeline::close() {
    m_positionTimer.stop();
    // Streaming threads end with the NULL state, and the watch with it: no message of this
    // pipeline reaches the handler afterwards.
    m_pipeline.teardown();
    m_sampleConnection.disconnect();
    m_prerollConnection.disconnect();
    m_pipeline.reset();
    m_scaler.detach();
    m_stage.reset();
    m_state = State::Closed;
    m_still = false;
    m_atEnd = false;
}

bool PlayerPipeline::ensurePrerolled() {
    GstState current = GST_STATE_NULL;
    return gst_element_get_state(m_pipeline.get(), &current, nullptr,
                                 GST_MSECOND * GstClockTime(kPrerollBound.count())) !=
           GST_STATE_CHANGE_FAILURE;
}

bool PlayerPipeline::seekAt(double rate, qint64 positionNs) {
    if (!ensurePrerolled())
        return false;
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const gint64 pos = qMax<qint64>(0, positionNs);
    bool ok;
    if (rate > 0)
        ok = gst_element_seek(m_pipeline.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                              pos, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    else
        ok = gst_element_seek(m_pipeline.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0,
                              GST_SEEK_TYPE_SET, pos);
    if (ok) {
        m_atEnd = false;
        // The flushing seek prerolls again; waiting for it lets the position and the shown
        // picture be the new ones when the call returns.
        ensurePrerolled();
    }
    return ok;
}

qint64 PlayerPipeline::position() const {
    gint64 pos = 0;
    if (m_pipeline && gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &pos) &&
        pos >= 0)
        return pos / 100;
    return 0;
}

qint64 PlayerPipeline::duration() const {
    gint64 dur = 0;
    if (m_pipeline && gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &dur) &&
        dur > 0)
        return dur / 100;
    return 0;
}

const PlayerPipeline::Transport& PlayerPipeline::transportTo(State state) {
    // How each transport moves the clip. speed is times normal speed (negative: backwards),
    // times the fast-seek ratio for the fast ones; a still picture has no speed.
    static const Transport transports[] = {
        {State::Playing, GST_STATE_PLAYING, 1.0, false, true, Seek::WhenSpeedChanges},
        {State::Paused, GST_STATE_PAUSED, 1.0, false, true, Seek::None},
        {State::Stopped, GST_STATE_PAUSED, 1.0, false, true, Seek::ToStartAfter},
        {State::PlayingBackwards, GST_STATE_PLAYING, -1.0, false, false, Seek::Always},
        {State::FastForwarding, GST_STATE_PLAYING, 1.0, true, false, Seek::Always},
        {State::Rewinding, GST_STATE_PLAYING, -1.0, true, false, Seek::Always},
    };
    for (const Transport& transport : transports) {
        if (transport.state == state)
            return transport;
    }
    return transports[1]; // Closed: a clip that is not moving
}

double PlayerPipeline::rateOf(State state) const {
    const Transport& transport = transportTo(state);
    return transport.fast ? transport.speed * m_fastRatio : transport.speed;
}

bool PlayerPipeline::moveTo(State state) {
    const Transport& transport = transportTo(state);
    if (!m_pipeline || (m_still && !transport.stills))
        return false;
    const bool paused = transport.target == GST_STATE_PAUSED;
    if (paused)
        m_positionTimer.stop();
    const double rate = rateOf(state);
    // From where the clip stands; from its end, backwards from the end and forwards from the
    // beginning.
    const qint64 from = !m_atEnd ? position() : rate > 0 ? 0 : duration();
    const bool seekFirst =
        transport.seek == Seek::Always ||
        (transport.seek == Seek::WhenSpeedChanges && (m_atEnd || rateOf(m_state) != rate));
    bool ok = !seekFirst || seekAt(rate, from * 100);
    ok = ok && changeState(transport.target);
    if (transport.seek == Seek::ToStartAfter && !m_still)
        ok = ok && seekAt(rate, 0);
    if (ok) {
        m_state = state;
        if (!paused)
            m_positionTimer.start();
    }
    if (paused)
        reportPosition();
    return ok;
}

bool PlayerPipeline::changeState(GstState state) {
    if (m_pipeline.start(state))
        return true;
    // The refusing element's error was taken off the bus, so the watch will not report it.
    m_positionTimer.stop();
    emit failed(m_pipeline.lastError());
    return false;
}

bool PlayerPipeline::play() {
    return moveTo(State::Playing);
}

bool PlayerPipeline::pause() {
    return moveTo(State::Paused);
}

bool PlayerPipeline::stop() {
    return moveTo(State::Stopped);
}

bool PlayerPipeline::playBackwards() {
    return moveTo(State::PlayingBackwards);
}

bool PlayerPipeline::fastForward() {
    return moveTo(State::FastForwarding);
}

bool PlayerPipeline::rewind() {
    return moveTo(State::Rewinding);
}

bool PlayerPipeline::setPosition(qint64 position100ns) {
    if (!m_pipeline || m_still)
        return false;
    const bool ok = seekAt(rateOf(m_state), position100ns * 100);
    if (ok)
        reportPosition();
    return ok;
}

void PlayerPipeline::reportPosition() {
    if (m_pipeline && !m_still)
        emit positionChanged(position(), duration());
}

void PlayerPipeline::show(GstSample* sample) {
    // Streaming thread: whoever drops the last reference to the image unmaps the frame.
    const QImage image = imageFromSample(sample);
    if (m_display && !image.isNull())
        m_display->pushFrame(image);
}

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

void PlayerPipeline::onMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        m_atEnd = true;
        m_positionTimer.stop();
        reportPosition();
        emit endOfStream();
        break;
    case GST_MESSAGE_ERROR:
        m_positionTimer.stop();
        emit failed(Pipeline::errorMessage(message));
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        reportPosition();
        break;
    default:
        break;
    }
}
