#include "app/StartupPlugins.h"

MainPlugins DefaultMainPlugins() {
    MainPlugins plugins;
    return plugins;
}
