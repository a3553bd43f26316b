#pragma once

#include <QString>

class MainLibrary;
struct FolderSet;

// The folder list cmbPath and its buttons: fills the list from a kind folder, follows the
// user's choice into the engine's StoragePath and the view, and creates, renames and
// deletes user folders. Names typed by the user stay inside the kind folder: a name with
// "/", ".", "..", the reserved "Default", or one that exists already is refused, and a
// rename never replaces an existing folder. UI thread.
class StorageFolders {
public:
    explicit StorageFolders(MainLibrary& library) : FLibrary(library) {}

    void FillFolderList(FolderSet set);
    void cmbPathChange(int index);
    void NewStorageFolder();
    void RenameStorageFolder();
    void DeleteStorageFolder();
    void SelectBrowseKind(int kind);
    // Rename and delete are for user folders only (index 2 and up).
    void ApplyFolderButtons();

private:
    // Makes the selected entry the set's current folder, the recording target and the
    // folder the view shows.
    void ApplySelection(FolderSet set, int index);

    MainLibrary& FLibrary;
};
