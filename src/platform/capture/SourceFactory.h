#pragma once

#include "platform/capture/CaptureDevice.h"

#include <QSize>

// Source elements for a device: a bin or element with one always "src" pad delivering raw
// video (or raw audio). size and frameRate are the wanted stream format; an empty size or
// a rate <= 0 leaves the device's own.
GstElementPtr createVideoSource(const CaptureDevice& device, QSize size, double frameRate,
                                QString* error);
GstElementPtr createAudioSource(const CaptureDevice& device, QString* error);
