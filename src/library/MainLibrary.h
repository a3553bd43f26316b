#pragma once

#include "library/LibraryHost.h"
#include "library/LibraryPrompts.h"
#include "library/MediaLibrary.h"

#include <QObject>
#include <memory>
#include <optional>

class FileOperations;
class Playback;
class StorageFolders;
class ThumbnailView;
struct ModeState;

// The program's media library for the main window: the folder list, the thumbnail view
// imvViewer, the file operations and playback, each a module of its own (StorageFolders,
// FileOperations, Playback). It reaches the window only through its host: it connects
// itself to the host's folder bar, filter buttons, file actions and transport buttons once
// the window has made them. UI thread.
class MainLibrary : public QObject, public MediaLibrary {
    Q_OBJECT
public:
    // Without prompts the library asks with the standard dialogs.
    explicit MainLibrary(LibraryHost& host, std::optional<LibraryPrompts> prompts = std::nullopt);
    ~MainLibrary() override;

    // ---- MediaLibrary ----
    QWidget* view() override;
    void ConnectControls() override;
    void FillFolderList() override;
    void ClearView() override;
    void ShowFolderFiles() override;
    void RefreshView() override;
    void SelectBrowseKind(Mode kind) override;
    void AppendViewItem(const QString& pictureFile, const QString& caption) override;
    void ScrollViewToBottom() override;
    bool ShowsFolderOf(const QString& file) override;
    void PictureWritten(const QString& pictureFile) override;

    // Fills the view for a folder set with a filter (the callers clear it first).
    void ShowFolderFiles(const ModeState& set, quint8 filter);
    // btnShowAll (FilterAll), btnShowImage (FilterPictures), btnShowVideo (FilterVideos).
    void SetFilter(quint8 value);
    // Disables the filter button of the value, enables the other two.
    void ShowFilterButtons(quint8 value);

    // View events.
    void imvViewerDblClick();
    void imvViewerMouseUp(const QPoint& viewportPoint);

    LibraryHost& host() { return FHost; }
    const LibraryControls& controls() const { return FHost.libraryControls(); }
    ThumbnailView* imvViewer = nullptr;
    LibraryPrompts& prompts() { return FPrompts; }
    StorageFolders& folders() { return *FFolders; }
    FileOperations& files() { return *FFiles; }
    Playback& playback() { return *FPlayback; }

private:
    LibraryHost& FHost;
    LibraryPrompts FPrompts;
    std::unique_ptr<StorageFolders> FFolders;
    std::unique_ptr<FileOperations> FFiles;
    std::unique_ptr<Playback> FPlayback;
};
