/*
 * Picks a JPEG fourcc for a size only when the device's raw formats fall short of the wanted rate
 * and a JPEG format beats them; 0 keeps the device's choice. Among JPEG formats the first with the
 * highest rate wins.
 */
#include "platform/devices/V4L2FormatChoice.h"

#include <algorithm>

namespace {

bool isJpeg(quint32 fourcc) {
    return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG;
}

} // namespace

quint32 defaultPixelFormat(const V4L2Device& device, QSize size, double frameRate) {
    if (!size.isValid())
        return 0;
    double rawBest = -1, jpegBest = -1;
    quint32 jpeg = 0;
    bool rawOffered = false;
    for (const V4L2PixelFormat& format : device.pixelFormats()) {
        if (!device.frameSizes(format.fourcc).contains(size))
            continue;
        const QList<double> rates = device.frameRates(format.fourcc, size);
        // A format that does not say its rates is taken as fast enough.
        const double best = rates.isEmpty() ? 1e9 : *std::max_element(rates.begin(), rates.end());
        if (isJpeg(format.fourcc)) {
            if (best > jpegBest) {
                jpegBest = best;
                jpeg = format.fourcc;
            }
        } else {
            rawOffered = true;
            rawBest = std::max(rawBest, best);
        }
    }
    if (!jpeg)
        return 0;
    if (!rawOffered)
        return jpeg;
    // 29.97 is met by a 30 fps mode.
    const double wanted = frameRate > 0 ? frameRate - 0.05 : std::max(rawBest, jpegBest);
    if (rawBest >= wanted)
        return 0;
    return jpegBest > rawBest ? jpeg : 0;
}
