#pragma once

#include "main/MainPlugins.h"

#include <functional>
#include <memory>

class TfrmDeviceSetting;
class TfrmMain;

// The device settings dialog as the main window drives it through its seam: made per use,
// owned by and centred on the main window. UI thread.
class DeviceSettingLauncher : public DeviceSettingDialogSeam {
public:
    // run shows the dialog and tells whether it closed with OK; by default it is modal.
    explicit DeviceSettingLauncher(TfrmMain& main,
                                   std::function<bool(TfrmDeviceSetting&)> run = {});
    ~DeviceSettingLauncher() override;

    void LoadDeviceSettings() override;
    bool execute() override;
    void ApplyDeviceSettings() override;
    TfrmDeviceSetting* form() const { return m_form.get(); }

private:
    std::unique_ptr<TfrmDeviceSetting> m_form;
    std::function<bool(TfrmDeviceSetting&)> m_run;
};

std::unique_ptr<DeviceSettingDialogSeam> MakeDeviceSettingDialog(TfrmMain& main);
