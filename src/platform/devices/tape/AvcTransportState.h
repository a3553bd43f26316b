#pragma once

#include "platform/devices/tape/TapeTransport.h"

// Reads a camcorder's answers to the AV/C transport state inquiry (a STATUS command of the
// tape recorder subunit, opcode TRANSPORT STATE): the answer's opcode names the transport's
// mode (load medium, record, play, wind), its operand the state within it, as the control
// command of that mode would set it.
//
// The answer has no value of its own for the end of the tape: a camcorder whose tape runs out
// stops (some rewind) by itself. So the end is read from the states in turn: the transport was
// seen moving forward (playing, recording, winding or cueing forward) while nothing told it to
// do otherwise, and then reports stop or rewind without a command in between. The end holds
// until the next command. A stop pressed on the camcorder itself while it plays reads the same.
//
// Used by one thread at a time (the transport's lock).
class AvcTransportState {
public:
    // A command the camcorder accepted: the transport does that from now on.
    void commanded(const AvcVcrCommand& command);
    // The status read from the answer quadlet; known only for a stable answer of the tape
    // recorder subunit naming one of the four modes. The position stays unknown here.
    TapeStatus read(quint32 response);

    // Whether a mode moves the tape forward.
    static bool movesForward(const AvcVcrCommand& mode);

private:
    bool m_forwardExpected = true; // no command yet: whatever the camcorder does is its own
    bool m_seenMoving = false;
    bool m_atEnd = false;
};
