#include "support/CaptureFixture.h"
#include "support/EventLoopGap.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/devices/DVFrames.h"
#include "platform/devices/simulated/EncodedFrameSource.h"
#include "platform/devices/simulated/SimulatedCamcorder.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>

namespace {

// An engine on the Test Camcorder with native format on, its tape at a known place.
class DVTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        tape = SimulatedTape::instance();
        tape->reset(1000);
        selectVideo(QStringLiteral("Kavori Test Camcorder"));
        CaptureSettings settings = engine->settings();
        settings.RecordingInNativeFormat = true;
        settings.AudioRecording = true;
        engine->setSettings(settings);
        engine->setVideoSize(QSize());
    }
    void TearDown() override {
        SimulatedCamcorder::setDamageEvery(0);
        SimulatedCamcorder::keepChecksums(false);
        CaptureTest::TearDown();
        tape->reset();
    }

    bool startPreview() {
        QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
        return engine->StartPreview() && testsupport::waitFor([&] { return started.count() == 1; });
    }

    // Waits until the engine has read the transport back in this state.
    bool stateBecomes(const QString& state) {
        return testsupport::waitFor([&] { return engine->DVTransportState() == state; });
    }

    std::shared_ptr<SimulatedTape> tape;
};

// The recorded frames are a run of the frames the camcorder sent, byte for byte.
void expectFramesAsSent(const QList<QByteArray>& recorded, const QList<QByteArray>& sent) {
    ASSERT_FALSE(recorded.isEmpty());
    const qsizetype first = sent.indexOf(recorded.first());
    ASSERT_GE(first, 0) << "the first recorded frame was never sent";
    ASSERT_LE(first + recorded.size(), sent.size());
    for (qsizetype i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], sent[first + i]) << "recorded frame " << i;
}

// One PAL DV frame with sound, as libav's encoder and DV muxer make it.
QByteArray palFrame() {
    const QList<QByteArray> parts = EncodedFrameSource::encode(
        "videotestsrc num-buffers=1 ! video/x-raw,format=I420,width=720,height=576,"
        "framerate=25/1,pixel-aspect-ratio=16/15 ! avenc_dvvideo ! m. audiotestsrc "
        "num-buffers=1 samplesperbuffer=1920 ! audio/x-raw,format=S16LE,rate=48000,"
        "channels=2,layout=interleaved ! m. avmux_dv name=m ! appsink name=out");
    return parts.join();
}

} // namespace

TEST(DVFramesTest, TimeCodeAndDamagedBlocksOfAFrame) {
    QByteArray frame = palFrame();
    ASSERT_EQ(size_t(frame.size()), DVFrames::palFrameSize);
    auto* data = reinterpret_cast<unsigned char*>(frame.data());
    EXPECT_EQ(DVFrames::brokenBlocks(data, DVFrames::palFrameSize), 0);

    const DVFrames::TimeCode code =
        DVFrames::TimeCode::fromFrames(((23 * 60 + 59) * 60 + 58) * 25 + 24, 25);
    EXPECT_EQ(code, (DVFrames::TimeCode{23, 59, 58, 24}));
    ASSERT_TRUE(DVFrames::setTimeCode(data, DVFrames::palFrameSize, code));
    DVFrames::TimeCode read;
    ASSERT_TRUE(DVFrames::timeCodeOf(data, DVFrames::palFrameSize, &read));
    EXPECT_EQ(read, code);
    EXPECT_EQ(read.toFrames(25), code.toFrames(25));
    EXPECT_EQ(DVFrames::brokenBlocks(data, DVFrames::palFrameSize), 0);

    DVFrames::damageBlock(data, DVFrames::palFrameSize, 40);
    DVFrames::damageBlock(data, DVFrames::palFrameSize, 1799);
    EXPECT_EQ(DVFrames::brokenBlocks(data, DVFrames::palFrameSize), 2);
    // A cut frame is no frame: it counts as damaged, and has no time code to read or write.
    EXPECT_EQ(DVFrames::brokenBlocks(data, 1000), 1);
    EXPECT_FALSE(DVFrames::setTimeCode(data, 1000, code));
}

// The recording date and time packs: written into every pack of the subcode and the video
// auxiliary data, read back as written, for dates on both sides of 2000.
TEST(DVFramesTest, RecordingDateAndTimeOfAFrame) {
    QByteArray frame = palFrame();
    auto* data = reinterpret_cast<unsigned char*>(frame.data());
    const QDateTime cases[] = {
        QDateTime(QDate(2004, 7, 9), QTime(13, 5, 6), Qt::UTC),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC),
        QDateTime(QDate(2010, 1, 1), QTime(0, 0, 0), Qt::UTC),
    };
    for (const QDateTime& recorded : cases) {
        SCOPED_TRACE(recorded.toString(Qt::ISODate).toStdString());
        ASSERT_TRUE(DVFrames::setRecordingTime(data, DVFrames::palFrameSize, recorded));
        QDateTime read;
        ASSERT_TRUE(DVFrames::recordingTimeOf(data, DVFrames::palFrameSize, &read));
        EXPECT_EQ(read, recorded);
        EXPECT_EQ(DVFrames::brokenBlocks(data, DVFrames::palFrameSize), 0);
    }
    // Packs that say "unknown" give no date; a cut frame has none.
    QByteArray unknown = frame;
    auto* u = reinterpret_cast<unsigned char*>(unknown.data());
    for (std::size_t at = 0; at + 5 <= DVFrames::palFrameSize; ++at)
        if ((u[at] == 0x62 || u[at] == 0x63) && at % 80 >= 3)
            memset(u + at + 1, 0xff, 4);
    QDateTime read;
    EXPECT_FALSE(DVFrames::recordingTimeOf(u, DVFrames::palFrameSize, &read));
    EXPECT_FALSE(DVFrames::recordingTimeOf(data, 1000, &read));
}

// Each command of the DV menu reaches the tape as its AV/C commands, the engine reads the
// new transport state back, and nothing else changes.
TEST_F(DVTest, EveryCommandReachesTheTapeTransport) {
    using namespace Avc;
    const struct {
        int index;
        QList<AvcVcrCommand> sent;
        const char* state;
    } cases[] = {
        {0, {{Play, PlayForward}}, "play"},
        {1, {{Wind, WindStop}}, "stop"},
        {2, {{Play, PlayForwardPause}}, "freeze"},
        {3, {{Play, PlayForward}}, "play"},
        {4, {{Wind, WindFastForward}}, "fast forward"},
        {5, {{Wind, WindRewind}}, "rewind"},
        {6, {{Record, RecordRecord}}, "record"},
        {7, {{Record, RecordPause}}, "record pause"},
        {8, {{Record, RecordRecord}, {Record, RecordPause}}, "record pause"},
        {9, {{Play, PlayNextFrame}}, "freeze"},
        {10, {{Play, PlayPreviousFrame}}, "freeze"},
        {11, {{Play, PlayFastForward1}}, "cue forward"},
        {12, {{Play, PlayFastestForward}}, "cue forward"},
        {13, {{Play, PlaySlowestForward}}, "slow forward"},
        {14, {{Play, PlayFastestReverse}}, "cue reverse"},
        {15, {{Play, PlaySlowestReverse}}, "slow reverse"},
    };
    ASSERT_TRUE(startPreview());
    ASSERT_TRUE(stateBecomes(QStringLiteral("stop")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        tape->reset(1000);
        QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
        EXPECT_TRUE(engine->SendDVCommand(c.index));
        EXPECT_EQ(tape->received(), c.sent);
        EXPECT_TRUE(stateBecomes(QString::fromLatin1(c.state)));
        EXPECT_TRUE(engine->IsPreviewing());
        EXPECT_FALSE(engine->IsRecording());
        EXPECT_EQ(completed.count(), 0);
    }
    // A step moves the tape by exactly one frame.
    tape->reset(1000);
    ASSERT_TRUE(engine->SendDVCommand(9));
    EXPECT_EQ(tape->status().position, 1001);
    ASSERT_TRUE(engine->SendDVCommand(10));
    ASSERT_TRUE(engine->SendDVCommand(10));
    EXPECT_EQ(tape->status().position, 999);

    tape->reset(1000);
    for (int index : {-1, 16}) {
        EXPECT_FALSE(engine->SendDVCommand(index));
        EXPECT_TRUE(tape->received().isEmpty());
    }
}

TEST_F(DVTest, ADeviceWithoutATapeTakesNoCommand) {
    selectVideo(QStringLiteral("Kavori Test Camera"));
    ASSERT_TRUE(startPreview());
    for (int index = 0; index < 16; ++index)
        EXPECT_FALSE(engine->SendDVCommand(index)) << index;
    EXPECT_TRUE(tape->received().isEmpty());
    EXPECT_TRUE(engine->DVTransportState().isEmpty());
    EXPECT_TRUE(engine->IsPreviewing());
}

TEST_F(DVTest, TimeCodeRunsWithPlayAndHoldsOnStop) {
    ASSERT_TRUE(startPreview());
    ASSERT_TRUE(stateBecomes(QStringLiteral("stop")));
    EXPECT_EQ(engine->DVTimeCode(), QStringLiteral("00:00:40:00")); // frame 1000 at 25/s
    ASSERT_TRUE(engine->SendDVCommand(0));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return engine->DVTimeCode() >= QStringLiteral("00:00:41:00"); }));
    ASSERT_TRUE(engine->SendDVCommand(1));
    ASSERT_TRUE(stateBecomes(QStringLiteral("stop")));
    // The frames already on their way when the tape stopped still come in (more of them on
    // a busy machine): the time code settles on the stopped tape's frame, and stays there.
    const qint64 at = tape->head().position;
    const QString stopped = QString::asprintf("%02lld:%02lld:%02lld:%02lld", at / 90000,
                                              at / 1500 % 60, at / 25 % 60, at % 25);
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->DVTimeCode() == stopped; }))
        << engine->DVTimeCode().toStdString() << " against " << stopped.toStdString();
    QSignalSpy changed(engine.get(), &CaptureEngine::OnDVTransportChanged);
    ASSERT_FALSE(
        testsupport::waitFor([&] { return changed.count() > 0; }, std::chrono::milliseconds(1500)));
    EXPECT_EQ(engine->DVTimeCode(), stopped);
}

// A camcorder that takes seconds to answer the status inquiry holds up nothing but the
// readings: the event loop keeps turning while the preview runs, and the state still arrives.
TEST_F(DVTest, ASlowTransportNeverHoldsUpTheEventLoop) {
    tape->setStatusDelay(std::chrono::milliseconds(4000));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(startPreview());
    // From here on, the longest time between two turns of the event loop.
    EventLoopGap gap;
    const bool read = stateBecomes(QStringLiteral("stop"));
    // A command meanwhile is taken at once; its state comes with a later reading.
    EXPECT_TRUE(engine->SendDVCommand(0));
    EXPECT_EQ(tape->received(), (QList<AvcVcrCommand>{{Avc::Play, Avc::PlayForward}}));
    const bool readAgain = stateBecomes(QStringLiteral("play"));
    const qint64 longestGap = gap.stop();
    tape->setStatusDelay(std::chrono::milliseconds(0));
    EXPECT_TRUE(read);
    EXPECT_TRUE(readAgain);
    EXPECT_LT(longestGap, 2000) << "the event loop stood still for " << longestGap << " ms";
    // The slow readings never pile up: one at a time, each taking its four seconds.
    EXPECT_LE(tape->statusReadings(), elapsed.elapsed() / 4000 + 2);
    EXPECT_TRUE(engine->IsPreviewing());
}

TEST_F(DVTest, NativeRecordingStoresTheCamcordersFramesUntouched) {
    ASSERT_TRUE(startPreview());
    ASSERT_TRUE(engine->SendDVCommand(0));
    SimulatedCamcorder::keepChecksums(true);
    engine->StopPreview();
    const Recorded r = record(2.0);
    ASSERT_TRUE(r.success);
    EXPECT_TRUE(r.fileName.endsWith(QLatin1String(".avi")));
    const QList<QByteArray> sent = SimulatedCamcorder::sentChecksums();

    const MediaInfo ff = ffprobe(r.fileName);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec, QStringLiteral("dvvideo"));
    EXPECT_EQ(ff.width, 720);
    EXPECT_EQ(ff.height, 576);
    EXPECT_DOUBLE_EQ(ff.frameRate, 25.0);
    EXPECT_EQ(ff.audioCodec, QStringLiteral("pcm_s16le"));
    EXPECT_EQ(ff.sampleRate, 48000);
    EXPECT_EQ(ff.channels, 2);
    EXPECT_NEAR(ff.duration, r.seconds, 0.04 + 1e-6);
    expectFramesAsSent(videoPacketChecksums(r.fileName), sent);
    EXPECT_EQ(engine->DVBrokenBlocks(), 0);
}

// A native recording keeps the camcorder's sound as it came, as it keeps the frames: 16-bit
// PCM at the camcorder's rate, sample for sample what the frames carry, whatever the
// compression mode and the sound format set for other devices. Where the camcorder's frames
// stopped coming for a while (a stall, or a machine too busy to take them in), the picture
// repeats its last frame and the sound is silent for as long, so what follows stays together.
struct NativeSoundCase {
    const char* name;
    TCompressionMode mode;
    TAudioFormat format;
    SimulatedDevices::Stall stall;
};

class NativeDVSound : public DVTest, public ::testing::WithParamInterface<NativeSoundCase> {};

TEST_P(NativeDVSound, IsTheCamcordersPcmAsItCame) {
    const NativeSoundCase& c = GetParam();
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = c.mode;
    settings.CompressionType = ct_AudioVideo;
    settings.AudioFormat = c.format;
    engine->setSettings(settings);
    tape->send({Avc::Play, Avc::PlayForward}); // the tape's sound plays
    SimulatedDevices::setStall(c.stall);
    SimulatedCamcorder::keepChecksums(true);
    bool untouched = false;
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted,
                     [&] { untouched = engine->IsRecordingUntouched(); });
    const Recorded r = record(2.0);
    ASSERT_TRUE(r.success);
    EXPECT_TRUE(untouched);
    EXPECT_FALSE(engine->IsReencoding());

    const MediaInfo ff = ffprobe(r.fileName);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec.toStdString(), "dvvideo");
    EXPECT_EQ(ff.audioCodec.toStdString(), "pcm_s16le");
    EXPECT_EQ(ff.sampleRate, 48000);
    EXPECT_EQ(ff.channels, 2);

    const QByteArray stored = pcmSamples(r.fileName);
    QByteArray expected = pcmSamples(r.fileName, true);
    ASSERT_FALSE(expected.isEmpty());
    // One frame's sound: 1920 stereo samples. A recorded frame that the camcorder did not send
    // at that place is a repeat of the one before, standing in for frames that never came:
    // its sound is silence.
    const qsizetype frame = 1920 * 4;
    const QList<QByteArray> frames = videoPacketChecksums(r.fileName);
    const QList<QByteArray> sent = SimulatedCamcorder::sentChecksums();
    ASSERT_FALSE(frames.isEmpty());
    ASSERT_EQ(frames.size() * frame, expected.size());
    qsizetype next = sent.indexOf(frames.first());
    ASSERT_GE(next, 0) << "the first recorded frame was never sent";
    qsizetype repeats = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (next < sent.size() && frames[i] == sent[next]) {
            ++next;
            continue;
        }
        ASSERT_GT(i, 0);
        ASSERT_EQ(frames[i], frames[i - 1]) << "recorded frame " << i << " was never sent";
        expected.replace(i * frame, frame, QByteArray(frame, '\0'));
        ++repeats;
    }
    if (c.stall.frames > 0) {
        EXPECT_GE(repeats, c.stall.frames - 1) << "the stall left no mark in the picture";
    }
    // The sound track starts with the first frame and may end a frame short of the last.
    ASSERT_GE(stored.size(), expected.size() - frame);
    ASSERT_LE(stored.size(), expected.size());
    const qsizetype differs = [&] {
        for (qsizetype i = 0; i < stored.size(); ++i)
            if (stored[i] != expected[i])
                return i;
        return qsizetype(-1);
    }();
    EXPECT_EQ(differs, -1) << "the stored sound parts from the picture's at frame "
                           << differs / frame << " of " << frames.size() << " (" << repeats
                           << " repeated)";
    // Not silence: the tape plays its tone.
    EXPECT_NE(stored.count('\0'), stored.size());
}

INSTANTIATE_TEST_SUITE_P(
    CompressionModes, NativeDVSound,
    ::testing::Values(
        NativeSoundCase{"OnTheFly", cm_CompressOnTheFly, af_default, {}},
        NativeSoundCase{"OnTheFlyEightBitMono", cm_CompressOnTheFly, af_22050_8b_1ch, {}},
        NativeSoundCase{"AfterRecording", cm_CompressAfterRecording, af_default, {}},
        NativeSoundCase{
            "AfterRecordingEightBitMono", cm_CompressAfterRecording, af_22050_8b_1ch, {}},
        NativeSoundCase{"NoCompression", cm_NoCompression, af_default, {}},
        NativeSoundCase{"OnTheFlyAcrossAStall", cm_CompressOnTheFly, af_default, {10, 15}},
        NativeSoundCase{
            "AfterRecordingAcrossAStall", cm_CompressAfterRecording, af_default, {10, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DVTest, NativeFormatOffRecordsTheConfiguredCodec) {
    CaptureSettings settings = engine->settings();
    settings.RecordingInNativeFormat = false;
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    engine->setSettings(settings);
    bool untouched = true;
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted,
                     [&] { untouched = engine->IsRecordingUntouched(); });
    const Recorded r = record(1.0);
    EXPECT_FALSE(untouched);
    ASSERT_TRUE(r.success);
    const MediaInfo ff = ffprobe(r.fileName);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
    EXPECT_EQ(ff.width, 720);
}

// The camcorder's frames are interlaced. Encoders that cannot code fields take them as woven
// frames; MPEG-4 codes the fields. Either way the recording runs and holds its frames.
struct DecodedDVCase {
    const char* name;
    TRecordingMethod method;
    const char* encoder; // empty: the method's own
    const char* codec;   // what ffprobe reads
};

class DecodedDV : public DVTest, public ::testing::WithParamInterface<DecodedDVCase> {};

TEST_P(DecodedDV, InterlacedFramesRecordWithEveryKindOfEncoder) {
    const DecodedDVCase& c = GetParam();
    CaptureSettings settings = engine->settings();
    settings.RecordingInNativeFormat = false;
    settings.RecordingMethod = c.method;
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.CompressionType = ct_Video;
    if (*c.encoder) {
        settings.VideoCompressor = EncoderRegistry::indexOfVideo(QString::fromLatin1(c.encoder));
        if (settings.VideoCompressor < 0)
            GTEST_SKIP() << c.encoder << " is not installed";
    }
    engine->setSettings(settings);
    const Recorded r = record(1.0);
    ASSERT_TRUE(r.success);
    const MediaInfo ff = ffprobe(r.fileName);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_EQ(ff.videoCodec.toStdString(), c.codec);
    EXPECT_EQ(ff.width, 720);
    EXPECT_EQ(ff.height, 576);
    EXPECT_NEAR(double(ff.videoFrames), videoSpan(r.fileName) * 25, 3);
    EXPECT_GE(ff.videoFrames, 20);
}

INSTANTIATE_TEST_SUITE_P(Encoders, DecodedDV,
                         ::testing::Values(DecodedDVCase{"Asf", rm_ASF, "", "wmv2"},
                                           DecodedDVCase{"MsMpeg4", rm_AVI, "avenc_msmpeg4",
                                                         "msmpeg4v3"},
                                           DecodedDVCase{"Mpeg4", rm_AVI, "avenc_mpeg4", "mpeg4"},
                                           DecodedDVCase{"Jpeg", rm_AVI, "jpegenc", "mjpeg"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DVTest, DamagedBlocksAreRecordedAsSentAndCounted) {
    ASSERT_TRUE(startPreview());
    ASSERT_TRUE(engine->SendDVCommand(0));
    engine->StopPreview();
    SimulatedCamcorder::setDamageEvery(5);
    SimulatedCamcorder::keepChecksums(true);
    const Recorded r = record(1.0);
    ASSERT_TRUE(r.success);
    const qint64 frames = qint64(r.seconds * 25 + 0.5);
    EXPECT_GE(engine->DVBrokenBlocks(), frames / 5);
    EXPECT_LE(engine->DVBrokenBlocks(), frames / 5 + 3);
    const QList<QByteArray> recorded = videoPacketChecksums(r.fileName);
    if (recorded.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The time was read before the stop; what arrived while the stop went through the
    // pipeline (more on a busy machine) is in the file too.
    EXPECT_GE(recorded.size(), frames);
    EXPECT_LE(recorded.size(), frames + 3);
    expectFramesAsSent(recorded, SimulatedCamcorder::sentChecksums());
}

TEST_F(DVTest, CamcorderUnpluggedMidRecordingLeavesAReadableFile) {
    SimulatedDevices::setFailAfterFrames(50); // 2 s at 25 fps
    QSignalSpy lost(engine.get(), &CaptureEngine::OnDeviceLost);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    EXPECT_FALSE(completed.at(0).at(1).toBool());
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(engine->IsRecording());
    const QString file = completed.at(0).at(0).toString();
    const MediaInfo gst = discover(file);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_NEAR(gst.duration, 2.0, 0.2);
    const MediaInfo ff = ffprobe(file);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.videoCodec, QStringLiteral("dvvideo"));
        EXPECT_EQ(ff.videoFrames, 50);
    }
}

TEST_F(DVTest, TapeRunningOutFinishesTheRecording) {
    const qint64 length = 100000;
    tape->reset(length - 40, length); // 1.6 s of tape left
    ASSERT_TRUE(startPreview());
    ASSERT_TRUE(engine->SendDVCommand(0));
    engine->StopPreview();
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    EXPECT_FALSE(engine->IsRecording());
    const TapeStatus end = tape->status();
    EXPECT_EQ(describeTapeMode(end.mode), QStringLiteral("stop"));
    EXPECT_TRUE(end.atEnd);
    EXPECT_EQ(end.position, length);
    const MediaInfo gst = discover(completed.at(0).at(0).toString());
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_GT(gst.duration, 0.5);
    EXPECT_LT(gst.duration, 3.0);
}

// With native format on, the effects reach the snapshots but never the file.
TEST_F(DVTest, EffectsReachSnapshotsButNotTheNativeFile) {
    CaptureSettings settings = engine->settings();
    settings.VideoProcessing_InvertColors = true;
    engine->setSettings(settings);
    engine->setFrameGrabber(fg_BothStreams);
    tape->send({Avc::Play, Avc::PlayForward});
    SimulatedCamcorder::keepChecksums(true);

    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    QSignalSpy shot(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    EXPECT_TRUE(engine->IsRecordingUntouched());
    ASSERT_TRUE(engine->CaptureFrameTo(fc_BmpFile));
    ASSERT_TRUE(testsupport::waitFor([&] { return shot.count() == 1; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->RecordingTime() >= 10'000'000; }));
    engine->StopRecording();
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));

    ASSERT_TRUE(shot.at(0).at(2).toBool());
    const QImage picture(shot.at(0).at(0).toString());
    ASSERT_EQ(picture.size(), QSize(720, 576));
    // The tape's picture is black around its ball and label: inverted, the corners are white.
    for (const QPoint& corner : {QPoint(4, 4), QPoint(715, 4), QPoint(4, 571), QPoint(715, 571)})
        EXPECT_GT(qGray(picture.pixel(corner)), 200);

    const QList<QByteArray> recorded = videoPacketChecksums(completed.at(0).at(0).toString());
    if (recorded.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    expectFramesAsSent(recorded, SimulatedCamcorder::sentChecksums());
}
