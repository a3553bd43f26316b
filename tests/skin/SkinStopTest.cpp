/*
 * Checks how ApplySkin handles picture files it cannot use. A damaged or unusable file at a key
 * stops the skin there and makes ApplySkin return false: keys before it stay applied, and
 * everything from that key on keeps the window's design. Test pictures are encoded in memory by
 * encoded. The background key is checked on its own, because it takes only Windows bitmaps.
 */
#include "SkinFixture.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const QColor StopGreen(10, 200, 30);

// Encodes a solid 6 by 4 StopGreen picture into the given format in memory, so a case can store a
// real picture under a misleading name or cut it short.
QByteArray encoded(const char* format) {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(StopGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture file that exists but cannot be loaded, at the DV button's Hover key: everything
// up to that key is applied, nothing from it on.
struct StopCase {
    const char* name;
    const char* file;
    QByteArray content;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinStopsAtDamagedPicture : public ::testing::TestWithParam<StopCase> {};

TEST_P(SkinStopsAtDamagedPicture, KeepsTheDesignFromThatKeyOn) {
    const StopCase& c = GetParam();
    SkinFolder folder;
    folder.writePicture(QStringLiteral("ok.png"), StopGreen);
    folder.writeBytes(QString::fromLatin1(c.file), c.content);
    // HomeButton_Left comes first and the bad file sits at DVButton_Hover; the keys after it name
    // ok.png, which would load if they were reached.
    folder.writeIni({QStringLiteral("HomeButton_Left=11"), QStringLiteral("DVButton_Normal=ok.png"),
                     QStringLiteral("DVButton_Hover=") + QString::fromLatin1(c.file),
                     QStringLiteral("DVButton_Down=ok.png"),
                     QStringLiteral("TVButton_Normal=ok.png"),
                     QStringLiteral("CloseButton_Normal=ok.png")});
    SkinWindow w;
    EXPECT_FALSE(ApplySkin(w.t, folder.path()));
    // Only the Left value comes from the skin; top, width and height are btnHome's defaults.
    EXPECT_EQ(w.t.btnHome->geometry(), QRect(11, 14, 54, 54));
    EXPECT_EQ(colorOf(w.t.btnDV->picture(PictureButton::Normal)), StopGreen);
    // The DV button's Down picture and its placement are both left alone, so they are handled
    // after its Hover key.
    EXPECT_TRUE(w.t.btnDV->picture(PictureButton::Down).isNull());
    EXPECT_EQ(w.t.btnDV->geometry(), DesignRect);
    EXPECT_TRUE(w.t.btnTV->picture(PictureButton::Normal).isNull());
    EXPECT_EQ(w.t.btnTV->geometry(), DesignRect);
    EXPECT_TRUE(w.t.btnClose->picture(PictureButton::Normal).isNull());
    EXPECT_EQ(w.t.btnClose->geometry(), DesignRect);
    EXPECT_EQ(w.t.imgSoftName->geometry(), DesignRect);
    EXPECT_EQ(w.t.lblExplain->geometry(), DesignRect);
    // The wallpaper setter is never reached.
    EXPECT_EQ(w.wallpaperCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinStopsAtDamagedPicture,
    ::testing::Values(StopCase{"GarbagePng", "bad.png", "not a picture at all"},
                      StopCase{"TruncatedPng", "cut.png", encoded("PNG").left(30)},
                      StopCase{"BmpNamedPng", "wrong.png", encoded("BMP")},
                      StopCase{"PngNamedJpg", "wrong.jpg", encoded("PNG")},
                      StopCase{"UnknownExtension", "pic.gif", encoded("PNG")},
                      StopCase{"NoExtension", "picture", encoded("PNG")},
                      StopCase{"Metafile", "logo.wmf", "\xd7\xcd\xc6\x9a metafile"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinStop, LoadablePicturesOfEveryKindLoad) {
    SkinFolder folder;
    folder.writePicture(QStringLiteral("a.png"), StopGreen);
    folder.writePicture(QStringLiteral("b.bmp"), StopGreen);
    // Each file's content matches its extension; d.JPEG is given its format explicitly.
    folder.writePicture(QStringLiteral("c.jpg"), StopGreen, QSize(16, 16));
    folder.writePicture(QStringLiteral("d.JPEG"), StopGreen, QSize(16, 16), "JPEG");
    folder.writePicture(QStringLiteral("e.ico"), StopGreen, QSize(16, 16));
    folder.writeIni({QStringLiteral("DVButton_Normal=a.png"),
                     QStringLiteral("DVButton_Hover=b.bmp"), QStringLiteral("DVButton_Down=c.jpg"),
                     QStringLiteral("DVButton_Disabled=d.JPEG"),
                     QStringLiteral("TVButton_Normal=e.ico")});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    // All four DV states must hold a picture, one from each file.
    for (int s = 0; s < 4; ++s)
        EXPECT_FALSE(w.t.btnDV->picture(PictureButton::State(s)).isNull()) << s;
    EXPECT_FALSE(w.t.btnTV->picture(PictureButton::Normal).isNull());
}

// The background holds Windows bitmaps only: anything else stops the skin at its first key.
struct BackgroundCase {
    const char* name;
    const char* file;
    QByteArray content;
    bool applies;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const BackgroundCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinBackgroundFormat : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(SkinBackgroundFormat, OnlyBitmapsAreTaken) {
    const BackgroundCase& c = GetParam();
    SkinFolder folder;
    folder.writePicture(QStringLiteral("page.png"), StopGreen);
    folder.writeBytes(QString::fromLatin1(c.file), c.content);
    // Background_Image comes first, so an unusable background stops the skin before
    // Background_Left, HomePage_Image and HomeButton_Left are applied.
    folder.writeIni({QStringLiteral("Background_Image=") + QString::fromLatin1(c.file),
                     QStringLiteral("Background_Image1=work.bmp"),
                     QStringLiteral("Background_Left=5"), QStringLiteral("HomePage_Image=page.png"),
                     QStringLiteral("HomeButton_Left=7")});
    SkinWindow w;
    EXPECT_EQ(ApplySkin(w.t, folder.path()), c.applies);
    EXPECT_EQ(!w.t.imgMain->picture().isNull(), c.applies);
    // For Bitmap, imgMain.x() is 5; for any other case it stays at DesignRect.x(), which is 1.
    EXPECT_EQ(w.t.imgMain->x(), c.applies ? 5 : DesignRect.x());
    EXPECT_EQ(!w.t.pnlHome->picture().isNull(), c.applies);
    EXPECT_EQ(w.t.btnHome->x(), c.applies ? 7 : DesignRect.x());
    // Background_Image1 is read (and remembered) before the background is applied.
    EXPECT_EQ(w.t.rememberedBackgroundImage1, QStringLiteral("work.bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinBackgroundFormat,
    ::testing::Values(BackgroundCase{"Bitmap", "bg.bmp", encoded("BMP"), true},
                      BackgroundCase{"Png", "bg.png", encoded("PNG"), false},
                      BackgroundCase{"PngNamedBmp", "bg.bmp", encoded("PNG"), false},
                      BackgroundCase{"Jpeg", "bg.jpg", encoded("JPEG"), false},
                      BackgroundCase{"DamagedBitmap", "bg.bmp", encoded("BMP").left(20), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
