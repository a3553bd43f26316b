#pragma once

#include "platform/devices/tape/TapeTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <gst/gst.h>

// The simulated Test Camcorder: a DV camcorder in player mode as it sends over FireWire, a
// DV system stream (PAL 720 x 576 at 25 frames a second, 48 kHz stereo PCM in the frames)
// read from the tape of SimulatedTape::instance(). Its picture names the transport state
// (play, stop, freeze, wind, cue, record) and the subcode of every frame carries the tape's
// time code, which runs while the tape moves, and the date and time it was recorded.
namespace SimulatedCamcorder {

constexpr int width = 720;
constexpr int height = 576;
constexpr int framesPerSecond = 25;

// A live bin with one "src" pad: video/x-dv, systemstream=true. failAfter > 0: after that
// many frames it fails like an unplugged camcorder.
GstElement* createSource(int failAfter);

// When the frame at a position of a one-take tape (SimulatedTape::reset) was recorded: the
// take started on 9 July 2004 at 13:05:06 (a date and time without a zone, as UTC).
QDateTime recordingTimeAt(qint64 position);

// The words the picture shows for a transport mode.
QString pictureLabel(const AvcVcrCommand& mode);

// Fault injection (tests): every nth frame sent has one damaged DIF block; 0 turns it off.
void setDamageEvery(int frames);
// The MD5 sums of the frames sent, in order, while keeping is on (tests and benchmarks:
// a recording compares its frames with them). Turning it on clears the list.
void keepChecksums(bool on);
QList<QByteArray> sentChecksums();
// The tape position of each of those frames.
QList<qint64> sentPositions();
// For each of those frames, whether it was a recorded frame of the tape played forward at
// normal speed (not blank tape, not a stopped, paused or winding tape's picture).
QList<bool> sentPlayed();

} // namespace SimulatedCamcorder
