#pragma once

#include "platform/capture/settings/CaptureTypes.h"
#include "platform/devices/SimulatedDeviceId.h"
#include "platform/gst/GstPtr.h"

#include <QList>
#include <QString>
#include <memory>

// One capture device as the engine lists it, with what it takes to open it as a source.
struct CaptureDevice {
    enum class Source { Monitored, DV1394, Simulated };

    QString name;
    DeviceKind kind = DeviceKind::Other;
    Source source = Source::Monitored;
    std::shared_ptr<GstDevice> device; // Monitored: creates its own source element
    QString nodePath;                  // Monitored V4L2: its device node, for controls
    int alsaCard = -1;                 // Monitored audio: its ALSA card, for the mixer
    quint64 guid = 0;                  // DV1394
    SimulatedDevices::Id simulated = SimulatedDevices::Id::Camera;
};

struct DeviceList {
    QList<CaptureDevice> video;
    QList<CaptureDevice> audio;
};
