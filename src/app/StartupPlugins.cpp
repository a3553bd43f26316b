/*
 * Builds the factories the main window calls to make its media library and its dialogs, each
 * dialog bound to the window's VideoGrabber. The settings dialog also gets two callbacks: one
 * opens the ASF settings, the other opens an EncoderPropertyEditor titled by encoderTitle.
 */
#include "app/StartupPlugins.h"

#include "dialogs/EncoderPropertyEditor.h"
#include "dialogs/FormASFSetting.h"
#include "dialogs/FormCaptureSetting.h"
#include "dialogs/FormSetting.h"
#include "dialogs/device/DeviceSettingLauncher.h"
#include "library/MainLibrary.h"
#include "main/MainUnit.h"
#include "platform/capture/output/EncoderRegistry.h"

namespace {

// Searches the video encoders, then the audio encoders, and returns the display name of the first
// entry whose factory name matches; an unknown factory is shown by its factory name.
QString encoderTitle(const QString& factory) {
    for (const auto* list : {&EncoderRegistry::videoEncoders(), &EncoderRegistry::audioEncoders()})
        for (const EncoderInfo& e : *list)
            if (e.factoryName == factory)
                return e.displayName;
    return factory;
}

} // namespace

MainPlugins DefaultMainPlugins() {
    MainPlugins plugins;
    plugins.library = [](LibraryHost& host) -> std::unique_ptr<MediaLibrary> {
        return std::make_unique<MainLibrary>(host);
    };
    plugins.deviceSettingDialog = [](TfrmMain& window) {
        return MakeDeviceSettingDialog(*window.VideoGrabber, &window);
    };
    plugins.settingDialog = [](TfrmMain& window) {
        CaptureEngine& grabber = *window.VideoGrabber;
        auto dialog = std::make_unique<TfrmSetting>(
            grabber, GlobalVars, [&window] { window.UpdateOverlayPicture(); }, &window);
        dialog->openASFSetting = [&grabber](QWidget* owner) { OpenASFSetting(grabber, owner); };
        dialog->editEncoderProperties =
            [](QWidget* owner, const QString& factory, const QMap<QString, QString>& engineValues,
               const QMap<QString, QString>& values) -> std::optional<QMap<QString, QString>> {
            EncoderPropertyEditor editor(factory, encoderTitle(factory), values, owner,
                                         engineValues);
            // A cancel gives nullopt, so it stays distinct from an accepted but empty map of
            // values.
            if (editor.exec() != QDialog::Accepted)
                return std::nullopt;
            return editor.values();
        };
        return dialog;
    };
    plugins.captureSettingDialog = [](TfrmMain& window) {
        return std::make_unique<TfrmCaptureSetting>(*window.VideoGrabber, GlobalVars,
                                                    GlobalVars.Mode, &window);
    };
    return plugins;
}
