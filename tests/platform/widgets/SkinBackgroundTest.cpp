/*
 * Checks how SkinBackground turns a picture into a window shape and how it paints. The static
 * regionOf keeps every pixel whose colour is not exactly the key colour. The first picture given
 * to a background fixes its outline. That outline then becomes the parent window's mask, shifted
 * by the background's position, and follows later moves. Later pictures, including a null one,
 * leave the outline alone. Without a picture there is no mask, and the widget paints a black frame
 * around its palette's Window colour.
 */
#include "platform/widgets/SkinBackground.h"
#include "WidgetTestUtil.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// The key colour; only an exact match is cut away, so (254, 0, 255) stays in the region.
const QColor Magenta(255, 0, 255);

// Rows of a small picture: 'm' magenta, 'n' near-magenta (kept), '.' any other colour.
QImage pictureOf(const std::vector<const char*>& rows) {
    // Width comes from the first row, so rows must be non-empty and all of one length; RGB32
    // carries no alpha that could affect the colour test.
    QImage image(int(strlen(rows[0])), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const char c = rows[y][x];
            image.setPixelColor(x, y,
                                c == 'm'   ? Magenta
                                : c == 'n' ? QColor(254, 0, 255)
                                           : QColor(20, 30, 40));
        }
    }
    return image;
}

// The name becomes the test's suffix through the generator lambda, so it may hold only letters,
// digits and underscores.
struct RegionCase {
    const char* name;
    std::vector<const char*> rows;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const RegionCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinBackgroundRegion : public ::testing::TestWithParam<RegionCase> {};

// Compares the region with the picture pixel by pixel; the two points just past the right and
// bottom edges prove the region does not spill outside the image.
TEST_P(SkinBackgroundRegion, KeepsExactlyThePixelsThatAreNotMagenta) {
    const QImage image = pictureOf(GetParam().rows);
    const QRegion region = SkinBackground::regionOf(image, Magenta);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(region.contains(QPoint(x, y)), image.pixelColor(x, y) != Magenta)
                << "pixel " << x << "," << y;
    EXPECT_FALSE(region.contains(QPoint(image.width(), 0)));
    EXPECT_FALSE(region.contains(QPoint(0, image.height())));
}

// In RoundedCorners the top row "mm...mm" leaves only x 2 to 4 in the region, while row 2 is kept
// whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinBackgroundRegion,
    ::testing::Values(RegionCase{"RoundedCorners",
                                 {"mm...mm", "m.....m", ".......", "m.....m", "mm...mm"}},
                      RegionCase{"NoMagenta", {"...", "..."}},
                      RegionCase{"AllMagenta", {"mmm", "mmm"}},
                      RegionCase{"HoleInTheMiddle", {".....", ".mmm.", "....."}},
                      RegionCase{"NearMagentaStays", {"mnm", "nmn"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The background sits at (2, 1) inside a 20 x 12 window, so picture pixel (2, 0) must appear in
// the mask at (4, 1).
TEST(SkinBackground, FirstPictureFixesTheWindowOutlineOnce) {
    QWidget window;
    window.resize(20, 12);
    auto* background = new SkinBackground(&window);
    background->setGeometry(2, 1, 7, 5);
    const QImage first = pictureOf({"mm...mm", "m.....m", ".......", "m.....m", "mm...mm"});
    background->setPicture(QPixmap::fromImage(first));
    const QRegion expected = SkinBackground::regionOf(first, Magenta);
    EXPECT_EQ(background->outline(), expected);
    EXPECT_EQ(window.mask(), expected.translated(2, 1));

    // Another mode's background is painted inside the outline; the window keeps its shape.
    background->setPicture(QPixmap::fromImage(pictureOf({"m......", ".......", "......."})));
    // The second picture differs in size and magenta pixels, yet the outline is still the one
    // taken from the first.
    EXPECT_EQ(background->outline(), expected);
    background->setPicture(QPixmap());
    EXPECT_EQ(background->outline(), expected);

    // The mask follows the background when the skin moves it, before and after showing.
    background->move(5, 4);
    window.show();
    EXPECT_EQ(window.mask(), expected.translated(5, 4));
    // Moving again after the window is shown must shift the mask to (6, 2) without a new picture.
    background->move(6, 2);
    EXPECT_EQ(window.mask(), expected.translated(6, 2));
}

TEST(SkinBackground, WithoutPictureNoMaskAndABlackFrame) {
    // The backdrop has no parent, so the unique_ptr deletes it, and with it the background it owns
    // as child.
    std::unique_ptr<QWidget> window(makeBackdrop(QColor(200, 200, 200), QSize(40, 30)));
    auto* background = new SkinBackground(window.get());
    background->setGeometry(0, 0, 40, 30);
    QPalette palette = background->palette();
    palette.setColor(QPalette::Window, QColor(90, 90, 90));
    background->setPalette(palette);
    EXPECT_TRUE(window->mask().isEmpty());
    EXPECT_FALSE(background->hasOutline());
    // The corner and edge midpoints of the 40 x 30 grab are black, while the centre shows the
    // palette colour set above.
    const QImage image = window->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(39, 15), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(20, 29), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(20, 15), QColor(90, 90, 90));
}

TEST(SkinBackground, PaintsItsPictureUnscaled) {
    std::unique_ptr<QWidget> window(makeBackdrop(QColor(200, 200, 200), QSize(40, 30)));
    auto* background = new SkinBackground(window.get());
    background->setGeometry(0, 0, 40, 30);
    // A 10 x 10 picture in a 40 x 30 widget: (9, 9) is its last pixel, and (12, 12) would only be
    // green if it were stretched.
    background->setPicture(solidPixmap(10, 10, QColor(0, 100, 0)));
    const QImage image = window->grab().toImage();
    EXPECT_EQ(image.pixelColor(9, 9), QColor(0, 100, 0));
    EXPECT_NE(image.pixelColor(12, 12), QColor(0, 100, 0));
}

TEST(SkinBackground, DragWithoutAWindowHandleIsRefused) {
    QWidget window;
    auto* background = new SkinBackground(&window);
    // The window is never shown, so it has no native handle to drag; a null widget is refused as
    // well.
    EXPECT_FALSE(SkinBackground::startWindowDrag(background));
    EXPECT_FALSE(SkinBackground::startWindowDrag(nullptr));
}

} // namespace
