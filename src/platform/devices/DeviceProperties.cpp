/*
 * Translates the numbered properties of the camera-control or picture set into V4L2 controls
 * through two tables indexed by property number. read queries the device for a property's range
 * and value. set, readAuto, setAuto and anySupported all go through read, so a property counts as
 * supported only when its control exists on the device and is writable. Writing a manual value
 * first switches that property's automatic mode off.
 */
#include "platform/devices/DeviceProperties.h"

namespace {

// One property's V4L2 control and the control of its automatic mode; 0 in either field means there
// is no such control.
struct Mapping {
    quint32 control;
    quint32 autoControl;
};

// Indexed by property number, so the order must follow the camera-control numbering of
// TDeviceProperty; count() returns 7, this table's length.
const Mapping cameraControls[] = {
    {V4L2_CID_PAN_ABSOLUTE, 0},
    {V4L2_CID_TILT_ABSOLUTE, 0},
    {0, 0}, // roll: V4L2 has no such control
    {V4L2_CID_ZOOM_ABSOLUTE, 0},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO},
    {V4L2_CID_IRIS_ABSOLUTE, 0},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO},
};

// Indexed by property number in the picture set's order; count() returns 10, this table's length.
const Mapping pictureControls[] = {
    {V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS},
    {V4L2_CID_CONTRAST, 0},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
    {V4L2_CID_SATURATION, 0},
    {V4L2_CID_SHARPNESS, 0},
    {V4L2_CID_GAMMA, 0},
    {0, 0}, // colour enable: V4L2 has no such control
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_BACKLIGHT_COMPENSATION, 0},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
};

// Exposure's automatic mode is a menu: full auto where the camera offers it, else the
// aperture-priority mode webcams have (the exposure time is automatic there).
int exposureAutoValue(const V4L2ControlInfo& info) {
    // Full auto is tried before aperture priority, so a camera whose menu has both gets full auto.
    for (int wanted : {int(V4L2_EXPOSURE_AUTO), int(V4L2_EXPOSURE_APERTURE_PRIORITY)})
        for (const auto& item : info.menu)
            if (item.first == wanted)
                return wanted;
    return -1;
}

// Exposure's auto control is a menu, so any item but manual counts as on; the other auto controls
// are switches where nonzero is on.
bool autoIsOn(const V4L2ControlInfo& info) {
    if (info.id == V4L2_CID_EXPOSURE_AUTO)
        return info.value != V4L2_EXPOSURE_MANUAL;
    return info.value != 0;
}

} // namespace

quint32 DeviceProperties::controlId(int number) const {
    // An out-of-range number gives 0, which read treats as unsupported.
    if (number < 0 || number >= count())
        return 0;
    return m_set == DevicePropertySet::CameraControl ? cameraControls[number].control
                                                     : pictureControls[number].control;
}

quint32 DeviceProperties::autoControlId(int number) const {
    if (number < 0 || number >= count())
        return 0;
    return m_set == DevicePropertySet::CameraControl ? cameraControls[number].autoControl
                                                     : pictureControls[number].autoControl;
}

TDeviceProperty DeviceProperties::read(const V4L2Device& device, int number) const {
    TDeviceProperty p;
    const quint32 id = controlId(number);
    if (!id)
        return p;
    const auto info = device.queryControl(id);
    // A read-only control is reported unsupported, so set never writes it.
    if (!info || info->readOnly())
        return p;
    p.Supported = true;
    p.Min = info->minimum;
    p.Max = info->maximum;
    p.Step = info->step;
    p.Default = info->defaultValue;
    p.Value = info->value;
    return p;
}

bool DeviceProperties::anySupported(const V4L2Device& device) const {
    for (int i = 0; i < count(); ++i)
        if (read(device, i).Supported)
            return true;
    return false;
}

bool DeviceProperties::setAutoControl(V4L2Device& device, quint32 autoId, bool on) const {
    const auto info = device.queryControl(autoId);
    if (!info)
        return false;
    if (autoIsOn(*info) == on)
        return true;
    int value = on ? 1 : 0;
    // Exposure takes a menu item rather than 1 or 0: on picks one through exposureAutoValue, off
    // picks manual.
    if (autoId == V4L2_CID_EXPOSURE_AUTO) {
        value = on ? exposureAutoValue(*info) : int(V4L2_EXPOSURE_MANUAL);
        if (value < 0)
            return false;
    }
    return device.setControl(autoId, value);
}

bool DeviceProperties::set(V4L2Device& device, int number, int value) const {
    const TDeviceProperty p = read(device, number);
    if (!p.Supported) {
        device.setError(QStringLiteral("property %1 is not supported").arg(number));
        return false;
    }
    // Example: a brightness reporting 0 to 255 refuses 300 with "property 0: 300 is outside 0 to
    // 255" and writes nothing.
    if (value < p.Min || value > p.Max) {
        device.setError(QStringLiteral("property %1: %2 is outside %3 to %4")
                            .arg(number)
                            .arg(value)
                            .arg(p.Min)
                            .arg(p.Max));
        return false;
    }
    // A manual value needs the property out of its automatic mode first; drivers refuse
    // (or ignore) a value while the camera drives it.
    if (const quint32 autoId = autoControlId(number))
        setAutoControl(device, autoId, false);
    return device.setControl(controlId(number), value);
}

bool DeviceProperties::readAuto(const V4L2Device& device) const {
    bool any = false;
    for (int i = 0; i < count(); ++i) {
        const quint32 autoId = autoControlId(i);
        // Properties without an automatic mode, or unsupported ones, are skipped, so a set with
        // none of them gives false.
        if (!autoId || !read(device, i).Supported)
            continue;
        const auto info = device.queryControl(autoId);
        if (!info)
            continue;
        if (!autoIsOn(*info))
            return false;
        any = true;
    }
    return any;
}

void DeviceProperties::setAuto(V4L2Device& device, bool on) const {
    for (int i = 0; i < count(); ++i) {
        const TDeviceProperty p = read(device, i);
        if (!p.Supported)
            continue;
        const quint32 autoId = autoControlId(i);
        if (on) {
            // With no auto control, or one that will not turn on, writing the default is the
            // nearest thing to automatic.
            if (!autoId || !setAutoControl(device, autoId, true))
                device.setControl(controlId(i), p.Default);
        } else {
            if (autoId)
                setAutoControl(device, autoId, false);
            // p.Value was read while the auto control was still on, so the property keeps the
            // value the camera had reached; e.g. auto gain at 40 stays at 40 as a manual value.
            device.setControl(controlId(i), p.Value);
        }
    }
}
