#pragma once

#include "platform/capture/GstPtr.h"

#include <QMetaObject>
#include <QMutex>
#include <QSize>

class VideoDisplay;

// The display branch behind the tee: a leaky queue holding one frame, then the frame scaled
// down (aspect kept) to fit the display's target size while still in the source's format,
// converted to BGRx, and handed to the VideoDisplay by an appsink that keeps only the
// newest frame. It never holds up the branches beside it.
class DisplayBranch {
public:
    explicit DisplayBranch(VideoDisplay* display);
    ~DisplayBranch();
    DisplayBranch(const DisplayBranch&) = delete;
    DisplayBranch& operator=(const DisplayBranch&) = delete;

    // The branch as a bin with a "sink" pad; null when an element is missing.
    GstElement* bin() const { return m_bin.get(); }

    // UI thread: the display's size changed; the next frames follow it.
    void setTargetSize(QSize size);

    // The size frames of sourceSize (with that pixel aspect) are shown at within target:
    // the source's shape kept, never larger than the source.
    static QSize fittedSize(QSize sourceSize, double pixelAspect, QSize target);

private:
    static GstPadProbeReturn onSinkEvent(GstPad*, GstPadProbeInfo* info, gpointer self);
    static GstFlowReturn onNewSample(GstElement* sink, gpointer self);
    void updateCaps();

    VideoDisplay* m_display;
    GstElementPtr m_bin;
    GstElement* m_filter = nullptr; // owned by the bin
    PadProbe m_capsProbe;
    SignalConnection m_sampleConnection;
    QMutex m_mutex;
    QSize m_sourceSize;
    double m_pixelAspect = 1.0;
    QSize m_target;
    QSize m_applied;
};
