#pragma once

class CaptureEngine;
class FolderSelection;
class ImagePanel;
class PictureButton;
class QAction;
class QComboBox;
class QMenu;
class QSlider;
class QString;
class QTimer;
class QWidget;
class VideoWidget;

// The window's controls that the media library drives (LibraryControlList.def). The window
// makes, docks and skins them; the library connects their handlers and fills, enables and
// raises them.
struct LibraryControls {
#define LIBRARY_CONTROL(Type, name) Type* name = nullptr;
#include "library/LibraryControlList.def"
#undef LIBRARY_CONTROL
};

// What the media library needs of the window it works in: the engine, the choice of the
// folder recordings go to, and the controls above. The main window implements it; the
// library sees nothing else of the window. UI thread.
class LibraryHost {
public:
    // The engine whose player plays the library's files, and whose recording a folder
    // operation must not pull the folder from under.
    virtual CaptureEngine& engine() = 0;
    // The one operation that selects a mode's folder and keeps the mode's state, the folder
    // list and the engine in step.
    virtual FolderSelection& Folders() = 0;
    // Complete once the window has made its controls, actions, menus and timers, before it
    // asks the library to connect to them.
    virtual const LibraryControls& libraryControls() const = 0;
    // The window that owns the library's dialogs and message boxes.
    virtual QWidget* hostWindow() = 0;

protected:
    ~LibraryHost() = default;
};
