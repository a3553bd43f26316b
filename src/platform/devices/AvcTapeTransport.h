#pragma once

#include "platform/devices/TapeTransport.h"

// The tape transport of a FireWire camcorder, reached with AV/C commands through libavc1394.
// The camcorder is found by its GUID for every command, so a bus reset that gives it another
// node number does not lose it.
class AvcTapeTransport : public TapeTransport {
public:
    explicit AvcTapeTransport(quint64 guid) : m_guid(guid) {}
    bool send(const AvcVcrCommand& command) override;
    TapeStatus status() override;

private:
    quint64 m_guid;
};
