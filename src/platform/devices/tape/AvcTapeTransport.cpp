#include "platform/devices/tape/AvcTapeTransport.h"

#include <cstdio>
#include <libavc1394/avc1394.h>
#include <libavc1394/avc1394_vcr.h>
#include <libavc1394/rom1394.h>
#include <libraw1394/raw1394.h>
#include <poll.h>
#include <vector>

namespace {

struct HandleFree {
    void operator()(raw1394handle_t handle) const { raw1394_destroy_handle(handle); }
};
using Raw1394Handle = std::unique_ptr<std::remove_pointer_t<raw1394handle_t>, HandleFree>;

quadlet_t vcrQuadlet(quint32 ctype, quint8 opcode, quint8 operand) {
    return ctype | AVC1394_SUBUNIT_TYPE_VCR | AVC1394_SUBUNIT_ID_0 | (quadlet_t(opcode) << 8) |
           operand;
}

// The buses through libraw1394: a handle on every port, each told of that port's bus resets,
// and the camcorder's port and node.
class Raw1394Link : public AvcLink {
public:
    bool find(quint64 guid) override {
        m_handles.clear();
        m_camcorder = nullptr;
        m_reset = false;
        Raw1394Handle probe(raw1394_new_handle());
        if (!probe)
            return false; // no FireWire on this machine, or no permission
        raw1394_portinfo ports[16];
        const int portCount = raw1394_get_port_info(probe.get(), ports, 16);
        for (int port = 0; port < portCount && port < 16; ++port) {
            Raw1394Handle handle(raw1394_new_handle_on_port(port));
            if (!handle)
                continue;
            raw1394_set_userdata(handle.get(), this);
            raw1394_set_bus_reset_handler(handle.get(), &Raw1394Link::onBusReset);
            const int nodes = raw1394_get_nodecount(handle.get());
            for (int node = 0; node < nodes && !m_camcorder; ++node) {
                if (rom1394_get_guid(handle.get(), node) == guid) {
                    m_camcorder = handle.get();
                    m_node = nodeid_t(node);
                }
            }
            m_handles.push_back(std::move(handle));
        }
        return m_camcorder != nullptr;
    }

    bool busWasReset() override {
        // The handles hear of a reset as an event waiting on their descriptor; it is handled
        // (and the reset noted) without waiting for anything else.
        for (const Raw1394Handle& handle : m_handles) {
            pollfd fd{raw1394_get_fd(handle.get()), POLLIN, 0};
            while (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
                if (raw1394_loop_iterate(handle.get()) < 0)
                    break;
            }
        }
        const bool reset = m_reset;
        m_reset = false;
        return reset;
    }

    quint32 transaction(quint32 command) override {
        if (!m_camcorder)
            return 0;
        const quadlet_t response = avc1394_transaction(m_camcorder, m_node, command, 2);
        return response == quadlet_t(-1) ? 0 : response;
    }

    QString timeCode() override {
        char text[16] = {};
        if (!m_camcorder || avc1394_vcr_get_timecode2(m_camcorder, m_node, text) != 0)
            return {};
        return QString::fromLatin1(text);
    }

private:
    static int onBusReset(raw1394handle_t handle, unsigned int generation) {
        // Called from raw1394_loop_iterate, inside a transaction or busWasReset.
        raw1394_update_generation(handle, generation);
        static_cast<Raw1394Link*>(raw1394_get_userdata(handle))->m_reset = true;
        return 0;
    }

    std::vector<Raw1394Handle> m_handles;
    raw1394handle_t m_camcorder = nullptr; // one of m_handles
    nodeid_t m_node = 0;
    bool m_reset = false;
};

} // namespace

std::unique_ptr<AvcLink> makeRaw1394Link() {
    return std::make_unique<Raw1394Link>();
}

AvcTapeTransport::AvcTapeTransport(quint64 guid, std::unique_ptr<AvcLink> link)
    : m_guid(guid), m_link(std::move(link)) {}

quint32 AvcTapeTransport::controlCommand(const AvcVcrCommand& command) {
    return vcrQuadlet(AVC1394_CTYPE_CONTROL, command.opcode, command.operand);
}

quint32 AvcTapeTransport::transportStateInquiry() {
    return vcrQuadlet(AVC1394_CTYPE_STATUS, AVC1394_VCR_CMD_TRANSPORT_STATE,
                      AVC1394_VCR_OPERAND_TRANSPORT_STATE);
}

int AvcTapeTransport::searches() const {
    std::lock_guard lock(m_lock);
    return m_searches;
}

bool AvcTapeTransport::reachable() {
    // A reset is looked for even while the camcorder is missing: plugging it in resets the bus.
    const bool reset = m_searched && m_link->busWasReset();
    if (!m_searched || reset) {
        m_found = m_link->find(m_guid);
        m_searched = true;
        ++m_searches;
    }
    return m_found;
}

bool AvcTapeTransport::send(const AvcVcrCommand& command) {
    std::lock_guard lock(m_lock);
    if (!reachable())
        return false;
    const quint32 response = m_link->transaction(controlCommand(command));
    const bool accepted = (response & 0x0f000000) == AVC1394_RESPONSE_ACCEPTED;
    if (accepted)
        m_state.commanded(command);
    return accepted;
}

TapeStatus AvcTapeTransport::status() {
    std::lock_guard lock(m_lock);
    if (!reachable())
        return {};
    TapeStatus status = m_state.read(m_link->transaction(transportStateInquiry()));
    if (!status.known)
        return status;
    // The time code reads as "hh:mm:ss:ff", at 25 or 30 frames a second by the camcorder's
    // system, which the reading does not tell; counted at 30 it reads back as it came.
    const QString text = m_link->timeCode();
    int h = 0, m = 0, s = 0, f = 0;
    if (std::sscanf(text.toLatin1().constData(), "%d:%d:%d:%d", &h, &m, &s, &f) == 4) {
        status.position = ((qint64(h) * 60 + m) * 60 + s) * 30 + f;
        status.framesPerSecond = 30;
    }
    return status;
}
