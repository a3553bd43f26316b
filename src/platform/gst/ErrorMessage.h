#pragma once

#include <gst/gst.h>

// An error message raised because the elements downstream would not take the stream's format
// (the flow return in its details is not-negotiated): the chosen format, not a device or a
// file, is at fault.
bool isNotNegotiated(GstMessage* error);
