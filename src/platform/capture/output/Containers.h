#pragma once

#include "platform/capture/settings/CaptureSettings.h"

#include <QString>
#include <QtGlobal>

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

// How long the index of an MP4 recording is kept room for at the front of the file, in
// seconds of index at the muxer's reckoning of 550 bytes a second and track (the index of a
// 30 frames a second picture with its sound grows about a third as fast, so the room lasts
// about three times as long): as long as the disk's free bytes last at bytesPerSecond (the
// recording cannot run longer), no less than an hour and no more than four, and never more
// room than an eighth of the free bytes. tracks is 1 for a picture alone, 2 with sound;
// freeBytes or bytesPerSecond below 1 mean unknown.
qint64 indexReserveFor(qint64 freeBytes, double bytesPerSecond, int tracks);
// The bytes that room takes in the file while it is written (twice the index's room: the
// muxer writes each new index beside the one before, so one is whole at any moment).
qint64 indexReserveBytes(qint64 seconds, int tracks);

// Sets up a muxer made from muxerFactory(method) for a live recording, which may be cut off.
// MP4 keeps room for its index (moov) for indexReserveSeconds at the front of the file and
// writes the index there every half second: a file whose process was killed holds an index of
// all but its last half second, and a normal stop leaves an ordinary file with its index first.
// Matroska plays as it is written anyway.
void setUpMuxer(GstElement* muxer, TRecordingMethod method, qint64 indexReserveSeconds);

// Seconds of recording the room kept for an MP4 muxer's index still holds, as the muxer
// reckons it from how fast the index has grown so far; -1 for other muxers or before the file
// is begun. Any thread.
qint64 indexRoomLeft(GstElement* muxer);

// How often a live MP4 recording's index is written: with the frames on their way to the file,
// a kill loses well under a second. (The index of four hours is a few megabytes, rewritten in
// the same place of the file, which the kernel writes out once every few seconds.)
constexpr qint64 IndexUpdateMs = 500;
// The index room a live recording stops at, cleanly, before it runs out (in seconds of
// recording; checked every few seconds).
constexpr qint64 IndexRoomMargin = 30;

} // namespace Containers
