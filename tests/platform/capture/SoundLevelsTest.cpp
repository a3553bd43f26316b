#include "support/CaptureFixture.h"

#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace {

constexpr double off = -std::numeric_limits<double>::infinity();
// Below the meter's scale: what silence reads as.
constexpr double quiet = -60;

class SoundLevelsTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        CaptureSettings settings = engine->settings();
        settings.AudioRecording = true;
        settings.CompressionMode = cm_NoCompression;
        engine->setSettings(settings);
        selectAudio(QStringLiteral("Kavori Test Microphone"));
        QObject::connect(engine.get(), &CaptureEngine::OnSoundLevels,
                         [this](const SoundLevels& levels) { readings << levels; });
    }
    void TearDown() override {
        CaptureTest::TearDown();
        SimulatedDevices::setMicrophoneTone(std::nullopt);
    }

    // Waits for the meter to settle on the stream that runs (a tone is steady: every reading
    // after the first ones is alike) and returns the last reading.
    SoundLevels settled() {
        readings.clear();
        if (!testsupport::waitFor([&] { return readings.size() >= 8; }))
            return {};
        return readings.last();
    }

    void setLevelAndBalance(int level, int balance) {
        CaptureSettings settings = engine->settings();
        settings.AudioInputLevel = level;
        settings.AudioInputBalance = balance;
        engine->setSettings(settings);
    }

    // Frames the display handed on: a preview that showed thirty has run long enough to have
    // measured its sound many times over, had it any.
    int framesShown = 0;
    QList<SoundLevels> readings;
};

// One channel's reading against the tone's peak: the RMS of a sine is 3 dB below its peak.
void expectChannel(const SoundChannelLevel& got, double toneDb, bool clipped) {
    if (std::isinf(toneDb)) {
        EXPECT_LT(got.peak, quiet);
        EXPECT_LT(got.level, quiet);
    } else {
        EXPECT_NEAR(got.peak, toneDb, 1.0);
        EXPECT_NEAR(got.level, toneDb - 3.01, 1.0);
        EXPECT_GE(got.hold, got.peak - 0.01);
    }
    EXPECT_EQ(got.clipped, clipped);
}

} // namespace

// The meter reads the microphone's tone at the levels it is sent at, within 1 dB, channel by
// channel, and marks a channel that reaches full scale.
TEST_F(SoundLevelsTest, ReadsTheTonesLevelsWithinOneDecibel) {
    struct Case {
        const char* name;
        double left, right;
        bool clipped;
    } const cases[] = {
        {"silence", off, off, false},
        {"-20 dBFS", -20, -20, false},
        {"full scale", 0, 0, true},
        {"left only", -20, off, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedDevices::setMicrophoneTone(SimulatedDevices::MicrophoneTone{c.left, c.right});
        // Each case records: a recording starts with no clip marks.
        QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
        ASSERT_TRUE(engine->StartRecording());
        ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
        const SoundLevels levels = settled();
        ASSERT_EQ(levels.channels.size(), 2);
        expectChannel(levels.channels[0], c.left, c.clipped);
        expectChannel(levels.channels[1], c.right, c.clipped);
        EXPECT_EQ(engine->soundLevels(), levels);
        engine->StopRecording();
        // The meter goes blank with the stream.
        ASSERT_TRUE(testsupport::waitFor([&] { return engine->soundLevels().isEmpty(); }));
        ASSERT_TRUE(testsupport::waitFor([&] { return readings.last().isEmpty(); }));
    }
}

// The preview meters the sound as the recording will take it: the input level and balance
// change the reading live, and a mono format has one channel.
TEST_F(SoundLevelsTest, PreviewFollowsTheInputLevelBalanceAndFormat) {
    SimulatedDevices::setMicrophoneTone(SimulatedDevices::MicrophoneTone{-20, -20});
    QSignalSpy previewing(engine.get(), &CaptureEngine::OnPreviewStarted);
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(testsupport::waitFor([&] { return previewing.count() == 1; }));
    SoundLevels levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    expectChannel(levels.channels[0], -20, false);
    expectChannel(levels.channels[1], -20, false);

    // Half the gain (-6 dB), full left.
    setLevelAndBalance(16384, -32768);
    levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    expectChannel(levels.channels[0], -26.02, false);
    expectChannel(levels.channels[1], off, false);

    // Twice the gain drives the tone 6 dB up; full right.
    setLevelAndBalance(65535, 32767);
    levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    expectChannel(levels.channels[0], off, false);
    expectChannel(levels.channels[1], -13.98, false);

    // A mono format: the preview starts again with one channel.
    setLevelAndBalance(32768, 0);
    CaptureSettings settings = engine->settings();
    settings.AudioFormat = af_44100_16b_1ch;
    engine->setSettings(settings);
    engine->StopPreview();
    ASSERT_TRUE(engine->StartPreview());
    levels = settled();
    ASSERT_EQ(levels.channels.size(), 1);
    expectChannel(levels.channels[0], -20, false);
}

// A clip stays marked after the sound is quiet again and after the recording ended, in the
// preview that follows, until the next recording starts.
TEST_F(SoundLevelsTest, ClipMarkStaysUntilTheNextRecordingStarts) {
    SimulatedDevices::setMicrophoneTone(SimulatedDevices::MicrophoneTone{-20, 0});
    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    SoundLevels levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    EXPECT_FALSE(levels.channels[0].clipped);
    EXPECT_TRUE(levels.channels[1].clipped);
    // Turned down while recording: the mark stays.
    setLevelAndBalance(3277, 0);
    levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    EXPECT_NEAR(levels.channels[1].peak, -20, 1.0);
    EXPECT_TRUE(levels.channels[1].clipped);
    engine->StopRecording();
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));

    // The preview after it keeps the mark.
    ASSERT_TRUE(engine->StartPreview());
    levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    EXPECT_TRUE(levels.channels[1].clipped);

    // The next recording starts unmarked.
    started.clear();
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    EXPECT_FALSE(levels.channels[0].clipped);
    EXPECT_FALSE(levels.channels[1].clipped);
    engine->StopRecording();
}

// With sound recording off, or the meter off, no sound is measured at all: a preview and a
// recording that have shown many frames have reported no level.
TEST_F(SoundLevelsTest, NothingIsMeasuredWithoutSoundOrMeter) {
    // Taken as the window takes them: the display hands on the next frame once this one is.
    QObject::connect(engine->display(), &VideoDisplay::frameAvailable, [this] {
        if (!engine->display()->takeFrame().isNull())
            ++framesShown;
    });
    SimulatedDevices::setMicrophoneTone(SimulatedDevices::MicrophoneTone{-20, -20});
    struct Case {
        const char* name;
        bool sound;
        bool meter;
    } const cases[] = {{"sound off", false, true}, {"meter off", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureSettings settings = engine->settings();
        settings.AudioRecording = c.sound;
        engine->setSettings(settings);
        engine->setSoundLevelMeter(c.meter);
        readings.clear();
        ASSERT_TRUE(engine->StartPreview());
        framesShown = 0;
        ASSERT_TRUE(testsupport::waitFor([&] { return framesShown >= 30; }));
        engine->StopPreview();
        // A second of recorded stream: ten measurements, had the sound been metered.
        const Recorded rec = record(1.0);
        ASSERT_TRUE(rec.success);
        EXPECT_TRUE(readings.isEmpty()) << readings.size();
        EXPECT_TRUE(engine->soundLevels().isEmpty());
    }
    // Turned on again, the running preview starts measuring.
    engine->setSoundLevelMeter(true);
    ASSERT_TRUE(engine->StartPreview());
    readings.clear();
    CaptureSettings settings = engine->settings();
    settings.AudioRecording = true;
    engine->setSettings(settings);
    EXPECT_EQ(settled().channels.size(), 2);
}

// A native DV recording takes the camcorder's own sound, so that is what the meter shows, in
// the preview too: the tape's tone while it plays (its sine at 0.3 of full scale), silence
// while it stands. The sound card chosen for other devices is not measured.
TEST_F(SoundLevelsTest, ACamcordersOwnSoundIsMeteredForANativeRecording) {
    const std::shared_ptr<SimulatedTape> tape = SimulatedTape::instance();
    tape->reset(1000);
    SimulatedDevices::setMicrophoneTone(SimulatedDevices::MicrophoneTone{off, off});
    selectVideo(QStringLiteral("Kavori Test Camcorder"));
    CaptureSettings settings = engine->settings();
    settings.RecordingInNativeFormat = true;
    engine->setSettings(settings);
    engine->setVideoSize(QSize());
    const double toneDb = 20 * std::log10(0.3);

    ASSERT_TRUE(engine->StartPreview());
    SoundLevels levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    expectChannel(levels.channels[0], off, false);
    tape->send({Avc::Play, Avc::PlayForward});
    ASSERT_TRUE(testsupport::waitFor([&] {
        return !readings.isEmpty() && !readings.last().channels.isEmpty() &&
               readings.last().channels[0].level > quiet;
    }));
    levels = settled();
    ASSERT_EQ(levels.channels.size(), 2);
    for (const SoundChannelLevel& channel : levels.channels)
        expectChannel(channel, toneDb, false);

    engine->StopPreview();
    readings.clear();
    const Recorded rec = record(1.0);
    ASSERT_TRUE(rec.success);
    // The meter goes blank when the recording ends: the reading before that.
    while (!readings.isEmpty() && readings.last().channels.isEmpty())
        readings.removeLast();
    ASSERT_FALSE(readings.isEmpty());
    EXPECT_NEAR(readings.last().channels.value(0).peak, toneDb, 1.0);
    tape->reset();
}
