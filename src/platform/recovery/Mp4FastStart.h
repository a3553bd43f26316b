#pragma once

#include <QString>
#include <chrono>

// Lays out a finished MP4 file as players like it best: the file type, the index (moov), then
// the media data, nothing unused in between (boxes of their own kind, "uuid", go between the
// index and the media data). A recording is written with room for its index kept at
// the front (see Containers::setUpMuxer), which the finished file no longer needs; a file
// written with its index at the end gets it moved to the front. The file is rewritten into a
// hidden copy beside it that replaces it in one step, so a process cut off meanwhile leaves
// the file as it was. Blocking file work, bounded by a time budget; any thread.
namespace Mp4FastStart {

enum class Outcome {
    Rewritten,     // the file is laid out anew
    AlreadyTight,  // nothing to gain: the index is first and less than a block is unused
    NotApplicable, // not an MP4 file of this kind (fragments, boxes we do not know, no index)
    OutOfTime,     // the copy would have taken longer than the budget: the file is as it was
    Failed,        // the file could not be read or the copy written: the file is as it was
};

// Bytes left unused between the index and the media data before a rewrite is worth it.
constexpr qint64 WorthRewriting = 4096;

// With largestMediaData at 0 or more, a file with more media data than that is left as it
// is (OutOfTime): its copy, and the copy's way to the disk, would take too long.
Outcome rewrite(const QString& file, std::chrono::milliseconds budget, QString* error = nullptr,
                qint64 largestMediaData = -1);

} // namespace Mp4FastStart
