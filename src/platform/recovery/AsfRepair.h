#pragma once

#include "platform/recovery/RecordingRepair.h"

#include <QIODevice>
#include <QString>
#include <functional>

// Finishes an ASF recording that was cut off before its muxer came back to the header: the
// header then states no file size, no packets and no length, the data object has no size, and
// the key frame index after the data is missing. The copy keeps the header's objects and every
// data packet that reached the disk whole, byte for byte, and states what the muxer states when
// it finishes: the file's size, the number of packets, the play and send durations (from the
// payloads' presentation times), a file that is not broadcast but seekable, the data object's
// size and count, and an index of the video's key frames for every second so players can seek.
// Everything is read from the file itself, each field checked against the bounds of what holds
// it; a file that does not add up is left as it is, with the reason. Blocking: the repair's
// worker thread.
class AsfRepair {
public:
    // file is a regular file starting with an ASF header. Complete when its header already
    // states its packets and size; Repaired once a copy was read back with the length of what
    // reached the disk and put in its place; Failed with a reason otherwise, the file untouched.
    // cancelled is asked between reads; when it holds, the repair fails and the file stays.
    static RecordingRepair::Outcome repair(const QString& file, QString* error,
                                           const std::function<bool()>& cancelled = {});

    // Whether the muxer finished the file in `in`: its header states the packets and the size
    // that are there. Reads the header only.
    static bool isFinished(QIODevice& in);

    // What rebuild() wrote.
    struct Rebuilt {
        quint64 packets = 0; // whole data packets, as they were
        qint64 lengthMs = 0; // the length stated: to the end of the video or the sound,
                             // whichever is later, without the preroll
    };
    // The file work of repair(): reads an ASF file from in and writes the finished file to out
    // (empty and seekable). False with a reason when in does not add up or out takes no more;
    // out then holds a part of the copy. Nothing is decoded and no other reader asked.
    static bool rebuild(QIODevice& in, QIODevice& out, Rebuilt* result, QString* reason,
                        const std::function<bool()>& cancelled = {});

    // The index steps: one entry per this many 100 ns units of presentation time.
    static constexpr qint64 indexInterval = 10'000'000;
};
