#pragma once

#include <QByteArray>
#include <gst/video/video.h>

class VirtualV4L2Device;

// How the simulated devices' pictures follow their device state; streaming thread, one call
// per frame on an I420 frame mapped for writing.
namespace SimulatedPicture {

// The Test Camera: brightness, contrast, saturation, hue and white balance change the
// colours; zoom magnifies around the centre, pan and tilt move the picture (it wraps around).
// scratch keeps a copy of the source planes between frames.
void applyCameraControls(GstVideoFrame* frame, const VirtualV4L2Device& device,
                         QByteArray& scratch);

// Snow: every luma sample random, no colour.
void fillSnow(GstVideoFrame* frame, quint32& seed);

} // namespace SimulatedPicture
