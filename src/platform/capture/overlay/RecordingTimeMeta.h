#pragma once

#include <gst/gst.h>

// The date and time a frame was recorded (a DV camcorder's recording date, for the overlay's
// "%dv_time[...]%") travel with the frame as a reference timestamp meta with these caps: the
// nanoseconds since 1970 of the camcorder's clock reading, taken as UTC so that nothing shifts
// it. (The frame's time code travels as a video time code meta.)
//
// The caps, with a reference the caller drops; static caps, never reported as leaked.
inline GstCaps* recordingTimeCaps() {
    static GstStaticCaps caps = GST_STATIC_CAPS("timestamp/x-dv-recording-time");
    return gst_static_caps_get(&caps);
}
