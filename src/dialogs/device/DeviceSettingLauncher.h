#pragma once

#include "dialogs/DialogSeams.h"

#include <functional>
#include <memory>

class CaptureEngine;
class QWidget;
class TfrmDeviceSetting;

// The device settings dialog as the main window drives it through its seam: made per use for
// the window's engine, owned by and centred on the window. UI thread.
class DeviceSettingLauncher : public DeviceSettingDialogSeam {
public:
    // run shows the dialog and tells whether it closed with OK; by default it is modal.
    DeviceSettingLauncher(CaptureEngine& engine, QWidget* owner,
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

std::unique_ptr<DeviceSettingDialogSeam> MakeDeviceSettingDialog(CaptureEngine& engine,
                                                                 QWidget* owner);
