/*
 * Tests ReloadBackground, which reads a background key from Skin.ini again after ApplySkin. Home
 * reads Background_Image and the work modes read Background_Image1. When the edited file names no
 * work background, the value remembered at start-up in rememberedBackgroundImage1 stands in. Each
 * case applies a skin, edits Skin.ini, reloads, then checks the picture and that the outline stays
 * as first applied.
 */
#include "SkinFixture.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Fill colours of home.bmp, work.bmp and the other files, so a colour tells which file was loaded.
const QColor Home(200, 0, 0), Work(0, 0, 200), Other(0, 150, 0);

TEST(SkinReload, RememberedValueStartsAsTheDefault) {
    SkinTargets t;
    EXPECT_EQ(t.rememberedBackgroundImage1, QStringLiteral("imgMain1.bmp"));
}

// After ApplySkin read Background_Image1=work.bmp, the file is edited; each mode change
// reads its background key again.
struct ReloadCase {
    const char* name;
    QStringList iniAfter;
    Mode mode;
    QColor expected; // invalid: no picture
    bool unchanged;  // the background keeps what it showed
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const ReloadCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinReloadBackground : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(SkinReloadBackground, ReadsTheModesKeyAgain) {
    const ReloadCase& c = GetParam();
    SkinFolder folder;
    folder.writePicture(QStringLiteral("home.bmp"), Home);
    folder.writePicture(QStringLiteral("work.bmp"), Work);
    folder.writePicture(QStringLiteral("other.bmp"), Other);
    // imgMain.bmp and imgMain1.bmp are the default names, so a key left out falls back to a file
    // that exists.
    folder.writePicture(QStringLiteral("imgMain.bmp"), Other);
    folder.writePicture(QStringLiteral("imgMain1.bmp"), Other);
    folder.writePicture(QStringLiteral("pic.png"), Other);
    // Named .bmp but not a decodable picture.
    folder.writeBytes(QStringLiteral("broken.bmp"), "BM broken");
    folder.writeIni({QStringLiteral("Background_Image=home.bmp"),
                     QStringLiteral("Background_Image1=work.bmp")});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    ASSERT_EQ(colorOf(w.t.imgMain->picture()), Home);
    // The outline is taken from the first background; no reload case may change it, the cleared
    // ones included.
    const QRegion outline = w.t.imgMain->outline();

    folder.writeIni(c.iniAfter);
    ReloadBackground(w.t, folder.path(), c.mode);
    // For a kept case the expected colour is the one shown before the reload, Home.
    const QColor expected = c.unchanged ? Home : c.expected;
    EXPECT_EQ(colorOf(w.t.imgMain->picture()), expected);
    EXPECT_EQ(w.t.imgMain->outline(), outline);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinReloadBackground,
    ::testing::Values(
        ReloadCase{"WorkModeRemembered", {}, Mode::DV, Work, false},
        ReloadCase{"EveryWorkMode", {}, Mode::FileBrowse, Work, false},
        ReloadCase{"WorkModeEdited",
                   {QStringLiteral("Background_Image1=other.bmp")},
                   Mode::TV,
                   Other,
                   false},
        ReloadCase{"HomeDefaultName", {}, Mode::Home, Other, false},
        ReloadCase{
            "HomeEdited", {QStringLiteral("Background_Image=home.bmp")}, Mode::Home, Home, false},
        ReloadCase{
            "NoneClears", {QStringLiteral("Background_Image1= none ")}, Mode::OD, QColor(), false},
        ReloadCase{"MissingClears",
                   {QStringLiteral("Background_Image=gone.bmp")},
                   Mode::Home,
                   QColor(),
                   false},
        ReloadCase{"DamagedKeeps",
                   {QStringLiteral("Background_Image1=broken.bmp")},
                   Mode::DV,
                   QColor(),
                   true},
        ReloadCase{
            "PngKeeps", {QStringLiteral("Background_Image=pic.png")}, Mode::Home, QColor(), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture read before is not decoded again while its file stays as it was; a file
// replaced since (another picture of the same size, written later) is read anew.
TEST(SkinReload, ReadsAPictureReplacedOnDiskAgain) {
    SkinFolder folder;
    folder.writePicture(QStringLiteral("imgMain.bmp"), Home);
    folder.writeIni({});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    ReloadBackground(w.t, folder.path(), Mode::Home);
    ASSERT_EQ(colorOf(w.t.imgMain->picture()), Home);

    folder.writePicture(QStringLiteral("imgMain.bmp"), Other);
    QFile file(folder.path() + QStringLiteral("imgMain.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the modification time a minute ahead, so the replaced file's time differs from the
    // first read even if both writes fell in the same clock tick. The colour change then shows the
    // file was decoded again.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
    file.close();
    ReloadBackground(w.t, folder.path(), Mode::Home);
    EXPECT_EQ(colorOf(w.t.imgMain->picture()), Other);
}

TEST(SkinReload, RememberedValueIsTheOneReadAtStartUp) {
    SkinFolder folder;
    folder.writePicture(QStringLiteral("imgMain1.bmp"), Work);
    folder.writeIni({});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    // With no Background_Image1 key, the remembered value stays the default name, and DV then
    // loads imgMain1.bmp.
    EXPECT_EQ(w.t.rememberedBackgroundImage1, QStringLiteral("imgMain1.bmp"));
    ReloadBackground(w.t, folder.path(), Mode::DV);
    EXPECT_EQ(colorOf(w.t.imgMain->picture()), Work);
}

TEST(SkinReload, WithoutBackgroundNothingHappens) {
    SkinTargets t;
    SkinFolder folder;
    folder.writePicture(QStringLiteral("imgMain.bmp"), Home);
    // SkinTargets is default-built here, without the background element that SkinWindow would
    // supply, and the call is expected to return quietly.
    ReloadBackground(t, folder.path(), Mode::Home); // must not crash
    SUCCEED();
}

} // namespace
