#pragma once

#include "core/Mode.h"

#include <QString>
#include <functional>

class CaptureEngine;
struct TGlobalVars;

// The one way the current folder of a mode changes. A mode's current folder and its folder
// list entry (ModeState::Path, PathIndex) change here together with, for the mode on screen,
// the engine's StoragePath and the entry the folder list shows, so the list never names one
// folder while recordings and snapshots go to another. Nothing else sets the engine's
// StoragePath. UI thread.
class FolderSelection {
public:
    // showEntry shows an entry of the folder list (and the buttons that go with it) without
    // raising the list's change event; the window passes its cmbPath's.
    FolderSelection(TGlobalVars& vars, CaptureEngine& engine, std::function<void(int)> showEntry);

    // Makes path, chosen as entry `entry` of the folder list, the current folder of mode (a
    // mode with a folder set). When mode is the one on screen, the engine records into it from
    // now on and the list shows the entry.
    void SelectFolder(Mode mode, int entry, const QString& path);

private:
    TGlobalVars& m_vars;
    CaptureEngine& m_engine;
    std::function<void(int)> m_showEntry;
};
