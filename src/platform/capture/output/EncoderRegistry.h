#pragma once

#include <QList>
#include <QString>

// A compressor the engine offers: a GStreamer encoder factory.
struct EncoderInfo {
    QString factoryName; // e.g. "jpegenc", "avenc_wmv2"
    QString displayName; // the factory's long name, e.g. "JPEG image encoder"
};

// The video and audio compressors on this machine: the encoder factories of the GStreamer
// registry (klass Encoder/Video or Encoder/Image, resp. Encoder/Audio) whose output avimux or
// avmux_asf takes, sorted by display name so an index stored in Capture.ini names the same
// encoder from run to run. Computed once, on first use, after gst_init; safe from any thread.
class EncoderRegistry {
public:
    static const QList<EncoderInfo>& videoEncoders();
    static const QList<EncoderInfo>& audioEncoders();
    // Index in the list, or -1 when the factory is not offered.
    static int indexOfVideo(const QString& factory);
    static int indexOfAudio(const QString& factory);
};
