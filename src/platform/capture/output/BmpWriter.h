#pragma once

#include "platform/capture/settings/CaptureSettings.h"

#include <QImage>

class QIODevice;

// Writes a picture as a Windows BMP in the bit depth the frame grabber's RGB format asks
// for: 32 and 24 bits, 16 bits as 5-6-5 (bit fields) or 5-5-5, 8 bits with a palette.
// fgf_Default is 24 bits. Qt's own BMP writer knows only some of these depths.
bool writeBmp(QIODevice* device, const QImage& image, TFrameGrabberRGBFormat format);
