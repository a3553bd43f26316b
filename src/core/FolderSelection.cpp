/*
 * Stores a mode's chosen folder and list entry in the global state, and for the mode on screen
 * also points the engine there and shows the entry.
 */
#include "core/FolderSelection.h"

#include "core/Globals.h"
#include "platform/capture/CaptureEngine.h"

FolderSelection::FolderSelection(TGlobalVars& vars, CaptureEngine& engine,
                                 std::function<void(int)> showEntry)
    : m_vars(vars), m_engine(engine), m_showEntry(std::move(showEntry)) {}

void FolderSelection::SelectFolder(Mode mode, int entry, const QString& path) {
    ModeState& state = m_vars.State(mode);
    state.Path = path;
    state.PathIndex = entry;
    // A mode not on screen only stores its choice here.
    if (mode != m_vars.Mode)
        return;
    m_engine.setStoragePath(path);
    if (m_showEntry)
        m_showEntry(entry);
}
