/*
 * Checks the capture engine's still frames: when a frame may be taken at all, where the file lands
 * and at what size, how the RGB format sets a BMP's bit depth, and how bursts start and end. Each
 * test changes a copy of the engine's CaptureSettings and hands it back through setSettings before
 * a stream starts. It then waits on OnFrameCaptureCompleted through a QSignalSpy, whose arguments
 * are the file name, the destination and a success flag. A BMP's depth is read from the file's own
 * header, not from a decoded image.
 */
#include "CaptureFixture.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>

namespace {

// Bits per pixel as a BMP file's header states them.
int bmpBitsPerPixel(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The bit count sits at bytes 28 and 29, little-endian, in the 40-byte info header that
    // follows the 14-byte file header; a 24-bit file holds 0x18 and 0x00 there and gives 24.
    const QByteArray header = file.read(30);
    // A short file, or one without the BM mark, gives -1, which no case expects, so the test fails
    // instead of reading stray bytes.
    if (header.size() < 30 || !header.startsWith("BM"))
        return -1;
    return quint8(header[28]) | (quint8(header[29]) << 8);
}

// A grabber RGB format and the bits per pixel that the written BMP must declare for it.
struct BmpCase {
    TFrameGrabberRGBFormat format;
    int bits;
};

// fgf_Default writes the same 24 bits as fgf_RGB24, and both 565 and 555 give 16 bits.
const BmpCase bmpCases[] = {
    {fgf_Default, 24}, {fgf_RGB32, 32},  {fgf_RGB24, 24},
    {fgf_RGB565, 16},  {fgf_RGB555, 16}, {fgf_RGB8, 8},
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const BmpCase& c, std::ostream* os) {
    *os << "format " << int(c.format);
}

// Joins the capture fixture with a BmpCase parameter, so each entry of bmpCases runs as a test of
// its own.
class BmpFormats : public CaptureTest, public ::testing::WithParamInterface<BmpCase> {};

} // namespace

TEST_F(CaptureTest, FrameCaptureIsRefusedWithoutAStream) {
    // Before any preview there is no stream to take a frame from.
    EXPECT_FALSE(engine->CaptureFrameTo(fc_JpegFile));
    ASSERT_TRUE(engine->StartPreview());
    engine->setFrameGrabber(fg_CaptureStream);
    EXPECT_FALSE(engine->CaptureFrameTo(fc_JpegFile)); // previewing, grabbing recordings only
    engine->setFrameGrabber(fg_Disabled);
    EXPECT_FALSE(engine->CaptureFrameTo(fc_JpegFile));
    // The request goes through only once the grabber covers the preview stream as well.
    engine->setFrameGrabber(fg_BothStreams);
    EXPECT_TRUE(engine->CaptureFrameTo(fc_JpegFile));
}

TEST_F(CaptureTest, NamedJpegArrivesWithItsEventAtTheZoomSize) {
    CaptureSettings settings = engine->settings();
    // The engine's test frames are 320 x 240, so a zoom of 50 halves each side; that is where the
    // 160 x 120 checked below comes from.
    settings.FrameCaptureZoomSize = 50;
    engine->setSettings(settings);
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    const QString name = folder() + QStringLiteral("poster.jpg");
    ASSERT_TRUE(engine->CaptureFrameTo(fc_JpegFile, name));
    // The file is written after the call returns, so the test polls until the completion signal
    // has fired once.
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toString(), name);
    EXPECT_EQ(done.at(0).at(1).value<TFrameCaptureDest>(), fc_JpegFile);
    EXPECT_TRUE(done.at(0).at(2).toBool());
    QImageReader reader(name);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(160, 120));
}

TEST_P(BmpFormats, BitDepthFollowsTheRgbFormat) {
    CaptureSettings settings = engine->settings();
    settings.FrameGrabberRGBFormat = GetParam().format;
    engine->setSettings(settings);
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    ASSERT_TRUE(engine->CaptureFrameTo(fc_BmpFile));
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }));
    const QString name = done.at(0).at(0).toString();
    // With no name given, the engine chooses one in folder() that begins with File.
    EXPECT_TRUE(name.startsWith(folder() + QStringLiteral("File")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".bmp")));
    EXPECT_EQ(bmpBitsPerPixel(name), GetParam().bits);
    const QImage image(name);
    // No zoom is set in this test, so the file keeps the full 320 x 240 frame.
    EXPECT_EQ(image.size(), QSize(320, 240));
    // The moving test picture is not a blank frame.
    EXPECT_NE(image.pixel(40, 60), image.pixel(280, 60));
}

// Each instance is named by the format's integer value, so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Capture, BmpFormats, ::testing::ValuesIn(bmpCases),
                         [](const auto& info) { return std::to_string(info.param.format); });

TEST_F(CaptureTest, BurstOfThreeGivesThreeFilesAndEndsByItself) {
    CaptureSettings settings = engine->settings();
    settings.BurstCount = 3;
    settings.BurstInterval = 2;
    engine->setSettings(settings);
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    engine->setBurstType(fc_JpegFile);
    engine->setBurstMode(true);
    // BurstMode reads true while frames are still due.
    EXPECT_TRUE(engine->BurstMode());
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 3; }));
    // After its third file the engine clears burst mode by itself.
    EXPECT_TRUE(testsupport::waitFor([&] { return !engine->BurstMode(); }));
    QSet<QString> names;
    QList<QImage> images;
    for (const auto& event : done) {
        names.insert(event.at(0).toString());
        EXPECT_TRUE(event.at(0).toString().endsWith(QStringLiteral(".jpg")));
        images << QImage(event.at(0).toString());
    }
    EXPECT_EQ(names.size(), 3);
    // Different frames of the moving picture.
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    // Nothing more arrives once the burst is over.
    EXPECT_FALSE(
        testsupport::waitFor([&] { return done.count() > 3; }, std::chrono::milliseconds(300)));
}

TEST_F(CaptureTest, ArmedBurstWaitsForTheNextStream) {
    CaptureSettings settings = engine->settings();
    settings.BurstCount = 0; // below one: one frame
    engine->setSettings(settings);
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    engine->setBurstType(fc_BmpFile);
    engine->setBurstMode(true);
    EXPECT_TRUE(engine->BurstMode());
    // Arming without a stream writes nothing yet.
    EXPECT_TRUE(done.isEmpty());
    ASSERT_TRUE(engine->StartPreview());
    // Starting the preview lets the armed burst take its single frame and then end.
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1 && !engine->BurstMode(); }));
    EXPECT_TRUE(done.at(0).at(0).toString().endsWith(QStringLiteral(".bmp")));
    EXPECT_FALSE(
        testsupport::waitFor([&] { return done.count() > 1; }, std::chrono::milliseconds(300)));
}

TEST_F(CaptureTest, PosterTakenFromTheRecordingStream) {
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_NoCompression;
    engine->setSettings(settings);
    QString poster;
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted, [&](const QString& file) {
        // Swaps the recording's four-character extension for .jpg, so a recording named clip.avi
        // gets clip.jpg beside it.
        poster = file.left(file.size() - 4) + QStringLiteral(".jpg");
        // The request is made from inside OnRecordingStarted, when the recording stream already
        // exists, and it is accepted.
        EXPECT_TRUE(engine->CaptureFrameTo(fc_JpegFile, poster));
    });
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toString(), poster);
    engine->StopRecording();
    // The poster stays on disk after the recording has stopped.
    EXPECT_TRUE(QFileInfo::exists(poster));
}
