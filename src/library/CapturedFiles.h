#pragma once

#include "core/Mode.h"

#include <QString>

// The rules that tell recordings, their posters and snapshots apart by name, shared by the
// main window and the media library. Names are compared by their last four characters, as
// the files are written by the capture engine ("File061226_140509_042.avi"). No widgets.

enum class FileKind { Image, Video, Other };

// ".JPG" and ".BMP" are images; ".AVI", ".WMV", ".MPG", ".ASF", ".MP4" and ".MKV" are videos;
// anything else (".jpeg", ".mpeg" included) is other. Letter case ignored.
FileKind FileKindOf(const QString& fileName);

// The poster a recording has beside it: its name with the last four characters replaced by
// ".jpg".
QString PosterFileFor(const QString& recording);

// The poster of a video when it exists, else empty.
QString FindPoster(const QString& video);

// True when a video with the picture's base name (".avi", ".wmv", ".asf", ".mpg", ".mp4" or
// ".mkv") exists
// in the same folder: the picture is that video's poster.
bool FindVideoForPoster(const QString& picture);

// The snapshot is the poster of the recording just started, whose video file may not exist
// yet: equal names less their last four characters, letter case ignored.
bool IsPosterOfRecording(const QString& picture, const QString& lastRecording);

// A finished recording is appended when the filter admits videos and its folder is the
// engine's storage folder (letter case ignored).
bool RecordingBelongsInView(const QString& recording, quint8 filter, const QString& storagePath);

// A finished picture is appended when it is no poster (of an existing video or of the
// recording just started) and the filter admits pictures.
bool SnapshotBelongsInView(const QString& picture, quint8 filter, const QString& lastRecording);

// A finished picture is a poster (and never listed as a picture of its own).
bool IsPoster(const QString& picture, const QString& lastRecording);
