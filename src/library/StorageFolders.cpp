#include "library/StorageFolders.h"

#include "app/Globals.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/FolderScan.h"
#include "library/FolderSets.h"
#include "library/MainLibrary.h"
#include "main/MainUnit.h"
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

} // namespace

void StorageFolders::FillFolderList(FolderSet set) {
    QComboBox* cmbPath = FLibrary.window().cmbPath;
    const QSignalBlocker blocker(cmbPath);
    cmbPath->clear();
    cmbPath->addItem(IDS_MAIN_COMBO_PATH_0);
    cmbPath->addItem(IDS_MAIN_COMBO_PATH_1);
    if (!set.Folder.isEmpty() && QDir::isAbsolutePath(set.Folder))
        for (const QString& name : SubFolderNames(set.Folder))
            if (name != kReservedFolder)
                cmbPath->addItem(name);
    if (set.PathIndex < 0 || set.PathIndex >= cmbPath->count())
        set.PathIndex = 0;
    if (!isUsableFolder(set.Path)) {
        set.PathIndex = 0;
        set.Path = set.DefaultFolder;
    }
    cmbPath->setCurrentIndex(set.PathIndex);
}

void StorageFolders::ApplyFolderButtons() {
    TfrmMain& w = FLibrary.window();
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
    TfrmMain& w = FLibrary.window();
    set.PathIndex = index;
    set.Path = index < 2 ? set.DefaultFolder : set.Folder + w.cmbPath->itemText(index) + u'/';
    w.VideoGrabber->setStoragePath(set.Path);
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles();
}

void StorageFolders::NewStorageFolder() {
    const auto set = FolderSetOf(GlobalVars.Mode);
    if (!set)
        return;
    TfrmMain& w = FLibrary.window();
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
    const bool made = desktop::isPlainEntryName(name) && isUsableFolder(set->Folder) &&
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
    w.VideoGrabber->setStoragePath(path);
    ApplyFolderButtons();
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles();
}

void StorageFolders::RenameStorageFolder() {
    const auto set = FolderSetOf(GlobalVars.Mode);
    TfrmMain& w = FLibrary.window();
    const int index = w.cmbPath->currentIndex();
    if (!set || index < 2)
        return;
    const QString oldName = w.cmbPath->itemText(index);
    const std::optional<QString> answer = FLibrary.prompts().rename(oldName);
    if (!answer || answer->compare(oldName, Qt::CaseInsensitive) == 0)
        return;
    const QString newName = *answer;
    const QString target = set->Folder + newName + u'/';
    if (!desktop::isPlainEntryName(newName) || newName == kReservedFolder ||
        !desktop::renameNoReplace(nativeFolder(set->Folder + oldName), nativeFolder(target))) {
        FLibrary.prompts().message(QStringLiteral("Rename Failed!"));
        return;
    }
    set->Path = target;
    w.VideoGrabber->setStoragePath(target);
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
    TfrmMain& w = FLibrary.window();
    const int index = w.cmbPath->currentIndex();
    if (!set || index < 2)
        return;
    // The folder a recording is being written into stays.
    if (w.VideoGrabber->IsRecording())
        return;
    const QString name = w.cmbPath->itemText(index);
    const QByteArray folder = nativeFolder(set->Folder + name);
    bool removed = false;
    if (GlobalVars.Mode == 0) {
        removed = desktop::removeFolderForGood(folder);
    } else {
        if (!FLibrary.prompts().confirm(FormatText(MSG_MAIN_TRASHFOLDER, {name})))
            return;
        removed = desktop::moveToTrash(folder);
    }
    if (!removed)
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
    TfrmMain& w = FLibrary.window();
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
    w.VideoGrabber->setStoragePath(browse->Path);
    ApplyFolderButtons();
    FLibrary.ClearView();
    FLibrary.ShowFolderFiles(*browse, own->Filter);
    FLibrary.ShowFilterButtons(own->Filter);
}
