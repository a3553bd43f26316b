#include "platform/capture/output/Reencoder.h"

#include "platform/capture/output/Containers.h"
#include "platform/capture/output/EncoderChain.h"
#include "platform/gst/ElementChain.h"
#include "platform/gst/ErrorMessage.h"

#include <QFile>

namespace {

// How much each stream may run ahead of the other between the demuxer and the muxer. The
// muxer interleaves by time while the demuxer reads the file in its own order: a first pass
// written live can hold its sound a good part of a second away from the pictures of the same
// time. The bound is in time only: a byte or buffer count would hold only a few full-HD raw
// frames and stop the demuxer before the sound the muxer waits for came out (a pass that
// never moved).
constexpr guint64 streamLead = 2 * GST_SECOND;

bool isJpegEncoder(const QString& factory) {
    return factory == QLatin1String("jpegenc") || factory == QLatin1String("avenc_mjpeg");
}

// Which fault a pipeline error stands for; None when none fits.
RecordingFault faultOf(GstMessage* message, GstElement* sink) {
    GError* parsed = nullptr;
    gst_message_parse_error(message, &parsed, nullptr);
    const GErrorPtr error(parsed);
    if (!error)
        return RecordingFault::None;
    if (error->domain == GST_RESOURCE_ERROR && error->code == GST_RESOURCE_ERROR_NO_SPACE_LEFT)
        return RecordingFault::DiskFull;
    if (sink && GST_MESSAGE_SRC(message) == GST_OBJECT(sink) && error->domain == GST_RESOURCE_ERROR)
        return RecordingFault::WriteFailed;
    if (error->domain == GST_STREAM_ERROR &&
        (error->code == GST_STREAM_ERROR_ENCODE || error->code == GST_STREAM_ERROR_FORMAT))
        return RecordingFault::FormatRefused;
    if (isNotNegotiated(message))
        return RecordingFault::FormatRefused;
    return RecordingFault::None;
}

} // namespace

Reencoder::Reencoder(QObject* parent) : QObject(parent) {
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &Reencoder::poll);
}

Reencoder::~Reencoder() {
    if (isRunning()) {
        stopPipeline();
        QFile::remove(m_destination);
    }
}

bool Reencoder::start(const QString& source, const QString& destination,
                      const RecordingFormat& format, const CaptureSettings& settings,
                      QString* error) {
    if (isRunning()) {
        if (error)
            *error = QStringLiteral("a second pass is already running");
        return false;
    }
    if (QFile::exists(destination)) {
        if (error)
            *error = QStringLiteral("%1 exists").arg(destination);
        return false;
    }
    m_source = source;
    m_destination = destination;
    m_format = format;
    m_settings = settings;
    m_lastPercent = -1;
    m_linkFailed = false;
    m_linkRefused = false;
    {
        const std::lock_guard lock(m_linkMutex);
        m_linkError.clear();
    }

    const ElementChain input = ElementChain::make({"filesrc", "decodebin"}, error);
    const ElementChain output =
        ElementChain::make({Containers::muxerFactory(format.container), "filesink"}, error);
    if (input.isEmpty() || output.isEmpty())
        return false;
    // Not in fragments: a second pass that is cut off runs again from its intact first pass,
    // so its file may as well be an ordinary MP4 with one index, which every player seeks in.
    GstElement* src = input.at(0);
    GstElement* decode = input.at(1);
    m_mux = output.at(0);
    m_sink = output.at(1);
    // Motion-JPEG comes out as the pictures themselves: copied when the destination takes
    // them as they are, decoded in the stream's own branch otherwise.
    {
        const GstCapsPtr wanted(gst_caps_from_string("video/x-raw(ANY); audio/x-raw(ANY); "
                                                     "image/jpeg"));
        g_object_set(decode, "caps", wanted.get(), nullptr);
    }
    g_object_set(src, "location", source.toLocal8Bit().constData(), nullptr);
    g_object_set(output.at(1), "location", destination.toLocal8Bit().constData(), nullptr);
    m_pipeline.reset(gstRef(gst_pipeline_new("kavori-reencoding")));
    if (!input.addTo(m_pipeline.bin(), error) || !output.addTo(m_pipeline.bin(), error)) {
        stopPipeline();
        return false;
    }
    m_padAdded = SignalConnection(decode, "pad-added", G_CALLBACK(&Reencoder::onPadAdded), this);

    m_pipeline.watch([this](GstMessage* message) { onMessage(message); }, this);
    if (!m_pipeline.start()) {
        const QString reason = m_pipeline.lastError();
        stopPipeline();
        QFile::remove(destination);
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("cannot start the second pass") : reason;
        return false;
    }
    m_lastPosition = -1;
    m_sinceProgress.start();
    m_timer.start();
    return true;
}

void Reencoder::onPadAdded(GstElement*, GstPad* pad, gpointer self) {
    static_cast<Reencoder*>(self)->linkStream(pad);
}

void Reencoder::linkStream(GstPad* pad) {
    // Streaming thread of the decoder: the branch is built, started and linked here, before
    // any data flows on the new pad.
    GstCapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    const gchar* media = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
    const bool jpeg = g_str_equal(media, "image/jpeg");
    const bool video = jpeg || g_str_has_prefix(media, "video/");
    const bool audio = g_str_has_prefix(media, "audio/");
    if (!video && !audio)
        return;
    QString reason;
    GstElementPtr chain;
    const bool copy = jpeg && m_format.container == rm_AVI && m_format.compressVideo &&
                      isJpegEncoder(m_format.videoEncoder);
    if (copy)
        chain = ElementChain::make({"identity"}, &reason).intoBin(&reason);
    else if (video)
        chain = m_format.compressVideo
                    ? EncoderChain::videoEncoder(m_format.videoEncoder, m_settings, &reason)
                    : EncoderChain::rawVideo(&reason);
    else
        chain = m_format.compressAudio
                    ? EncoderChain::audioEncoder(m_format.audioEncoder, m_settings, &reason)
                    : EncoderChain::rawAudio(m_format.audioFormat, &reason);
    ElementChain queues = ElementChain::make(jpeg && !copy ? QList<QByteArray>{"queue", "jpegdec"}
                                                           : QList<QByteArray>{"queue"},
                                             &reason);
    if (!chain || queues.isEmpty()) {
        failLink(reason);
        return;
    }
    GstElement* queue = queues.first();
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", streamLead,
                 nullptr);
    GstElement* last = queues.last();
    for (int i = 0; i < queues.size(); ++i)
        gst_bin_add(m_pipeline.bin(), queues.at(i));
    gst_bin_add(m_pipeline.bin(), chain.get());
    for (int i = 1; i < queues.size(); ++i)
        gst_element_link(queues.at(i - 1), queues.at(i));
    gst_element_link(last, chain.get());
    const GstPadPtr muxPad(gst_element_request_pad_simple(m_mux, video ? "video_%u" : "audio_%u"));
    const GstPadPtr chainSrc(gst_element_get_static_pad(chain.get(), "src"));
    const GstPadPtr queueSink(gst_element_get_static_pad(queue, "sink"));
    bool ok = muxPad && gst_pad_link(chainSrc.get(), muxPad.get()) == GST_PAD_LINK_OK;
    gst_element_sync_state_with_parent(chain.get());
    for (int i = queues.size() - 1; i >= 0; --i)
        gst_element_sync_state_with_parent(queues.at(i));
    ok = ok && gst_pad_link(pad, queueSink.get()) == GST_PAD_LINK_OK;
    if (!ok) {
        m_linkRefused = true;
        failLink(QStringLiteral("a stream could not be encoded"));
    }
}

void Reencoder::failLink(const QString& reason) {
    // Streaming thread; the UI thread reads the reason once the stream has ended.
    {
        const std::lock_guard lock(m_linkMutex);
        if (m_linkError.isEmpty())
            m_linkError =
                reason.isEmpty() ? QStringLiteral("a stream could not be encoded") : reason;
    }
    m_linkFailed = true;
}

QString Reencoder::linkError() {
    const std::lock_guard lock(m_linkMutex);
    return m_linkError;
}

void Reencoder::onMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        finish(!m_linkFailed, m_linkFailed ? linkError() : QString(),
               m_linkRefused ? RecordingFault::FormatRefused : RecordingFault::None);
        break;
    case GST_MESSAGE_ERROR:
        finish(false, Pipeline::errorMessage(message), faultOf(message, m_sink));
        break;
    default:
        break;
    }
}

void Reencoder::poll() {
    if (!isRunning())
        return;
    gint64 position = 0, duration = 0;
    const bool havePosition =
        gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position);
    if (havePosition && position != m_lastPosition) {
        m_lastPosition = position;
        m_sinceProgress.restart();
    } else if (m_sinceProgress.elapsed() > m_stallTimeout.count()) {
        finish(false, QStringLiteral("no progress for %1 ms").arg(m_stallTimeout.count()));
        return;
    }
    if (!havePosition ||
        !gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &duration) || duration <= 0)
        return;
    const int percent =
        int(qBound<qint64>(qint64(0), qint64(position * 100 / duration), qint64(99)));
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        emit progress(percent, position, duration);
    }
}

void Reencoder::stopPipeline() {
    m_timer.stop();
    m_pipeline.teardown();
    m_padAdded.disconnect();
    m_pipeline.reset();
    m_mux = nullptr;
    m_sink = nullptr;
}

void Reencoder::cancel() {
    if (isRunning())
        finish(false, QStringLiteral("cancelled"));
}

void Reencoder::finish(bool success, const QString& reason, RecordingFault fault) {
    gint64 duration = 0;
    if (isRunning())
        gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &duration);
    stopPipeline();
    if (success) {
        emit progress(100, duration, duration);
        if (!m_keepSource)
            QFile::remove(m_source);
    } else {
        emit log(QStringLiteral("second pass of %1 failed: %2").arg(m_source, reason));
        QFile::remove(m_destination);
        emit failed(m_source, m_destination, fault, reason);
    }
    emit completed(m_source, m_destination, success);
}
