#pragma once

#include <QImage>
#include <gst/gst.h>

// A BGRx sample as a QImage that shares the mapped pixels. Takes the sample's reference;
// whichever thread drops the image's last copy unmaps the frame. Null when the sample
// cannot be mapped.
QImage imageFromSample(GstSample* sample);
