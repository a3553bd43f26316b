#pragma once

#include <QString>
#include <functional>
#include <memory>

class LibraryHost;
class MediaLibrary;
class TfrmMain;

// The settings dialog as the main window drives it: created per use, filled, shown modally,
// applied after OK, destroyed.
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

// The parts of the main window that arrive with their own modules: each factory makes its
// part for the window; an empty factory leaves the part out and the window calls nothing
// of it. The program's own set is DefaultMainPlugins() (app/StartupPlugins.h).
struct MainPlugins {
    std::function<std::unique_ptr<MediaLibrary>(LibraryHost&)> library;
    std::function<std::unique_ptr<SettingDialogSeam>(TfrmMain&)> settingDialog;
    std::function<std::unique_ptr<DeviceSettingDialogSeam>(TfrmMain&)> deviceSettingDialog;
    std::function<std::unique_ptr<CaptureSettingDialogSeam>(TfrmMain&)> captureSettingDialog;
};
