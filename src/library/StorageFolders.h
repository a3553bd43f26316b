#pragma once

#include "core/Mode.h"

#include <QString>

class MainLibrary;
struct ModeState;

// The folder list cmbPath and its buttons: fills the list from a kind folder, follows the
// user's choice into the engine's StoragePath and the view, and creates, renames and
// deletes user folders. The selected entry always names the folder recordings go to.
// Names typed by the user stay inside the kind folder and in sight: a name with "/", ".",
// "..", a leading dot, the reserved "Default", or one that exists already is refused, and a
// rename never replaces an existing folder. A folder a recording is written into is neither
// renamed nor deleted. Deleted folders go to the trash after a question. UI thread.
class StorageFolders {
public:
    explicit StorageFolders(MainLibrary& library) : FLibrary(library) {}

    // Rebuilds the list for the mode's folder set and selects its current folder (All and
    // the Default folder when it is not listed); the rename and delete buttons follow.
    void FillFolderList(Mode mode);
    void cmbPathChange(int index);
    void NewStorageFolder();
    void RenameStorageFolder();
    void DeleteStorageFolder();
    void SelectBrowseKind(Mode kind);
    // Rename and delete are for user folders only (FolderEntry::FirstUser and up).
    void ApplyFolderButtons();

private:
    // A recording or a second pass writes into the folder.
    bool IsWrittenInto(const QString& folder) const;
    // Tells the user why the folder stays as it is, when it is written into.
    bool RefuseWhileWrittenInto(const QString& folder, const QString& name);
    // Makes the selected entry the current mode's current folder, the recording target and
    // the folder the view shows.
    void ApplySelection(int index);

    MainLibrary& FLibrary;
};
