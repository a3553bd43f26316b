#pragma once

#include "platform/devices/V4L2Device.h"

// A numbered device property of the camera-control set (0 pan, 1 tilt, 2 roll, 3 zoom,
// 4 exposure, 5 iris, 6 focus) or the picture set (0 brightness, 1 contrast, 2 hue,
// 3 saturation, 4 sharpness, 5 gamma, 6 colour enable, 7 white balance, 8 backlight
// compensation, 9 gain), as the device reports it, in the device's own units.
struct TDeviceProperty {
    bool Supported = false;
    int Min = 0, Max = 0, Step = 0, Default = 0, Value = 0;
};

enum class DevicePropertySet { CameraControl, VideoQuality };

// The numbered properties of one set mapped onto V4L2 controls, with the set's one auto
// switch. Roll and colour enable have no V4L2 control and report unsupported.
class DeviceProperties {
public:
    explicit DeviceProperties(DevicePropertySet set) : m_set(set) {}

    int count() const { return m_set == DevicePropertySet::CameraControl ? 7 : 10; }
    TDeviceProperty read(const V4L2Device& device, int number) const;
    bool anySupported(const V4L2Device& device) const;
    // Refused (false) when the number is out of the set, the property is unsupported or the
    // value is outside its range; otherwise the property goes to manual at that value.
    bool set(V4L2Device& device, int number, int value) const;
    // True when the device has automatic modes in this set and all of them are on.
    bool readAuto(const V4L2Device& device) const;
    // On: every property to automatic (its auto control on, or its default where it has
    // none). Off: every auto control off and each property set to its current value.
    void setAuto(V4L2Device& device, bool on) const;

    // The V4L2 control of a property and of its automatic mode (0 for none).
    quint32 controlId(int number) const;
    quint32 autoControlId(int number) const;

private:
    bool setAutoControl(V4L2Device& device, quint32 autoId, bool on) const;
    DevicePropertySet m_set;
};
