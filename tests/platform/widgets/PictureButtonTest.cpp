/*
 * Checks how PictureButton chooses its state and picture, and how it paints the picture, its alpha
 * and the caption, by placing it on a solid backdrop and sampling colours. The parameterised suite
 * sets up to four pictures indexed like the State enum, then applies hover, down and enabled in
 * that order, and checks both currentState() and the colour at the button's centre. The remaining
 * tests cover placement with and without centring, the hint as tooltip, and that hover ends on
 * leave or on disabling.
 */
#include "platform/widgets/PictureButton.h"
#include "WidgetTestUtil.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

const QColor ButtonBackdrop(10, 20, 30);
// One colour per state, in the same order as the State values, so picture s is drawn in Colors[s]
// and a sampled colour tells which picture was painted.
const QColor Colors[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200),
                          QColor(200, 200, 0)};

struct StateCase {
    const char* name;
    bool pictures[4]; // Normal, Hover, Down, Disabled present
    bool hovered, down, enabled;
    PictureButton::State expectedState;
    int expectedColor; // index into Colors, -1 for the backdrop (no picture)
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureButtonState : public ::testing::TestWithParam<StateCase> {};

// Sends an enter event at button point (2,2) straight to the button, which is how these tests make
// it hovered without a real cursor.
void hover(PictureButton* button) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
}

TEST_P(PictureButtonState, ShowsThePictureOfItsStateOrTheNormalOne) {
    const StateCase& c = GetParam();
    std::unique_ptr<QWidget> backdrop(makeBackdrop(ButtonBackdrop, QSize(40, 40)));
    auto* button = new PictureButton(backdrop.get());
    button->setGeometry(5, 5, 20, 20);
    // State(s) relies on the enum values running 0 to 3 in the order Normal, Hover, Down,
    // Disabled.
    for (int s = 0; s < 4; ++s) {
        if (c.pictures[s])
            button->setPicture(PictureButton::State(s), solidPixmap(20, 20, Colors[s]));
    }
    if (c.hovered)
        hover(button);
    button->setDown(c.down);
    button->setEnabled(c.enabled);

    EXPECT_EQ(button->currentState(), c.expectedState);
    const QColor expected = c.expectedColor < 0 ? ButtonBackdrop : Colors[c.expectedColor];
    // Backdrop (15,15) is the centre of the 20x20 button placed at (5,5).
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(15, 15)), expected);
}

// The table shows the precedence Disabled over Down over Hover over Normal. currentState() reports
// the state even when that state has no picture, and the drawing then falls back to the Normal
// picture. With no Normal picture, only the state's own picture can be shown, otherwise the
// backdrop.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureButtonState,
    ::testing::Values(
        StateCase{"AllNormal", {1, 1, 1, 1}, false, false, true, PictureButton::Normal, 0},
        StateCase{"AllHover", {1, 1, 1, 1}, true, false, true, PictureButton::Hover, 1},
        StateCase{"AllDown", {1, 1, 1, 1}, true, true, true, PictureButton::Down, 2},
        StateCase{"AllDisabled", {1, 1, 1, 1}, true, true, false, PictureButton::Disabled, 3},
        StateCase{"HoverFallsBack", {1, 0, 1, 1}, true, false, true, PictureButton::Hover, 0},
        StateCase{"DownFallsBack", {1, 1, 0, 1}, false, true, true, PictureButton::Down, 0},
        StateCase{
            "DisabledFallsBack", {1, 1, 1, 0}, false, false, false, PictureButton::Disabled, 0},
        StateCase{"NoNormalNoPicture", {0, 1, 1, 1}, false, false, true, PictureButton::Normal, -1},
        StateCase{"NoNormalHoverOwn", {0, 1, 0, 0}, true, false, true, PictureButton::Hover, 1},
        StateCase{"NoneAtAll", {0, 0, 0, 0}, true, true, true, PictureButton::Down, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureButton, PictureIsUnscaledAtTopLeftOrCentred) {
    std::unique_ptr<QWidget> backdrop(makeBackdrop(ButtonBackdrop, QSize(60, 60)));
    auto* button = new PictureButton(backdrop.get());
    button->setGeometry(0, 0, 40, 40);
    button->setPicture(PictureButton::Normal, solidPixmap(10, 10, Colors[0]));

    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(1, 1)), Colors[0]);
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(9, 9)), Colors[0]);
    // The 10x10 picture at the top-left covers points 0 to 9, so (10,10) is already backdrop.
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(10, 10)), ButtonBackdrop);
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(20, 20)), ButtonBackdrop);

    button->setCentered(true);
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(1, 1)), ButtonBackdrop);
    // Centred in the 40x40 button, the picture starts at (40-10)/2 = 15 and covers 15 to 24, so
    // (25,25) falls outside it.
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(15, 15)), Colors[0]);
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(24, 24)), Colors[0]);
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(25, 25)), ButtonBackdrop);
}

TEST(PictureButton, PictureAlphaLetsTheParentShowThrough) {
    std::unique_ptr<QWidget> backdrop(makeBackdrop(ButtonBackdrop, QSize(40, 40)));
    auto* button = new PictureButton(backdrop.get());
    button->setGeometry(0, 0, 20, 20);
    QImage half(20, 20, QImage::Format_ARGB32);
    // The left 10 columns are opaque and the right 10 transparent, so button point (15,5) must
    // show the backdrop.
    half.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            half.setPixelColor(x, y, Colors[2]);
    button->setPicture(PictureButton::Normal, QPixmap::fromImage(half));
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(5, 5)), Colors[2]);
    EXPECT_EQ(pixelAt(backdrop.get(), QPoint(15, 5)), ButtonBackdrop);
}

TEST(PictureButton, CaptionIsDrawnOverThePicture) {
    std::unique_ptr<QWidget> backdrop(makeBackdrop(ButtonBackdrop, QSize(80, 40)));
    auto* button = new PictureButton(backdrop.get());
    button->setGeometry(0, 0, 80, 40);
    // The picture fills the whole button, so any white pixel can only come from the caption drawn
    // on top of it; the large bold font makes the glyphs cover enough pixels to pass the
    // threshold.
    button->setPicture(PictureButton::Normal, solidPixmap(80, 40, Colors[2]));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    QFont big = button->font();
    big.setPixelSize(30);
    big.setBold(true);
    button->setFont(big);

    const auto whitePixels = [&] {
        const QImage image = backdrop->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(Qt::white);
        return count;
    };
    EXPECT_EQ(whitePixels(), 0);
    button->setText(QStringLiteral("HH"));
    EXPECT_GT(whitePixels(), 20);
}

TEST(PictureButton, HintIsTheToolTip) {
    PictureButton button;
    button.setHint(QStringLiteral("Start"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Start"));
    EXPECT_EQ(button.hint(), QStringLiteral("Start"));
    // An empty hint must clear the tooltip as well.
    button.setHint(QString());
    EXPECT_TRUE(button.toolTip().isEmpty());
}

TEST(PictureButton, DisabledUnderTheMouseDoesNotComeBackHovered) {
    PictureButton button;
    button.setPicture(PictureButton::Normal, solidPixmap(4, 4, Colors[0]));
    button.setPicture(PictureButton::Hover, solidPixmap(4, 4, Colors[1]));
    hover(&button);
    ASSERT_EQ(button.currentState(), PictureButton::Hover);
    // No leave event is sent here, so the return to Normal shows that disabling on its own drops
    // the hover.
    button.setEnabled(false);
    button.setEnabled(true);
    EXPECT_EQ(button.currentState(), PictureButton::Normal);
}

TEST(PictureButton, LeavingEndsHover) {
    PictureButton button;
    hover(&button);
    ASSERT_EQ(button.currentState(), PictureButton::Hover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.currentState(), PictureButton::Normal);
}

} // namespace
