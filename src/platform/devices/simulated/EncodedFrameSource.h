#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <gst/gst.h>

// Live sources of frames that are already encoded (DV, JPEG), as a camcorder or a webcam
// hands them over: the simulated devices encode their pictures once and then only hand the
// stored frames on, so a simulated device costs next to nothing per frame, like hardware.
namespace EncodedFrameSource {

// Streaming thread: the buffer (a new reference) for frame number n, counting from 1.
using NextFrame = std::function<GstBuffer*(qint64 frameNumber)>;

// A live bin with one "src" pad delivering caps at frameRate, each frame from next. After
// failAfter frames (when > 0) it fails like an unplugged device: an error, then end of
// stream. Frames the simulated devices' stall setting covers are never delivered. Takes caps.
GstElement* create(GstCaps* caps, double frameRate, NextFrame next, int failAfter);

// Runs a pipeline description that ends in "appsink name=out" to its end and returns what
// reached the sink, one entry per buffer; empty when it fails. Any thread.
QList<QByteArray> encode(const QByteArray& description);

} // namespace EncodedFrameSource
