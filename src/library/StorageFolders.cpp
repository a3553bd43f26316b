#include "library/StorageFolders.h"

#include "core/FolderSelection.h"
#include "core/Globals.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/FolderScan.h"
#include "library/MainLibrary.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/desktop/FileSystem.h"
#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalBlocker>

namespace {

const QString kReservedFolder = QStringLiteral("Default");

QByteArray nativeFolder(const QString& folder) {
    QByteArray native = QFile::encodeName(folder);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

bool isUsableFolder(const QString& folder) {
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) &&
           desktop::isFolder(QFile::encodeName(folder));
}

// A name for a user folder: it stays in the kind folder, is not the reserved one, and is
// not hidden (the list never shows hidden folders, so recordings would go where the list
// does not say).
bool isFolderName(const QString& name) {
    return desktop::isPlainEntryName(name) && !name.startsWith(u'.') && name != kReservedFolder;
}

} // namespace

void StorageFolders::FillFolderList(Mode mode) {
    const ModeState& set = GlobalVars.State(mode);
    QComboBox* cmbPath = FLibrary.controls().cmbPath;
    int index = -1;
    QString path = set.Path;
    {
        const QSignalBlocker blocker(cmbPath);
        cmbPath->clear();
        cmbPath->addItem(IDS_MAIN_COMBO_PATH_0);
        cmbPath->addItem(IDS_MAIN_COMBO_PATH_1);
        if (!set.Folder.isEmpty() && QDir::isAbsolutePath(set.Folder))
            for (const QString& name : SubFolderNames(set.Folder))
                if (name != kReservedFolder)
                    cmbPath->addItem(name);
        // The entry comes from the folder recordings go to, never from the stored index
        // alone: the file system's order changes when folders are made or renamed by other
        // programs, and a folder that is not listed (hidden, gone) must not stay the target.
        if (isUsableFolder(set.Path)) {
            const QString current = QDir::cleanPath(set.Path);
            if (current == QDir::cleanPath(set.DefaultFolder))
                index =
                    set.PathIndex == FolderEntry::Default ? FolderEntry::Default : FolderEntry::All;
            for (int i = FolderEntry::FirstUser; i < cmbPath->count() && index < 0; ++i)
                if (QDir::cleanPath(set.Folder + cmbPath->itemText(i)) == current)
                    index = i;
        }
        if (index < 0) {
            index = FolderEntry::All;
            path = set.DefaultFolder;
        }
        cmbPath->setCurrentIndex(index);
    }
    FLibrary.host().Folders().SelectFolder(mode, index, path);
    ApplyFolderButtons();
}

void StorageFolders::ApplyFolderButtons() {
    const LibraryControls& w = FLibrary.controls();
    const bool user = w.cmbPath->currentIndex() >= FolderEntry::FirstUser;
    w.btnRenamePath->setEnabled(user);
    w.btnDeletePath->setEnabled(user);
}

void StorageFolders::cmbPathChange(int index) {
    ApplyFolderButtons();
    ModeState* set = GlobalVars.StateOf(GlobalVars.Mode);
    if (!set || index < 0 || index == set->PathIndex)
        return;
    ApplySelection(index);
}

void StorageFolders::ApplySelection(int index) {
    const LibraryControls& w = FLibrary.controls();
    const ModeState& set = GlobalVars.State(GlobalVars.Mode);
    FLibrary.host().Folders().SelectFolder(GlobalVars.Mode, index,
                                           index < FolderEntry::FirstUser
                                               ? set.DefaultFolder
                                               : set.Folder + w.cmbPath->itemText(index) + u'/');
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles();
}

void StorageFolders::NewStorageFolder() {
    ModeState* set = GlobalVars.StateOf(GlobalVars.Mode);
    if (!set)
        return;
    const LibraryControls& w = FLibrary.controls();
    QComboBox* cmbPath = w.cmbPath;
    QString name;
    for (int n = 1;; ++n) {
        const std::optional<QString> answer =
            FLibrary.prompts().inputText(IDS_MAIN_NEWFOLDER_TITLE, IDS_MAIN_NEWFOLDER_PROMPT,
                                         MSG_MAIN_NEWPAHTPREFIX + QString::number(n));
        if (!answer)
            return;
        name = *answer;
        bool taken = name == kReservedFolder;
        for (int i = 0; i < cmbPath->count() && !taken; ++i)
            taken = cmbPath->itemText(i).compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            break;
        FLibrary.prompts().message(MSG_MAIN_FOLDERNAMEEXISTED);
    }
    const QString path = set->Folder + name + u'/';
    const bool made = isFolderName(name) && isUsableFolder(set->Folder) &&
                      (desktop::isFolder(QFile::encodeName(path)) || QDir().mkpath(path));
    if (!made) {
        FLibrary.prompts().error(MSG_MAIN_CREATEPATHFAILED, MSG_APPLICATION_ERROR);
        return;
    }
    {
        const QSignalBlocker blocker(cmbPath);
        cmbPath->addItem(name);
        cmbPath->setCurrentIndex(cmbPath->count() - 1);
    }
    FLibrary.host().Folders().SelectFolder(GlobalVars.Mode, cmbPath->count() - 1, path);
    ApplyFolderButtons();
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles();
}

bool StorageFolders::IsWrittenInto(const QString& folder) const {
    const CaptureEngine* engine = &FLibrary.host().engine();
    // The second pass reads the raw recording and writes the final file beside it.
    if (engine->IsReencoding())
        return true;
    if (!engine->IsRecording())
        return false;
    const QString file = QDir::cleanPath(engine->RecordingFileName());
    return file.isEmpty() || file.startsWith(QDir::cleanPath(folder) + u'/');
}

bool StorageFolders::RefuseWhileWrittenInto(const QString& folder, const QString& name) {
    if (!IsWrittenInto(folder))
        return false;
    FLibrary.prompts().message(FormatText(MSG_MAIN_FOLDERINUSE, {name}));
    return true;
}

void StorageFolders::RenameStorageFolder() {
    ModeState* set = GlobalVars.StateOf(GlobalVars.Mode);
    const LibraryControls& w = FLibrary.controls();
    const int index = w.cmbPath->currentIndex();
    if (!set || index < FolderEntry::FirstUser)
        return;
    const QString oldName = w.cmbPath->itemText(index);
    const QString oldFolder = set->Folder + oldName + u'/';
    // The recording would be finished in a folder that no longer exists.
    if (RefuseWhileWrittenInto(oldFolder, oldName))
        return;
    const std::optional<QString> answer = FLibrary.prompts().rename(oldName);
    if (!answer || answer->compare(oldName, Qt::CaseInsensitive) == 0)
        return;
    const QString newName = *answer;
    const QString target = set->Folder + newName + u'/';
    if (!isFolderName(newName) ||
        !desktop::renameNoReplace(nativeFolder(oldFolder), nativeFolder(target))) {
        FLibrary.prompts().message(MSG_RENAME_RENAMEFAILED);
        return;
    }
    // Every set that records into the folder follows it (the kind's own set, and File
    // Browse's copy of it).
    for (const Mode mode : FolderSetModes) {
        const ModeState& other = GlobalVars.State(mode);
        if (QDir::cleanPath(other.Path) == QDir::cleanPath(oldFolder))
            FLibrary.host().Folders().SelectFolder(mode, other.PathIndex, target);
    }
    FLibrary.host().Folders().SelectFolder(GlobalVars.Mode, index, target);
    {
        const QSignalBlocker blocker(w.cmbPath);
        w.cmbPath->setItemText(index, newName);
    }
    // The items would still point into the old folder.
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles();
}

void StorageFolders::DeleteStorageFolder() {
    ModeState* set = GlobalVars.StateOf(GlobalVars.Mode);
    const LibraryControls& w = FLibrary.controls();
    const int index = w.cmbPath->currentIndex();
    if (!set || index < FolderEntry::FirstUser)
        return;
    const QString name = w.cmbPath->itemText(index);
    if (RefuseWhileWrittenInto(set->Folder + name + u'/', name))
        return;
    // Every kind asks first and keeps the folder restorable: a DV folder holds a tape's
    // captures that cannot be made again.
    if (!FLibrary.prompts().confirm(FormatText(MSG_MAIN_TRASHFOLDER, {name})))
        return;
    if (!desktop::moveToTrash(nativeFolder(set->Folder + name)))
        return;
    {
        const QSignalBlocker blocker(w.cmbPath);
        w.cmbPath->removeItem(index);
        w.cmbPath->setCurrentIndex(w.cmbPath->count() - 1);
    }
    ApplyFolderButtons();
    ApplySelection(w.cmbPath->count() - 1);
}

void StorageFolders::SelectBrowseKind(Mode kind) {
    const LibraryControls& w = FLibrary.controls();
    w.mniSelect_DV->setEnabled(kind != Mode::DV);
    w.mniSelect_TV->setEnabled(kind != Mode::TV);
    w.mniSelect_OD->setEnabled(kind != Mode::OD);
    if (!IsCaptureMode(kind))
        return;
    FillFolderList(kind);
    const ModeState& own = GlobalVars.State(kind);
    ModeState* browse = &GlobalVars.State(Mode::FileBrowse);
    browse->Folder = own.Folder;
    browse->DefaultFolder = own.DefaultFolder;
    FLibrary.host().Folders().SelectFolder(Mode::FileBrowse, own.PathIndex, own.Path);
    ApplyFolderButtons();
    FLibrary.ClearView();
    // File Browse keeps its own filter, so the buttons, a refresh and a folder change all
    // agree with what the view shows.
    FLibrary.ShowFolderFiles(*browse, browse->Filter);
    FLibrary.ShowFilterButtons(browse->Filter);
}
