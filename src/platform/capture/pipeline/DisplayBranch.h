#pragma once

#include "platform/capture/pipeline/DisplayScaler.h"
#include "platform/capture/pipeline/PreviewGate.h"
#include "platform/gst/GstPtr.h"

#include <QMetaObject>
#include <QSize>
#include <QString>

class VideoDisplay;

// The display branch behind the tee: a leaky queue holding one frame, then the frame scaled
// down (aspect kept) to fit the display's target size while still in the source's format,
// converted to BGRx, and handed to the VideoDisplay by an appsink that keeps only the
// newest frame. It never holds up the branches beside it, and while the display is not shown
// its frames are not scaled or converted at all.
class DisplayBranch {
public:
    explicit DisplayBranch(VideoDisplay* display);
    ~DisplayBranch();
    DisplayBranch(const DisplayBranch&) = delete;
    DisplayBranch& operator=(const DisplayBranch&) = delete;

    // The branch as a bin with a "sink" pad; null when an element is missing.
    GstElement* bin() const { return m_bin.get(); }
    // The leaky queue at its entry, where frames the display has no time for are dropped.
    GstElement* queue() const { return m_queue; }
    // The sink that hands frames to the display.
    GstElement* sink() const { return m_sink; }
    // Why there is no bin.
    QString error() const { return m_error; }

    // UI thread: the display's size changed; the next frames follow it.
    void setTargetSize(QSize size);

private:
    static GstFlowReturn onNewSample(GstElement* sink, gpointer self);

    VideoDisplay* m_display;
    GstElementPtr m_bin;
    GstElement* m_queue = nullptr; // owned by the bin
    GstElement* m_sink = nullptr;  // owned by the bin
    QString m_error;
    DisplayScaler m_scaler;
    PreviewGate m_gate;
    SignalConnection m_sampleConnection;
};
