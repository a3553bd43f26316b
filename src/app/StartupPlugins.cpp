#include "app/StartupPlugins.h"

#include "library/MainLibrary.h"

MainPlugins DefaultMainPlugins() {
    MainPlugins plugins;
    plugins.library = [](TfrmMain& window) -> std::unique_ptr<MediaLibrary> {
        return std::make_unique<MainLibrary>(window);
    };
    return plugins;
}
