#pragma once

#include "core/Mode.h"
#include "platform/capture/settings/SettingRange.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

// The one application-wide state record. Plain public fields, read and written on the UI
// thread only. Every folder string ends in "/".
struct TGlobalVars {
    ::Mode Mode = ::Mode::DV;

    // The state of each mode that keeps one (DV, TV, OD, File Browse), indexed by its number.
    std::array<ModeState, FolderSetModes.size()> ModeStates;

    // The state of a mode that keeps one (HasFolderSet); Home stops the program.
    ModeState& State(::Mode mode) { return ModeStates.at(size_t(mode)); }
    const ModeState& State(::Mode mode) const { return ModeStates.at(size_t(mode)); }
    // The same, or null for Home.
    ModeState* StateOf(::Mode mode) {
        return HasFolderSet(mode) ? &ModeStates[size_t(mode)] : nullptr;
    }

    bool ShotImageType = false; // true JPEG, false BMP
    qint32 AutoShotFrameInterval = 0;

    // The picture drawn over live video; null when there is none. Replaced as a whole,
    // never modified in place, so a prepared copy handed to the streaming thread stays valid.
    std::shared_ptr<const QImage> OverlayBitmap;
    QString BitmapFileName;
    qint32 BitmapOverlayLeft = 0, BitmapOverlayTop = 0;
    qint32 BitmapOverlaySize = 0;
    bool BitmapOverlayTransparent = false;

    bool EnableAutoShotFrame = false;
    bool EnableMonitor = false;
    bool EnableOverlay = false;

    QString StoragePath;

    qint32 TVFrequency = 0;

    QString SkinFolder;
    QString LanguageFile;
};

// Ranges of the whole-number settings kept here (see SettingRange). The overlay picture's
// position takes FrameCoordinateRange and TVFrequency TVFrequencyRange, as the engine's do.
constexpr SettingRange AutoShotFrameIntervalRange{1, 24 * 60 * 60}; // seconds: one a day
constexpr SettingRange BitmapOverlaySizeRange{0, 300};              // percent

extern TGlobalVars GlobalVars;

// Global strings, fixed by InitGlobalPaths at start-up.
extern QString ProgramFolder;  // folder of the resources, with a trailing "/"
extern QString ConfigFile;     // Capture.ini: beside the program when writable, else in
                               // $XDG_CONFIG_HOME/kavori/
extern QString LanguageFolder; // ProgramFolder + "Lang/"
extern QString LanguageName; // "english.ini" until Capture.ini or the language menu says otherwise

// Product information.
extern const QString ProductName;         // "Kavori"
extern const QString ProductTitle;        // title line of the about window
extern const QString ProductRightsHolder; // rights holder of the notices
extern const QString ProductOnlineUrl;    // "Online Resources..." of the help menu
extern const QString ProductSupportEmail; // support address
extern const QString ProductHomePage;     // home page address

// True when ProgramFolder is an install tree's data folder (<prefix>/share/kavori/) rather
// than the executable's own folder. An installed program keeps its settings in the user's
// configuration folder and its captures in the user's folders, never in the install tree.
extern bool ProgramInstalled;

struct ProgramLocation {
    QString folder; // with a trailing "/"; empty when no folder holds the resources
    bool installed = false;
};

// Where the resources (Lang/, skin/, help/) of an executable in executableFolder are: beside
// it (the build tree, or a folder copied whole), else in the install tree's data folder, found
// from the executable by the relative path the build was configured with, so an install tree
// can be moved to any prefix. Touches no file.
ProgramLocation FindProgramFolder(const QString& executableFolder);

// Fills ProgramFolder, ProgramInstalled, ConfigFile, LanguageFolder, GlobalVars.SkinFolder and
// GlobalVars.LanguageFile. programFolder overrides the folder FindProgramFolder finds for the
// executable (tests); configFolder overrides where Capture.ini goes. Touches no file.
void InitGlobalPaths(const QString& programFolder = QString(),
                     const QString& configFolder = QString());
