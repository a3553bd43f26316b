#include "platform/widgets/VideoWidget.h"
#include "WidgetTestUtil.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct AspectCase {
    const char* name;
    QSize widget;
    QSize frame;
    QRect expected;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const AspectCase& c, std::ostream* os) {
    *os << c.name;
}

class VideoWidgetAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(VideoWidgetAspect, KeepsTheAspectWithBlackAround) {
    const AspectCase& c = GetParam();
    VideoDisplay display;
    VideoWidget widget;
    widget.resize(c.widget);
    widget.setDisplay(&display);
    EXPECT_EQ(display.targetSize(), c.widget);

    QImage frame(c.frame, QImage::Format_RGB32);
    frame.fill(QColor(0, 200, 0));
    display.pushFrame(frame);
    ASSERT_TRUE(testsupport::waitFor([&] { return !widget.currentFrame().isNull(); }));
    EXPECT_EQ(widget.frameRect(), c.expected);

    const QImage shown = widget.grab().toImage();
    EXPECT_EQ(shown.pixelColor(c.expected.center()), QColor(0, 200, 0));
    EXPECT_EQ(shown.pixelColor(c.expected.topLeft()), QColor(0, 200, 0));
    EXPECT_EQ(shown.pixelColor(c.expected.bottomRight()), QColor(0, 200, 0));
    const QPoint corners[] = {{0, 0}, {c.widget.width() - 1, c.widget.height() - 1}};
    for (const QPoint& p : corners) {
        if (!c.expected.contains(p)) {
            EXPECT_EQ(shown.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoWidgetAspect,
    ::testing::Values(
        AspectCase{"Pillarbox", QSize(200, 100), QSize(100, 100), QRect(50, 0, 100, 100)},
        AspectCase{"Letterbox", QSize(200, 100), QSize(400, 100), QRect(0, 25, 200, 50)},
        AspectCase{"FourThreeInWide", QSize(320, 120), QSize(640, 480), QRect(80, 0, 160, 120)},
        AspectCase{"Exact", QSize(160, 120), QSize(320, 240), QRect(0, 0, 160, 120)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoWidget, WithoutFrameAllBlack) {
    VideoWidget widget;
    widget.resize(40, 30);
    EXPECT_TRUE(widget.frameRect().isEmpty());
    const QImage shown = widget.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 15), QColor(Qt::black));
}

TEST(VideoWidget, TellsTheDisplayItsSizeOnResize) {
    VideoDisplay display;
    VideoWidget widget;
    widget.setDisplay(&display);
    widget.show();
    widget.resize(333, 222);
    EXPECT_EQ(display.targetSize(), QSize(333, 222));
}

TEST(VideoWidget, ClearedDisplayGoesBlack) {
    VideoDisplay display;
    VideoWidget widget;
    widget.resize(40, 30);
    widget.setDisplay(&display);
    QImage frame(40, 30, QImage::Format_RGB32);
    frame.fill(Qt::white);
    display.pushFrame(frame);
    ASSERT_TRUE(testsupport::waitFor([&] { return !widget.currentFrame().isNull(); }));
    display.clear();
    ASSERT_TRUE(testsupport::waitFor([&] { return widget.currentFrame().isNull(); }));
    EXPECT_EQ(widget.grab().toImage().pixelColor(20, 15), QColor(Qt::black));
}

TEST(VideoWidget, DoubleClickIsSignalled) {
    VideoWidget widget;
    int doubleClicks = 0;
    QObject::connect(&widget, &VideoWidget::doubleClicked, [&] { ++doubleClicks; });
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &click);
    EXPECT_EQ(doubleClicks, 1);
}

} // namespace
