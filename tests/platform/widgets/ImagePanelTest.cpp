/*
 * Checks ImagePanel's drawing, sizing, caption and press signal by placing it on a solid backdrop
 * widget and sampling colours against what an unscaled picture at the top-left would give. Tests
 * that paint parent the panel to a backdrop held by a unique_ptr, so Qt's parent ownership
 * destroys the panel along with it; the auto-size and press tests use a standalone panel. The
 * parameterised suite feeds the picture size and the auto-size flag through AutoSizeCase.
 */
#include "platform/widgets/ImagePanel.h"
#include "WidgetTestUtil.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

const QColor PanelBackdrop(250, 0, 0);
const QColor Blue(0, 0, 250);

TEST(ImagePanel, TransparentWherePictureIsMissingOrTransparent) {
    std::unique_ptr<QWidget> backdrop(makeBackdrop(PanelBackdrop, QSize(100, 100)));
    auto* panel = new ImagePanel(backdrop.get());
    panel->setGeometry(10, 10, 60, 60);
    // Before any picture is set, the panel must let the backdrop show through at backdrop point
    // (30,30), which is panel point (20,20).
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(30, 30)), PanelBackdrop);

    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // Only the left 20 of the 40 columns are opaque blue; the other 20 stay fully transparent.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixelColor(x, y, Blue);
    panel->setPicture(QPixmap::fromImage(picture));

    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(10, 10)), Blue);          // picture at top-left
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(29, 49)), Blue);          // unscaled: 20 wide
    // Backdrop (35,20) is panel (25,10), in the transparent right half when the picture is
    // unscaled; stretched to the 60-pixel panel, the blue half would reach panel x=29 and this
    // point would be blue.
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(35, 20)), PanelBackdrop); // its transparent half
    // Backdrop (60,60) is panel (50,50), past the 40x40 picture but still inside the panel.
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(60, 60)), PanelBackdrop); // beyond the picture
}

TEST(ImagePanel, ChildrenAreDrawnOverThePicture) {
    std::unique_ptr<QWidget> backdrop(makeBackdrop(PanelBackdrop, QSize(50, 50)));
    auto* panel = new ImagePanel(backdrop.get());
    panel->setGeometry(0, 0, 50, 50);
    panel->setPicture(solidPixmap(50, 50, Blue));
    QWidget* child = makeBackdrop(Qt::green, QSize(10, 10));
    child->setParent(panel);
    child->move(20, 20);
    child->show();
    // The 10x10 child at (20,20) covers panel points 20 to 29, so (25,25) must show the child's
    // green rather than the blue picture beneath it.
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(25, 25)), QColor(Qt::green));
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(5, 5)), Blue);
}

// One auto-size scenario: an empty picture size makes setPicture receive a null pixmap, and
// expected is the panel size right after setPicture, starting from 200x100.
struct AutoSizeCase {
    const char* name;
    bool autoSize;
    QSize picture;
    QSize expected;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const AutoSizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ImagePanelAutoSize : public ::testing::TestWithParam<AutoSizeCase> {};

TEST_P(ImagePanelAutoSize, TakesThePictureSizeOnlyWhenAsked) {
    const AutoSizeCase& c = GetParam();
    ImagePanel panel;
    panel.setGeometry(0, 0, 200, 100);
    panel.setAutoSizeToPicture(c.autoSize);
    panel.setPicture(
        c.picture.isEmpty() ? QPixmap() : solidPixmap(c.picture.width(), c.picture.height(), Blue));
    EXPECT_EQ(panel.size(), c.expected);
    // The placement applied afterwards has the last word.
    panel.setGeometry(3, 4, 50, 60);
    EXPECT_EQ(panel.size(), QSize(50, 60));
}

// Fixed keeps the 200x100 geometry despite a 120x80 picture, and AutoSizeNoPicture shows that a
// null pixmap does not resize the panel.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagePanelAutoSize,
    ::testing::Values(AutoSizeCase{"AutoSize", true, QSize(120, 80), QSize(120, 80)},
                      AutoSizeCase{"Fixed", false, QSize(120, 80), QSize(200, 100)},
                      AutoSizeCase{"AutoSizeNoPicture", true, QSize(), QSize(200, 100)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImagePanel, CaptionIsDrawn) {
    std::unique_ptr<QWidget> backdrop(makeBackdrop(PanelBackdrop, QSize(120, 40)));
    auto* panel = new ImagePanel(backdrop.get());
    panel->setGeometry(0, 0, 120, 40);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(palette);
    const auto countWhite = [&] {
        const QImage image = backdrop->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(Qt::white);
        return n;
    };
    // The backdrop is red and no caption is set yet, so no pixel may be white.
    EXPECT_EQ(countWhite(), 0);
    panel->setCaption(QStringLiteral("42%  completed..."));
    EXPECT_EQ(panel->caption(), QStringLiteral("42%  completed..."));
    EXPECT_GT(countWhite(), 10);
}

TEST(ImagePanel, LeftPressIsSignalled) {
    ImagePanel panel;
    panel.setDragsWindow(true);
    int presses = 0;
    QObject::connect(&panel, &ImagePanel::pressed, [&] { ++presses; });
    // A right press is sent first, then a left one; only the left press may emit pressed, so the
    // count must be exactly one.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), QPointF(2, 2),
                          button, button, Qt::NoModifier);
        QApplication::sendEvent(&panel, &press);
    }
    EXPECT_EQ(presses, 1);
}

} // namespace
