#pragma once

#include "core/Globals.h"
#include "platform/capture/settings/CaptureSettings.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class QWidget;

// Everything Capture.ini is loaded into and saved from. The main window fills it from its
// members (the engine's settings, its own geometry); tests fill it with plain values.
struct ConfigTarget {
    TGlobalVars* vars = nullptr;
    CaptureSettings* capture = nullptr;
    QRect* window = nullptr;  // the main window's geometry
    QSize screen{1920, 1080}; // size of the screen the window is centred on
    int videoCompressors = 0; // how many video encoders the engine offers right now
    int audioCompressors = 0; // how many audio encoders
    // Where the default storage root comes from on first run (the XDG videos and documents
    // folders); tests replace them.
    QString videosFolder;
    QString documentsFolder;
    // Where a picture that cannot be loaded is reported (the application's error box);
    // null in tests. Set to a function that records the message to test the stop.
    void (*reportError)(const QString& message) = nullptr;
};

// Fills target.videosFolder and target.documentsFolder from the user's XDG folders.
void SetUserFolders(ConfigTarget& target);

// Loads the overlay picture (any format Qt reads, judged by content). Null, with a message
// for the user in *errorMessage, when the file cannot be read, is damaged, or is larger than
// MaxOverlaySide pixels on a side or MaxOverlayPixels in all.
constexpr int MaxOverlaySide = 8192;
constexpr qint64 MaxOverlayPixels = qint64(4096) * 4096;
std::shared_ptr<const QImage> LoadOverlayBitmap(const QString& fileName, QString* errorMessage);

// Appends "/" to a folder text unless it ends in one; an empty text stays empty.
QString AddBackslash(const QString& folder);

// Fills the storage folder layout (the six kind and Default folders) from vars.StoragePath.
void DeriveStorageFolders(TGlobalVars& vars);

void LoadDefaults(ConfigTarget& target);
// Reads ConfigFile when it exists; otherwise writes it from the defaults just set.
void LoadConfig(ConfigTarget& target);
// Writes every key; errors (read-only file or folder) are ignored.
void SaveConfig(const ConfigTarget& target);
// The language file ConfigFile names, read on its own before the window reads the rest (the
// splash speaks the user's language); the default when the file or the key is missing.
QString StoredLanguageFile();
