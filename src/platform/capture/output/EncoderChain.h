#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/gst/GstPtr.h"

#include <QMap>
#include <QString>

// The stream chains in front of a muxer, each a bin with one "sink" and one "src" pad; null
// with *error naming the element that is missing.
// Encoders get settings that suit a live source (no look-ahead, no reordering), and their
// output is re-stamped in running time: some encoders (x264enc, avenc_wmv*) shift their
// timestamps about 1000 hours ahead with a matching segment, which avmux_asf would write
// into the file as its duration and index.
namespace EncoderChain {

// Converts and encodes video with the encoder factory; asfSize > 0 scales first. The samples
// reach the encoder in the range its readers expect (full for JPEG, video range for the
// rest), so a recording looks as the preview did whatever range the source delivers.
GstElementPtr videoEncoder(const QString& factory, const CaptureSettings& settings, QString* error);
// Converts raw video to video-range I420, the raw layout every AVI reader takes.
GstElementPtr rawVideo(QString* error = nullptr);
// Converts and encodes audio with the encoder factory.
GstElementPtr audioEncoder(const QString& factory, const CaptureSettings& settings, QString* error);
// Converts raw audio to the recording format (PCM).
GstElementPtr rawAudio(TAudioFormat format, QString* error = nullptr);

// The caps of an audio format: af_default is 16-bit PCM at the source's rate and channels.
GstCaps* audioFormatCaps(TAudioFormat format);

// The values the engine gives an encoder of the factory for a recording with settings, before
// the user's own (EncoderProperties, applied over them): each property it sets, serialised as
// EncoderProperties keeps values, where it differs from the encoder's own default. Empty for a
// factory that does not exist.
QMap<QString, QString> engineValues(const QString& factory, const CaptureSettings& settings);

// Adds the running-time re-stamping probe to an encoder's src pad; it lives with the pad.
void restampInRunningTime(GstPad* pad);

} // namespace EncoderChain
