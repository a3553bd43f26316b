#include "platform/gst/Pipeline.h"

#include "platform/gst/BusWatch.h"

#include <mutex>

namespace {

// The GError of an error or warning message; none for other messages.
GErrorPtr parseError(GstMessage* message) {
    GError* error = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, nullptr);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        gst_message_parse_warning(message, &error, nullptr);
    return GErrorPtr(error);
}

// A thread of GStreamer's pool. A source whose streaming thread is held up downstream (a
// full queue in front of a muxer that waits for a stalled stream) takes the end only once that
// thread moves again; until then sending it blocks, here and never on the UI thread.
void sendEnd(GstElement* source, gpointer) {
    gst_element_send_event(source, gst_event_new_eos());
}

// Ends every source of the bin, each from a pool thread of its own: a source held up never
// keeps the end from the others, whose ends are what let it move again.
void endSources(GstBin* bin) {
    GstIterator* it = gst_bin_iterate_sources(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        gst_element_call_async(GST_ELEMENT(g_value_get_object(&item)), sendEnd, nullptr, nullptr);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

// Takes every element but the sources to NULL, sinks first. A live source changes state only
// once its streaming thread lets go, and a thread held up in a full queue lets go only when
// that queue stops: a bin that moved everything down one state at a time would wait on the
// source before any queue stopped.
void stopDownstreamFirst(GstBin* bin) {
    GstIterator* it = gst_bin_iterate_sorted(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (!GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE))
            gst_element_set_state(element, GST_STATE_NULL);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

} // namespace

struct Pipeline::ErrorNote {
    std::mutex mutex;
    GstMessagePtr first;

    // Any streaming thread, as the message is posted; the message goes on to the bus's queue.
    static GstBusSyncReply onPost(GstBus*, GstMessage* message, gpointer data) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            auto* note = static_cast<std::shared_ptr<ErrorNote>*>(data)->get();
            std::lock_guard lock(note->mutex);
            if (!note->first)
                note->first.reset(gst_message_ref(message));
        }
        return GST_BUS_PASS;
    }
    GstMessagePtr take() {
        std::lock_guard lock(mutex);
        return std::move(first);
    }
};

Pipeline::~Pipeline() {
    teardown();
    noteErrors(false);
}

void Pipeline::noteErrors(bool on) {
    // An element outside any pipeline has no bus.
    const GstBusPtr bus(m_element ? gst_element_get_bus(m_element.get()) : nullptr);
    if (!bus)
        return;
    if (!on) {
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        m_errors.reset();
        return;
    }
    m_errors = std::make_shared<ErrorNote>();
    gst_bus_set_sync_handler(
        bus.get(), &ErrorNote::onPost, new std::shared_ptr<ErrorNote>(m_errors),
        [](gpointer data) { delete static_cast<std::shared_ptr<ErrorNote>*>(data); });
}

void Pipeline::reset(GstElementPtr element) {
    teardown();
    noteErrors(false);
    m_element = std::move(element);
    m_lastError.clear();
    noteErrors(true);
}

void Pipeline::watch(MessageHandler handler, QObject* context) {
    if (m_watch)
        m_watch->release();
    m_watch = nullptr;
    if (!m_element)
        return;
    GstBusPtr bus(gst_element_get_bus(m_element.get()));
    m_watch = new BusWatch(bus.get(), std::move(handler), context);
}

bool Pipeline::start(GstState state) {
    if (!m_element)
        return false;
    if (m_errors)
        m_errors->take();
    if (gst_element_set_state(m_element.get(), state) != GST_STATE_CHANGE_FAILURE)
        return true;
    // The reason is on the bus: the element that refused its state change posted it. An
    // element outside any pipeline has no bus and says nothing.
    GstBusPtr bus(gst_element_get_bus(m_element.get()));
    GstMessagePtr message(bus ? gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR) : nullptr);
    m_lastError = message ? errorText(message.get()) : QString();
    return false;
}

bool Pipeline::settle(std::chrono::milliseconds bound) {
    if (!m_element)
        return false;
    const GstClockTime deadline = gst_util_get_timestamp() + GST_MSECOND * bound.count();
    // Looked at in short steps, so that an error that keeps the change from ever completing
    // ends the wait at once.
    constexpr GstClockTime step = 20 * GST_MSECOND;
    for (;;) {
        const GstClockTime now = gst_util_get_timestamp();
        const GstStateChangeReturn result = gst_element_get_state(
            m_element.get(), nullptr, nullptr, now < deadline ? qMin(deadline - now, step) : 0);
        if (result != GST_STATE_CHANGE_ASYNC && result != GST_STATE_CHANGE_FAILURE)
            return true;
        GstMessagePtr error(m_errors ? m_errors->take() : nullptr);
        if (!error && result == GST_STATE_CHANGE_FAILURE) {
            // A bin may fail the change as its child's error passes through it, before the
            // error reaches the pipeline's bus.
            const GstBusPtr bus(gst_element_get_bus(m_element.get()));
            error.reset(bus ? gst_bus_timed_pop_filtered(bus.get(), GST_SECOND, GST_MESSAGE_ERROR)
                            : nullptr);
        }
        if (error) {
            m_lastError = errorText(error.get());
            return false;
        }
        if (result == GST_STATE_CHANGE_FAILURE) {
            m_lastError = QStringLiteral("the state change failed");
            return false;
        }
        if (gst_util_get_timestamp() >= deadline) {
            m_lastError =
                QStringLiteral("the state change did not complete within %1 ms").arg(bound.count());
            return false;
        }
    }
}

bool Pipeline::finish(std::chrono::milliseconds bound) {
    if (!m_element)
        return false;
    const GstClockTime deadline = gst_util_get_timestamp() + GST_MSECOND * bound.count();
    // Sending the end holds a source's state lock while the event waits for its streaming
    // thread. A pipeline still on its way to PLAYING needs that lock to get there, and its
    // sources may wait for the sinks to get there, so an end sent then never arrives. Wait
    // (at most the bound) for such a change to complete; one that does not has had no stream
    // to end and is only taken down.
    const GstStateChangeReturn settled =
        gst_element_get_state(m_element.get(), nullptr, nullptr, GST_MSECOND * bound.count());
    if (settled == GST_STATE_CHANGE_ASYNC) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("the stream had not started");
        teardown();
        return false;
    }
    GstBusPtr bus(gst_element_get_bus(m_element.get()));
    if (GST_IS_BIN(m_element.get()))
        endSources(bin());
    else
        gst_element_call_async(m_element.get(), sendEnd, nullptr, nullptr);
    bool clean = true;
    bool ended = false;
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
            if (m_lastError.isEmpty())
                m_lastError = errorText(message.get());
        }
    }
    if (!ended && m_lastError.isEmpty())
        m_lastError = QStringLiteral("the stream did not end within %1 ms").arg(bound.count());
    teardown();
    return ended && clean;
}

Pipeline::RunEnd Pipeline::runToEnd(const RunLimits& limits) {
    if (!m_element)
        return RunEnd::Failed;
    if (!start(GST_STATE_PLAYING)) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("the pipeline refused to play");
        teardown();
        return RunEnd::Failed;
    }
    // Polled, so that the cancel and the bound are looked at while the stream runs.
    constexpr GstClockTime poll = 100 * GST_MSECOND;
    const GstBusPtr bus(gst_element_get_bus(m_element.get()));
    qint64 lastProgress = limits.progress ? limits.progress() : 0;
    GstClockTime since = gst_util_get_timestamp();
    RunEnd end = RunEnd::Ended;
    for (;;) {
        const GstMessagePtr message(gst_bus_timed_pop_filtered(
            bus.get(), poll, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS)
            break;
        if (message) {
            m_lastError = errorText(message.get());
            end = RunEnd::Failed;
            break;
        }
        if (limits.cancelled && limits.cancelled()) {
            m_lastError = QStringLiteral("cancelled");
            end = RunEnd::Cancelled;
            break;
        }
        const GstClockTime now = gst_util_get_timestamp();
        if (limits.progress) {
            const qint64 progress = limits.progress();
            if (progress != lastProgress) {
                lastProgress = progress;
                since = now;
            }
        }
        if (now - since > GST_MSECOND * GstClockTime(limits.bound.count())) {
            m_lastError = limits.progress
                              ? QStringLiteral("no progress for %1 ms").arg(limits.bound.count())
                              : QStringLiteral("the stream did not end within %1 ms")
                                    .arg(limits.bound.count());
            end = RunEnd::TimedOut;
            break;
        }
    }
    teardown();
    return end;
}

void Pipeline::teardown() {
    if (m_watch) {
        m_watch->release();
        m_watch = nullptr;
    }
    if (!m_element)
        return;
    // A pipeline of our own making; a playbin manages its children itself.
    if (G_OBJECT_TYPE(m_element.get()) == GST_TYPE_PIPELINE)
        stopDownstreamFirst(bin());
    gst_element_set_state(m_element.get(), GST_STATE_NULL);
}

QString Pipeline::errorText(GstMessage* message) {
    return QStringLiteral("%1: %2").arg(
        QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))), errorMessage(message));
}

QString Pipeline::errorMessage(GstMessage* message) {
    const GErrorPtr error = parseError(message);
    if (error)
        return QString::fromUtf8(error->message);
    return GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING ? QStringLiteral("warning")
                                                            : QStringLiteral("error");
}
