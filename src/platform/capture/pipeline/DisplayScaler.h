#pragma once

#include "platform/gst/GstPtr.h"

#include <QMutex>
#include <QSize>

// Keeps the capsfilter after a videoscale at the size frames are shown at: the source's shape
// within the display's target size, never larger than the source. The capture display and the
// player share it, so both scale down before converting.
class DisplayScaler {
public:
    DisplayScaler() = default;
    DisplayScaler(const DisplayScaler&) = delete;
    DisplayScaler& operator=(const DisplayScaler&) = delete;

    // Watches the caps arriving at pad (before the scaler) and sets the fitted size on filter,
    // holding a reference on it until detach. A new attach forgets the previous source.
    void attach(GstPad* pad, GstElement* filter, QSize target);
    // Removes the watch and forgets the filter; call once the pipeline's threads have stopped.
    void detach();
    // Any thread: the display's size changed; the next frames follow it.
    void setTargetSize(QSize size);

    // The size frames of sourceSize (with that pixel aspect) are shown at within target:
    // the source's shape kept, never larger than the source, even sizes.
    static QSize fittedSize(QSize sourceSize, double pixelAspect, QSize target);

private:
    static GstPadProbeReturn onCaps(GstPad*, GstPadProbeInfo* info, gpointer self);
    void update();

    PadProbe m_probe;
    QMutex m_mutex; // the sizes, read and written on the streaming and UI threads
    GstElementPtr m_filter;
    QSize m_sourceSize;
    double m_pixelAspect = 1.0;
    QSize m_target;
    QSize m_applied;
};
