/*
 * Keeps a capsfilter after videoscale at the size frames are shown at. A downstream-event probe
 * records the source size and pixel aspect from each caps event, and setTargetSize records the
 * display's size. Both then call update, which works out fittedSize under the mutex and sets new
 * caps only when the result differs from m_applied. The mutex guards the sizes, which are shared
 * between the streaming thread and the UI thread.
 */
#include "platform/capture/pipeline/DisplayScaler.h"

#include <QMutexLocker>
#include <gst/video/video.h>

void DisplayScaler::attach(GstPad* pad, GstElement* filter, QSize target) {
    // The sizes are cleared so that the new source's first caps event always sets the filter, even
    // when its fitted size equals the last one applied.
    m_probe.remove();
    {
        QMutexLocker lock(&m_mutex);
        m_filter = gstRef(filter);
        m_target = target;
        m_sourceSize = QSize();
        m_applied = QSize();
    }
    m_probe = PadProbe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &DisplayScaler::onCaps, this);
}

void DisplayScaler::detach() {
    m_probe.remove();
    QMutexLocker lock(&m_mutex);
    m_filter.reset();
    m_sourceSize = QSize();
    m_applied = QSize();
}

QSize DisplayScaler::fittedSize(QSize sourceSize, double pixelAspect, QSize target) {
    if (sourceSize.isEmpty())
        return {};
    // Example: 720x576 with pixel aspect 16/15 gives a width of 768. Into a 640x480 target,
    // 768x576 scales to 640x480. A source smaller than the target keeps its own size.
    const double shownWidth = sourceSize.width() * (pixelAspect > 0 ? pixelAspect : 1.0);
    QSize shape(qMax(1, qRound(shownWidth)), sourceSize.height());
    // When the target is empty, the source's shown shape is used unchanged.
    if (target.isEmpty())
        target = shape;
    if (shape.width() > target.width() || shape.height() > target.height())
        shape.scale(target, Qt::KeepAspectRatio);
    // Even sizes keep chroma-subsampled formats exact.
    return QSize(qMax(2, shape.width() & ~1), qMax(2, shape.height() & ~1));
}

void DisplayScaler::setTargetSize(QSize size) {
    {
        QMutexLocker lock(&m_mutex);
        m_target = size;
    }
    update();
}

void DisplayScaler::update() {
    QSize fitted;
    GstElementPtr filter;
    {
        QMutexLocker lock(&m_mutex);
        fitted = fittedSize(m_sourceSize, m_pixelAspect, m_target);
        // Nothing happens until there is a filter and a known source. An unchanged size skips a
        // needless renegotiation.
        if (!m_filter || fitted.isEmpty() || fitted == m_applied)
            return;
        m_applied = fitted;
        // An extra reference keeps the filter alive outside the lock, even if detach resets
        // m_filter meanwhile.
        filter = gstRef(m_filter.get());
    }
    // Any thread: capsfilter takes new caps while running and renegotiates.
    const GstCapsPtr caps(gst_caps_new_simple(
        "video/x-raw", "width", G_TYPE_INT, fitted.width(), "height", G_TYPE_INT, fitted.height(),
        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
    g_object_set(filter.get(), "caps", caps.get(), nullptr);
}

GstPadProbeReturn DisplayScaler::onCaps(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    auto* self = static_cast<DisplayScaler*>(data);
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo vinfo;
    if (!gst_video_info_from_caps(&vinfo, caps))
        return GST_PAD_PROBE_OK;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_sourceSize = QSize(vinfo.width, vinfo.height);
        // A zero denominator is treated as square pixels. The output caps ask for 1/1, since the
        // aspect is already folded into the width.
        self->m_pixelAspect = vinfo.par_d ? double(vinfo.par_n) / vinfo.par_d : 1.0;
    }
    // Streaming thread, before the caps reach the scaler, so it negotiates the fitted size.
    self->update();
    return GST_PAD_PROBE_OK;
}
