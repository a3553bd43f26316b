#include "platform/devices/FireWireBus.h"

#include <libavc1394/avc1394.h>
#include <libavc1394/rom1394.h>
#include <libraw1394/raw1394.h>
#include <memory>

namespace {
struct HandleFree {
    void operator()(raw1394handle_t handle) const { raw1394_destroy_handle(handle); }
};
using Raw1394Handle = std::unique_ptr<std::remove_pointer_t<raw1394handle_t>, HandleFree>;
} // namespace

QList<FireWireCamcorder> findFireWireCamcorders() {
    QList<FireWireCamcorder> found;
    Raw1394Handle probe(raw1394_new_handle());
    if (!probe)
        return found; // no kernel support for FireWire
    raw1394_portinfo ports[16];
    const int portCount = raw1394_get_port_info(probe.get(), ports, 16);
    for (int port = 0; port < portCount && port < 16; ++port) {
        Raw1394Handle handle(raw1394_new_handle_on_port(port));
        if (!handle)
            continue;
        const int nodes = raw1394_get_nodecount(handle.get());
        for (int node = 0; node < nodes; ++node) {
            rom1394_directory dir{};
            if (rom1394_get_directory(handle.get(), node, &dir) < 0)
                continue;
            const bool isAvc = rom1394_get_node_type(&dir) == ROM1394_NODE_TYPE_AVC;
            if (isAvc && avc1394_check_subunit_type(handle.get(), node, AVC1394_SUBUNIT_TYPE_VCR)) {
                FireWireCamcorder cam;
                cam.guid = rom1394_get_guid(handle.get(), node);
                cam.port = port;
                cam.node = node;
                cam.name = dir.label ? QString::fromLocal8Bit(dir.label) : QString();
                if (cam.name.trimmed().isEmpty())
                    cam.name =
                        QStringLiteral("DV Camcorder %1").arg(cam.guid, 16, 16, QLatin1Char('0'));
                found.append(cam);
            }
            rom1394_free_directory(&dir);
        }
    }
    return found;
}
