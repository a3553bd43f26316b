#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/devices/CaptureDevice.h"

// What a video source delivers before it is decoded for the picture stages.
enum class SourceCoding { Raw, Jpeg, DV };

// DV camcorders send DV; a V4L2 device (or the Test Camera) set to a JPEG pixel format sends
// JPEG pictures; everything else arrives as raw video.
SourceCoding sourceCodingOf(const CaptureDevice& device, quint32 pixelFormat);

// Whether anything is drawn into the frames: the per-frame drawing handler (the picture
// overlay), the text overlay, or a video effect away from its neutral value.
bool drawsOnFrames(const CaptureSettings& settings, bool hasOverlayHandler);

// Whether a recording stores the source's own frames as they come, without decoding and
// encoding them again:
// - DV, with native format on and an AVI recording: always. What is drawn into the frames
//   then reaches only the preview and the snapshots; the file is final (no second pass).
// - JPEG, when nothing is drawn into the frames and either the file would hold Motion-JPEG
//   anyway (AVI, video compressed on the fly with a JPEG encoder: the file is the same but
//   for the work) or it is the first pass of a compression after recording (the pictures
//   are a fraction of the raw frames, and the second pass decodes them when the final
//   codec is another one).
// Otherwise the frames are decoded and recorded as set.
bool recordsUntouched(SourceCoding coding, const CaptureSettings& settings, bool drawsOnFrames);

// Whether a recording of untouched frames is already the file the settings ask for, so a
// compression after recording has nothing left to do: DV always; JPEG pictures when the
// final file is Motion-JPEG in AVI and its sound (when sound is recorded) stays PCM.
bool untouchedIsFinal(SourceCoding coding, const CaptureSettings& settings, bool withSound);
