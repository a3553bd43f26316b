#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The modes of the main window. The numbers are the values TGlobalVars::Mode holds and the
// skin's background choice reads; DV, TV, OD and File Browse index the per-mode states.
enum class Mode : quint8 {
    DV = 0,         // DV camcorder capture
    TV = 1,         // TV tuner capture
    OD = 2,         // other capture devices
    FileBrowse = 3, // File Browse
    Home = 4,       // the Home page
};

constexpr int ModeCount = 5;

// The modes that record (each a device kind with devices and folders of its own), and the
// modes that keep a folder set: those three and File Browse. Home keeps nothing.
constexpr std::array<Mode, 3> CaptureModes = {Mode::DV, Mode::TV, Mode::OD};
constexpr std::array<Mode, 4> FolderSetModes = {Mode::DV, Mode::TV, Mode::OD, Mode::FileBrowse};

constexpr bool IsCaptureMode(Mode mode) {
    return mode == Mode::DV || mode == Mode::TV || mode == Mode::OD;
}

constexpr bool HasFolderSet(Mode mode) {
    return IsCaptureMode(mode) || mode == Mode::FileBrowse;
}

// Entries of the folder list (cmbPath): All shows the kind folder and every folder below it
// and records into the Default folder, Default shows and records into the Default folder, the
// user folders follow from FirstUser on.
namespace FolderEntry {
constexpr int All = 0;
constexpr int Default = 1;
constexpr int FirstUser = 2;
} // namespace FolderEntry

// The thumbnail filter of a folder set: which files the view lists.
constexpr quint8 FilterPictures = 1;
constexpr quint8 FilterVideos = 2;
constexpr quint8 FilterAll = FilterPictures | FilterVideos;

// The device index of a kind without devices.
constexpr qint32 NoDevice = -1;

// What one mode keeps: its folder set and, for the capture kinds, its devices. File Browse's
// folders are a copy of the browsed kind's, its filter its own; it has no devices. Every
// folder string ends in "/".
struct ModeState {
    QString Folder;        // kind folder
    QString DefaultFolder; // kind folder + "Default/"
    QString Path;          // current folder: where recordings and snapshots of the kind go
    qint32 PathIndex = FolderEntry::All; // folder list entry last chosen
    quint8 Filter = 0;                   // FilterPictures, FilterVideos or FilterAll

    QStringList VideoList, AudioList; // device names offered in the mode
    qint32 VideoDevice = 0;           // index in VideoList; NoDevice when the kind has none
    qint32 AudioDevice = 0;           // index in AudioList; NoDevice likewise
};
