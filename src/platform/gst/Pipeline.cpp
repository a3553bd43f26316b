#include "platform/gst/Pipeline.h"

#include "platform/gst/BusWatch.h"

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

} // namespace

Pipeline::~Pipeline() {
    teardown();
}

void Pipeline::reset(GstElementPtr element) {
    teardown();
    m_element = std::move(element);
    m_lastError.clear();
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
    if (gst_element_set_state(m_element.get(), state) != GST_STATE_CHANGE_FAILURE)
        return true;
    // The reason is on the bus: the element that refused its state change posted it.
    GstBusPtr bus(gst_element_get_bus(m_element.get()));
    GstMessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    m_lastError = message ? errorText(message.get()) : QString();
    return false;
}

bool Pipeline::finish(std::chrono::milliseconds bound) {
    if (!m_element)
        return false;
    const GstClockTime deadline = gst_util_get_timestamp() + GST_MSECOND * bound.count();
    // Sending the end holds the pipeline's state lock while the event waits for the
    // sources' streaming locks. A pipeline still on its way to PLAYING needs that state lock
    // to get there, and its sources may wait for the sinks to get there, so an end sent
    // then never comes back. Wait (at most the bound) for such a change to complete; one
    // that does not has had no stream to end and is only taken down.
    const GstStateChangeReturn settled =
        gst_element_get_state(m_element.get(), nullptr, nullptr, GST_MSECOND * bound.count());
    if (settled == GST_STATE_CHANGE_ASYNC) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("the stream had not started");
        teardown();
        return false;
    }
    GstBusPtr bus(gst_element_get_bus(m_element.get()));
    gst_element_send_event(m_element.get(), gst_event_new_eos());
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

void Pipeline::teardown() {
    if (m_watch) {
        m_watch->release();
        m_watch = nullptr;
    }
    if (m_element)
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
