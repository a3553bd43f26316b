#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/capture/settings/SoundLevels.h"
#include "platform/gst/GstPtr.h"

#include <QString>

#include <gst/gst.h>

// The sound level meter's readings: the "level" element measures the sound where the file
// branch takes it (after the input level and balance), and posts a measurement on the bus
// ten times a second; the engine reads them here, on the UI thread, and keeps each
// channel's clip mark until the next recording starts.
class SoundMeter {
public:
    // How often the level element measures.
    static constexpr GstClockTime interval = 100 * GST_MSECOND;

    // The stage that measures sound on its way into a file of format, as one bin with a "sink"
    // and a "src" pad: the level element, after a mixdown to one channel when the format is
    // mono (the sound is still stereo after the balance), so the meter shows the channels the
    // file holds. Null with *error naming the element that is missing.
    static GstElementPtr makeStage(TAudioFormat format, QString* error);
    // Whether message is a measurement of a level element.
    static bool isMeasurement(GstMessage* message);

    // UI thread: takes a measurement in; the levels as the meter now shows them.
    const SoundLevels& read(GstMessage* message);
    const SoundLevels& levels() const { return m_levels; }
    // The metered stream has ended: no levels until the next one measures. The clip marks
    // stay.
    void clear() { m_levels = {}; }
    // A recording starts: the clip marks of what came before it go.
    void clearClipMarks();

private:
    SoundLevels m_levels;
    QList<bool> m_clipped;
};
