#pragma once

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
    // Parent: the window.
    SkinBackground* imgMain = nullptr;
    ImagePanel* imgSoftName = nullptr;
    ImagePanel* pnlHome = nullptr;
    ImagePanel* pnlDV = nullptr;
    PictureButton *btnHome = nullptr, *btnEmail = nullptr, *btnSetting = nullptr,
                  *btnDeviceSetting = nullptr, *btnFullScreen = nullptr, *btnConnect = nullptr;
    PictureButton *btnMin = nullptr, *btnHelp = nullptr, *btnClose = nullptr;

    // Parent: pnlHome.
    QLabel* lblExplain = nullptr;
    PictureButton *btnDV = nullptr, *btnTV = nullptr, *btnOD = nullptr, *btnBF = nullptr;

    // Parent: pnlDV.
    ImagePanel *pnlBrowse = nullptr, *pnlWorkSpace = nullptr;

    // Parent: pnlBrowse. pnlPathCommand is docked to the top: the skin sets only its height
    // (setFixedHeight); the window's layout places it. The filter buttons sit on the bar
    // docked to the bottom.
    ImagePanel* pnlPathCommand = nullptr;
    PictureButton *btnShowAll = nullptr, *btnShowImage = nullptr, *btnShowVideo = nullptr;
    // The thumbnail view's wallpaper (ImageVier_Background), painted behind the thumbnails;
    // a null pixmap clears it. Optional: when unset the picture is still read (a damaged
    // one still stops the skin) but shown nowhere.
    std::function<void(const QPixmap&)> setImvViewerWallpaper;

    // Parent: pnlPathCommand.
    PictureButton *btnSelectPath = nullptr, *btnNewPath = nullptr, *btnRenamePath = nullptr,
                  *btnDeletePath = nullptr;

    // Parent: pnlWorkSpace; the command bars are docked to the bottom (height only, as
    // pnlPathCommand).
    ImagePanel *pnlDVCommand = nullptr, *pnlODCommand = nullptr, *pnlTVCommand = nullptr,
               *pnlBFCommand = nullptr;

    // Parents: the command bars.
    PictureButton *btnDVCaptureSetting = nullptr, *btnDVCommand = nullptr, *btnDVStart = nullptr,
                  *btnDVShotFrame = nullptr;
    PictureButton *btnTVCaptureSetting = nullptr, *btnTVStart = nullptr, *btnTVShotFrame = nullptr;
    PictureButton *btnODCaptureSetting = nullptr, *btnODStart = nullptr, *btnODShotFrame = nullptr;
    PictureButton *btnHead = nullptr, *btnBack = nullptr, *btnPause = nullptr, *btnPlay = nullptr,
                  *btnStop = nullptr, *btnRewinds = nullptr, *btnFastForwards = nullptr,
                  *btnEnd = nullptr, *btnBFShotFrame = nullptr;

    // Background_Image1 as ApplySkin read it (untrimmed): the default of every later
    // reading of that key by ReloadBackground.
    QString rememberedBackgroundImage1 = QStringLiteral("imgMain1.bmp");

    // True when every element above is set (setImvViewerWallpaper is optional).
    bool isComplete() const;
};

// Reads skinFolder + "Skin.ini" (section FormMain) and applies its pictures and placement
// in the file's fixed key order. False when targets are missing (nothing is done) or when a
// picture that exists could not be loaded: everything from that key on keeps the window's
// own design. Picture values that would leave the skin folder (absolute, or with a ".."
// part) count as missing files; a backslash in a value separates folders. UI thread.
bool ApplySkin(SkinTargets& window, const QString& skinFolder);

// The background of a mode (0..3 work modes: Background_Image1, default the remembered
// value; 4 Home: Background_Image), read from the skin file again; a picture that cannot be
// loaded leaves the background as it is. UI thread.
void ReloadBackground(SkinTargets& window, const QString& skinFolder, int mode);
