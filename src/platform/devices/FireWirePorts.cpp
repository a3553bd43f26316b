/*
 * Opens one libraw1394 handle per FireWire port. A probe handle only learns the port count and is
 * destroyed on return; each port's handle is owned by its FireWirePort through Raw1394Handle.
 */
#include "platform/devices/FireWirePorts.h"

void Raw1394HandleFree::operator()(raw1394handle_t handle) const {
    raw1394_destroy_handle(handle);
}

int FireWirePort::nodeCount() const {
    return raw1394_get_nodecount(handle.get());
}

std::vector<FireWirePort> openFireWirePorts() {
    std::vector<FireWirePort> found;
    const Raw1394Handle probe(raw1394_new_handle());
    if (!probe)
        return found; // no kernel support for FireWire, or no permission
    constexpr int maxPorts = 16;
    raw1394_portinfo ports[maxPorts];
    const int portCount = raw1394_get_port_info(probe.get(), ports, maxPorts);
    // Bounded by maxPorts as well, since only that many entries of ports are filled.
    for (int port = 0; port < portCount && port < maxPorts; ++port) {
        Raw1394Handle handle(raw1394_new_handle_on_port(port));
        if (handle)
            found.push_back({port, std::move(handle)});
    }
    return found;
}
