#pragma once

#include <libraw1394/raw1394.h>
#include <memory>
#include <type_traits>
#include <vector>

// A libraw1394 handle, destroyed with its owner.
struct Raw1394HandleFree {
    void operator()(raw1394handle_t handle) const;
};
using Raw1394Handle = std::unique_ptr<std::remove_pointer_t<raw1394handle_t>, Raw1394HandleFree>;

// One port (one bus) of the FireWire adapters, with a handle of its own on it.
struct FireWirePort {
    int port = 0;
    Raw1394Handle handle;
    int nodeCount() const;
};

// A handle on every port of the machine's FireWire adapters, in port order; a port that cannot
// be opened is left out. Empty on a machine without FireWire or without permission to open it.
std::vector<FireWirePort> openFireWirePorts();
