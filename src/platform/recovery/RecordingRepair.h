#pragma once

#include <QString>
#include <chrono>
#include <functional>

// Rebuilds a recording that was cut off before its muxer finished it (the process killed, the
// power gone): an AVI without its index and frame counts, or an ASF without its header's counts
// and its index (see AsfRepair). What reached the disk is written again, untouched, into a new
// file beside it, which replaces the old one only once it has been read back complete.
// Blocking: runs on a worker thread, never the UI thread.
class RecordingRepair {
public:
    enum class Outcome {
        Complete, // the file was finished already; left as it is
        Repaired, // replaced by a complete copy with every frame and sample that was there
        Failed,   // left as it is (nothing readable, or the copy could not be made)
    };

    // AVI and ASF files (told by their content, not their name); file must be a regular file.
    // MP4 and Matroska files are Complete as they are: they play up to where they were cut off.
    // cancelled is asked now and then; when it holds, the repair stops and the file stays as it
    // was.
    static Outcome repair(const QString& file, QString* error,
                          const std::function<bool()>& cancelled = {});

    // Whether an AVI file carries what its muxer writes when it finishes: chunk sizes that
    // add up to the file and a frame count. Reads the first bytes only.
    static bool isFinishedAvi(const QString& file);

    // Whether an AVI or ASF file (told by its content) is as its muxer leaves it when it
    // finishes, so that it needs no repair. Reads the headers only.
    static bool isFinished(const QString& file);

    // The length (ns) an independent reader (GStreamer's discoverer) finds in a file; -1 with
    // a reason when it cannot read it.
    static qint64 statedDuration(const QString& file, QString* error);

    // A repair that makes no progress for this long has hung on a damaged file and fails.
    static constexpr std::chrono::seconds stallBound{30};
};
