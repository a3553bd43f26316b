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
