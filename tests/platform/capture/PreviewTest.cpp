/*
 * Tests the preview side of the capture engine and how the display picture is sized. A
 * parameterised table checks DisplayScaler::fittedSize on its own, without a pipeline. The
 * CaptureTest cases then drive a live engine. They start a preview, pull frames from its
 * VideoDisplay, change the device, record over a running preview and stop at varied moments. They
 * also check that stopping with nothing running, or destroying the engine mid-recording, leaves
 * things whole. Engine signals are caught with QSignalSpy, and each asynchronous result is polled
 * with testsupport::waitFor rather than assumed.
 */
#include "support/CaptureFixture.h"

#include "platform/capture/pipeline/DisplayBranch.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "support/TestSupport.h"

namespace {

// One fit: a source size and its pixel aspect, the box it must fit into, and the size fittedSize
// has to return.
struct FitCase {
    QSize source;
    double pixelAspect;
    QSize target;
    QSize expected;
};

// Worked: 1920x1080 in 640x480 scales by the smaller of 640/1920 and 480/1080, a third, giving
// 640x360. PAL DV is 720 wide times 16/15, so 768x576 is shown, and half of that fills 384x288. A
// 0x0 box leaves the source size. 319x239 comes back as 318x238.
const FitCase fitCases[] = {
    {{320, 240}, 1.0, {160, 160}, {160, 120}},   // narrower box: width decides
    {{320, 240}, 1.0, {640, 120}, {160, 120}},   // flatter box: height decides
    {{320, 240}, 1.0, {1000, 1000}, {320, 240}}, // never larger than the source
    {{1920, 1080}, 1.0, {640, 480}, {640, 360}},
    {{720, 576}, 16.0 / 15.0, {384, 288}, {384, 288}}, // PAL DV: 768 x 576 shown
    {{720, 480}, 1.0, {0, 0}, {720, 480}},             // no target yet
    {{319, 239}, 1.0, {1000, 1000}, {318, 238}},       // even sizes for chroma planes
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.source.width() << "x" << c.source.height() << " in " << c.target.width() << "x"
        << c.target.height();
}

// An empty fixture: each row of fitCases becomes one test through GetParam.
class DisplayFit : public ::testing::TestWithParam<FitCase> {};

} // namespace

TEST_P(DisplayFit, KeepsTheShapeAndScalesOnlyDown) {
    const FitCase& c = GetParam();
    EXPECT_EQ(DisplayScaler::fittedSize(c.source, c.pixelAspect, c.target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Capture, DisplayFit, ::testing::ValuesIn(fitCases));

// The 160x160 box is set before the preview starts, so the first frames already come scaled.
TEST_F(CaptureTest, PreviewShowsFramesScaledToTheDisplay) {
    VideoDisplay* display = engine->display();
    display->setTargetSize(QSize(160, 160));
    QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(engine->IsPreviewing());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));

    // Polls takeFrame until it gives a non-null image. If waitFor runs out, the null image is
    // returned and its size fails the comparison below.
    auto nextFrame = [&] {
        QImage frame;
        testsupport::waitFor([&] {
            frame = display->takeFrame();
            return !frame.isNull();
        });
        return frame;
    };
    // A 4:3 source in a 160x160 box: width decides, 160x120.
    EXPECT_EQ(nextFrame().size(), QSize(160, 120));
    // A new display size reaches the running pipeline.
    display->setTargetSize(QSize(100, 300));
    QImage frame;
    EXPECT_TRUE(testsupport::waitFor([&] {
        frame = display->takeFrame();
        // 100 wide at 4:3 is 75 high, an odd size, so either even neighbour is accepted. The loop
        // also lets the frames still queued at the old size go by.
        return frame.size() == QSize(100, 74) || frame.size() == QSize(100, 76);
    })) << frame.width()
        << "x" << frame.height();

    EXPECT_TRUE(engine->Stop());
    EXPECT_FALSE(engine->IsPreviewing());
    // A second Stop finds nothing running and returns false.
    EXPECT_FALSE(engine->Stop());
}

TEST_F(CaptureTest, DeviceChangeWhilePreviewingRebuildsThePreview) {
    QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    // Choosing another video device while previewing must tear down the preview and start it
    // again. The second OnPreviewStarted shows it came back.
    selectVideo(QStringLiteral("Kavori Test Tuner"));
    EXPECT_TRUE(engine->IsPreviewing());
    EXPECT_TRUE(testsupport::waitFor([&] { return started.count() == 2; }));
}

TEST_F(CaptureTest, RecordingReplacesThePreviewAndStopsCleanly) {
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    ASSERT_TRUE(engine->StartRecording());
    // Starting a recording ends the preview; the two do not run together.
    EXPECT_FALSE(engine->IsPreviewing());
    EXPECT_TRUE(engine->IsRecording());
    EXPECT_FALSE(engine->StartRecording()); // already recording
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    // The first argument of OnRecordingStarted is the file name that RecordingFileName reports.
    EXPECT_EQ(engine->RecordingFileName(), started.at(0).at(0).toString());
    EXPECT_TRUE(engine->Stop());
    EXPECT_FALSE(engine->IsRecording());
    EXPECT_TRUE(engine->RecordingFileName().isEmpty());
}

// A stop that comes while a stream is still on its way to PLAYING (a mode change or Close
// right after Connect) once held the caller for ever. Stops at varied moments of the start.
TEST_F(CaptureTest, StopsWhileTheStreamStartsAlwaysReturn) {
    // 24 rounds, the odd ones recording, so 12 completions are expected below.
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    for (int round = 0; round < 24; ++round) {
        ASSERT_TRUE(engine->StartPreview());
        // round % 6 gives 0 to 5 event-loop turns of 0, 5, 10... ms each, so the stop lands at
        // different points of the start.
        for (int i = 0; i < round % 6; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5 * i);
        if (round % 2) {
            ASSERT_TRUE(engine->StartRecording());
            for (int i = 0; i < round % 4; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5 * i);
        }
        EXPECT_TRUE(engine->Stop());
        EXPECT_FALSE(engine->IsPreviewing());
        EXPECT_FALSE(engine->IsRecording());
    }
    // Every recording begun was reported as ended, and the engine still previews.
    EXPECT_TRUE(testsupport::waitFor([&] { return completed.count() == 12; })) << completed.count();
    // Made after the loop, so it counts only this last start.
    QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
}

// Every stop with nothing running is a no-op, and Stop says so by returning false.
TEST_F(CaptureTest, NothingToStopIsHarmless) {
    EXPECT_FALSE(engine->Stop());
    engine->StopPreview();
    engine->StopRecording();
    engine->StopPlayer();
    EXPECT_FALSE(engine->IsPreviewing());
    EXPECT_FALSE(engine->IsRecording());
}

TEST_F(CaptureTest, DestroyingTheEngineFinishesTheRecording) {
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_NoCompression;
    engine->setSettings(settings);
    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    ASSERT_TRUE(engine->StartRecording());
    // RecordingTime counts in 100 ns units, so 10,000,000 is one second recorded.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->RecordingTime() >= 10'000'000; }));
    const QString file = engine->RecordingFileName();
    // Destroying the engine mid-recording must still end the stream, so the muxer finishes the
    // file.
    engine.reset();
    // The index was written: a reader sees the frames without scanning.
    QFile avi(file);
    ASSERT_TRUE(avi.open(QIODevice::ReadOnly));
    // idx1 is the AVI index chunk, written only when the stream ends in order.
    EXPECT_TRUE(avi.readAll().contains("idx1"));
}
