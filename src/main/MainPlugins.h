#pragma once

#include "dialogs/DialogSeams.h"

#include <functional>
#include <memory>

class LibraryHost;
class MediaLibrary;
class TfrmMain;

// The parts of the main window that arrive with their own modules: each factory makes its
// part for the window; an empty factory leaves the part out and the window calls nothing
// of it. The program's own set is DefaultMainPlugins() (app/StartupPlugins.h).
struct MainPlugins {
    std::function<std::unique_ptr<MediaLibrary>(LibraryHost&)> library;
    std::function<std::unique_ptr<SettingDialogSeam>(TfrmMain&)> settingDialog;
    std::function<std::unique_ptr<DeviceSettingDialogSeam>(TfrmMain&)> deviceSettingDialog;
    std::function<std::unique_ptr<CaptureSettingDialogSeam>(TfrmMain&)> captureSettingDialog;
};
