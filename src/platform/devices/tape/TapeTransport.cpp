/*
 * Maps the menu's command indices to AV/C opcode and operand pairs, and names a reported pair for
 * display. Several operands share one value across opcodes (PlayForward, RecordRecord and
 * WindFastForward), so every lookup switches on the opcode first.
 */
#include "platform/devices/tape/TapeTransport.h"

// Thaw and play send the same pair. Only the record strobe yields two commands, which are to be
// sent in the listed order.
QList<AvcVcrCommand> avcCommandsFor(int commandIndex) {
    using namespace Avc;
    switch (commandIndex) {
    case 0: // play
        return {{Play, PlayForward}};
    case 1: // stop
        return {{Wind, WindStop}};
    case 2: // freeze: the picture holds, the tape stays threaded
        // The pause keeps Play as its opcode, so describeTapeMode names it freeze rather than
        // stop.
        return {{Play, PlayForwardPause}};
    case 3: // thaw: plays on from the frozen picture
        return {{Play, PlayForward}};
    case 4: // ff
        return {{Wind, WindFastForward}};
    case 5: // rew
        return {{Wind, WindRewind}};
    case 6: // record
        return {{Record, RecordRecord}};
    case 7: // record freeze
        return {{Record, RecordPause}};
    case 8: // record strobe: a moment of recording, then paused
        return {{Record, RecordRecord}, {Record, RecordPause}};
    case 9: // step forward
        return {{Play, PlayNextFrame}};
    case 10: // step reverse
        return {{Play, PlayPreviousFrame}};
    case 11: // shuttle: cueing forward at the first speed above normal play
        return {{Play, PlayFastForward1}};
    case 12:
        return {{Play, PlayFastestForward}};
    case 13:
        return {{Play, PlaySlowestForward}};
    case 14:
        return {{Play, PlayFastestReverse}};
    case 15:
        return {{Play, PlaySlowestReverse}};
    default:
        return {};
    }
}

// Exact operands are matched first, then the Play operand ranges; a Play operand in none of them
// reads as play.
QString describeTapeMode(const AvcVcrCommand& mode) {
    using namespace Avc;
    switch (mode.opcode) {
    case Wind:
        switch (mode.operand) {
        case WindStop:
            return QStringLiteral("stop");
        case WindRewind:
        case WindHighSpeedRewind:
            return QStringLiteral("rewind");
        case WindFastForward:
            return QStringLiteral("fast forward");
        default:
            return QStringLiteral("wind");
        }
    case Record:
        return mode.operand == RecordPause ? QStringLiteral("record pause")
                                           : QStringLiteral("record");
    case Play:
        switch (mode.operand) {
        case PlayForward:
        case PlayX1Forward:
            return QStringLiteral("play");
        case PlayForwardPause:
        case PlayReversePause:
            return QStringLiteral("freeze");
        case PlayNextFrame:
            return QStringLiteral("step forward");
        case PlayPreviousFrame:
            return QStringLiteral("step reverse");
        case PlayReverse:
        case PlayX1Reverse:
            return QStringLiteral("play reverse");
        default:
            // The ranges exclude the x1 and frame-step operands matched above. PlayFastForward1
            // through PlayFastestForward read as cue forward, and PlaySlowestForward up to just
            // below PlayX1Forward as slow forward. The reverse ranges mirror these around
            // PlayX1Reverse.
            if (mode.operand > PlayX1Forward && mode.operand <= PlayFastestForward)
                return QStringLiteral("cue forward");
            if (mode.operand > PlayNextFrame && mode.operand < PlayX1Forward)
                return QStringLiteral("slow forward");
            if (mode.operand > PlayX1Reverse && mode.operand <= PlayFastestReverse)
                return QStringLiteral("cue reverse");
            if (mode.operand > PlayPreviousFrame && mode.operand < PlayX1Reverse)
                return QStringLiteral("slow reverse");
            return QStringLiteral("play");
        }
    // Any LoadMedium operand reads as no tape.
    case LoadMedium:
        return QStringLiteral("no tape");
    // An opcode outside the four modes; AvcTransportState::read never yields one with known set.
    default:
        return QStringLiteral("unknown");
    }
}
