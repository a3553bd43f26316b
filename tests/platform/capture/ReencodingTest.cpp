/*
 * Tests the second pass, which compresses a raw first-pass file into the final one after
 * recording. One case drives the whole flow through CaptureEngine. It checks that the recording
 * completes before the reencoding starts and completes, that progress only rises to 100, and that
 * the raw file is removed on success. Others run a Reencoder directly: on broken or missing
 * sources, which must fail, keep the source and leave no destination. On raw files of every
 * capture size written by GStreamer itself, it must succeed. A last case fills a small disk during
 * the second pass and expects a DiskFull fault that keeps the first pass.
 */
#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"
#include "support/SmallDisk.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/output/Reencoder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST_F(CaptureTest, SecondPassCompressesReportsProgressAndRemovesTheRawFile) {
    CaptureSettings settings = engine->settings();
    // With this mode the recording first writes a raw file, then the Reencoder compresses it into
    // rec.fileName.
    settings.CompressionMode = cm_CompressAfterRecording;
    settings.CompressionType = ct_AudioVideo;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    settings.AudioCompressor = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
    settings.AudioRecording = true;
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));

    // Each lambda appends to order, so the test sees the sequence the signals arrived in, not only
    // that they came.
    QStringList order;
    QList<int> percents;
    QString source, destination;
    bool success = false;
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingCompleted,
                     [&](const QString&, bool) { order << "recording completed"; });
    QObject::connect(engine.get(), &CaptureEngine::OnReencodingStarted,
                     [&](const QString& s, const QString& d) {
                         order << "started";
                         source = s;
                         destination = d;
                         // The raw source must still exist when the second pass begins, and the
                         // engine must already report it is reencoding.
                         EXPECT_TRUE(QFileInfo::exists(s));
                         EXPECT_TRUE(engine->IsReencoding());
                     });
    QObject::connect(engine.get(), &CaptureEngine::OnReencodingProgress,
                     [&](const TReencodingProgress& p) { percents << p.Percent; });
    QObject::connect(engine.get(), &CaptureEngine::OnReencodingCompleted,
                     [&](const QString& s, const QString& d, bool ok) {
                         order << "completed";
                         EXPECT_EQ(s, source);
                         EXPECT_EQ(d, destination);
                         success = ok;
                     });
    const Recorded rec = record(2.0);
    ASSERT_TRUE(testsupport::waitFor([&] { return order.contains("completed"); }));
    // The recording is reported complete before the second pass starts.
    EXPECT_EQ(order, QStringList({"recording completed", "started", "completed"}));
    EXPECT_TRUE(success);
    // The final file is the name the recording reported, and the raw source differs from it.
    EXPECT_EQ(destination, rec.fileName);
    EXPECT_NE(source, destination);
    // On success the raw first pass is deleted.
    EXPECT_FALSE(QFileInfo::exists(source));
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    // Progress never goes back.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FALSE(engine->IsReencoding());

    // ffprobe may be absent: its checks are skipped then, but GStreamer's own discover below
    // always runs.
    const MediaInfo ff = ffprobe(destination);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
        EXPECT_EQ(ff.audioCodec, QStringLiteral("mp3"));
        EXPECT_NEAR(ff.duration, rec.seconds, 0.2);
    }
    const MediaInfo gst = discover(destination);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_NEAR(gst.duration, rec.seconds, 0.2);
}

namespace {

struct BrokenCase {
    const char* label;
    // An empty content means no source file is written at all.
    QByteArray content; // of the source file; empty: none
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.label;
}

// An empty fixture with no engine: the Reencoder is used alone.
class FailedSecondPass : public ::testing::TestWithParam<BrokenCase> {};

} // namespace

TEST_P(FailedSecondPass, KeepsTheSourceAndReportsFailure) {
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/File_raw.avi");
    const QString destination = dir.path() + QStringLiteral("/File.avi");
    // Only non-empty content is written, so the Missing case has no source file.
    if (!GetParam().content.isEmpty()) {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    CaptureSettings settings;
    settings.CompressionMode = cm_CompressAfterRecording;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    Reencoder reencoder;
    // A pass that stops making progress fails after three seconds, well within the test's wait.
    reencoder.setStallTimeout(std::chrono::seconds(3));
    QSignalSpy completed(&reencoder, &Reencoder::completed);
    QSignalSpy failed(&reencoder, &Reencoder::failed);
    QString error;
    // Either result is allowed: start may refuse at once with an error, or accept and fail later
    // with signals.
    if (reencoder.start(source, destination, RecordingFormat::secondPass(settings), settings,
                        &error)) {
        ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
        // The third argument of completed is the success flag.
        EXPECT_FALSE(completed.at(0).at(2).toBool());
        // Why, before the completion: which file, and a reason.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), source);
        EXPECT_FALSE(failed.at(0).at(3).toString().isEmpty());
    } else {
        EXPECT_FALSE(error.isEmpty());
        // A refused start emits no completion.
        EXPECT_TRUE(completed.isEmpty());
    }
    // The source survives exactly when there was one, and no partial destination is ever left.
    EXPECT_EQ(QFileInfo::exists(source), !GetParam().content.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(destination));
}

// The cases are a 16-byte piece repeated 64 times (1024 bytes), 70000 'x' bytes and no file. Each
// label names its test.
INSTANTIATE_TEST_SUITE_P(
    Capture, FailedSecondPass,
    ::testing::Values(BrokenCase{"NotAVideo", QByteArray("RIFF\0\0\0\0AVI LIST", 16).repeated(64)},
                      BrokenCase{"Garbage", QByteArray(70000, 'x')},
                      BrokenCase{"Missing", QByteArray()}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

// A first pass as a live recording leaves it: raw I420 video at size, 30 fps, and PCM sound
// written as the muxer got them, the sound ahead of the pictures in the file. Made by
// GStreamer's own elements, one second long.
bool writeRawFirstPass(const QString& file, QSize size) {
    // 30 video buffers at 30/1 make one second. 44 audio buffers of 1024 samples are 45056
    // samples, a little over a second at 44100 Hz. Each branch has its own queue, and "mux." links
    // the audio branch to the muxer named above.
    const QByteArray description =
        "videotestsrc num-buffers=30 ! video/x-raw,format=I420,width=" +
        QByteArray::number(size.width()) + ",height=" + QByteArray::number(size.height()) +
        ",framerate=30/1 ! queue ! avimux name=mux ! filesink location=\"" +
        QFile::encodeName(file) +
        "\" audiotestsrc num-buffers=44 samplesperbuffer=1024 ! "
        "audio/x-raw,format=S16LE,rate=44100,channels=2 ! queue ! mux.";
    GError* parseError = nullptr;
    const GstElementPtr pipeline = gstRef(gst_parse_launch(description.constData(), &parseError));
    const GErrorPtr failure(parseError);
    // A parse error or no pipeline means no file was made.
    if (failure || !pipeline)
        return false;
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const GstBusPtr bus(gst_element_get_bus(pipeline.get()));
    // Blocks for up to 60 seconds until the end of the stream or an error. A timeout gives a null
    // message.
    const GstMessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // Going to NULL before returning lets the filesink close the file before the Reencoder opens
    // it.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    // Only a reached end of stream counts; an error or a timeout means the file may be incomplete.
    return message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
}

} // namespace

// Every size a capture device offers compresses after recording, full HD raw frames with
// sound included (their second pass used to stand still until it was given up).
TEST(SecondPass, CompressesEverySizeWithSound) {
    const QSize sizes[] = {{320, 240}, {1280, 720}, {1920, 1080}};
    CaptureSettings settings;
    settings.CompressionMode = cm_CompressAfterRecording;
    // Only the video is compressed, so the PCM sound is copied and ffprobe must see pcm_s16le.
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QTemporaryDir dir;
        const QString source = dir.path() + QStringLiteral("/File_raw.avi");
        const QString destination = dir.path() + QStringLiteral("/File.avi");
        ASSERT_TRUE(writeRawFirstPass(source, size));
        Reencoder reencoder;
        QSignalSpy completed(&reencoder, &Reencoder::completed);
        QSignalSpy failed(&reencoder, &Reencoder::failed);
        QString error;
        ASSERT_TRUE(reencoder.start(source, destination, RecordingFormat::secondPass(settings),
                                    settings, &error))
            << error.toStdString();
        // 90 seconds, for the 1920x1080 raw frames.
        ASSERT_TRUE(
            testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(90)));
        EXPECT_TRUE(completed.at(0).at(2).toBool());
        EXPECT_TRUE(failed.isEmpty());
        const MediaInfo ff = ffprobe(destination);
        // Without ffprobe the stream checks are skipped and the next size is tried.
        if (!ff.available)
            continue;
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.videoCodec, QStringLiteral("mjpeg"));
        EXPECT_EQ(ff.width, size.width());
        EXPECT_EQ(ff.height, size.height());
        // All 30 frames of the first pass reach the final file.
        EXPECT_EQ(ff.videoFrames, 30);
        EXPECT_EQ(ff.audioCodec, QStringLiteral("pcm_s16le"));
    }
}

// The disk fills while the second pass writes: it fails as a full disk, and says which file
// it leaves (the first pass, complete) and that the disk is full. A full-HD camera's pictures
// are copied into the final file while the sound is compressed, so the second pass needs
// about as much room again as the first pass took: the disk holds the one, not both.
TEST_F(CaptureTest, DiskFullDuringTheSecondPassIsReportedAndKeepsTheFirstPass) {
    const QString storage = folder() + QStringLiteral("small/");
    // Nine megabytes hold one first pass of about 6 MB but not a second file of about the same
    // size.
    const SmallDisk disk(storage, "size=9m"); // two seconds of first pass take about 6 MB
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small file system needs root";
    engine->setStoragePath(storage);
    CaptureSettings settings; // the defaults: compression after recording, sound on
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    settings.AudioCompressor = EncoderRegistry::indexOfAudio(QStringLiteral("lamemp3enc"));
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    // Full-HD frames make the first pass large enough for the disk to fill during the second.
    engine->setVideoSize(QSize(1920, 1080));
    QSignalSpy failed(engine.get(), &CaptureEngine::OnReencodingFailed);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnReencodingCompleted);
    const Recorded rec = record(2.0);
    ASSERT_TRUE(rec.success);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(60)));
    // The second pass fails, and the fault is given once through failed.
    EXPECT_FALSE(completed.at(0).at(2).toBool());
    ASSERT_EQ(failed.count(), 1);
    // failed carries the kept source, then the final file name, then the fault.
    const QString source = failed.at(0).at(0).toString();
    EXPECT_EQ(failed.at(0).at(1).toString(), rec.fileName);
    EXPECT_EQ(failed.at(0).at(2).value<RecordingFault>(), RecordingFault::DiskFull);
    // The partial final file is deleted.
    EXPECT_FALSE(QFileInfo::exists(rec.fileName)); // the incomplete result went
    const MediaInfo gst = discover(source);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    // The kept first pass is whole: a reader sees nearly the full two seconds.
    EXPECT_GT(gst.duration, 1.8);
}
