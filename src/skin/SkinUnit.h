#pragma once

#include "core/Mode.h"

#include <QPixmap>
#include <QString>
#include <functional>

class ImagePanel;
class PictureButton;
class QLabel;
class SkinBackground;

// Every element of the main window that the skin file pictures or places, by the window's
// control names. The main window fills it once while it is created and keeps it: it also
// holds the one value of the skin file that outlives ApplySkin. What the elements do with
// their pictures is the window's design, set before ApplySkin: pnlHome and pnlDV size
// themselves to their picture (setAutoSizeToPicture), btnBF centres its picture.
struct SkinTargets {
#define SKIN_TARGET(Type, name) Type* name = nullptr;
#include "skin/SkinTargetList.def"
#undef SKIN_TARGET

    // The thumbnail view's wallpaper (ImageVier_Background), painted behind the thumbnails;
    // a null pixmap clears it. Optional: when unset the picture is still read (a damaged
    // one still stops the skin) but shown nowhere.
    std::function<void(const QPixmap&)> setImvViewerWallpaper;

    // Background_Image1 as ApplySkin read it (untrimmed): the default of every later
    // reading of that key by ReloadBackground.
    QString rememberedBackgroundImage1 = QStringLiteral("imgMain1.bmp");

    // True when every element of the list is set (setImvViewerWallpaper is optional).
    bool isComplete() const;
};

// Reads skinFolder + "Skin.ini" (section FormMain) and applies its pictures and placement
// in the file's fixed key order. False when targets are missing (nothing is done) or when a
// picture that exists could not be loaded: everything from that key on keeps the window's
// own design. Picture values that would leave the skin folder (absolute, or with a ".."
// part) count as missing files; a backslash in a value separates folders. UI thread.
bool ApplySkin(SkinTargets& window, const QString& skinFolder);

// The background of a mode (the work modes: Background_Image1, default the remembered value;
// Home: Background_Image), read from the skin file again; a picture that cannot be loaded
// leaves the background as it is. UI thread.
void ReloadBackground(SkinTargets& window, const QString& skinFolder, Mode mode);
