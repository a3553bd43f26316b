#pragma once

#include "platform/capture/CaptureDevice.h"

#include <QSize>

// Source elements for a device: a bin or element with one always "src" pad delivering video
// as sourceCodingOf tells (raw, JPEG pictures, or a DV system stream), or raw audio. size,
// frameRate and pixelFormat (a V4L2 fourcc) are the wanted stream format; an empty size, a rate <=
// 0 or a format 0 leaves the device's own.
GstElementPtr createVideoSource(const CaptureDevice& device, QSize size, double frameRate,
                                QString* error, quint32 pixelFormat = 0);
GstElementPtr createAudioSource(const CaptureDevice& device, QString* error);
