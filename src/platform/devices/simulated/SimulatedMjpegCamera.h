#pragma once

#include <QSize>
#include <gst/gst.h>

// The Test Camera in its Motion-JPEG modes, as webcams deliver their larger sizes: JPEG
// pictures made once per size (a second of moving colour bars) and handed out live.
namespace SimulatedMjpegCamera {

// A live bin with one "src" pad: image/jpeg of size at frameRate (<= 0 takes 30). After
// failAfter frames (when > 0) it fails like an unplugged camera.
GstElement* createSource(QSize size, double frameRate, int failAfter);

} // namespace SimulatedMjpegCamera
