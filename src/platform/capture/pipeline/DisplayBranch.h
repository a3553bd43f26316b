#pragma once

#include "platform/capture/pipeline/DisplayScaler.h"
#include "platform/gst/GstPtr.h"

#include <QMetaObject>
#include <QSize>
#include <QString>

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
    // Why there is no bin.
    QString error() const { return m_error; }

    // UI thread: the display's size changed; the next frames follow it.
    void setTargetSize(QSize size);

private:
    static GstFlowReturn onNewSample(GstElement* sink, gpointer self);

    VideoDisplay* m_display;
    GstElementPtr m_bin;
    QString m_error;
    DisplayScaler m_scaler;
    SignalConnection m_sampleConnection;
};
