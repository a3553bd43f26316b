/*
 * Applies a skin folder's Skin.ini to the main window's elements held in a SkinTargets. A SkinFile
 * is opened once and passed through group functions (background, pages, buttons, captions, other
 * elements). Each group reads a picture key, hands the pixmap to its element, then reads that
 * element's four placement keys, which have built-in defaults. The groups are chained with && in a
 * fixed order, so the first picture that exists but cannot be loaded stops everything after it,
 * while elements already set keep their new look. A missing file or "None" is not a failure: it
 * yields a null pixmap that is still passed on. ReloadBackground reopens the file later to swap
 * the background for a mode, using the Background_Image1 value that ApplySkin remembered.
 */
#include "skin/SkinUnit.h"

#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/SkinBackground.h"
#include "skin/SkinFile.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <initializer_list>
#include <vector>

namespace {

// Left, top, width and height of an element in pixels, as the skin's <prefix>_Left, _Top, _Width
// and _Height keys give them.
struct Placement {
    int left, top, width, height;
};

// A button of a shared prefix with its fixed offset from the prefix's placement.
struct ShiftedButton {
    // Each button of one prefix gets the same pictures and size; dx and dy shift only its
    // position. For example, StartButton's default is {190, 20, 60, 26}: btnDVStart, with dx 10,
    // sits at (200, 20), while btnTVStart and btnODStart sit at (190, 20).
    PictureButton* button;
    int dx = 0;
    int dy = 0;
};

// The default file names for a button's four picture keys, used when the skin lacks that key.
struct ButtonPictures {
    QString normal, hover, down, disabled;
};

// Builds the default names from a stem: "btnHome" gives btnHome_Normal.png, btnHome_Hover.png,
// btnHome_Down.png and btnHome_Disabled.png.
ButtonPictures picturesOfStem(const QString& stem) {
    return {stem + QStringLiteral("_Normal.png"), stem + QStringLiteral("_Hover.png"),
            stem + QStringLiteral("_Down.png"), stem + QStringLiteral("_Disabled.png")};
}

// Each of the four keys falls back to its own default. A skin giving only HomeButton_Left = 200
// places btnHome at {200, 14, 54, 54}. A value that does not parse also gives the default, since
// SkinFile::readPlacement returns def then.
Placement readPlacement(const SkinFile& file, const QString& prefix, const Placement& def) {
    return {file.readPlacement(prefix + QStringLiteral("_Left"), def.left),
            file.readPlacement(prefix + QStringLiteral("_Top"), def.top),
            file.readPlacement(prefix + QStringLiteral("_Width"), def.width),
            file.readPlacement(prefix + QStringLiteral("_Height"), def.height)};
}

// A page docked to an edge of its parent: the parent's layout fixes its left edge, width and
// vertical position, so only the height takes effect.
enum class Docking { None, Docked };

// The default "NONE" gives a page without an _Image key a null pixmap. False only when the named
// file exists but cannot be loaded; the page is then neither pictured nor placed.
bool applyPage(const SkinFile& file, const QString& prefix, ImagePanel* page, const Placement& def,
               Docking docking) {
    const std::optional<QPixmap> pic =
        file.readPicture(prefix + QStringLiteral("_Image"), QStringLiteral("NONE"));
    if (!pic)
        return false;
    page->setPicture(*pic);
    const Placement p = readPlacement(file, prefix, def);
    if (docking == Docking::Docked)
        page->setFixedHeight(p.height);
    else
        page->setGeometry(p.left, p.top, p.width, p.height);
    return true;
}

bool applyButtons(const SkinFile& file, const QString& prefix,
                  std::initializer_list<ShiftedButton> buttons, const ButtonPictures& defaults,
                  const Placement& def) {
    // Pairs each key suffix with the button state its picture goes to. defaultNames follows the
    // same order, so index i names the default for keys[i].
    const std::pair<const char*, PictureButton::State> keys[] = {
        {"_Normal", PictureButton::Normal},
        {"_Hover", PictureButton::Hover},
        {"_Down", PictureButton::Down},
        {"_Disabled", PictureButton::Disabled}};
    const QString* defaultNames[] = {&defaults.normal, &defaults.hover, &defaults.down,
                                     &defaults.disabled};
    // Each state's picture is set on all buttons as soon as it loads. A failure at _Down therefore
    // leaves _Normal and _Hover already applied, while _Down, _Disabled and the placement are not.
    for (int i = 0; i < 4; ++i) {
        const std::optional<QPixmap> pic =
            file.readPicture(prefix + QLatin1String(keys[i].first), *defaultNames[i]);
        if (!pic)
            return false;
        for (const ShiftedButton& b : buttons)
            b.button->setPicture(keys[i].second, *pic);
    }
    // Placement is read once for the prefix, and only after all four pictures have loaded.
    const Placement p = readPlacement(file, prefix, def);
    for (const ShiftedButton& b : buttons)
        b.button->setGeometry(p.left + b.dx, p.top + b.dy, p.width, p.height);
    return true;
}

// The common case: one button, no shift, defaults taken from its stem.
bool applyButton(const SkinFile& file, const QString& prefix, PictureButton* button,
                 const QString& stem, const Placement& def) {
    return applyButtons(file, prefix, {{button}}, picturesOfStem(stem), def);
}

// The background is read as a Windows bitmap whatever the name's extension (bmpOnly).
bool applyBackground(SkinTargets& w, const SkinFile& file) {
    const QString image =
        file.readRaw(QStringLiteral("Background_Image"), QStringLiteral("imgMain.bmp"));
    // Stored before the picture is tried, so ReloadBackground has this default even when the
    // background fails to load here.
    w.rememberedBackgroundImage1 =
        file.readRaw(QStringLiteral("Background_Image1"), QStringLiteral("imgMain1.bmp"));
    const std::optional<QPixmap> pic = file.picture(image, true);
    if (!pic)
        return false;
    w.imgMain->setPicture(*pic);
    const Placement p = readPlacement(file, QStringLiteral("Background"), {0, 0, 640, 480});
    w.imgMain->setGeometry(p.left, p.top, p.width, p.height);
    return true;
}

// && stops at the first page whose picture fails; the pages after it keep the window's design. The
// four command bars share one default placement, but they are docked, so only its height (59)
// takes effect.
bool applyPages(SkinTargets& w, const SkinFile& f) {
    const Placement bar{8, 335, 358, 59};
    return applyPage(f, QStringLiteral("HomePage"), w.pnlHome, {3, 158, 632, 322}, Docking::None) &&
           applyPage(f, QStringLiteral("WorkPage"), w.pnlDV, {3, 87, 625, 392}, Docking::None) &&
           applyPage(f, QStringLiteral("BrowsePage"), w.pnlBrowse, {10, 0, 217, 392},
                     Docking::None) &&
           applyPage(f, QStringLiteral("WorkSpacePage"), w.pnlWorkSpace, {240, 0, 380, 392},
                     Docking::None) &&
           applyPage(f, QStringLiteral("PathPage"), w.pnlPathCommand, {4, 4, 204, 47},
                     Docking::Docked) &&
           applyPage(f, QStringLiteral("DVCommandPage"), w.pnlDVCommand, bar, Docking::Docked) &&
           applyPage(f, QStringLiteral("ODCommandPage"), w.pnlODCommand, bar, Docking::Docked) &&
           applyPage(f, QStringLiteral("TVCommandPage"), w.pnlTVCommand, bar, Docking::Docked) &&
           applyPage(f, QStringLiteral("BFCommandPage"), w.pnlBFCommand, bar, Docking::Docked);
}

bool applyTopButtons(SkinTargets& w, const SkinFile& f) {
    // Short helper that turns the Latin-1 literals into QStrings for keys and stems.
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    return applyButton(f, S("HomeButton"), w.btnHome, S("btnHome"), {196, 14, 54, 54}) &&
           applyButton(f, S("EmailButton"), w.btnEmail, S("btnEmail"), {261, 14, 54, 54}) &&
           applyButton(f, S("SettingButton"), w.btnSetting, S("btnSetting"), {326, 14, 54, 54}) &&
           applyButton(f, S("DeviceSettingButton"), w.btnDeviceSetting, S("btnDeviceSetting"),
                       {391, 14, 54, 54}) &&
           applyButton(f, S("FullScreenButton"), w.btnFullScreen, S("btnFullScreen"),
                       {456, 14, 54, 54}) &&
           applyButton(f, S("ConnectButton"), w.btnConnect, S("btnConnect"), {521, 14, 54, 54});
}

bool applyModeButtons(SkinTargets& w, const SkinFile& f) {
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    ButtonPictures bf = picturesOfStem(S("btnBF"));
    bf.disabled = S(" btnBF_Disabled.png");
    // btnBF goes through applyButtons with its own ButtonPictures, whose disabled default is set
    // apart from its stem; the other three mode cards use their stems' defaults.
    return applyButton(f, S("DVButton"), w.btnDV, S("btnDV"), {5, 102, 139, 103}) &&
           applyButton(f, S("TVButton"), w.btnTV, S("btnTV"), {165, 102, 139, 103}) &&
           applyButton(f, S("ODButton"), w.btnOD, S("btnOD"), {325, 102, 139, 103}) &&
           applyButtons(f, S("BFButton"), {{w.btnBF}}, bf, {485, 102, 139, 103});
}

bool applyBrowseButtons(SkinTargets& w, const SkinFile& f) {
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    ButtonPictures newPath = picturesOfStem(S("btnNewPath"));
    newPath.hover = S("btnNewPath_Hover.bmp");
    // btnNewPath likewise takes its own hover default. SelectPathButton and NewPathButton share
    // the default position (125, 8).
    return applyButton(f, S("SelectPathButton"), w.btnSelectPath, S("btnSelectPath"),
                       {125, 8, 29, 23}) &&
           applyButtons(f, S("NewPathButton"), {{w.btnNewPath}}, newPath, {125, 8, 29, 23}) &&
           applyButton(f, S("RenamePathButton"), w.btnRenamePath, S("btnRenamePath"),
                       {155, 8, 29, 23}) &&
           applyButton(f, S("DeletePathButton"), w.btnDeletePath, S("btnDeletePath"),
                       {184, 8, 29, 23}) &&
           applyButton(f, S("ShowAllButton"), w.btnShowAll, S("btnShowAll"), {4, 4, 33, 29}) &&
           applyButton(f, S("ShowImageButton"), w.btnShowImage, S("btnShowImage"),
                       {47, 4, 33, 29}) &&
           applyButton(f, S("ShowVideoButton"), w.btnShowVideo, S("btnShowVideo"), {88, 4, 33, 29});
}

bool applyTransportButtons(SkinTargets& w, const SkinFile& f) {
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    ButtonPictures head = picturesOfStem(S("btnHead"));
    head.disabled = S("btnHead_Diabled.png");
    // btnHead's disabled default is set apart from its stem, so its pictures are built above and
    // passed to applyButtons directly.
    return applyButton(f, S("PlayButton"), w.btnPlay, S("btnPlay"), {109, 29, 26, 26}) &&
           applyButton(f, S("PauseButton"), w.btnPause, S("btnPause"), {74, 29, 26, 26}) &&
           applyButton(f, S("BackButton"), w.btnBack, S("btnBack"), {39, 29, 26, 26}) &&
           applyButton(f, S("StopButton"), w.btnStop, S("btnStop"), {143, 29, 26, 26}) &&
           applyButton(f, S("RewindsButton"), w.btnRewinds, S("btnRewinds"), {179, 29, 26, 26}) &&
           applyButton(f, S("FastForwardsButton"), w.btnFastForwards, S("btnFastForwards"),
                       {213, 29, 26, 26}) &&
           applyButtons(f, S("HeadButton"), {{w.btnHead}}, head, {4, 29, 26, 26}) &&
           applyButton(f, S("EndButton"), w.btnEnd, S("btnEnd"), {248, 29, 26, 26});
}

bool applyCaptureButtons(SkinTargets& w, const SkinFile& f) {
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    ButtonPictures shot = picturesOfStem(S("btnShotFrame"));
    shot.down = S("btnDVComman_Down.png");
    // One prefix drives buttons on several command bars: each gets the same pictures and size,
    // offset by its dx and dy. With ShotFrameButton's default {280, 20, 80, 26}, btnDVShotFrame
    // sits at (290, 20) and btnBFShotFrame at (305, 30).
    return applyButtons(f, S("CaptureSettingButton"),
                        {{w.btnDVCaptureSetting}, {w.btnTVCaptureSetting}, {w.btnODCaptureSetting}},
                        picturesOfStem(S("btnCapture")), {10, 20, 130, 26}) &&
           applyButtons(f, S("StartButton"), {{w.btnDVStart, 10}, {w.btnTVStart}, {w.btnODStart}},
                        picturesOfStem(S("btnStart")), {190, 20, 60, 26}) &&
           applyButtons(f, S("ShotFrameButton"),
                        {{w.btnDVShotFrame, 10},
                         {w.btnTVShotFrame},
                         {w.btnODShotFrame},
                         {w.btnBFShotFrame, 25, 10}},
                        shot, {280, 20, 80, 26}) &&
           applyButton(f, S("DVCommandButton"), w.btnDVCommand, S("btnDVComman"),
                       {150, 20, 26, 26});
}

bool applyWindowButtons(SkinTargets& w, const SkinFile& f) {
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    // A window button's disabled picture defaults to "NONE", which is a null pixmap, unless the
    // skin names one.
    const auto noDisabled = [](const QString& stem) {
        ButtonPictures p = picturesOfStem(stem);
        p.disabled = QStringLiteral("NONE");
        return p;
    };
    return applyButtons(f, S("MinButton"), {{w.btnMin}}, noDisabled(S("btnMin")),
                        {575, 8, 19, 19}) &&
           applyButtons(f, S("HelpButton"), {{w.btnHelp}}, noDisabled(S("btnHelp")),
                        {595, 8, 19, 19}) &&
           applyButtons(f, S("CloseButton"), {{w.btnClose}}, noDisabled(S("btnClose")),
                        {615, 8, 19, 19});
}

// A colour value (#rrggbb or a colour name); def when missing or unreadable.
QColor readColor(const SkinFile& file, const QString& key, const QColor& def) {
    // A missing key reads as an empty string. That gives an invalid colour and so def, as does any
    // text that is not a colour.
    const QColor color = QColor::fromString(file.readRaw(key, QString()).trimmed());
    return color.isValid() ? color : def;
}

// The words the program draws over the skin in the user's language: the mode cards' names
// (ModeCaption_*, a rectangle inside each card) and the Home page's title (HomeTitle_*). A
// skin without these keys carries its own words in its pictures, and none are drawn.
void applyCaptions(SkinTargets& w, const SkinFile& f) {
    // The all-zero default hides the captions in a skin without ModeCaption keys; they show only
    // when both width and height are above zero.
    const Placement none{0, 0, 0, 0};
    const Placement c = readPlacement(f, QStringLiteral("ModeCaption"), none);
    const bool captions = c.width > 0 && c.height > 0;
    const QColor captionColor = readColor(f, QStringLiteral("ModeCaption_Color"), Qt::white);
    // The active colour falls back to the caption colour, so a skin giving only ModeCaption_Color
    // colours both.
    const QColor activeColor =
        readColor(f, QStringLiteral("ModeCaption_ActiveColor"), captionColor);
    for (PictureButton* button : {w.btnDV, w.btnTV, w.btnOD, w.btnBF}) {
        button->setCaptionVisible(captions);
        if (!captions)
            continue;
        button->setCaptionRect(QRect(c.left, c.top, c.width, c.height));
        QPalette palette = button->palette();
        // ButtonText and BrightText are set in both the Active and Inactive groups, so the caption
        // colours hold whether or not the window has focus. The Disabled group gets its own
        // ButtonText, gray by default.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::ButtonText, captionColor);
            palette.setColor(group, QPalette::BrightText, activeColor);
        }
        palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                         readColor(f, QStringLiteral("ModeCaption_DisabledColor"), Qt::gray));
        button->setPalette(palette);
    }

    // The Home title follows the same rule: it is shown and placed only when both HomeTitle width
    // and height are positive.
    const Placement t = readPlacement(f, QStringLiteral("HomeTitle"), none);
    const bool title = t.width > 0 && t.height > 0;
    w.lblWhatToDo->setVisible(title);
    if (title) {
        w.lblWhatToDo->setGeometry(t.left, t.top, t.width, t.height);
        QPalette palette = w.lblWhatToDo->palette();
        palette.setColor(QPalette::WindowText,
                         readColor(f, QStringLiteral("HomeTitle_Color"), Qt::white));
        w.lblWhatToDo->setPalette(palette);
    }
}

// The wallpaper is read even when no setter is given, so an unloadable wallpaper still returns
// false before the logo is touched.
bool applyOtherElements(SkinTargets& w, const SkinFile& f) {
    const std::optional<QPixmap> wallpaper =
        f.readPicture(QStringLiteral("ImageVier_Background"), QStringLiteral("NONE"));
    if (!wallpaper)
        return false;
    if (w.setImvViewerWallpaper)
        w.setImvViewerWallpaper(*wallpaper);

    const std::optional<QPixmap> logo =
        f.readPicture(QStringLiteral("MainSoftName_BG"), QStringLiteral("SoftName.png"));
    if (!logo)
        return false;
    w.imgSoftName->setPicture(*logo);
    const Placement p = readPlacement(f, QStringLiteral("MainSoftName"), {200, 75, 305, 62});
    w.imgSoftName->setGeometry(p.left, p.top, p.width, p.height);

    // The explanation label is only placed, not pictured. Captions come last and have no failure
    // path.
    const Placement e = readPlacement(f, QStringLiteral("ExplainLable"), {60, 240, 489, 27});
    w.lblExplain->setGeometry(e.left, e.top, e.width, e.height);
    applyCaptions(w, f);
    return true;
}

} // namespace

// Expands to one null check per entry of SkinTargetList.def. setImvViewerWallpaper and
// rememberedBackgroundImage1 are declared outside that list, so they are not checked.
bool SkinTargets::isComplete() const {
#define SKIN_TARGET(Type, name)                                                                    \
    if (!name)                                                                                     \
        return false;
#include "skin/SkinTargetList.def"
#undef SKIN_TARGET
    return true;
}

bool ApplySkin(SkinTargets& window, const QString& skinFolder) {
    // Nothing is read or changed unless every target is set.
    if (!window.isComplete())
        return false;
    // One SkinFile serves all the groups.
    const SkinFile file(skinFolder);
    // The file's fixed order: applying stops at the first picture that cannot be loaded.
    return applyBackground(window, file) && applyPages(window, file) &&
           applyTopButtons(window, file) && applyModeButtons(window, file) &&
           applyBrowseButtons(window, file) && applyTransportButtons(window, file) &&
           applyCaptureButtons(window, file) && applyWindowButtons(window, file) &&
           applyOtherElements(window, file);
}

void ReloadBackground(SkinTargets& window, const QString& skinFolder, Mode mode) {
    // No isComplete check here, because only imgMain is used.
    if (!window.imgMain)
        return;
    const SkinFile file(skinFolder);
    const bool home = mode == Mode::Home;
    // Both keys are read as Windows bitmaps. A missing or "None" file gives a null pixmap, which
    // is still passed on; only an unloadable file keeps the current background.
    const std::optional<QPixmap> pic =
        home ? file.readPicture(QStringLiteral("Background_Image"), QStringLiteral("imgMain.bmp"),
                                true)
             : file.readPicture(QStringLiteral("Background_Image1"),
                                window.rememberedBackgroundImage1, true);
    if (pic)
        window.imgMain->setPicture(*pic);
}
