#include "library/StorageFolders.h"

#include "core/Globals.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/FolderScan.h"
#include "library/FolderSets.h"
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

void StorageFolders::FillFolderList(FolderSet set) {
    QComboBox* cmbPath = FLibrary.controls().cmbPath;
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
        int index = -1;
        if (isUsableFolder(set.Path)) {
            const QString path = QDir::cleanPath(set.Path);
            if (path == QDir::cleanPath(set.DefaultFolder))
                index = set.PathIndex == 1 ? 1 : 0;
            for (int i = 2; i < cmbPath->count() && index < 0; ++i)
                if (QDir::cleanPath(set.Folder + cmbPath->itemText(i)) == path)
                    index = i;
        }
        if (index < 0) {
            index = 0;
            set.Path = set.DefaultFolder;
        }
        set.PathIndex = index;
        cmbPath->setCurrentIndex(index);
    }
    ApplyFolderButtons();
}

void StorageFolders::ApplyFolderButtons() {
    const LibraryControls& w = FLibrary.controls();
    const bool user = w.cmbPath->currentIndex() > 1;
    w.btnRenamePath->setEnabled(user);
    w.btnDeletePath->setEnabled(user);
}

void StorageFolders::cmbPathChange(int index) {
    ApplyFolderButtons();
    const auto set = FolderSetOf(GlobalVars.Mode);
    if (!set || index < 0 || index == set->PathIndex)
        return;
    ApplySelection(*set, index);
}

void StorageFolders::ApplySelection(FolderSet set, int index) {
    const LibraryControls& w = FLibrary.controls();
    set.PathIndex = index;
    set.Path = index < 2 ? set.DefaultFolder : set.Folder + w.cmbPath->itemText(index) + u'/';
    FLibrary.host().SelectFolder(set.Path);
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles();
}

void StorageFolders::NewStorageFolder() {
    const auto set = FolderSetOf(GlobalVars.Mode);
    if (!set)
        return;
    const LibraryControls& w = FLibrary.controls();
    QComboBox* cmbPath = w.cmbPath;
    QString name;
    for (int n = 1;; ++n) {
        const std::optional<QString> answer = FLibrary.prompts().inputText(
            QStringLiteral("New Folder"), QStringLiteral("Please Input New Folder Name"),
            MSG_MAIN_NEWPAHTPREFIX + QString::number(n));
        if (!answer)
            return;
        name = *answer;
        bool taken = name == kReservedFolder;
        for (int i = 0; i < cmbPath->count() && !taken; ++i)
            taken = cmbPath->itemText(i).compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            break;
        FLibrary.prompts().message(QStringLiteral("The Folder Name Existed"));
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
    set->PathIndex = cmbPath->count() - 1;
    set->Path = path;
    FLibrary.host().SelectFolder(path);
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
    const auto set = FolderSetOf(GlobalVars.Mode);
    const LibraryControls& w = FLibrary.controls();
    const int index = w.cmbPath->currentIndex();
    if (!set || index < 2)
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
        FLibrary.prompts().message(QStringLiteral("Rename Failed!"));
        return;
    }
    // Every set that records into the folder follows it (the kind's own set, and File
    // Browse's copy of it).
    for (int mode = mdDV; mode <= mdBF; ++mode)
        if (const auto other = FolderSetOf(mode))
            if (QDir::cleanPath(other->Path) == QDir::cleanPath(oldFolder))
                other->Path = target;
    set->Path = target;
    FLibrary.host().SelectFolder(target);
    {
        const QSignalBlocker blocker(w.cmbPath);
        w.cmbPath->setItemText(index, newName);
    }
    // The items would still point into the old folder.
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles();
}

void StorageFolders::DeleteStorageFolder() {
    const auto set = FolderSetOf(GlobalVars.Mode);
    const LibraryControls& w = FLibrary.controls();
    const int index = w.cmbPath->currentIndex();
    if (!set || index < 2)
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
    ApplySelection(*set, w.cmbPath->count() - 1);
}

void StorageFolders::SelectBrowseKind(int kind) {
    const LibraryControls& w = FLibrary.controls();
    w.mniSelect_DV->setEnabled(kind != 0);
    w.mniSelect_TV->setEnabled(kind != 1);
    w.mniSelect_OD->setEnabled(kind != 2);
    const auto own = FolderSetOf(kind);
    const auto browse = FolderSetOf(3);
    if (!own || kind > 2)
        return;
    FillFolderList(*own);
    browse->Folder = own->Folder;
    browse->DefaultFolder = own->DefaultFolder;
    browse->Path = own->Path;
    browse->PathIndex = own->PathIndex;
    FLibrary.host().SelectFolder(browse->Path);
    ApplyFolderButtons();
    FLibrary.ClearView();
    // File Browse keeps its own filter, so the buttons, a refresh and a folder change all
    // agree with what the view shows.
    FLibrary.ShowFolderFiles(*browse, browse->Filter);
    FLibrary.ShowFilterButtons(browse->Filter);
}
