#include "platform/devices/DeviceEnumerator.h"

#include "platform/devices/FireWireBus.h"
#include "platform/devices/V4L2Probe.h"

#include <QSet>

namespace {

std::shared_ptr<GstDevice> shareDevice(GstDevice* device) {
    return std::shared_ptr<GstDevice>(GST_DEVICE(gst_object_ref(device)),
                                      [](GstDevice* d) { gst_object_unref(d); });
}

QString propertyString(const GstStructure* props, const char* key) {
    if (!props || !gst_structure_has_field(props, key))
        return {};
    const GValue* value = gst_structure_get_value(props, key);
    if (G_VALUE_HOLDS_STRING(value))
        return QString::fromUtf8(g_value_get_string(value));
    if (G_VALUE_HOLDS_INT(value))
        return QString::number(g_value_get_int(value));
    if (G_VALUE_HOLDS_UINT(value))
        return QString::number(g_value_get_uint(value));
    return {};
}

// The ALSA card number of an audio source, from whichever provider listed it (ALSA,
// PulseAudio or PipeWire name it differently); -1 when it is not an ALSA card.
int alsaCardOf(const GstStructure* props) {
    for (const char* key : {"alsa.card", "api.alsa.card", "api.alsa.pcm.card"}) {
        bool ok = false;
        const int card = propertyString(props, key).toInt(&ok);
        if (ok)
            return card;
    }
    return -1;
}

QList<GstDevice*> monitorDevices(const char* klass) {
    QList<GstDevice*> devices;
    GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), klass, nullptr);
    if (!gst_device_monitor_start(monitor.get()))
        return devices;
    GList* list = gst_device_monitor_get_devices(monitor.get());
    for (GList* item = list; item; item = item->next)
        devices.append(GST_DEVICE(item->data)); // the list's refs pass to the caller
    g_list_free(list);
    gst_device_monitor_stop(monitor.get());
    return devices;
}

// An entry for a device the monitor listed, named as the desktop shows it.
CaptureDevice monitoredEntry(GstDevice* device) {
    CaptureDevice entry;
    const GCharPtr display(gst_device_get_display_name(device));
    entry.name = QString::fromUtf8(display.get());
    entry.device = shareDevice(device);
    return entry;
}

} // namespace

DeviceList enumerateCaptureDevices() {
    DeviceList list;
    QSet<QString> tunerCards;     // physical devices that carry a tuner
    QSet<QString> tunerCardNames; // fallback when sysfs says nothing

    for (GstDevice* device : monitorDevices("Video/Source")) {
        GstStructure* props = gst_device_get_properties(device);
        CaptureDevice entry = monitoredEntry(device);
        const QString path = propertyString(props, "device.path").isEmpty()
                                 ? propertyString(props, "api.v4l2.path")
                                 : propertyString(props, "device.path");
        if (!path.isEmpty()) {
            entry.nodePath = path;
            const V4L2NodeInfo node = probeV4L2Node(path);
            if (node.hasTuner) {
                entry.kind = DeviceKind::TVTuner;
                if (!node.physicalDevice.isEmpty())
                    tunerCards.insert(node.physicalDevice);
                tunerCardNames.insert(node.card);
            }
        }
        if (props)
            gst_structure_free(props);
        gst_object_unref(device);
        list.video.append(entry);
    }

    for (const FireWireCamcorder& cam : findFireWireCamcorders()) {
        CaptureDevice entry;
        entry.name = cam.name;
        entry.kind = DeviceKind::DVCamcorder;
        entry.source = CaptureDevice::Source::DV1394;
        entry.guid = cam.guid;
        list.video.append(entry);
    }

    for (GstDevice* device : monitorDevices("Audio/Source")) {
        GstStructure* props = gst_device_get_properties(device);
        CaptureDevice entry = monitoredEntry(device);
        entry.kind = DeviceKind::Audio;
        // TV audio: a capture input of the same card as a tuner (the same PCI function or
        // USB device in sysfs; by card name when sysfs cannot tell).
        // A sound server's monitor of an output records what the card plays, not one of
        // its inputs: its card's mixer is no business of the recording.
        if (propertyString(props, "device.class") != QLatin1String("monitor"))
            entry.alsaCard = alsaCardOf(props);
        const QString card = alsaCardPhysicalDevice(alsaCardOf(props));
        const QString cardName = propertyString(props, "alsa.card_name");
        if ((!card.isEmpty() && tunerCards.contains(card)) ||
            (!cardName.isEmpty() && tunerCardNames.contains(cardName)))
            entry.kind = DeviceKind::TVAudio;
        if (props)
            gst_structure_free(props);
        gst_object_unref(device);
        list.audio.append(entry);
    }

    return list;
}
