/*
 * Checks the skin shipped in resources/skin. The skin must apply in full to a SkinWindow, and
 * every button needs a picture for each of its four states, sized to its placement. Every picture
 * named in Skin.ini's FormMain section must exist. Both main backgrounds must give the same
 * rounded magenta outline, and the listed artwork must have fixed sizes and transparency.
 */
#include "SkinFixture.h"
#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Ends in a separator so file names from Skin.ini can be appended directly.
QString shippedSkin() {
    return testsupport::sourceDir() + QStringLiteral("/resources/skin/");
}

TEST(ShippedSkin, AppliesCompletely) {
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, shippedSkin()));
    for (PictureButton* b : w.buttons()) {
        const QPixmap normal = b->picture(PictureButton::Normal);
        ASSERT_FALSE(normal.isNull());
        // The artwork fits the placement it ships with.
        EXPECT_EQ(normal.size(), b->size());
        // States 1 to 3 follow Normal in PictureButton::State, and each must have a picture too.
        for (int s = 1; s < 4; ++s)
            EXPECT_FALSE(b->picture(PictureButton::State(s)).isNull());
    }
    // 640 x 480 is also the bounding rectangle the outline test expects.
    EXPECT_EQ(w.t.imgMain->picture().size(), QSize(640, 480));
    EXPECT_FALSE(w.t.imgSoftName->picture().isNull());
    EXPECT_EQ(w.t.imgSoftName->picture().size(), w.t.imgSoftName->size());
    EXPECT_FALSE(w.wallpaper.isNull());
}

TEST(ShippedSkin, EveryNamedPictureExists) {
    IniFile ini(shippedSkin() + QStringLiteral("Skin.ini"));
    const QStringList keys = ini.sectionKeys(QStringLiteral("FormMain"));
    ASSERT_GT(keys.size(), 0);
    for (const QString& key : keys) {
        // Keys with these endings hold placement numbers or colours rather than file names; a
        // trimmed value of "None", in any case, names no picture.
        if (key.endsWith(QLatin1String("_Left"), Qt::CaseInsensitive) ||
            key.endsWith(QLatin1String("_Top"), Qt::CaseInsensitive) ||
            key.endsWith(QLatin1String("_Width"), Qt::CaseInsensitive) ||
            key.endsWith(QLatin1String("_Height"), Qt::CaseInsensitive) ||
            key.endsWith(QLatin1String("Color"), Qt::CaseInsensitive))
            continue;
        const QString value = ini.readString(QStringLiteral("FormMain"), key, QString()).trimmed();
        if (value.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
            continue;
        EXPECT_TRUE(QFileInfo(shippedSkin() + value).isFile()) << key.toStdString();
    }
}

TEST(ShippedSkin, BothBackgroundsShareTheRoundedOutline) {
    const QImage home(shippedSkin() + QStringLiteral("imgMain.bmp"));
    const QImage work(shippedSkin() + QStringLiteral("imgMain1.bmp"));
    ASSERT_FALSE(home.isNull());
    ASSERT_FALSE(work.isNull());
    // Without alpha, transparency can come only from the magenta key colour.
    EXPECT_FALSE(home.hasAlphaChannel());
    const QColor magenta(255, 0, 255);
    const QRegion homeOutline = SkinBackground::regionOf(home, magenta);
    EXPECT_EQ(homeOutline, SkinBackground::regionOf(work, magenta));
    // Corners are cut away, while the top and left edge midpoints stay; with the full bounding
    // rectangle, this means the outline reaches all four edges.
    EXPECT_FALSE(homeOutline.contains(QPoint(0, 0)));
    EXPECT_FALSE(homeOutline.contains(QPoint(639, 479)));
    EXPECT_TRUE(homeOutline.contains(QPoint(320, 0)));
    EXPECT_TRUE(homeOutline.contains(QPoint(0, 240)));
    EXPECT_EQ(homeOutline.boundingRect(), QRect(0, 0, 640, 480));
}

struct ArtworkCase {
    const char* file;
    QSize size;
    bool alpha;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const ArtworkCase& c, std::ostream* os) {
    *os << c.file;
}

class ShippedArtwork : public ::testing::TestWithParam<ArtworkCase> {};

TEST_P(ShippedArtwork, HasItsSizeAndTransparency) {
    const QImage image(shippedSkin() + QString::fromLatin1(GetParam().file));
    ASSERT_FALSE(image.isNull()) << GetParam().file;
    EXPECT_EQ(image.size(), GetParam().size);
    EXPECT_EQ(image.hasAlphaChannel(), GetParam().alpha);
    // For pictures with alpha, the top-left pixel must be fully transparent.
    if (GetParam().alpha) {
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
}

// The file names must match the shipped files exactly as they are spelled.
INSTANTIATE_TEST_SUITE_P(Cases, ShippedArtwork,
                         ::testing::Values(ArtworkCase{"Splash.png", {505, 206}, true},
                                           ArtworkCase{"About.png", {125, 278}, true},
                                           ArtworkCase{"SoftName.png", {305, 62}, true},
                                           ArtworkCase{"btnHead_Diabled.png", {26, 26}, true},
                                           ArtworkCase{"btnBF_Disabled.png", {139, 103}, true}));

} // namespace
