/*
 * Decodes one transport state answer quadlet into a TapeStatus and tracks, across calls, whether a
 * forward movement ended in a stop or rewind that no command asked for. commanded() must be called
 * for each accepted command, so that a commanded stop is not taken for the tape's end.
 */
#include "platform/devices/tape/AvcTransportState.h"

namespace {

// The answer's fields: response code, subunit (type and id), opcode, first operand.
constexpr quint32 responseStable = 0x0c;
constexpr quint32 tapeRecorderSubunit0 = 0x20; // subunit type 4 (tape recorder), id 0

} // namespace

// Step and frame-advance operands do not count. For Play, only PlayForward and the operands from
// PlaySlowestForward through PlayFastestForward do, so PlayFastForward1 gives true and
// PlayNextFrame false.
bool AvcTransportState::movesForward(const AvcVcrCommand& mode) {
    using namespace Avc;
    switch (mode.opcode) {
    case Record:
        return mode.operand == RecordRecord;
    case Wind:
        return mode.operand == WindFastForward;
    case Play:
        return mode.operand == PlayForward ||
               (mode.operand > PlayNextFrame && mode.operand <= PlayFastestForward);
    default:
        return false;
    }
}

// A commanded stop clears m_forwardExpected, so the stop it reads back next never sets the end.
void AvcTransportState::commanded(const AvcVcrCommand& command) {
    m_forwardExpected = movesForward(command);
    m_seenMoving = false;
    m_atEnd = false;
}

TapeStatus AvcTransportState::read(quint32 response) {
    using namespace Avc;
    TapeStatus status;
    const quint32 code = (response >> 24) & 0x0f;
    const quint32 subunit = (response >> 16) & 0xff;
    const AvcVcrCommand mode{quint8((response >> 8) & 0xff), quint8(response & 0xff)};
    const bool knownMode = mode.opcode == LoadMedium || mode.opcode == Record ||
                           mode.opcode == Play || mode.opcode == Wind;
    if (code != responseStable || subunit != tapeRecorderSubunit0 || !knownMode)
        return status;
    status.known = true;
    status.mode = mode;
    if (m_forwardExpected && movesForward(mode))
        m_seenMoving = true;
    const bool stoppedByItself =
        mode.opcode == Wind && (mode.operand == WindStop || mode.operand == WindRewind ||
                                mode.operand == WindHighSpeedRewind);
    if (m_seenMoving && stoppedByItself) {
        m_atEnd = true;
        m_seenMoving = false;
    }
    status.atEnd = m_atEnd;
    return status;
}
