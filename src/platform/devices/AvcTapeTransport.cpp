/*
 * Controls a FireWire camcorder's tape transport with AV/C VCR commands, finding the camcorder by
 * GUID afresh on each call. Both send and status first run connect, which scans each port's nodes
 * for the GUID and keeps that port's handle; the handle is destroyed when the call returns. send
 * issues a CONTROL command and reports whether it was accepted. status asks for the transport
 * state and, on a stable answer, also reads the time code.
 */
#include "platform/devices/AvcTapeTransport.h"

#include <cstdio>
#include <libavc1394/avc1394.h>
#include <libavc1394/avc1394_vcr.h>
#include <libavc1394/rom1394.h>
#include <libraw1394/raw1394.h>
#include <memory>

namespace {

// Lets unique_ptr destroy raw1394 handles on every return path.
struct HandleFree {
    void operator()(raw1394handle_t handle) const { raw1394_destroy_handle(handle); }
};
using Raw1394Handle = std::unique_ptr<std::remove_pointer_t<raw1394handle_t>, HandleFree>;

// A handle on the port where the camcorder is now, and its node there.
struct Connection {
    Raw1394Handle handle;
    nodeid_t node = 0;
};

// Returns an empty Connection, with a null handle, when no handle opens or no node on any port has
// the GUID; callers test the handle.
Connection connect(quint64 guid) {
    Raw1394Handle probe(raw1394_new_handle());
    if (!probe)
        return {};
    raw1394_portinfo ports[16];
    const int portCount = raw1394_get_port_info(probe.get(), ports, 16);
    // The second bound keeps the loop inside the 16-entry array whatever count the library
    // reports.
    for (int port = 0; port < portCount && port < 16; ++port) {
        Raw1394Handle handle(raw1394_new_handle_on_port(port));
        if (!handle)
            continue;
        const int nodes = raw1394_get_nodecount(handle.get());
        for (int node = 0; node < nodes; ++node) {
            if (rom1394_get_guid(handle.get(), node) == guid)
                return {std::move(handle), nodeid_t(node)};
        }
    }
    return {};
}

// Packs ctype, VCR subunit type, subunit 0, the opcode in bits 8–15 and the operand in the low
// byte into one quadlet.
quadlet_t vcrQuadlet(quint32 ctype, quint8 opcode, quint8 operand) {
    return ctype | AVC1394_SUBUNIT_TYPE_VCR | AVC1394_SUBUNIT_ID_0 | (quadlet_t(opcode) << 8) |
           operand;
}

} // namespace

bool AvcTapeTransport::send(const AvcVcrCommand& command) {
    Connection c = connect(m_guid);
    if (!c.handle)
        return false;
    const quadlet_t response =
        avc1394_transaction(c.handle.get(), c.node,
                            vcrQuadlet(AVC1394_CTYPE_CONTROL, command.opcode, command.operand), 2);
    // Only the response-code field (bits 24–27) is compared.
    return (response & 0x0f000000) == AVC1394_RESPONSE_ACCEPTED;
}

TapeStatus AvcTapeTransport::status() {
    TapeStatus status;
    Connection c = connect(m_guid);
    if (!c.handle)
        return status;
    const quadlet_t response = avc1394_transaction(
        c.handle.get(), c.node,
        vcrQuadlet(AVC1394_CTYPE_STATUS, AVC1394_VCR_COMMAND_TRANSPORT_STATE >> 8,
                   AVC1394_VCR_OPERAND_TRANSPORT_STATE),
        2);
    if ((response & 0x0f000000) != AVC1394_RESPONSE_STABLE)
        return status;
    status.known = true;
    status.mode.opcode = quint8((response >> 8) & 0xff);
    status.mode.operand = quint8(response & 0xff);
    // The time code reads as "hh:mm:ss:ff", at 25 or 30 frames a second by the camcorder's
    // system, which the reading does not tell; counted at 30 it reads back as it came.
    char text[16] = {};
    if (avc1394_vcr_get_timecode2(c.handle.get(), c.node, text) == 0) {
        int h = 0, m = 0, s = 0, f = 0;
        if (std::sscanf(text, "%d:%d:%d:%d", &h, &m, &s, &f) == 4)
            status.position = ((qint64(h) * 60 + m) * 60 + s) * 30 + f;
        status.framesPerSecond = 30;
    }
    return status;
}
