/*
 * Checks what ApplySkin does with a skin folder that has no Skin.ini, or only a few picture files.
 * The tests expect every element to land on its table default and pictures to come only from the
 * expected default file names. They also expect an incomplete SkinTargets to apply nothing and a
 * missing wallpaper setter to be skipped. Each test builds a fresh SkinFolder and SkinWindow,
 * calls ApplySkin, then reads geometry and pictures back through the SkinTargets pointers.
 */
#include "SkinFixture.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The layout with no skin file at all: every default of the tables.
std::vector<std::pair<QWidget*, QRect>> defaultLayout(const SkinTargets& t) {
    // Rectangles are relative to each element's parent as SkinWindow builds it, so pnlBrowse at
    // (10, 0) lies inside pnlDV and btnPlay at (109, 29) inside pnlBFCommand. btnSelectPath and
    // btnNewPath share one default rectangle.
    return {
        {t.imgMain, {0, 0, 640, 480}},
        {t.pnlHome, {3, 158, 632, 322}},
        {t.pnlDV, {3, 87, 625, 392}},
        {t.pnlBrowse, {10, 0, 217, 392}},
        {t.pnlWorkSpace, {240, 0, 380, 392}},
        {t.btnHome, {196, 14, 54, 54}},
        {t.btnEmail, {261, 14, 54, 54}},
        {t.btnSetting, {326, 14, 54, 54}},
        {t.btnDeviceSetting, {391, 14, 54, 54}},
        {t.btnFullScreen, {456, 14, 54, 54}},
        {t.btnConnect, {521, 14, 54, 54}},
        {t.btnDV, {5, 102, 139, 103}},
        {t.btnTV, {165, 102, 139, 103}},
        {t.btnOD, {325, 102, 139, 103}},
        {t.btnBF, {485, 102, 139, 103}},
        {t.btnSelectPath, {125, 8, 29, 23}},
        {t.btnNewPath, {125, 8, 29, 23}},
        {t.btnRenamePath, {155, 8, 29, 23}},
        {t.btnDeletePath, {184, 8, 29, 23}},
        {t.btnShowAll, {4, 4, 33, 29}},
        {t.btnShowImage, {47, 4, 33, 29}},
        {t.btnShowVideo, {88, 4, 33, 29}},
        {t.btnPlay, {109, 29, 26, 26}},
        {t.btnPause, {74, 29, 26, 26}},
        {t.btnBack, {39, 29, 26, 26}},
        {t.btnStop, {143, 29, 26, 26}},
        {t.btnRewinds, {179, 29, 26, 26}},
        {t.btnFastForwards, {213, 29, 26, 26}},
        {t.btnHead, {4, 29, 26, 26}},
        {t.btnEnd, {248, 29, 26, 26}},
        {t.btnDVCaptureSetting, {10, 20, 130, 26}},
        {t.btnTVCaptureSetting, {10, 20, 130, 26}},
        {t.btnODCaptureSetting, {10, 20, 130, 26}},
        {t.btnDVStart, {200, 20, 60, 26}},
        {t.btnTVStart, {190, 20, 60, 26}},
        {t.btnODStart, {190, 20, 60, 26}},
        {t.btnDVShotFrame, {290, 20, 80, 26}},
        {t.btnTVShotFrame, {280, 20, 80, 26}},
        {t.btnODShotFrame, {280, 20, 80, 26}},
        {t.btnBFShotFrame, {305, 30, 80, 26}},
        {t.btnDVCommand, {150, 20, 26, 26}},
        {t.btnMin, {575, 8, 19, 19}},
        {t.btnHelp, {595, 8, 19, 19}},
        {t.btnClose, {615, 8, 19, 19}},
        {t.imgSoftName, {200, 75, 305, 62}},
        {t.lblExplain, {60, 240, 489, 27}},
    };
}

TEST(SkinDefaults, WithoutSkinIniEveryElementTakesItsDefaultPlacement) {
    SkinFolder folder;
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    for (const auto& [element, rect] : defaultLayout(w.t))
        EXPECT_EQ(element->geometry(), rect) << element->metaObject()->className();
    // The command bars sit in layouts, so only their height is checked: 47 for the path bar and 59
    // for the four work bars, replacing the fixture's DesignBarHeight of 10.
    for (ImagePanel* bar : {w.t.pnlPathCommand, w.t.pnlDVCommand, w.t.pnlODCommand,
                            w.t.pnlTVCommand, w.t.pnlBFCommand})
        EXPECT_EQ(bar->height(), bar == w.t.pnlPathCommand ? 47 : 59);
    // With no picture files at all, all four states of every button stay empty.
    for (PictureButton* b : w.buttons())
        for (int s = 0; s < 4; ++s)
            EXPECT_TRUE(b->picture(PictureButton::State(s)).isNull());
    EXPECT_TRUE(w.t.imgMain->picture().isNull());
    EXPECT_TRUE(w.t.imgSoftName->picture().isNull());
    // The wallpaper setter is expected to be called exactly once even with nothing to show, and to
    // receive a null pixmap.
    EXPECT_EQ(w.wallpaperCalls, 1);
    EXPECT_TRUE(w.wallpaper.isNull());
}

// Which picture of which element a file of a default name ends up in, with no Skin.ini.
struct DefaultNameCase {
    const char* file;
    // Pointer to member, so one case table can name any button of SkinTargets; it is applied as
    // w.t.*c.button.
    PictureButton* SkinTargets::*button;
    PictureButton::State state;
    // Whether the file is expected to reach that state; a false case shows a file name that the
    // defaults do not look for.
    bool loaded;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const DefaultNameCase& c, std::ostream* os) {
    *os << c.file;
}

class SkinDefaultNames : public ::testing::TestWithParam<DefaultNameCase> {};

TEST_P(SkinDefaultNames, PicturesOfTheDefaultNamesAreFound) {
    const DefaultNameCase& c = GetParam();
    SkinFolder folder;
    // Only this one file exists and no Skin.ini is written, so a loaded picture can only have come
    // through a default name.
    folder.writePicture(QString::fromLatin1(c.file), QColor(10, 200, 30));
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    const QPixmap pic = (w.t.*c.button)->picture(c.state);
    EXPECT_EQ(!pic.isNull(), c.loaded) << c.file;
    if (c.loaded) {
        // The fill colour shows the picture is the written file and not some other picture.
        EXPECT_EQ(colorOf(pic), QColor(10, 200, 30));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinDefaultNames,
    ::testing::Values(
        DefaultNameCase{"btnHome_Normal.png", &SkinTargets::btnHome, PictureButton::Normal, true},
        DefaultNameCase{"btnHome_Hover.png", &SkinTargets::btnHome, PictureButton::Hover, true},
        DefaultNameCase{"btnBF_Disabled.png", &SkinTargets::btnBF, PictureButton::Disabled, true},
        DefaultNameCase{"btnHead_Diabled.png", &SkinTargets::btnHead, PictureButton::Disabled,
                        true},
        DefaultNameCase{"btnHead_Disabled.png", &SkinTargets::btnHead, PictureButton::Disabled,
                        false},
        DefaultNameCase{"btnNewPath_Hover.bmp", &SkinTargets::btnNewPath, PictureButton::Hover,
                        true},
        DefaultNameCase{"btnNewPath_Hover.png", &SkinTargets::btnNewPath, PictureButton::Hover,
                        false},
        DefaultNameCase{"btnDVComman_Down.png", &SkinTargets::btnTVShotFrame, PictureButton::Down,
                        true},
        DefaultNameCase{"btnDVComman_Down.png", &SkinTargets::btnDVCommand, PictureButton::Down,
                        true},
        DefaultNameCase{"btnShotFrame_Down.png", &SkinTargets::btnBFShotFrame, PictureButton::Down,
                        false},
        DefaultNameCase{"btnShotFrame_Normal.png", &SkinTargets::btnBFShotFrame,
                        PictureButton::Normal, true},
        DefaultNameCase{"btnCapture_Normal.png", &SkinTargets::btnODCaptureSetting,
                        PictureButton::Normal, true},
        DefaultNameCase{"btnStart_Down.png", &SkinTargets::btnDVStart, PictureButton::Down, true},
        DefaultNameCase{"btnMin_Disabled.png", &SkinTargets::btnMin, PictureButton::Disabled,
                        false},
        DefaultNameCase{"btnClose_Disabled.png", &SkinTargets::btnClose, PictureButton::Disabled,
                        false},
        DefaultNameCase{"btnClose_Normal.png", &SkinTargets::btnClose, PictureButton::Normal,
                        true}));

TEST(SkinDefaults, OtherDefaultPicturesAreFoundAndPagesStayEmpty) {
    SkinFolder folder;
    folder.writePicture(QStringLiteral("imgMain.bmp"), QColor(200, 0, 0), QSize(16, 12));
    folder.writePicture(QStringLiteral("SoftName.png"), QColor(0, 0, 200));
    // A page picture defaults to "NONE": even a file of that name is not shown.
    folder.writePicture(QStringLiteral("NONE"), QColor(0, 100, 0), QSize(8, 6), "PNG");
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    EXPECT_EQ(colorOf(w.t.imgMain->picture()), QColor(200, 0, 0));
    EXPECT_EQ(colorOf(w.t.imgSoftName->picture()), QColor(0, 0, 200));
    // None of the nine page panels picks up a picture from this folder, so all stay null.
    for (ImagePanel* page :
         {w.t.pnlHome, w.t.pnlDV, w.t.pnlBrowse, w.t.pnlWorkSpace, w.t.pnlPathCommand,
          w.t.pnlDVCommand, w.t.pnlODCommand, w.t.pnlTVCommand, w.t.pnlBFCommand})
        EXPECT_TRUE(page->picture().isNull());
    // No default wallpaper file is written here, so the setter gets a null pixmap.
    EXPECT_TRUE(w.wallpaper.isNull());
}

TEST(SkinDefaults, MissingTargetsApplyNothing) {
    SkinFolder folder;
    folder.writePicture(QStringLiteral("imgMain.bmp"), QColor(200, 0, 0));
    folder.writeIni({QStringLiteral("HomeButton_Left=7")});
    SkinWindow w;
    // Clearing one target makes SkinTargets incomplete; the button widget itself still lives on,
    // owned by the window.
    w.t.btnClose = nullptr;
    EXPECT_FALSE(w.t.isComplete());
    // ApplySkin is expected to refuse before touching anything: neither the HomeButton_Left=7 key
    // nor the imgMain.bmp file takes effect.
    EXPECT_FALSE(ApplySkin(w.t, folder.path()));
    EXPECT_EQ(w.t.btnHome->geometry(), DesignRect);
    EXPECT_TRUE(w.t.imgMain->picture().isNull());
}

TEST(SkinDefaults, WallpaperTargetIsOptional) {
    SkinFolder folder;
    folder.writePicture(QStringLiteral("wall.png"), QColor(1, 2, 3));
    folder.writeIni(
        {QStringLiteral("ImageVier_Background=wall.png"), QStringLiteral("ExplainLable_Left=77")});
    SkinWindow w;
    // With no setter, the ImageVier_Background key must be passed over without stopping the skin;
    // the later ExplainLable_Left=77 still applies.
    w.t.setImvViewerWallpaper = nullptr;
    EXPECT_TRUE(ApplySkin(w.t, folder.path()));
    EXPECT_EQ(w.t.lblExplain->x(), 77);

    // A second window that has a setter shows that the same folder's wallpaper does reach the
    // setter, in the written colour.
    SkinWindow shown;
    EXPECT_TRUE(ApplySkin(shown.t, folder.path()));
    EXPECT_EQ(colorOf(shown.wallpaper), QColor(1, 2, 3));
}

} // namespace
