/*
 * Puts the media library together from a thumbnail view and three modules (StorageFolders,
 * FileOperations, Playback), each given the library itself to reach the view, the prompts and the
 * host. ConnectControls routes the host's folder bar, filter buttons and file actions to those
 * modules, and the view's clicks to the library's own handlers. What the view lists comes from the
 * current mode's state in GlobalVars: PathIndex chooses the kind folder with its sub-folders, the
 * Default folder or Path, and the stored Filter chooses pictures, videos or both.
 */
#include "library/MainLibrary.h"

#include "core/Globals.h"
#include "library/FileOperations.h"
#include "library/FolderScan.h"
#include "library/Playback.h"
#include "library/StorageFolders.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/ThumbnailLoader.h"
#include "platform/widgets/ThumbnailView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

// The prompts given by a caller (tests) are taken as they are; otherwise the standard dialogs
// owned by the host window.
MainLibrary::MainLibrary(LibraryHost& host, std::optional<LibraryPrompts> prompts)
    : FHost(host), FPrompts(prompts ? *prompts : LibraryPrompts::dialogs(host.hostWindow())) {
    // Made without a parent; the window places it in its browse column.
    imvViewer = new ThumbnailView();
    imvViewer->setObjectName(QStringLiteral("imvViewer"));
    FFolders = std::make_unique<StorageFolders>(*this);
    FFiles = std::make_unique<FileOperations>(*this);
    FPlayback = std::make_unique<Playback>(*this);
}

// Defined here, where StorageFolders, FileOperations and Playback are complete types, as the
// unique_ptr members need for their destruction.
MainLibrary::~MainLibrary() = default;

QWidget* MainLibrary::view() {
    return imvViewer;
}

// Needs the host's controls to exist; Qt connects again on each call, so this runs once.
void MainLibrary::ConnectControls() {
    const LibraryControls& w = controls();
    connect(w.cmbPath, &QComboBox::currentIndexChanged, this,
            [this](int index) { FFolders->cmbPathChange(index); });
    connect(w.btnNewPath, &QAbstractButton::clicked, this,
            [this] { FFolders->NewStorageFolder(); });
    connect(w.btnRenamePath, &QAbstractButton::clicked, this,
            [this] { FFolders->RenameStorageFolder(); });
    connect(w.btnDeletePath, &QAbstractButton::clicked, this,
            [this] { FFolders->DeleteStorageFolder(); });
    // The three filter buttons share SetFilter, which stores the value, refills the view and sets
    // the buttons' enabled state.
    connect(w.btnShowAll, &QAbstractButton::clicked, this, [this] { SetFilter(FilterAll); });
    connect(w.btnShowImage, &QAbstractButton::clicked, this, [this] { SetFilter(FilterPictures); });
    connect(w.btnShowVideo, &QAbstractButton::clicked, this, [this] { SetFilter(FilterVideos); });

    connect(w.ActionOpen, &QAction::triggered, this, [this] { FFiles->OpenSelected(); });
    connect(w.ActionCopy, &QAction::triggered, this, [this] { FFiles->CopySelected(); });
    connect(w.ActionDelete, &QAction::triggered, this, [this] { FFiles->DeleteSelectedFiles(); });
    connect(w.ActionRename, &QAction::triggered, this, [this] { FFiles->RenameCurrentFile(); });
    connect(w.ActionRefresh, &QAction::triggered, this, [this] { RefreshView(); });

    // A double click and Enter do the same: play in File Browse, open in a capture mode.
    connect(imvViewer, &ThumbnailView::itemDoubleClicked, this, &MainLibrary::imvViewerDblClick);
    connect(imvViewer, &ThumbnailView::enterPressed, this, &MainLibrary::imvViewerDblClick);
    connect(imvViewer, &ThumbnailView::rightButtonReleased, this, &MainLibrary::imvViewerMouseUp);
    FPlayback->ConnectControls();
}

void MainLibrary::FillFolderList() {
    // Modes without a folder set (Home) leave cmbPath as it is.
    if (HasFolderSet(GlobalVars.Mode))
        FFolders->FillFolderList(GlobalVars.Mode);
}

void MainLibrary::ClearView() {
    imvViewer->clear();
}

void MainLibrary::ShowFolderFiles() {
    if (const ModeState* set = GlobalVars.StateOf(GlobalVars.Mode))
        ShowFolderFiles(*set, set->Filter);
}

void MainLibrary::ShowFolderFiles(const ModeState& set, quint8 filter) {
    QString folder;
    bool recursive = false;
    // All lists the kind folder and every folder below it; Default its Default folder; any other
    // entry the current Path alone.
    if (set.PathIndex == FolderEntry::All) {
        folder = set.Folder;
        recursive = true;
    } else if (set.PathIndex == FolderEntry::Default) {
        folder = set.DefaultFolder;
    } else {
        folder = set.Path;
    }
    // An empty or relative folder is no folder of the storage tree.
    if (folder.isEmpty() || !folder.startsWith(u'/'))
        return;
    QList<ThumbnailItem> items;
    // The folder goes down as native bytes, and the items are appended after whatever the view
    // already holds.
    AddFolderFiles(filter, QFile::encodeName(folder), recursive, items);
    imvViewer->appendItems(std::move(items));
}

void MainLibrary::RefreshView() {
    ClearView();
    // A refresh also reads pictures changed since they were shown.
    imvViewer->loader()->clearCache();
    ShowFolderFiles();
}

void MainLibrary::SelectBrowseKind(Mode kind) {
    FFolders->SelectBrowseKind(kind);
}

void MainLibrary::AppendViewItem(const QString& pictureFile, const QString& caption) {
    imvViewer->appendItem(pictureFile, caption);
}

void MainLibrary::ScrollViewToBottom() {
    imvViewer->scrollToEnd();
}

bool MainLibrary::ShowsFolderOf(const QString& file) {
    const ModeState* set = GlobalVars.StateOf(GlobalVars.Mode);
    if (!set)
        return false;
    // cleanPath drops trailing slashes so both sides compare alike. With a kind folder "/m/DV/"
    // (cleaned "/m/DV"), "/m/DV/a/b.jpg" gives "/m/DV/a", which starts with "/m/DV/" and matches;
    // "/m/DVX/c.jpg" gives "/m/DVX", which does not, thanks to the slash.
    const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
    if (set->PathIndex == FolderEntry::All) {
        const QString kind = QDir::cleanPath(set->Folder);
        return folder == kind || folder.startsWith(kind + u'/');
    }
    return folder ==
           QDir::cleanPath(set->PathIndex == FolderEntry::Default ? set->DefaultFolder : set->Path);
}

void MainLibrary::PictureWritten(const QString& pictureFile) {
    imvViewer->pictureWritten(pictureFile);
}

// The filter is kept in the mode's state, so RefreshView and a later return to the mode use it; a
// mode without a state still gets the buttons set, and an empty view.
void MainLibrary::SetFilter(quint8 value) {
    if (ModeState* set = GlobalVars.StateOf(GlobalVars.Mode))
        set->Filter = value;
    ClearView();
    ShowFolderFiles();
    ShowFilterButtons(value);
}

void MainLibrary::ShowFilterButtons(quint8 value) {
    const LibraryControls& w = controls();
    w.btnShowAll->setEnabled(value != FilterAll);
    w.btnShowImage->setEnabled(value != FilterPictures);
    w.btnShowVideo->setEnabled(value != FilterVideos);
}

void MainLibrary::imvViewerDblClick() {
    // Modes that are neither File Browse nor a capture mode do nothing on a double click.
    if (GlobalVars.Mode == Mode::FileBrowse)
        FPlayback->PlaySelected();
    else if (IsCaptureMode(GlobalVars.Mode))
        FFiles->OpenSelected();
}

// Right click opens the file menu on the selection. With {2, 5} selected, a click on 5 keeps both
// and a click on 7 selects 7 alone; with {2} selected, a click on 7 selects 7; a click beside
// every item keeps the selection; with nothing selected no menu comes.
void MainLibrary::imvViewerMouseUp(const QPoint& viewportPoint) {
    const int under = imvViewer->itemAt(viewportPoint);
    const QList<int> selected = imvViewer->selectedItems();
    if (selected.isEmpty())
        return;
    if (under >= 0 && (selected.size() == 1 || !selected.contains(under)))
        imvViewer->selectOnly(under);
    // The menu wants screen coordinates; the point comes in viewport coordinates.
    controls().mnuFile->popup(imvViewer->viewport()->mapToGlobal(viewportPoint));
}
