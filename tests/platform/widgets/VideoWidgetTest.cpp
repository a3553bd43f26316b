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

// What a grab shows inside the status box: how many pixels are bright (the text) and how
// many dark (the box behind it).
// A video widget of the given size showing one 640 x 480 frame of one colour (no frame for an
// invalid colour); ready once the widget holds the frame.
struct ShowingWidget {
    VideoDisplay display;
    VideoWidget widget;
    QImage frame; // the frame shown, as it was pushed
    bool ready = false;

    ShowingWidget(const QSize& size, const QColor& picture) {
        widget.resize(size);
        widget.setDisplay(&display);
        if (!picture.isValid()) {
            ready = true;
            return;
        }
        frame = QImage(640, 480, QImage::Format_RGB32);
        frame.fill(picture);
        display.pushFrame(frame);
        ready = testsupport::waitFor([&] { return !widget.currentFrame().isNull(); });
    }
};

struct StatusPixels {
    int bright = 0;
    int dark = 0;
};

StatusPixels statusPixels(const QImage& shown, const QRect& box) {
    StatusPixels p;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const int l = shown.pixelColor(x, y).lightness();
            p.bright += l > 200 ? 1 : 0;
            p.dark += l < 80 ? 1 : 0;
        }
    return p;
}

TEST(VideoWidget, StatusIsDrawnLegiblyOverTheFrameAndNeverIntoIt) {
    struct Case {
        const char* name;
        QSize widget;
        QColor picture; // invalid: no frame at all
    } const cases[] = {
        {"bright picture", QSize(383, 339), QColor(Qt::white)},
        {"dark picture", QSize(383, 339), QColor(Qt::black)},
        {"full screen", QSize(1280, 1024), QColor(250, 250, 120)},
        {"no picture", QSize(383, 339), QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowingWidget showing(c.widget, c.picture);
        ASSERT_TRUE(showing.ready);
        VideoWidget& widget = showing.widget;
        const QImage plain = widget.grab().toImage();
        EXPECT_TRUE(widget.statusRect().isEmpty());

        widget.setStatusText(QStringLiteral("Recording 00:01:23\nDropped frames: 45"));
        const QRect box = widget.statusRect();
        const QRect area = c.picture.isValid() ? widget.frameRect() : widget.rect();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(area.contains(box));
        // In the top right corner of the picture, and not wider than it.
        EXPECT_LT(area.right() - box.right(), area.width() / 10);
        EXPECT_LT(box.top() - area.top(), area.height() / 10);
        EXPECT_GT(box.left(), area.left());
        const QImage shown = widget.grab().toImage();
        const StatusPixels p = statusPixels(shown, box);
        const int all = box.width() * box.height();
        EXPECT_GT(p.bright, all / 50) << "text";
        EXPECT_GT(p.dark, all / 2) << "box";
        // Nothing changes outside the box, and the frame itself stays as it came.
        for (const QPoint& at :
             {area.bottomLeft(), area.center(), QPoint(area.left(), box.top())}) {
            EXPECT_EQ(shown.pixel(at), plain.pixel(at));
        }
        if (c.picture.isValid()) {
            EXPECT_EQ(widget.currentFrame(), showing.frame);
        }

        widget.setStatusText(QString());
        EXPECT_TRUE(widget.statusRect().isEmpty());
        EXPECT_EQ(widget.grab().toImage(), plain);
    }
}

// The red recording mark beside the status: there while a recording runs, absent from a
// status that only tells where the tape is (a preview), which is no narrower for the mark.
TEST(VideoWidget, RecordingMarkOnlyWhileRecording) {
    ShowingWidget showing(QSize(383, 339), QColor(Qt::black));
    ASSERT_TRUE(showing.ready);
    VideoWidget& widget = showing.widget;
    const auto redPixels = [&] {
        const QImage shown = widget.grab().toImage();
        const QRect box = widget.statusRect();
        int red = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            }
        return red;
    };
    const QString tape = QStringLiteral("Tape 00:00:41:07  play");
    widget.setStatusText(tape, false);
    EXPECT_FALSE(widget.statusShowsRecording());
    const QRect alone = widget.statusRect();
    ASSERT_FALSE(alone.isEmpty());
    EXPECT_EQ(redPixels(), 0);
    EXPECT_GT(statusPixels(widget.grab().toImage(), alone).bright, 0) << "text";

    widget.setStatusText(tape, true);
    EXPECT_TRUE(widget.statusShowsRecording());
    const QRect recording = widget.statusRect();
    EXPECT_GT(redPixels(), 10);
    EXPECT_GT(recording.width(), alone.width());
    EXPECT_EQ(recording.height(), alone.height());

    widget.setStatusText(tape, false);
    EXPECT_EQ(widget.statusRect(), alone);
    EXPECT_EQ(redPixels(), 0);
}

} // namespace

// The pipeline skips decoding what nobody can see: the widget tells the display whether its
// picture is in sight, hidden with its page or its window minimized.
TEST(VideoWidget, TellsTheDisplayWhenThePictureIsOutOfSight) {
    VideoDisplay display;
    QWidget window;
    window.resize(200, 150);
    auto* widget = new VideoWidget(&window);
    widget->resize(160, 120);
    widget->setDisplay(&display);
    EXPECT_FALSE(display.isShown()) << "not shown before its window is";
    window.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return window.isVisible(); }));
    EXPECT_TRUE(display.isShown());
    widget->hide();
    EXPECT_FALSE(display.isShown());
    widget->show();
    EXPECT_TRUE(display.isShown());
    window.showMinimized();
    EXPECT_TRUE(testsupport::waitFor([&] { return !display.isShown(); }));
    window.showNormal();
    EXPECT_TRUE(testsupport::waitFor([&] { return display.isShown(); }));
    // Moved into a window of its own (full-screen video), that window counts.
    QWidget other;
    widget->setParent(&other);
    widget->show();
    other.show();
    EXPECT_TRUE(testsupport::waitFor([&] { return display.isShown(); }));
    other.showMinimized();
    EXPECT_TRUE(testsupport::waitFor([&] { return !display.isShown(); }));
    widget->setParent(nullptr);
    delete widget;
}

namespace {

SoundChannelLevel channelAt(double level, double peak, double hold, bool clipped) {
    SoundChannelLevel c;
    c.level = level;
    c.peak = peak;
    c.hold = hold;
    c.clipped = clipped;
    return c;
}

// The row of a bar where the scale reaches dB.
int rowOf(const QRect& bar, double dB) {
    const double part = (dB - VideoWidget::meterFloor) / -VideoWidget::meterFloor;
    return bar.bottom() + 1 - qRound(part * bar.height());
}

bool isGreen(QColor c) {
    return c.green() > 150 && c.red() < 100 && c.blue() < 120;
}

bool isRed(QColor c) {
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

} // namespace

// The meter shows each channel's level as a bar over the left edge of the picture (also full
// screen), the clip mark red only on the channel that clipped, and goes without levels; the
// frame itself and the pixels around the meter stay as they were.
TEST(VideoWidget, SoundMeterIsDrawnOverThePictureAndNeverIntoIt) {
    struct Case {
        const char* name;
        QSize widget;
        QColor picture; // invalid: no frame at all
    } const cases[] = {
        {"window", QSize(383, 287), QColor(Qt::white)},
        {"full screen", QSize(1280, 1024), QColor(30, 30, 160)},
        {"no picture", QSize(383, 287), QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowingWidget showing(c.widget, c.picture);
        ASSERT_TRUE(showing.ready);
        VideoWidget& widget = showing.widget;
        const QImage plain = widget.grab().toImage();
        EXPECT_TRUE(widget.meterRect().isEmpty());

        SoundLevels levels;
        levels.channels = {channelAt(-20, -17, -10, false), channelAt(-40, -37, -30, true)};
        widget.setSoundLevels(levels);
        const QRect box = widget.meterRect();
        const QRect area = c.picture.isValid() ? widget.frameRect() : widget.rect();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(area.contains(box));
        // At the left edge, clear of the status's corner, tall enough to read.
        EXPECT_LT(box.left() - area.left(), area.width() / 10);
        EXPECT_GT(box.top(), area.top() + area.height() / 5);
        EXPECT_GT(box.height(), area.height() / 4);
        const QImage shown = widget.grab().toImage();
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(channel);
            const SoundChannelLevel& level = levels.channels[channel];
            const QRect bar = widget.meterBarRect(channel);
            ASSERT_TRUE(box.contains(bar));
            const int x = bar.center().x();
            // Lit up to the level, dark above the held peak's line.
            EXPECT_TRUE(isGreen(shown.pixelColor(x, rowOf(bar, level.level) + 2)));
            EXPECT_TRUE(isGreen(shown.pixelColor(x, bar.bottom() - 1)));
            EXPECT_LT(shown.pixelColor(x, rowOf(bar, level.hold) - 3).lightness(), 80);
            EXPECT_EQ(shown.pixelColor(x, rowOf(bar, level.hold)), QColor(Qt::white));
            EXPECT_EQ(isRed(shown.pixelColor(widget.meterClipRect(channel).center())),
                      level.clipped);
        }
        for (const QPoint& at : {area.center(), QPoint(box.right() + 2, box.center().y()),
                                 QPoint(box.center().x(), box.top() - 2)}) {
            EXPECT_EQ(shown.pixel(at), plain.pixel(at));
        }
        if (c.picture.isValid()) {
            EXPECT_EQ(widget.currentFrame(), showing.frame);
        }

        // One channel: one bar; none: no meter, the picture as before.
        levels.channels.removeLast();
        widget.setSoundLevels(levels);
        EXPECT_TRUE(widget.meterBarRect(1).isEmpty());
        widget.setSoundLevels(SoundLevels());
        EXPECT_TRUE(widget.meterRect().isEmpty());
        EXPECT_EQ(widget.grab().toImage(), plain);
    }
}

// The disk's time left stands beside the status's first line, red when it is short.
TEST(VideoWidget, StatusNoteStandsBesideTheFirstLine) {
    VideoWidget widget;
    widget.resize(640, 480);
    widget.setStatusText(QStringLiteral("Recording 00:01:23\nDropped frames: 45"));
    const QRect without = widget.statusRect();
    widget.setStatusNote(QStringLiteral("4 min left"), true);
    const QRect with = widget.statusRect();
    EXPECT_GT(with.width(), without.width());
    EXPECT_EQ(with.height(), without.height());
    // The note's strokes stand in the box's right part, on the first line: red, then white.
    const auto redIn = [&](const QImage& shown) {
        int red = 0;
        for (int y = with.top(); y < with.top() + with.height() / 2; ++y)
            for (int x = with.left() + without.width() - 10; x <= with.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
            }
        return red;
    };
    EXPECT_GT(redIn(widget.grab().toImage()), 10);
    widget.setStatusNote(QStringLiteral("4 min left"), false);
    EXPECT_EQ(redIn(widget.grab().toImage()), 0);
    EXPECT_EQ(widget.statusRect(), with);
}
