#pragma once

#include "core/Mode.h"

#include <QString>

class QWidget;

// What the main window asks of the media library (the folder list, the thumbnail view, the
// file operations and playback). The library is made for one window and receives it when
// created, so it connects its own handlers to the window's folder bar, filter buttons, file
// menu, file actions and transport buttons. The window holds it through a pointer that may
// be null: without a library the window calls nothing and its browse column stays empty.
// Every call is on the UI thread.
class MediaLibrary {
public:
    virtual ~MediaLibrary() = default;

    // The thumbnail view (imvViewer), set up for the window (80 x 60 thumbnails, multiple
    // selection, alpha); the window places it in its browse column.
    virtual QWidget* view() = 0;
    // The window has made its controls, actions and menus: the library connects its
    // handlers to them.
    virtual void ConnectControls() {}

    // Rebuilds cmbPath for the folder set of the current mode.
    virtual void FillFolderList() = 0;
    // Removes every item of the view.
    virtual void ClearView() = 0;
    // Fills the view for the folder set of the current mode (the caller clears it first).
    virtual void ShowFolderFiles() = 0;
    // Clears the view and fills it again for the current mode, with its stored filter.
    virtual void RefreshView() = 0;
    // File Browse: browse the folders of another device kind (a capture mode).
    virtual void SelectBrowseKind(Mode kind) = 0;

    // A new last item standing for a finished capture: its thumbnail is loaded from
    // pictureFile, caption is the name shown under it. The window has already decided that
    // the item belongs in the view.
    virtual void AppendViewItem(const QString& pictureFile, const QString& caption) = 0;
    // Scrolls the view to its end once pending events are handled, so the newest item shows.
    virtual void ScrollViewToBottom() = 0;
    // Whether the view, as filled now, lists the files of the folder that holds this file
    // (with All chosen: the kind folder and every folder below it).
    virtual bool ShowsFolderOf(const QString& file) = 0;
    // A picture was written after items showing it were listed (the poster of a recording
    // that ended before its first frame was taken): those items show the new picture.
    virtual void PictureWritten(const QString& pictureFile) = 0;
};
