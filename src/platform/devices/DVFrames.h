#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <cstddef>

// The frames of a DV (IEC 61834, 25 Mbit/s) stream as a camcorder sends them over FireWire:
// 10 (525/60) or 12 (625/50) DIF sequences of 150 DIF blocks of 80 bytes each.
namespace DVFrames {

constexpr std::size_t blockSize = 80;
constexpr int blocksPerSequence = 150;
constexpr std::size_t palFrameSize = 12 * blocksPerSequence * blockSize;  // 144000
constexpr std::size_t ntscFrameSize = 10 * blocksPerSequence * blockSize; // 120000

// A tape position as the camcorder's time code counts it.
struct TimeCode {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    static TimeCode fromFrames(qint64 frame, int framesPerSecond);
    qint64 toFrames(int framesPerSecond) const;
    bool operator==(const TimeCode&) const = default;
};

// Writes the time code into every time code pack of the frame's subcode; false when the
// frame has none (or is no whole DV frame).
bool setTimeCode(unsigned char* frame, std::size_t size, const TimeCode& timeCode);
// The time code of the frame's first time code pack; false when it has none.
bool timeCodeOf(const unsigned char* frame, std::size_t size, TimeCode* timeCode);

// The date and time the frame was recorded, as the camcorder's clock read then (its recording
// date and time packs): a date and time without a zone, handed over as UTC so that nothing
// shifts it. Writing fills every such pack of the frame's subcode and video auxiliary data;
// false when it has none. Reading takes the first pack pair that holds a valid date and time.
bool setRecordingTime(unsigned char* frame, std::size_t size, const QDateTime& recorded);
bool recordingTimeOf(const unsigned char* frame, std::size_t size, QDateTime* recorded);

// Marks (or unmarks) the frame as the first of a recording, as a camcorder marks the frame
// where recording began (the recording start point of the audio auxiliary data's source
// control packs); false when the frame has no such pack.
bool setRecordingStart(unsigned char* frame, std::size_t size, bool start);
// Makes the frame's time code and recording date unreadable ("unknown" in every pack), as
// the frames a camcorder plays off blank tape are.
void clearSubcode(unsigned char* frame, std::size_t size);
// Sets the picture's display format in the video auxiliary data's source control packs:
// 16:9 when wide, else 4:3.
bool setWide(unsigned char* frame, std::size_t size, bool wide);

// Everything the subcode and auxiliary data of one frame say about where it sits on the
// tape, read in one pass. A pack whose DIF block is damaged is not read: what it says might
// be garbage.
struct FrameInfo {
    bool wholeFrame = false;
    int brokenBlocks = 0;
    // Blocks of the subcode, video and audio auxiliary data that are damaged.
    int brokenAuxBlocks = 0;
    bool hasTimeCode = false;
    bool dropFrame = false;
    TimeCode timeCode;
    QDateTime recorded;          // invalid when the frame does not say
    bool recordingStart = false; // the first frame of a recording
    int displayFormat = -1;      // 0 4:3, 2 16:9 ... (the packs' display mode); -1 unknown
    int audioFormat = -1; // sampling rate, quantisation and channel mode as one value; -1 unknown
    bool wide() const { return displayFormat == 2 || displayFormat == 7; }
};
FrameInfo frameInfo(const unsigned char* frame, std::size_t size);

// The frame rate of a whole DV frame by its size (25 or 30000/1001); 0 for anything else.
int frameRateNumerator(std::size_t size);
int frameRateDenominator(std::size_t size);
// Whether the time code counts in drop-frame mode (525/60 only).
bool dropFrameTimeCode(const unsigned char* frame, std::size_t size);

// DIF blocks whose identification does not fit their place in the frame (a block damaged on
// the tape or on the bus). A buffer that is no whole DV frame counts as one broken block.
int brokenBlocks(const unsigned char* frame, std::size_t size);

// Makes one DIF block of the frame unrecognisable, as a dropout on the tape does (tests and
// the simulated camcorder's fault injection). block counts from the frame's start.
void damageBlock(unsigned char* frame, std::size_t size, int block);

} // namespace DVFrames
