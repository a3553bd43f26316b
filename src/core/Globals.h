#pragma once

#include "platform/capture/settings/SettingRange.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

// Values of TGlobalVars::Mode. A mode is also the index of every per-mode table.
constexpr quint8 mdDV = 0;   // DV camcorder capture
constexpr quint8 mdTV = 1;   // TV tuner capture
constexpr quint8 mdOD = 2;   // other capture devices
constexpr quint8 mdBF = 3;   // File Browse
constexpr quint8 mdHome = 4; // the Home page
constexpr quint8 ModeCount = 5;

// DV, TV and OD capture; File Browse and Home capture nothing.
constexpr bool IsCaptureMode(int mode) {
    return mode >= mdDV && mode <= mdOD;
}

// The one application-wide state record. Plain public fields, read and written on the UI
// thread only. Every folder string ends in "/".
struct TGlobalVars {
    quint8 Mode = mdDV; // mdDV ... mdHome

    QStringList DVVideoList, TVVideoList, ODVideoList;
    QStringList DVAudioList, TVAudioList, ODAudioList;

    qint32 DVVideoDevice = 0, TVVideoDevice = 0, ODVideoDevice = 0;
    qint32 DVAudioDevice = 0, TVAudioDevice = 0, ODAudioDevice = 0;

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

    quint8 DVFilter = 0, TVFilter = 0, ODFilter = 0, BFFilter = 0;

    QString StoragePath;
    QString DVFolder, TVFolder, ODFolder;
    QString BFFolder;
    QString DVDefaultFolder, TVDefaultFolder, ODDefaultFolder;
    QString BFDefaultFolder;
    QString DV_Path, TV_Path, OD_Path;
    QString BF_Path;
    qint32 DV_PathIndex = 0, TV_PathIndex = 0, OD_PathIndex = 0, BF_PathIndex = 0;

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
