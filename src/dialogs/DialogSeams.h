#pragma once

#include <QString>

// The settings dialogs as the main window drives them, so the window knows them by these
// alone and a test can put its own in their place.

// The settings dialog: created per use, filled, shown modally, applied after OK, destroyed.
class SettingDialogSeam {
public:
    virtual ~SettingDialogSeam() = default;
    virtual void LoadSettings() = 0;
    virtual bool execute() = 0; // modal; true when closed with OK
    virtual void ApplyChangedPages() = 0;
};

// The device settings dialog: applied however it closed.
class DeviceSettingDialogSeam {
public:
    virtual ~DeviceSettingDialogSeam() = default;
    virtual void LoadDeviceSettings() = 0;
    virtual bool execute() = 0;
    virtual void ApplyDeviceSettings() = 0;
};

// The capture setting dialog: applied after OK; the window then takes the storage root of
// its txtStoragePath field (ending in "/").
class CaptureSettingDialogSeam {
public:
    virtual ~CaptureSettingDialogSeam() = default;
    virtual void LoadCaptureSettings() = 0;
    virtual bool execute() = 0;
    virtual void ApplyCaptureSettings() = 0;
    virtual QString storagePath() const = 0;
};
