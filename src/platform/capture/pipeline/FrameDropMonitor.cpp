#include "platform/capture/pipeline/FrameDropMonitor.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcFrameDrops, "kavori.capture.drops")

FrameDropMonitor::FrameDropMonitor(std::shared_ptr<FrameDropCounts> counts, Log log)
    : m_counts(std::move(counts)), m_log(std::move(log)) {}

FrameDropMonitor::~FrameDropMonitor() {
    detach();
}

void FrameDropMonitor::watchSource(GstPad* pad) {
    m_sourceProbe = PadProbe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &FrameDropMonitor::onSource, this);
}

void FrameDropMonitor::watchDisplay(GstElement* queue, GstElement* sink) {
    // A leaky queue signals an overrun just before it throws its oldest frame away.
    m_overrun = SignalConnection(queue, "overrun", G_CALLBACK(&FrameDropMonitor::onOverrun), this);
    const GstPadPtr pad(gst_element_get_static_pad(sink, "sink"));
    m_displayedProbe =
        PadProbe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, &FrameDropMonitor::onDisplayed, this);
}

GstPadProbeReturn FrameDropMonitor::onDisplayed(GstPad*, GstPadProbeInfo*, gpointer data) {
    // Streaming thread of the display branch, once per frame shown.
    static_cast<FrameDropMonitor*>(data)->m_displaying = true;
    return GST_PAD_PROBE_OK;
}

void FrameDropMonitor::detach() {
    m_sourceProbe.remove();
    m_overrun.disconnect();
    m_displayedProbe.remove();
}

qint64 FrameDropMonitor::missingBetween(qint64 earlier, qint64 later, qint64 duration) {
    if (duration <= 0 || earlier < 0 || later <= earlier)
        return 0;
    const qint64 gap = later - earlier;
    // Live sources stamp frames with some jitter; only a gap of more than one and a half
    // frame durations is a frame that never came. The gap is rounded to whole frames.
    if (2 * gap <= 3 * duration)
        return 0;
    return (gap + duration / 2) / duration - 1;
}

GstPadProbeReturn FrameDropMonitor::onSource(GstPad*, GstPadProbeInfo* info, gpointer data) {
    // Streaming thread of the video source.
    auto* self = static_cast<FrameDropMonitor*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
            int num = 0, den = 0;
            self->m_frameDuration =
                s && gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0
                    ? qint64(gst_util_uint64_scale_int(GST_SECOND, den, num))
                    : 0;
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT ||
                   GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            self->m_lastTime = -1; // times start afresh
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return GST_PAD_PROBE_OK;
    // A source without a fixed rate in its caps still gives each frame its duration.
    qint64 duration = self->m_frameDuration;
    if (duration <= 0 && GST_BUFFER_DURATION_IS_VALID(buffer))
        duration = qint64(GST_BUFFER_DURATION(buffer));
    const qint64 missing = missingBetween(self->m_lastTime, qint64(pts), duration);
    self->m_lastTime = qint64(pts);
    if (missing > 0) {
        self->m_counts->source += missing;
        self->m_log(QStringLiteral("%1 frame(s) missing from the source before %2 s")
                        .arg(missing)
                        .arg(double(pts) / GST_SECOND, 0, 'f', 3));
        qCWarning(lcFrameDrops, "%lld frame(s) missing from the source", qlonglong(missing));
    }
    return GST_PAD_PROBE_OK;
}

void FrameDropMonitor::onOverrun(GstElement*, gpointer data) {
    // Streaming thread of the tee's display branch.
    auto* self = static_cast<FrameDropMonitor*>(data);
    if (self->m_displaying.load())
        self->add(self->m_counts->display, self->m_displayLog, 1, "display");
}

void FrameDropMonitor::countQos(Branch branch, GstMessage* message) {
    GstFormat format = GST_FORMAT_UNDEFINED;
    guint64 processed = 0, dropped = 0;
    gst_message_parse_qos_stats(message, &format, &processed, &dropped);
    // Elements report running totals; a message without one stands for one frame.
    qint64 frames = 1;
    if ((format == GST_FORMAT_BUFFERS || format == GST_FORMAT_DEFAULT) && dropped != guint64(-1)) {
        guint64& before = m_qosDropped[GST_MESSAGE_SRC(message)];
        frames = dropped > before ? qint64(dropped - before) : 0;
        before = std::max(before, dropped);
    }
    if (frames <= 0)
        return;
    if (branch == Branch::Display)
        add(m_counts->display, m_displayLog, frames, "display");
    else
        add(m_counts->writer, m_writerLog, frames, "file writer");
}

void FrameDropMonitor::add(std::atomic<qint64>& counter, LogGate& gate, qint64 frames,
                           const char* cause) {
    counter += frames;
    // A display that cannot keep up drops many frames a second: they are logged together, at
    // most once a second; the engine logs the totals when the recording ends.
    gate.unlogged += frames;
    const qint64 now = qint64(g_get_monotonic_time());
    qint64 last = gate.lastLog.load();
    if (last != 0 && now - last < G_USEC_PER_SEC)
        return;
    if (!gate.lastLog.compare_exchange_strong(last, now))
        return;
    const qint64 count = gate.unlogged.exchange(0);
    m_log(QStringLiteral("%1 frame(s) dropped by the %2").arg(count).arg(QLatin1String(cause)));
    qCWarning(lcFrameDrops, "%lld frame(s) dropped by the %s", qlonglong(count), cause);
}
