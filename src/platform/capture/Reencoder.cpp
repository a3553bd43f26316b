/*
 * Runs a second pass that decodes a recorded file and encodes it into a new AVI or ASF file. The
 * pipeline is filesrc ! decodebin, with each decoded stream linked on demand through a queue and
 * an encoder chain into the muxer, which feeds a filesink. A timer polls the position to report
 * progress and to end a pass that stops advancing. The bus watch turns EOS and errors into finish,
 * which tears the pipeline down, deletes the source on success or the partial destination on
 * failure, and emits completed. Only one pass runs at a time.
 */
#include "platform/capture/Reencoder.h"

#include "platform/capture/BusWatch.h"
#include "platform/capture/EncoderChain.h"

#include <QFile>

Reencoder::Reencoder(QObject* parent) : QObject(parent) {
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &Reencoder::poll);
}

// Destroying the object mid-pass deletes the unfinished destination without emitting completed.
Reencoder::~Reencoder() {
    if (m_pipeline) {
        stopPipeline();
        QFile::remove(m_destination);
    }
}

// Refuses while a pass runs and never overwrites an existing destination. The format and settings
// are copied because linkStream reads them later on the decoder's thread.
bool Reencoder::start(const QString& source, const QString& destination,
                      const RecordingFormat& format, const CaptureSettings& settings,
                      QString* error) {
    if (m_pipeline) {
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

    GstElement* pipeline = gst_pipeline_new("kavori-reencoding");
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    m_mux = gst_element_factory_make(format.container == rm_ASF ? "avmux_asf" : "avimux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    // The pipeline's floating reference is sunk into m_pipeline first, so the failure path
    // releases it with reset.
    m_pipeline = gstRef(pipeline);
    if (!src || !decode || !m_mux || !sink) {
        // These elements are not in the bin yet and are still floating, so ref_sink then unref
        // frees them.
        for (GstElement* e : {src, decode, m_mux, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        m_pipeline.reset();
        if (error)
            *error = QStringLiteral("a re-encoding element is missing");
        return false;
    }
    g_object_set(src, "location", source.toLocal8Bit().constData(), nullptr);
    g_object_set(sink, "location", destination.toLocal8Bit().constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, decode, m_mux, sink, nullptr);
    gst_element_link(src, decode);
    gst_element_link(m_mux, sink);
    // decodebin has no source pads until it has found the streams; each one arrives through
    // pad-added.
    m_padAdded = SignalConnection(decode, "pad-added", G_CALLBACK(&Reencoder::onPadAdded), this);

    GstBusPtr bus(gst_element_get_bus(pipeline));
    m_watch = new BusWatch(
        bus.get(), [this](GstMessage* message) { onMessage(message); }, this);
    // The error message, if one was posted, is taken straight from the bus to give the reason. The
    // partial destination is removed.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        GstMessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        QString reason = QStringLiteral("cannot start the second pass");
        if (message) {
            GError* gerror = nullptr;
            gst_message_parse_error(message.get(), &gerror, nullptr);
            if (gerror) {
                reason = QString::fromUtf8(gerror->message);
                g_error_free(gerror);
            }
        }
        stopPipeline();
        QFile::remove(destination);
        if (error)
            *error = reason;
        return false;
    }
    // -1 makes the first successful position query count as progress.
    m_lastPosition = -1;
    m_sinceProgress.start();
    m_timer.start();
    return true;
}

void Reencoder::onPadAdded(GstElement*, GstPad* pad, gpointer self) {
    static_cast<Reencoder*>(self)->linkStream(pad);
}

// Reads the pad's current caps, or queries them if none are set. Streams that are neither video
// nor audio are left unlinked. A failure here only sets m_linkFailed; the pass goes on, and finish
// reports the failure at EOS.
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
    GstElementPtr chain;
    if (video)
        chain = m_format.compressVideo
                    ? EncoderChain::videoEncoder(m_format.videoEncoder, m_settings, nullptr)
                    : EncoderChain::rawVideo();
    else
        chain = m_format.compressAudio
                    ? EncoderChain::audioEncoder(m_format.audioEncoder, m_settings, nullptr)
                    : EncoderChain::rawAudio(m_format.audioFormat);
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    if (!chain || !queue) {
        m_linkFailed = true;
        return;
    }
    gst_bin_add_many(GST_BIN(m_pipeline.get()), queue, chain.get(), nullptr);
    gst_element_link(queue, chain.get());
    GstPad* muxPad = gst_element_request_pad_simple(m_mux, video ? "video_%u" : "audio_%u");
    GstPad* chainSrc = gst_element_get_static_pad(chain.get(), "src");
    GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
    bool ok = muxPad && gst_pad_link(chainSrc, muxPad) == GST_PAD_LINK_OK;
    // The chain is linked to the muxer and its state is synced before the decoder pad is linked,
    // so the first data finds running elements.
    gst_element_sync_state_with_parent(chain.get());
    gst_element_sync_state_with_parent(queue);
    ok = ok && gst_pad_link(pad, queueSink) == GST_PAD_LINK_OK;
    if (!ok)
        m_linkFailed = true;
    if (muxPad)
        gst_object_unref(muxPad);
    gst_object_unref(chainSrc);
    gst_object_unref(queueSink);
}

void Reencoder::onMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        finish(!m_linkFailed,
               m_linkFailed ? QStringLiteral("a stream could not be encoded") : QString());
        break;
    case GST_MESSAGE_ERROR: {
        GError* gerror = nullptr;
        gst_message_parse_error(message, &gerror, nullptr);
        const QString reason = QString::fromUtf8(gerror ? gerror->message : "error");
        if (gerror)
            g_error_free(gerror);
        finish(false, reason);
        break;
    }
    default:
        break;
    }
}

// Progress means a changed position; if none comes within m_stallTimeout the pass fails, and a
// failing query also counts as no progress. The percentage is capped at 99, so 100 comes only from
// finish: 30 s of 120 s gives 25.
void Reencoder::poll() {
    if (!m_pipeline)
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

// The watch is released first, so no further message reaches onMessage while the pipeline goes to
// NULL.
void Reencoder::stopPipeline() {
    m_timer.stop();
    if (m_watch) {
        m_watch->release();
        m_watch = nullptr;
    }
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    m_padAdded.disconnect();
    m_pipeline.reset();
    m_mux = nullptr;
}

// Does nothing when idle; a cancelled pass counts as a failure and its destination is deleted.
void Reencoder::cancel() {
    if (m_pipeline)
        finish(false, QStringLiteral("cancelled"));
}

// The duration is queried before the teardown so the final progress can report it. Success deletes
// the first-pass source file.
void Reencoder::finish(bool success, const QString& reason) {
    gint64 duration = 0;
    if (m_pipeline)
        gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &duration);
    stopPipeline();
    if (success) {
        emit progress(100, duration, duration);
        QFile::remove(m_source);
    } else {
        emit log(QStringLiteral("second pass of %1 failed: %2").arg(m_source, reason));
        QFile::remove(m_destination);
    }
    emit completed(m_source, m_destination, success);
}
