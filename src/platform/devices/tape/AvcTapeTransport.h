#pragma once

#include "platform/devices/tape/AvcTransportState.h"
#include "platform/devices/tape/TapeTransport.h"

#include <QString>
#include <memory>
#include <mutex>

// The way to one camcorder's AV/C unit on the FireWire buses (libraw1394 and libavc1394 on a
// real bus; tests put their own in its place). Called under the transport's lock.
class AvcLink {
public:
    virtual ~AvcLink() = default;
    // Looks for the camcorder on every port and node, reading each node's configuration ROM:
    // slow on a busy bus. False when it is not there.
    virtual bool find(quint64 guid) = 0;
    // True once for each bus reset seen since the last call: node numbers may have changed.
    virtual bool busWasReset() = 0;
    // One AV/C transaction with the camcorder found last; the answer's quadlet, 0 when none
    // came.
    virtual quint32 transaction(quint32 command) = 0;
    // The time code under the head as "hh:mm:ss:ff"; empty when the camcorder does not say.
    virtual QString timeCode() = 0;
};

std::unique_ptr<AvcLink> makeRaw1394Link();

// The tape transport of a FireWire camcorder, reached with AV/C commands. The camcorder is
// looked up by its GUID once, and again only after a bus reset (which can give it another node
// number, or take it away); between resets every call is one transaction or two.
class AvcTapeTransport : public TapeTransport {
public:
    explicit AvcTapeTransport(quint64 guid, std::unique_ptr<AvcLink> link = makeRaw1394Link());
    bool send(const AvcVcrCommand& command) override;
    TapeStatus status() override;

    // How often the buses were searched for the camcorder (tests).
    int searches() const;

    // The command quadlets of the tape recorder subunit.
    static quint32 controlCommand(const AvcVcrCommand& command);
    static quint32 transportStateInquiry();

private:
    bool reachable(); // under m_lock

    mutable std::mutex m_lock;
    quint64 m_guid;
    std::unique_ptr<AvcLink> m_link;
    AvcTransportState m_state;
    bool m_searched = false;
    bool m_found = false;
    int m_searches = 0;
};
