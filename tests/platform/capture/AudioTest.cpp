/*
 * Parameterized recordings through the capture fixture, each checked by probing the written file.
 * One suite records a second of uncompressed sound in each listed format and checks the codec,
 * sample rate and channel count. The other changes the input level and balance once recording has
 * begun and checks which channels carry sound. Both skip, rather than fail, when the probing tool
 * is missing.
 */
#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"

namespace {

struct FormatCase {
    const char* label;
    TAudioFormat format;
    const char* codec;
    int rate;
    int channels;
};

// 8-bit sound is expected as unsigned PCM and 16-bit as signed little-endian.
const FormatCase formatCases[] = {
    {"8000Hz8BitMono", af_8000_8b_1ch, "pcm_u8", 8000, 1},
    {"22050Hz16BitMono", af_22050_16b_1ch, "pcm_s16le", 22050, 1},
    {"48000Hz16BitStereo", af_48000_16b_2ch, "pcm_s16le", 48000, 2},
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.label;
}

class AudioFormats : public CaptureTest, public ::testing::WithParamInterface<FormatCase> {};

struct LevelCase {
    const char* label;
    int level;
    int balance;
    bool leftHeard;
    bool rightHeard;
};

// A balance at either extreme silences the opposite channel; a level of 0 silences both.
const LevelCase levelCases[] = {
    {"Unity", 32768, 0, true, true},
    {"Muted", 0, 0, false, false},
    {"FullRight", 32768, 32767, false, true},
    {"FullLeft", 32768, -32768, true, false},
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.label;
}

class AudioLevels : public CaptureTest, public ::testing::WithParamInterface<LevelCase> {};

} // namespace

TEST_P(AudioFormats, RecordedInTheChosenFormat) {
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_NoCompression;
    settings.AudioRecording = true;
    settings.AudioFormat = GetParam().format;
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    const Recorded rec = record(1.0);
    const MediaInfo ff = ffprobe(rec.fileName);
    // Availability is only known from the probe's result, so the skip comes after the recording
    // has been made.
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.audioCodec.toStdString(), GetParam().codec);
    EXPECT_EQ(ff.sampleRate, GetParam().rate);
    EXPECT_EQ(ff.channels, GetParam().channels);
}

INSTANTIATE_TEST_SUITE_P(Capture, AudioFormats, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(AudioLevels, LevelAndBalanceChangeTheLiveSound) {
    const LevelCase& c = GetParam();
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_NoCompression;
    settings.AudioRecording = true;
    settings.AudioFormat = af_44100_16b_2ch;
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Tuner Audio"));
    // Changed while recording; the sound after the first half second has the new level.
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted, [&] {
        CaptureSettings live = engine->settings();
        live.AudioInputLevel = c.level;
        live.AudioInputBalance = c.balance;
        engine->setSettings(live);
    });
    const Recorded rec = record(1.5);
    const QList<double> peaks = channelPeaks(rec.fileName, 0.7);
    // An empty list means the peaks could not be measured; otherwise one peak per channel is
    // expected.
    if (peaks.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(peaks.size(), 2);
    // Peaks at or below this threshold count as silence.
    const double silence = -80; // dB
    EXPECT_EQ(peaks[0] > silence, c.leftHeard) << peaks[0];
    EXPECT_EQ(peaks[1] > silence, c.rightHeard) << peaks[1];
}

INSTANTIATE_TEST_SUITE_P(Capture, AudioLevels, ::testing::ValuesIn(levelCases),
                         [](const auto& info) { return std::string(info.param.label); });
