#include "main/MainUnit.h"

// The window as the media library's host: the library reaches the engine, the choice of the
// recording folder and its controls through these, never the window's members.

CaptureEngine& TfrmMain::engine() {
    return *VideoGrabber;
}

const LibraryControls& TfrmMain::libraryControls() const {
    return FLibraryControls;
}

QWidget* TfrmMain::hostWindow() {
    return this;
}

void TfrmMain::FillLibraryControls() {
#define LIBRARY_CONTROL(Type, name) FLibraryControls.name = name;
#include "library/LibraryControlList.def"
#undef LIBRARY_CONTROL
}
