/*
 * Walks every FireWire port returned by openFireWirePorts and every node on each port, reading
 * each node's configuration ROM directory. It keeps the AV/C nodes that have a VCR subunit as
 * camcorders, together with their GUID, port, node and label.
 */
#include "platform/devices/FireWireBus.h"

#include "platform/devices/FireWirePorts.h"

#include <libavc1394/avc1394.h>
#include <libavc1394/rom1394.h>

QList<FireWireCamcorder> findFireWireCamcorders() {
    QList<FireWireCamcorder> found;
    for (const FireWirePort& port : openFireWirePorts()) {
        raw1394handle_t handle = port.handle.get();
        const int nodes = port.nodeCount();
        for (int node = 0; node < nodes; ++node) {
            rom1394_directory dir{};
            // A node whose directory cannot be read is skipped; only a successfully read directory
            // is freed below.
            if (rom1394_get_directory(handle, node, &dir) < 0)
                continue;
            const bool isAvc = rom1394_get_node_type(&dir) == ROM1394_NODE_TYPE_AVC;
            if (isAvc && avc1394_check_subunit_type(handle, node, AVC1394_SUBUNIT_TYPE_VCR)) {
                FireWireCamcorder cam;
                cam.guid = rom1394_get_guid(handle, node);
                cam.port = port.port;
                cam.node = node;
                cam.name = dir.label ? QString::fromLocal8Bit(dir.label) : QString();
                // A blank label falls back to the GUID in 16 zero-padded hex digits; e.g. GUID
                // 0x1234 gives "DV Camcorder 0000000000001234".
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
