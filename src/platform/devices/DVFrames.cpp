#include "platform/devices/DVFrames.h"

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
        if (pack[0] != 0x13)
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
        if (pack[0] != 0x13 || pack[1] == 0xff)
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
