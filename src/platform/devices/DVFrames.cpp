#include "platform/devices/DVFrames.h"

#include <cstring>

namespace DVFrames {

namespace {

// Section types of the DIF blocks (the top three bits of a block's first byte).
enum Section { Header = 0, Subcode = 1, VAux = 2, Audio = 3, Video = 4 };

bool wholeFrame(std::size_t size) {
    return size == palFrameSize || size == ntscFrameSize;
}

// The section a block has at its place in a DIF sequence: the header, two subcode and three
// VAUX blocks, then 135 video blocks with an audio block before every 15.
Section sectionAt(int index) {
    if (index == 0)
        return Header;
    if (index < 3)
        return Subcode;
    if (index < 6)
        return VAux;
    return (index - 6) % 16 == 0 ? Audio : Video;
}

int bcd(int value) {
    return ((value / 10) << 4) | (value % 10);
}

int fromBcd(int tens, int units) {
    return tens * 10 + units;
}

// Calls f with the five bytes of each subcode pack of the frame.
template <typename F> void forEachSubcodePack(unsigned char* frame, std::size_t size, F&& f) {
    const int sequences = int(size / (blocksPerSequence * blockSize));
    for (int seq = 0; seq < sequences; ++seq) {
        for (int b = 1; b <= 2; ++b) {
            unsigned char* block = frame + (std::size_t(seq) * blocksPerSequence + b) * blockSize;
            // Six sync blocks of eight bytes after the three ID bytes: two ID bytes, one
            // reserved byte, then the five-byte pack.
            for (int s = 0; s < 6; ++s) {
                if (!f(block + 3 + s * 8 + 3))
                    return;
            }
        }
    }
}

// Calls f with the five bytes of each pack of the frame's video auxiliary (VAUX) blocks:
// fifteen packs after the three ID bytes of each of the three blocks.
template <typename F> void forEachVAuxPack(unsigned char* frame, std::size_t size, F&& f) {
    const int sequences = int(size / (blocksPerSequence * blockSize));
    for (int seq = 0; seq < sequences; ++seq) {
        for (int b = 3; b <= 5; ++b) {
            unsigned char* block = frame + (std::size_t(seq) * blocksPerSequence + b) * blockSize;
            for (int p = 0; p < 15; ++p) {
                if (!f(block + 3 + p * 5))
                    return;
            }
        }
    }
}

template <typename F> void forEachPack(unsigned char* frame, std::size_t size, F&& f) {
    bool goOn = true;
    const auto visit = [&](unsigned char* pack) { return goOn = f(pack); };
    forEachSubcodePack(frame, size, visit);
    if (goOn)
        forEachVAuxPack(frame, size, visit);
}

// Calls f with the five-byte pack at the head of each audio block of the frame, and whether
// that block's identification is intact.
template <typename F> void forEachAAuxPack(unsigned char* frame, std::size_t size, F&& f) {
    const int sequences = int(size / (blocksPerSequence * blockSize));
    for (int seq = 0; seq < sequences; ++seq) {
        for (int b = 6; b < blocksPerSequence; b += 16) {
            unsigned char* block = frame + (std::size_t(seq) * blocksPerSequence + b) * blockSize;
            if (!f(block + 3))
                return;
        }
    }
}

bool intactBlock(const unsigned char* frame, int seq, int index) {
    const unsigned char* id = frame + (std::size_t(seq) * blocksPerSequence + index) * blockSize;
    return (id[0] >> 5) == sectionAt(index) && (id[1] >> 4) == seq;
}

constexpr unsigned char timeCodePack = 0x13;
constexpr unsigned char audioSourcePack = 0x50;
constexpr unsigned char audioControlPack = 0x51;
constexpr unsigned char videoControlPack = 0x61;
constexpr unsigned char recordingDatePack = 0x62;
constexpr unsigned char recordingTimePack = 0x63;

// Two-digit years: DV came out in 1995.
int fullYear(int twoDigits) {
    return twoDigits >= 90 ? 1900 + twoDigits : 2000 + twoDigits;
}

QDate dateOf(const unsigned char* pack) {
    const int day = fromBcd((pack[2] >> 4) & 0x3, pack[2] & 0xf);
    const int month = fromBcd((pack[3] >> 4) & 0x1, pack[3] & 0xf);
    const int year = fromBcd((pack[4] >> 4) & 0xf, pack[4] & 0xf);
    if ((pack[4] & 0xf) > 9 || (pack[4] >> 4) > 9)
        return {};
    return QDate(fullYear(year), month, day); // invalid for the "unknown" fill values
}

QTime timeOf(const unsigned char* pack) {
    if ((pack[2] & 0x7f) == 0x7f || (pack[4] & 0x3f) == 0x3f)
        return {};
    const int seconds = fromBcd((pack[2] >> 4) & 0x7, pack[2] & 0xf);
    const int minutes = fromBcd((pack[3] >> 4) & 0x7, pack[3] & 0xf);
    const int hours = fromBcd((pack[4] >> 4) & 0x3, pack[4] & 0xf);
    return QTime(hours, minutes, seconds);
}

} // namespace

TimeCode TimeCode::fromFrames(qint64 frame, int framesPerSecond) {
    TimeCode t;
    if (frame < 0 || framesPerSecond <= 0)
        return t;
    t.frames = int(frame % framesPerSecond);
    const qint64 seconds = frame / framesPerSecond;
    t.seconds = int(seconds % 60);
    t.minutes = int(seconds / 60 % 60);
    t.hours = int(seconds / 3600 % 24);
    return t;
}

qint64 TimeCode::toFrames(int framesPerSecond) const {
    return ((qint64(hours) * 60 + minutes) * 60 + seconds) * framesPerSecond + frames;
}

bool setTimeCode(unsigned char* frame, std::size_t size, const TimeCode& t) {
    if (!wholeFrame(size))
        return false;
    bool found = false;
    forEachSubcodePack(frame, size, [&](unsigned char* pack) {
        if (pack[0] != timeCodePack)
            return true;
        // The flag bits above each value (colour frame, drop frame, binary group flags)
        // are kept as the camcorder set them.
        pack[1] = (pack[1] & 0xc0) | bcd(t.frames);
        pack[2] = (pack[2] & 0x80) | bcd(t.seconds);
        pack[3] = (pack[3] & 0x80) | bcd(t.minutes);
        pack[4] = (pack[4] & 0xc0) | bcd(t.hours);
        found = true;
        return true;
    });
    return found;
}

bool timeCodeOf(const unsigned char* frame, std::size_t size, TimeCode* t) {
    if (!wholeFrame(size))
        return false;
    bool found = false;
    forEachSubcodePack(const_cast<unsigned char*>(frame), size, [&](unsigned char* pack) {
        if (pack[0] != timeCodePack || pack[1] == 0xff)
            return true;
        t->frames = fromBcd((pack[1] >> 4) & 0x3, pack[1] & 0xf);
        t->seconds = fromBcd((pack[2] >> 4) & 0x7, pack[2] & 0xf);
        t->minutes = fromBcd((pack[3] >> 4) & 0x7, pack[3] & 0xf);
        t->hours = fromBcd((pack[4] >> 4) & 0x3, pack[4] & 0xf);
        found = true;
        return false;
    });
    return found;
}

bool setRecordingTime(unsigned char* frame, std::size_t size, const QDateTime& recorded) {
    if (!wholeFrame(size) || !recorded.isValid())
        return false;
    const QDate d = recorded.date();
    const QTime t = recorded.time();
    bool found = false;
    forEachPack(frame, size, [&](unsigned char* pack) {
        if (pack[0] == recordingDatePack) {
            // The time zone byte is kept; the week day goes with the date.
            pack[2] = 0xc0 | bcd(d.day());
            pack[3] = ((d.dayOfWeek() % 7) << 5) | bcd(d.month());
            pack[4] = bcd(d.year() % 100);
            found = true;
        } else if (pack[0] == recordingTimePack) {
            // The frame count of the recording time is left unknown, as camcorders do.
            pack[1] = 0xff;
            pack[2] = 0x80 | bcd(t.second());
            pack[3] = 0x80 | bcd(t.minute());
            pack[4] = 0xc0 | bcd(t.hour());
            found = true;
        }
        return true;
    });
    return found;
}

bool recordingTimeOf(const unsigned char* frame, std::size_t size, QDateTime* recorded) {
    if (!wholeFrame(size))
        return false;
    QDate date;
    QTime time;
    forEachPack(const_cast<unsigned char*>(frame), size, [&](unsigned char* pack) {
        if (pack[0] == recordingDatePack && !date.isValid())
            date = dateOf(pack);
        else if (pack[0] == recordingTimePack && !time.isValid())
            time = timeOf(pack);
        return !(date.isValid() && time.isValid());
    });
    if (!date.isValid() || !time.isValid())
        return false;
    *recorded = QDateTime(date, time, Qt::UTC);
    return true;
}

bool setRecordingStart(unsigned char* frame, std::size_t size, bool start) {
    if (!wholeFrame(size))
        return false;
    bool found = false;
    forEachAAuxPack(frame, size, [&](unsigned char* pack) {
        if (pack[0] == audioControlPack) {
            // The bit is clear at a start point.
            pack[2] = start ? (pack[2] & 0x7f) : (pack[2] | 0x80);
            found = true;
        }
        return true;
    });
    return found;
}

void clearSubcode(unsigned char* frame, std::size_t size) {
    if (!wholeFrame(size))
        return;
    forEachPack(frame, size, [&](unsigned char* pack) {
        if (pack[0] == timeCodePack || pack[0] == recordingDatePack || pack[0] == recordingTimePack)
            memset(pack + 1, 0xff, 4);
        return true;
    });
}

bool setWide(unsigned char* frame, std::size_t size, bool wide) {
    if (!wholeFrame(size))
        return false;
    bool found = false;
    forEachVAuxPack(frame, size, [&](unsigned char* pack) {
        if (pack[0] == videoControlPack) {
            pack[2] = (pack[2] & 0xf8) | (wide ? 0x02 : 0x00);
            found = true;
        }
        return true;
    });
    return found;
}

FrameInfo frameInfo(const unsigned char* frame, std::size_t size) {
    FrameInfo info;
    info.wholeFrame = wholeFrame(size);
    if (!info.wholeFrame) {
        info.brokenBlocks = 1;
        return info;
    }
    auto* data = const_cast<unsigned char*>(frame);
    const int sequences = int(size / (blocksPerSequence * blockSize));
    for (int seq = 0; seq < sequences; ++seq) {
        for (int b = 0; b < blocksPerSequence; ++b) {
            if (intactBlock(frame, seq, b))
                continue;
            ++info.brokenBlocks;
            const Section section = sectionAt(b);
            if (section == Subcode || section == VAux || section == Audio)
                ++info.brokenAuxBlocks;
        }
    }
    // Nothing of a frame with damaged auxiliary blocks is trusted: a dropout that spares the
    // block identifications can still have garbled the packs beside them.
    if (info.brokenAuxBlocks > 0)
        return info;
    info.hasTimeCode = timeCodeOf(frame, size, &info.timeCode);
    info.dropFrame = dropFrameTimeCode(frame, size);
    if (!recordingTimeOf(frame, size, &info.recorded) || info.recorded.toMSecsSinceEpoch() < 0)
        info.recorded = QDateTime();
    bool control = false, source = false;
    forEachAAuxPack(data, size, [&](unsigned char* pack) {
        if (pack[0] == audioControlPack && !control) {
            control = true;
            info.recordingStart = (pack[2] & 0x80) == 0;
        } else if (pack[0] == audioSourcePack && !source) {
            source = true;
            // Channel mode, the 50/60 system, sampling rate and quantisation.
            info.audioFormat =
                ((pack[2] & 0x3f) << 16) | ((pack[3] & 0x20) << 8) | (pack[4] & 0x3f);
        }
        return !(control && source);
    });
    forEachVAuxPack(data, size, [&](unsigned char* pack) {
        if (pack[0] != videoControlPack)
            return true;
        info.displayFormat = pack[2] & 0x07;
        return false;
    });
    return info;
}

int frameRateNumerator(std::size_t size) {
    return size == palFrameSize ? 25 : size == ntscFrameSize ? 30000 : 0;
}

int frameRateDenominator(std::size_t size) {
    return size == ntscFrameSize ? 1001 : 1;
}

bool dropFrameTimeCode(const unsigned char* frame, std::size_t size) {
    if (size != ntscFrameSize)
        return false;
    bool drop = false;
    forEachSubcodePack(const_cast<unsigned char*>(frame), size, [&](unsigned char* pack) {
        if (pack[0] != timeCodePack || pack[1] == 0xff)
            return true;
        drop = (pack[1] & 0x40) != 0;
        return false;
    });
    return drop;
}

int brokenBlocks(const unsigned char* frame, std::size_t size) {
    if (!wholeFrame(size))
        return 1;
    int broken = 0;
    const int sequences = int(size / (blocksPerSequence * blockSize));
    for (int seq = 0; seq < sequences; ++seq) {
        for (int b = 0; b < blocksPerSequence; ++b) {
            const unsigned char* id =
                frame + (std::size_t(seq) * blocksPerSequence + b) * blockSize;
            const bool fits = (id[0] >> 5) == sectionAt(b) && (id[1] >> 4) == seq;
            broken += fits ? 0 : 1;
        }
    }
    return broken;
}

void damageBlock(unsigned char* frame, std::size_t size, int block) {
    const std::size_t offset = std::size_t(block) * blockSize;
    if (block < 0 || offset + blockSize > size)
        return;
    // Section type 7 does not exist; the sequence number is out of range too.
    frame[offset] = 0xff;
    frame[offset + 1] = 0xff;
}

} // namespace DVFrames
