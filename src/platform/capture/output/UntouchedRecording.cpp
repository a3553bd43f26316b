/*
 * Decides whether a recording can store the source's encoded frames as they arrive, and whether
 * such a file already needs no second pass. sourceCodingOf classifies the source, and
 * drawsOnFrames tells whether any overlay or effect alters the pixels. recordsUntouched and
 * untouchedIsFinal combine these with the settings. encodesJpeg looks the chosen encoder up in
 * EncoderRegistry.
 */
#include "platform/capture/output/UntouchedRecording.h"

#include "platform/capture/output/EncoderRegistry.h"

#include <linux/videodev2.h>

SourceCoding sourceCodingOf(const CaptureDevice& device, quint32 pixelFormat) {
    if (device.kind == DeviceKind::DVCamcorder)
        return SourceCoding::DV;
    // Either JPEG pixel code counts; any other pixel format is raw whatever the device.
    const bool jpeg = pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG;
    if (!jpeg)
        return SourceCoding::Raw;
    // JPEG from a simulated device counts only for the Camera one, and from a real device only
    // when it is Monitored; every other JPEG source is treated as raw and decoded.
    if (device.source == CaptureDevice::Source::Simulated)
        return device.simulated == SimulatedDevices::Id::Camera ? SourceCoding::Jpeg
                                                                : SourceCoding::Raw;
    return device.source == CaptureDevice::Source::Monitored ? SourceCoding::Jpeg
                                                             : SourceCoding::Raw;
}

bool drawsOnFrames(const CaptureSettings& s, bool hasOverlayHandler) {
    // Rotation and deinterlacing count when set, and brightness, contrast, saturation and hue when
    // nonzero. Any one of these, the text overlay, or a handler means frames are drawn on.
    const bool effects = s.VideoProcessing_Rotation != rt_0_deg ||
                         s.VideoProcessing_Deinterlacing != di_Disabled ||
                         s.VideoProcessing_FlipVertical || s.VideoProcessing_FlipHorizontal ||
                         s.VideoProcessing_GrayScale || s.VideoProcessing_InvertColors ||
                         s.VideoProcessing_Brightness != 0 || s.VideoProcessing_Contrast != 0 ||
                         s.VideoProcessing_Saturation != 0 || s.VideoProcessing_Hue != 0;
    return hasOverlayHandler || s.TextOverlay_Enabled || effects;
}

namespace {

// The chosen video encoder makes Motion-JPEG.
bool encodesJpeg(const CaptureSettings& s) {
    const auto& encoders = EncoderRegistry::videoEncoders();
    // An index outside the registry falls back to jpegenc, so a VideoCompressor of -1 counts as a
    // JPEG encoder.
    const QString factory = s.VideoCompressor >= 0 && s.VideoCompressor < encoders.size()
                                ? encoders[s.VideoCompressor].factoryName
                                : QStringLiteral("jpegenc");
    return factory == QLatin1String("jpegenc") || factory == QLatin1String("avenc_mjpeg");
}

} // namespace

bool recordsUntouched(SourceCoding coding, const CaptureSettings& s, bool draws) {
    switch (coding) {
    case SourceCoding::DV:
        return s.RecordingMethod == rm_AVI && s.RecordingInNativeFormat;
    case SourceCoding::Jpeg:
        if (draws)
            return false;
        // The first pass is an AVI whatever the final container.
        if (s.CompressionMode == cm_CompressAfterRecording)
            return true;
        // On the fly, the frames stay untouched only for AVI, with video compressed (not
        // audio-only compression) by a Motion-JPEG encoder.
        return s.RecordingMethod == rm_AVI && s.CompressionMode == cm_CompressOnTheFly &&
               s.CompressionType != ct_Audio && encodesJpeg(s);
    case SourceCoding::Raw:
        break;
    }
    return false;
}

bool untouchedIsFinal(SourceCoding coding, const CaptureSettings& s, bool withSound) {
    switch (coding) {
    case SourceCoding::DV:
        return true;
    case SourceCoding::Jpeg: {
        // Any mode other than compress-after-recording has no second pass, so the untouched file
        // stands.
        if (s.CompressionMode != cm_CompressAfterRecording)
            return true;
        const auto& audio = EncoderRegistry::audioEncoders();
        // Sound counts as compressed only when it is recorded, the compression type covers it and
        // the audio compressor index is valid; the second pass then still has work to do.
        const bool soundCompressed = withSound && s.CompressionType != ct_Video &&
                                     s.AudioCompressor >= 0 && s.AudioCompressor < audio.size();
        return s.RecordingMethod == rm_AVI && s.CompressionType != ct_Audio && encodesJpeg(s) &&
               !soundCompressed;
    }
    case SourceCoding::Raw:
        break;
    }
    return false;
}
