#pragma once

#include "platform/devices/V4L2Device.h"

#include <QSize>

// What the "default" subtype of a capture device stands for. A webcam sends its small sizes
// raw and its large ones as Motion-JPEG, because raw frames at full rate do not fit through
// its bus (YUYV at 1920 x 1080 reaches about 5 fps over USB 2): the device's own raw format
// is kept while a raw format reaches frameRate at size, and a JPEG format is taken where only
// it does (or where it comes closer). frameRate <= 0 asks for the fastest the size offers.
// 0 stands for the device's own choice: a default size, a size no format lists, or a raw
// format that is fast enough.
quint32 defaultPixelFormat(const V4L2Device& device, QSize size, double frameRate);
