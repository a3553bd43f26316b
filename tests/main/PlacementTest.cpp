/*
 * Checks that a window's whole frame ends up on a screen. One part feeds frames to
 * PositionOnScreens against a fixed two-screen layout and compares the returned top-left corner.
 * The other stores Left and Top in the configuration, creates the main window, and checks its
 * frame against the primary screen's available area.
 */
#include "MainFixture.h"
#include "main/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

struct PlacementCase {
    const char* name;
    QRect frame;
    QPoint expected;
};

// Two screens side by side, the second taller, with a panel along the top of the first.
const QList<QRect> twoScreens = {QRect(0, 30, 1280, 994), QRect(1280, 0, 1920, 1080)};

// Expected corners follow from the screen edges. A 640×480 frame far to the bottom right lands at
// 3200−640 = 2560 and 1080−480 = 600. Below the first screen it lands at 30+994−480 = 544. A
// 4000×2000 frame fits on no screen and gets the second screen's corner (1280, 0).
const PlacementCase placementCases[] = {
    {"OnTheFirstScreen", QRect(100, 100, 640, 480), QPoint(100, 100)},
    {"AcrossBothScreens", QRect(1000, 100, 640, 480), QPoint(1000, 100)},
    {"FarBeyondTheBottomRight", QRect(5000, 5000, 640, 480), QPoint(2560, 600)},
    {"FarBeyondTheTopLeft", QRect(-5000, -5000, 640, 480), QPoint(0, 30)},
    {"UnderThePanel", QRect(200, 0, 640, 480), QPoint(200, 30)},
    {"HangingOffTheRightEdge", QRect(3000, 100, 640, 480), QPoint(2560, 100)},
    {"BelowTheShorterScreen", QRect(100, 900, 640, 480), QPoint(100, 544)},
    {"LargerThanTheScreen", QRect(5000, 5000, 4000, 2000), QPoint(1280, 0)},
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

} // namespace

TEST_P(PlacementTest, TheWholeWindowLandsOnAScreen) {
    EXPECT_EQ(PositionOnScreens(GetParam().frame, twoScreens), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Window, PlacementTest, ::testing::ValuesIn(placementCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct StoredPositionCase {
    const char* name;
    int left, top;
    bool kept; // the stored position is on the screen and stays as it is
};

// Every case must end inside the screen; only the case with kept set must also keep its exact
// stored corner.
const StoredPositionCase storedPositionCases[] = {
    {"OffEveryScreen", 5000, 5000, false},
    {"FarAboveAndLeft", -3000, -2000, false},
    {"OnTheScreen", 50, 40, true},
};

void PrintTo(const StoredPositionCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredPositionTest : public MainWindowTest,
                           public ::testing::WithParamInterface<StoredPositionCase> {};

} // namespace

TEST_P(StoredPositionTest, TheMainWindowOpensWhereItCanBeSeen) {
    const StoredPositionCase& c = GetParam();
    configure("General", "Left", QString::number(c.left));
    configure("General", "Top", QString::number(c.top));
    TfrmMain& w = create();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The size checks come first, because a window larger than the available area could never be
    // contained, whatever its position.
    ASSERT_GE(screen.width(), w.width());
    ASSERT_GE(screen.height(), w.height());
    EXPECT_TRUE(screen.contains(w.frameGeometry()))
        << w.frameGeometry().x() << "," << w.frameGeometry().y();
    if (c.kept) {
        EXPECT_EQ(w.pos(), QPoint(c.left, c.top));
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, StoredPositionTest, ::testing::ValuesIn(storedPositionCases),
                         [](const auto& info) { return std::string(info.param.name); });
