#pragma once

// The engine's small value types, shared by its parts without pulling in the engine itself.

#include <QMetaType>
#include <QtGlobal>
#include <functional>

class QPainter;

// What the per-frame drawing handler learns about the frame it draws on.
struct TFrameInfo {
    qint64 FrameNumber = 0; // frames since the stream started
    qint64 FrameTime = 0;   // stream time in 100 ns units
    int Width = 0;
    int Height = 0;
};

// Progress record of the second (re-encoding) pass; the percentage comes first.
struct TReencodingProgress {
    int Percent = 0;
    qint64 FramesDone = 0;
    qint64 FramesTotal = 0;
};

// Where a recording stands: how long it is so far and the frames it lost, by cause. Frames
// lost are frames missing from the file (source), or not shown (display).
struct RecordingStatus {
    bool recording = false;
    qint64 elapsed = 0;          // 100 ns units of video recorded
    qint64 droppedBySource = 0;  // frames the device never delivered
    qint64 droppedByDisplay = 0; // frames the display had no time for
    qint64 droppedByWriter = 0;  // frames the file branch left out
    // The room left on the recording's disk, while recording: the bytes free and the rate the
    // file grows at (bytes a second, measured over its last seconds), as of the last sample
    // (taken every few seconds); -1 and 0 while unknown. secondsLeft is the free space as
    // time at that rate, -1 while unknown.
    qint64 diskFree = -1;
    double bytesPerSecond = 0;
    qint64 secondsLeft = -1;
    qint64 dropped() const { return droppedBySource + droppedByDisplay + droppedByWriter; }
};

// Why a recording did not start, or ended before it was asked to.
enum class RecordingFault {
    None,
    FolderMissing,     // the storage folder does not exist
    FolderNotWritable, // no file can be made in the storage folder
    NameTooLong,       // the file name is longer than the file system allows
    DeviceFailed,      // the device or the stream could not be started
    DeviceLost,        // the device stopped delivering
    DiskFull,          // no room is left for the file
    WriteFailed,       // the file could not be written further
    FormatRefused,     // the encoder or muxer does not take the stream as the device sends it
};
Q_DECLARE_METATYPE(RecordingFault)

// Kind of a capture device as the engine sees it.
enum class DeviceKind { DVCamcorder, TVTuner, Other, TVAudio, Audio };

// Draws on a frame on the streaming thread, with a painter in frame pixel coordinates; valid
// only during the call.
using FrameOverlayHandler = std::function<void(QPainter& dc, const TFrameInfo& info)>;
