#pragma once

#include "main/MainPlugins.h"

// The program's media library and dialogs for the main window; each module adds its
// factory here when it is built.
MainPlugins DefaultMainPlugins();
