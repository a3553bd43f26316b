/*
 * Tests OverlayPicture, which scales a shared bitmap by a percentage, places it at a point, and
 * draws it through a QPainter, optionally leaving out the key colour. Most cases draw onto a fresh
 * black frame via drawOnFrame and look at which pixels changed. One case uses a patterned frame,
 * so untouched pixels can be told apart. Another goes through a FramePipeline overlay stage. The
 * cases cover rounding of the scaled size, the conditions that draw nothing, exact coverage,
 * keying with magenta and with white, and clipping at the frame edges.
 */
#include "main/OverlayPicture.h"
#include "FramePipeline.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Opaque ARGB values, because pixel() on RGB32 images always reports alpha 0xff.
constexpr QRgb kMagenta = 0xffff00ff;
constexpr QRgb kFrame = 0xff000000; // videotestsrc pattern=black

// A 101 x 61 BMP as the settings dialog would load it: a magenta background (its
// bottom-left pixel) with a red square and a green bar; round-tripped through the BMP
// codec so it has the format a loaded file has.
std::shared_ptr<const QImage> makeLogo(QSize size = QSize(101, 61), QRgb background = kMagenta) {
    // The image is drawn in RGB32 and then passed through the BMP codec, so the picture has
    // whatever format Qt's BMP reader yields. The comparisons therefore convert it to RGB32 first.
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    // The red square covers 10..39 and the green bar 50..89 by 20..29, which leaves the
    // bottom-left pixel (0, 60) in the background colour.
    p.fillRect(10, 10, 30, 30, QColor(255, 0, 0));
    p.fillRect(50, 20, 40, 10, QColor(0, 255, 0));
    p.end();
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    QImage loaded;
    loaded.loadFromData(bmp, "BMP");
    return std::make_shared<const QImage>(loaded);
}

// Each call starts from a new black frame, so every case sees only its own drawing.
QImage drawOnFrame(const OverlayPicture& picture, QSize frame = QSize(320, 240)) {
    QImage image(frame, QImage::Format_RGB32);
    image.fill(kFrame);
    QPainter p(&image);
    picture.draw(p);
    return image;
}

} // namespace

TEST(OverlayPicture, ScaledLengthRoundsHalvesToEven) {
    const struct {
        int length, percent, expected;
    } cases[] = {
        {101, 50, 50},   {61, 50, 30},   {103, 50, 52},  {63, 50, 32},    {100, 100, 100},
        {101, 150, 152}, {99, 150, 148}, {320, 33, 106}, {3, 50, 2},      {1, 50, 0},
        {5, 10, 0},      {15, 10, 2},    {25, 10, 2},    {200, 300, 600}, {101, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlayPicture::scaledLength(c.length, c.percent), c.expected)
            << c.length << " x " << c.percent << "%";
}

// Each way of drawing nothing must give an empty drawnSize and leave every frame pixel black. For
// "rounds to nothing", a 1 × 1 picture at 40% is 0.4, which rounds to 0.
TEST(OverlayPicture, DrawsNothingWhenDisabledWithoutPictureOrAtZeroSize) {
    const auto logo = makeLogo();
    const struct {
        const char* what;
        std::shared_ptr<const QImage> bitmap;
        bool enabled;
        int size;
    } cases[] = {
        {"disabled", logo, false, 100},
        {"no picture", nullptr, true, 100},
        {"null picture", std::make_shared<const QImage>(), true, 100},
        {"size 0", logo, true, 0},
        {"rounds to nothing", makeLogo(QSize(1, 1)), true, 40},
    };
    for (const auto& c : cases) {
        OverlayPicture picture;
        // Keying is off, so any drawing of the magenta-backed logo would show on the black frame.
        picture.update(c.bitmap, c.enabled, 5, 5, c.size, false);
        EXPECT_TRUE(picture.drawnSize().isEmpty()) << c.what;
        EXPECT_EQ(countPixelsNot(drawOnFrame(picture), QRect(0, 0, 320, 240), kFrame), 0) << c.what;
    }
}

// At 50%, 101 × 61 gives 50.5 and 30.5, which round to 50 × 30. The bounds must equal that
// rectangle exactly, with no spill from scaling.
TEST(OverlayPicture, HalfSizeCoversExactlyTheRoundedRectangle) {
    OverlayPicture picture;
    // An opaque white picture, so every drawn pixel shows.
    picture.update(makeLogo(QSize(101, 61), qRgb(255, 255, 255)), true, 7, 9, 50, false);
    EXPECT_EQ(picture.drawnSize(), QSize(50, 30));
    const QImage frame = drawOnFrame(picture);
    EXPECT_EQ(boundsOfPixelsNot(frame, kFrame), QRect(7, 9, 50, 30));
}

TEST(OverlayPicture, FullSizeDrawsPixelForPixel) {
    const auto logo = makeLogo();
    OverlayPicture picture;
    picture.update(logo, true, 20, 30, 100, false);
    const QImage frame = drawOnFrame(picture);
    // At 100%, the picture is copied unscaled, pixel for pixel.
    EXPECT_EQ(frame.copy(20, 30, 101, 61), logo->convertToFormat(QImage::Format_RGB32));
}

TEST(OverlayPicture, MagentaKeyLeavesTheFrameAndDrawsTheRest) {
    const auto logo = makeLogo();
    // The sizes cover unscaled, halved and doubled. The expected pixels come from QImage::scaled
    // with its default fast transformation, so the picture must scale the same way for every pixel
    // to match exactly.
    for (int size : {100, 50, 200}) {
        OverlayPicture picture;
        picture.update(logo, true, 10, 20, size, true);
        QImage frame(320, 240, QImage::Format_RGB32);
        // A patterned frame, so "unchanged" is checked against something else than black.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, qRgb(x % 256, y % 256, 77));
        // Implicit sharing detaches when the painter writes, so before keeps the undrawn frame.
        const QImage before = frame;
        QPainter p(&frame);
        picture.draw(p);
        p.end();
        const QImage scaled =
            size == 100 ? logo->convertToFormat(QImage::Format_RGB32)
                        : logo->scaled(picture.drawnSize()).convertToFormat(QImage::Format_RGB32);
        int keyed = 0, drawn = 0;
        for (int y = 0; y < scaled.height(); ++y) {
            for (int x = 0; x < scaled.width(); ++x) {
                const QRgb source = scaled.pixel(x, y);
                const QRgb result = frame.pixel(10 + x, 20 + y);
                // No blending is allowed: a magenta source pixel leaves the frame pixel as it was,
                // and any other source pixel replaces it exactly.
                if (source == kMagenta) {
                    ASSERT_EQ(result, before.pixel(10 + x, 20 + y))
                        << size << "% at " << x << "," << y;
                    ++keyed;
                } else {
                    ASSERT_EQ(result, source) << size << "% at " << x << "," << y;
                    ++drawn;
                }
            }
        }
        EXPECT_GT(keyed, 0);
        EXPECT_GT(drawn, 0);
        // Outside the picture nothing changed.
        const QRect area(10, 20, scaled.width(), scaled.height());
        // Outside the picture, only every 7th pixel in each direction is sampled.
        for (int y = 0; y < frame.height(); y += 7) {
            for (int x = 0; x < frame.width(); x += 7) {
                if (!area.contains(x, y)) {
                    ASSERT_EQ(frame.pixel(x, y), before.pixel(x, y));
                }
            }
        }
    }
}

TEST(OverlayPicture, MonochromePictureKeysWhite) {
    // Colour index 0 is white and 1 is black; fill(0) makes the image all white. The bottom-left
    // pixel (0, 7) stays white, the colour expected to be keyed.
    QImage mono(16, 8, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0); // white
    for (int x = 0; x < 16; ++x)
        mono.setPixel(x, 0, 1); // black top row; bottom-left stays white
    OverlayPicture picture;
    picture.update(std::make_shared<const QImage>(mono), true, 0, 0, 100, true);
    QImage frame(32, 32, QImage::Format_RGB32);
    frame.fill(qRgb(10, 20, 30));
    QPainter p(&frame);
    picture.draw(p);
    p.end();
    // (3, 0) is on the black top row and is drawn; (3, 5) is white and keyed, so the frame's own
    // colour remains.
    EXPECT_EQ(frame.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(3, 5), qRgb(10, 20, 30));
}

// A 40 × 20 white picture is placed at each position. At (-30, -10), only x 0..9 and y 0..9 fall
// on the frame, giving 10 × 10. At (300, 230), 320 − 300 = 20 columns and 240 − 230 = 10 rows
// remain. The last two positions lie wholly off the frame and give a null rectangle.
TEST(OverlayPicture, PositionsOutsideTheFrameDrawOnlyWhatFalls) {
    const auto white = makeLogo(QSize(40, 20), qRgb(255, 255, 255));
    const struct {
        QPoint at;
        QRect expected;
    } cases[] = {
        {{-30, -10}, QRect(0, 0, 10, 10)},
        {{300, 230}, QRect(300, 230, 20, 10)},
        {{400, 10}, QRect()},
        {{10, -500}, QRect()},
    };
    for (const auto& c : cases) {
        OverlayPicture picture;
        picture.update(white, true, c.at.x(), c.at.y(), 100, false);
        EXPECT_EQ(boundsOfPixelsNot(drawOnFrame(picture), kFrame), c.expected)
            << c.at.x() << "," << c.at.y();
    }
}

TEST(OverlayPicture, KeyedPictureThroughThePipeline) {
    const auto logo = makeLogo();
    OverlayPicture picture;
    // At 50%, 101 × 61 gives 50 × 30 at (100, 50), with magenta keyed.
    picture.update(logo, true, 100, 50, 50, true);
    FramePipeline::Options o;
    o.pattern = QStringLiteral("white");
    FramePipeline pipe(o);
    // The handler runs on the streaming thread. picture is declared before pipe, so it is
    // destroyed after the pipeline has stopped.
    pipe.stage()->setFrameOverlayHandler(
        [&picture](QPainter& dc, const TFrameInfo&) { picture.draw(dc); });
    ASSERT_TRUE(pipe.start());
    const QImage frame = pipe.pull();
    ASSERT_FALSE(frame.isNull());
    const QImage scaled = logo->scaled(50, 30).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x) {
            const QRgb expected =
                scaled.pixel(x, y) == kMagenta ? qRgb(255, 255, 255) : scaled.pixel(x, y);
            // Alpha is forced on because the BGRx padding byte is undefined.
            ASSERT_EQ(frame.pixel(100 + x, 50 + y) | 0xff000000u, expected) << x << "," << y;
        }
    // contains, not equality, because keyed edges of the logo show the white frame and so shrink
    // the bounds.
    EXPECT_TRUE(QRect(100, 50, 50, 30).contains(boundsOfPixelsNot(frame, qRgb(255, 255, 255))));
}
