#include "platform/capture/output/Reencoder.h"

#include "platform/capture/output/EncoderChain.h"
#include "platform/gst/ElementChain.h"

#include <QFile>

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
    {
        const std::lock_guard lock(m_linkMutex);
        m_linkError.clear();
    }

    const ElementChain input = ElementChain::make({"filesrc", "decodebin"}, error);
    const ElementChain output = ElementChain::make(
        {format.container == rm_ASF ? "avmux_asf" : "avimux", "filesink"}, error);
    if (input.isEmpty() || output.isEmpty())
        return false;
    GstElement* src = input.at(0);
    GstElement* decode = input.at(1);
    m_mux = output.at(0);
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
    const bool video = g_str_has_prefix(media, "video/");
    const bool audio = g_str_has_prefix(media, "audio/");
    if (!video && !audio)
        return;
    QString reason;
    GstElementPtr chain;
    if (video)
        chain = m_format.compressVideo
                    ? EncoderChain::videoEncoder(m_format.videoEncoder, m_settings, &reason)
                    : EncoderChain::rawVideo(&reason);
    else
        chain = m_format.compressAudio
                    ? EncoderChain::audioEncoder(m_format.audioEncoder, m_settings, &reason)
                    : EncoderChain::rawAudio(m_format.audioFormat, &reason);
    const ElementChain queues = ElementChain::make({"queue"}, &reason);
    if (!chain || queues.isEmpty()) {
        failLink(reason);
        return;
    }
    GstElement* queue = queues.first();
    gst_bin_add_many(m_pipeline.bin(), queue, chain.get(), nullptr);
    gst_element_link(queue, chain.get());
    const GstPadPtr muxPad(gst_element_request_pad_simple(m_mux, video ? "video_%u" : "audio_%u"));
    const GstPadPtr chainSrc(gst_element_get_static_pad(chain.get(), "src"));
    const GstPadPtr queueSink(gst_element_get_static_pad(queue, "sink"));
    bool ok = muxPad && gst_pad_link(chainSrc.get(), muxPad.get()) == GST_PAD_LINK_OK;
    gst_element_sync_state_with_parent(chain.get());
    gst_element_sync_state_with_parent(queue);
    ok = ok && gst_pad_link(pad, queueSink.get()) == GST_PAD_LINK_OK;
    if (!ok)
        failLink(QStringLiteral("a stream could not be encoded"));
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
        finish(!m_linkFailed, m_linkFailed ? linkError() : QString());
        break;
    case GST_MESSAGE_ERROR:
        finish(false, Pipeline::errorMessage(message));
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
}

void Reencoder::cancel() {
    if (isRunning())
        finish(false, QStringLiteral("cancelled"));
}

void Reencoder::finish(bool success, const QString& reason) {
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
    }
    emit completed(m_source, m_destination, success);
}
