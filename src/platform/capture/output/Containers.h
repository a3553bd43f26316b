#pragma once

#include "platform/capture/settings/CaptureSettings.h"

#include <QString>

typedef struct _GstElement GstElement;

// The file types a recording is written in: the muxer of each, its file name extension,
// and the codecs the H.264 types hold. Any thread.
namespace Containers {

// "avimux", "avmux_asf", "mp4mux", "matroskamux".
const char* muxerFactory(TRecordingMethod method);
// "avi", "asf", "mp4", "mkv".
QString extension(TRecordingMethod method);
// The file type an extension names (any case); rm_AVI for any other.
TRecordingMethod fromExtension(const QString& extension);

// Whether the file type holds H.264 video (MP4, Matroska): its encoders are fixed.
bool holdsH264(TRecordingMethod method);
// The sound encoder of an H.264 file type on this machine: AAC for MP4 (FFmpeg's encoder, else
// VisualOn's), Opus for Matroska; empty when none is installed or the type has none of its own.
QString audioEncoder(TRecordingMethod method);

// Sets up a muxer made from muxerFactory(method) for a live recording, which may be cut off: MP4 is
// written in fragments of a second, each complete with its own index, so that a file whose
// process was killed plays up to its last fragment; Matroska plays as it is written anyway.
void setUpMuxer(GstElement* muxer, TRecordingMethod method);

} // namespace Containers
