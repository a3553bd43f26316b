#include "FramePipeline.h"
#include "main/OverlayPicture.h"

#include <QDeadlineTimer>
#include <QPainter>
#include <atomic>
#include <gtest/gtest.h>

// The UI thread replaces the picture and the text while the streaming thread draws them:
// every frame carries one whole picture, old or new, and nothing is read after it is freed.
// The frames are checked at the stage's tap, on the streaming thread itself, so the only
// hand-over between the threads is the overlay's own. This is the test to run under
// ThreadSanitizer.
TEST(OverlaySwap, PicturesAndTextSwappedWhileFramesFlow) {
    static constexpr QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    OverlayPicture picture;
    FramePipeline::Options o;
    o.live = true;
    o.width = 160;
    o.height = 120;
    o.pull = false;
    FramePipeline pipe(o);
    std::atomic<int> frames{0}, torn{0};
    std::atomic<int> seen[2] = {0, 0};
    pipe.stage()->setFrameOverlayHandler(
        [&picture](QPainter& dc, const TFrameInfo&) { picture.draw(dc); });
    pipe.stage()->setFrameTap([&](const QImage& frame, const TFrameInfo&) {
        const QRgb a = frame.pixel(12, 12) | 0xff000000u;
        const QRgb b = frame.pixel(45, 25) | 0xff000000u; // inside both sizes of picture
        const int which = a == colours[0] ? 0 : a == colours[1] ? 1 : -1;
        if (which < 0 || b != colours[which])
            ++torn;
        else
            ++seen[which];
        ++frames;
    });
    ASSERT_TRUE(pipe.start());

    CaptureSettings text;
    text.TextOverlay_Enabled = true;
    text.TextOverlay_Top = 80;
    // The UI thread swaps as fast as it can, with no wait on the frames in between, so the
    // swaps really overlap the drawing; relaxed reads of the counter order nothing.
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    for (int i = 0; frames.load(std::memory_order_relaxed) < 60 && !deadline.hasExpired(); ++i) {
        // A new image object each time, so the old one is freed while a frame may hold it.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(colours[i % 2]);
        picture.update(std::make_shared<const QImage>(image), true, 10, 10, 100 + (i % 2) * 50,
                       false);
        if (i % 64 == 0) {
            text.TextOverlay_String = QStringLiteral("swap %1 %frame_count%").arg(i);
            pipe.stage()->apply(text);
        }
    }
    ASSERT_GE(frames.load(), 60);
    pipe.stage()->setFrameTap(nullptr);
    // The first frames may come before the first picture.
    EXPECT_LE(torn.load(), 2);
    EXPECT_GT(seen[0].load(), 0);
    EXPECT_GT(seen[1].load(), 0);
}
