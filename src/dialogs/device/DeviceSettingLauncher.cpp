/*
 * Wraps the device settings dialog behind the main window's seam. The dialog is built once per
 * launcher, and execute runs it through a replaceable run function.
 */
#include "dialogs/device/DeviceSettingLauncher.h"

#include "dialogs/device/FormDeviceSetting.h"

DeviceSettingLauncher::DeviceSettingLauncher(CaptureEngine& engine, QWidget* owner,
                                             std::function<bool(TfrmDeviceSetting&)> run)
    : m_form(std::make_unique<TfrmDeviceSetting>(&engine, owner)), m_run(std::move(run)) {
    // Without a run function, execute shows the dialog modally and reports whether it was
    // accepted.
    if (!m_run)
        m_run = [](TfrmDeviceSetting& form) { return form.exec() == QDialog::Accepted; };
}

DeviceSettingLauncher::~DeviceSettingLauncher() = default;

void DeviceSettingLauncher::LoadDeviceSettings() {
    m_form->LoadDeviceSettings();
}

bool DeviceSettingLauncher::execute() {
    return m_run(*m_form);
}

void DeviceSettingLauncher::ApplyDeviceSettings() {
    m_form->ApplyDeviceSettings();
}

std::unique_ptr<DeviceSettingDialogSeam> MakeDeviceSettingDialog(CaptureEngine& engine,
                                                                 QWidget* owner) {
    return std::make_unique<DeviceSettingLauncher>(engine, owner);
}
