#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The tape transport of a DV camcorder, driven with the AV/C commands of its tape recorder
// (VCR) subunit: a command is an opcode (play, record, wind) with an operand (forward,
// pause, fastest reverse, ...); the transport state reads back as the same pair.
namespace Avc {
constexpr quint8 Record = 0xc2;
constexpr quint8 Play = 0xc3;
constexpr quint8 Wind = 0xc4;
constexpr quint8 LoadMedium = 0xc1;

constexpr quint8 PlayNextFrame = 0x30;
constexpr quint8 PlaySlowestForward = 0x31;
constexpr quint8 PlayX1Forward = 0x38;
constexpr quint8 PlayFastForward1 = 0x39;
constexpr quint8 PlayFastestForward = 0x3f;
constexpr quint8 PlayPreviousFrame = 0x40;
constexpr quint8 PlaySlowestReverse = 0x41;
constexpr quint8 PlayX1Reverse = 0x48;
constexpr quint8 PlayFastestReverse = 0x4f;
constexpr quint8 PlayReverse = 0x65;
constexpr quint8 PlayReversePause = 0x6d;
constexpr quint8 PlayForward = 0x75;
constexpr quint8 PlayForwardPause = 0x7d;
constexpr quint8 RecordRecord = 0x75;
constexpr quint8 RecordPause = 0x7d;
constexpr quint8 WindHighSpeedRewind = 0x45;
constexpr quint8 WindStop = 0x60;
constexpr quint8 WindRewind = 0x65;
constexpr quint8 WindFastForward = 0x75;
} // namespace Avc

struct AvcVcrCommand {
    quint8 opcode = 0;
    quint8 operand = 0;
    bool operator==(const AvcVcrCommand&) const = default;
};

// The commands of the DV command menu, by their index (0 play ... 15 play slowest reverse),
// each one or two AV/C commands sent in order; empty for an index outside 0..15.
QList<AvcVcrCommand> avcCommandsFor(int commandIndex);

// What the transport reports: its mode as an AV/C pair, and the time code under the head.
struct TapeStatus {
    bool known = false;       // false when the camcorder did not answer
    AvcVcrCommand mode;       // the transport state as the camcorder reports it
    qint64 position = -1;     // frames from the tape's start, -1 when unknown
    int framesPerSecond = 25; // how the position counts
    bool atEnd = false;       // the tape has run to its end
    bool operator==(const TapeStatus&) const = default;
};

// A short name of a transport mode ("play", "stop", "fast forward", ...).
QString describeTapeMode(const AvcVcrCommand& mode);

// One camcorder's transport. Commands come from the UI thread; the status is read on a worker
// thread (a camcorder can take seconds to answer), so implementations take both from any
// thread, one call at a time.
class TapeTransport {
public:
    virtual ~TapeTransport() = default;
    // True when the camcorder accepted the command.
    virtual bool send(const AvcVcrCommand& command) = 0;
    virtual TapeStatus status() = 0;
};
