#include "support/CaptureFixture.h"

#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

// A recording must look as the preview and the snapshots do: ffmpeg, as a player would,
// decodes the recorded frames to RGB, and the frame a snapshot took during the recording
// must be among them with its levels (black at 0, the grey bar at 188 of the simulated
// camera's colour bars), not stretched or squeezed by a range mix-up.

namespace {

struct LevelsCase {
    const char* label;
    TRecordingMethod method;
    TCompressionMode mode;
    const char* videoEncoder; // factory; empty: what the container and mode choose
};

const LevelsCase levelsCases[] = {
    {"AviJpegOnTheFly", rm_AVI, cm_CompressOnTheFly, "jpegenc"},
    {"AviJpegAfterRecording", rm_AVI, cm_CompressAfterRecording, "jpegenc"},
    {"AviLibavMjpegOnTheFly", rm_AVI, cm_CompressOnTheFly, "avenc_mjpeg"},
    {"AviX264OnTheFly", rm_AVI, cm_CompressOnTheFly, "x264enc"},
    {"AviMpeg4AfterRecording", rm_AVI, cm_CompressAfterRecording, "avenc_mpeg4"},
    {"AviUncompressed", rm_AVI, cm_NoCompression, ""},
    {"AsfOnTheFly", rm_ASF, cm_CompressOnTheFly, ""},
    {"AsfAfterRecording", rm_ASF, cm_CompressAfterRecording, ""},
    {"Mp4OnTheFly", rm_MP4, cm_CompressOnTheFly, ""},
    {"Mp4AfterRecording", rm_MP4, cm_CompressAfterRecording, ""},
    {"MatroskaOnTheFly", rm_MKV, cm_CompressOnTheFly, ""},
    {"MatroskaAfterRecording", rm_MKV, cm_CompressAfterRecording, ""},
};

[[maybe_unused]] void PrintTo(const LevelsCase& c, std::ostream* os) {
    *os << c.label;
}

// Every frame of a file as 24-bit RGB, decoded by ffmpeg.
std::vector<QImage> decodeFrames(const QString& tool, const QString& fileName, QSize size) {
    QProcess process;
    process.start(tool, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                         fileName, QStringLiteral("-f"), QStringLiteral("rawvideo"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    std::vector<QImage> frames;
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return frames;
    const QByteArray data = process.readAllStandardOutput();
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    for (qsizetype at = 0; at + frameBytes <= data.size(); at += frameBytes)
        frames.push_back(QImage(reinterpret_cast<const uchar*>(data.constData() + at), size.width(),
                                size.height(), size.width() * 3, QImage::Format_RGB888)
                             .copy());
    return frames;
}

// Differences of every colour byte, sorted.
std::vector<int> sortedDifferences(const QImage& a, const QImage& b) {
    std::vector<int> d;
    d.reserve(size_t(a.width()) * a.height() * 3);
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x)
            d.push_back(std::abs(int(p[x]) - int(q[x])));
    }
    std::sort(d.begin(), d.end());
    return d;
}

double meanOf(const std::vector<int>& d) {
    double sum = 0;
    for (int v : d)
        sum += v;
    return d.empty() ? 0 : sum / double(d.size());
}

class RecordedLevels : public CaptureTest, public ::testing::WithParamInterface<LevelsCase> {};

} // namespace

TEST_P(RecordedLevels, DecodedFrameMatchesTheSnapshot) {
    const LevelsCase& c = GetParam();
    const QString ffmpeg = testsupport::findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    CaptureSettings settings = engine->settings();
    settings.RecordingMethod = c.method;
    settings.CompressionMode = c.mode;
    settings.CompressionType = ct_AudioVideo;
    if (*c.videoEncoder) {
        settings.VideoCompressor =
            EncoderRegistry::indexOfVideo(QString::fromLatin1(c.videoEncoder));
        if (settings.VideoCompressor < 0)
            GTEST_SKIP() << c.videoEncoder << " is not installed";
    }
    engine->setSettings(settings);
    engine->setFrameGrabber(fg_BothStreams);

    const QString snapshot = folder() + QStringLiteral("snapshot.bmp");
    QSignalSpy captured(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    QSignalSpy reencoded(engine.get(), &CaptureEngine::OnReencodingCompleted);
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted, [&](const QString&) {
        EXPECT_TRUE(engine->CaptureFrameTo(fc_BmpFile, snapshot));
    });
    const Recorded rec = record(1.0);
    ASSERT_TRUE(rec.success);
    ASSERT_TRUE(testsupport::waitFor([&] { return captured.count() == 1; }));
    if (c.mode == cm_CompressAfterRecording) {
        ASSERT_TRUE(testsupport::waitFor([&] { return reencoded.count() == 1; }));
        ASSERT_TRUE(reencoded.at(0).at(2).toBool());
    }

    const QImage reference = QImage(snapshot).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(reference.isNull());
    const std::vector<QImage> frames = decodeFrames(ffmpeg, rec.fileName, reference.size());
    ASSERT_GE(frames.size(), 10u) << rec.fileName.toStdString();
    // The snapshot shows the bars' black as black, so it is a fair reference.
    int darkest = 255;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            darkest = qMin(darkest,
                           qMax(qRed(reference.pixel(x, y)),
                                qMax(qGreen(reference.pixel(x, y)), qBlue(reference.pixel(x, y)))));
    EXPECT_LE(darkest, 6); // 16 when the range is mixed up

    // The frame of the snapshot is the one that differs least (the pattern moves and the
    // source stamps a frame counter).
    std::vector<int> best;
    for (const QImage& frame : frames) {
        std::vector<int> d = sortedDifferences(reference, frame);
        if (best.empty() || meanOf(d) < meanOf(best))
            best = std::move(d);
    }
    const int median = best[best.size() / 2];
    const int p90 = best[best.size() * 9 / 10];
    // Compression and the readers' own conversion cost a level or two almost everywhere
    // and more at sharp edges; a range mix-up moves most of the picture by 8 to 16 levels.
    EXPECT_LE(median, 3) << "90th percentile " << p90 << ", mean " << meanOf(best);
    EXPECT_LE(p90, 8) << "median " << median << ", mean " << meanOf(best);
}

INSTANTIATE_TEST_SUITE_P(Capture, RecordedLevels, ::testing::ValuesIn(levelsCases),
                         [](const auto& info) { return std::string(info.param.label); });

namespace {

// Runs a pipeline description to its end; false on an error or after a generous bound.
bool runPipeline(GstElement* pipeline) {
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return ok;
}

constexpr const char* kBars = "videotestsrc pattern=smpte75 num-buffers=10 ! "
                              "video/x-raw,format=RGB,width=320,height=240,framerate=30/1";

class FullRangeSource : public ::testing::TestWithParam<const char*> {};

} // namespace

// A webcam's decoded JPEG is full-range YUV: the recording chain must bring it to the range
// of the codec (video range for all but JPEG) rather than let players stretch it.
TEST_P(FullRangeSource, RecordedFramesKeepTheLevels) {
    const QString ffmpeg = testsupport::findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString factory = QString::fromLatin1(GetParam());
    if (!factory.isEmpty() && EncoderRegistry::indexOfVideo(factory) < 0)
        GTEST_SKIP() << GetParam() << " is not installed";
    QTemporaryDir dir;
    const QString rgbFile = dir.filePath(QStringLiteral("bars.rgb"));
    const QString aviFile = dir.filePath(QStringLiteral("bars.avi"));

    GstElement* reference = gst_parse_launch(
        (QByteArray(kBars) + " ! filesink location=" + rgbFile.toLocal8Bit()).constData(), nullptr);
    ASSERT_TRUE(reference && runPipeline(reference));
    gst_object_unref(reference);
    QFile rgb(rgbFile);
    ASSERT_TRUE(rgb.open(QIODevice::ReadOnly));
    const QByteArray first = rgb.read(320 * 240 * 3);
    ASSERT_EQ(first.size(), 320 * 240 * 3);
    const QImage bars = QImage(reinterpret_cast<const uchar*>(first.constData()), 320, 240, 320 * 3,
                               QImage::Format_RGB888)
                            .copy();

    // The bars as full-range I420, converted from RGB so the samples really are full range.
    GstElement* pipeline = gst_parse_launch(
        (QByteArray(kBars) +
         " ! videoconvert ! video/x-raw,format=I420,colorimetry=1:4:0:0 ! identity name=last")
            .constData(),
        nullptr);
    ASSERT_TRUE(pipeline);
    CaptureSettings settings;
    QString error;
    GstElementPtr chain = factory.isEmpty() ? EncoderChain::rawVideo()
                                            : EncoderChain::videoEncoder(factory, settings, &error);
    ASSERT_TRUE(chain) << error.toStdString();
    GstElement* mux = gst_element_factory_make("avimux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    g_object_set(sink, "location", aviFile.toLocal8Bit().constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), chain.get(), mux, sink, nullptr);
    GstElement* last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
    ASSERT_TRUE(gst_element_link_many(last, chain.get(), mux, sink, nullptr));
    gst_object_unref(last);
    ASSERT_TRUE(runPipeline(pipeline));
    gst_object_unref(pipeline);

    const std::vector<QImage> frames = decodeFrames(ffmpeg, aviFile, bars.size());
    ASSERT_FALSE(frames.empty());
    const std::vector<int> d = sortedDifferences(bars, frames.front());
    const int median = d[d.size() / 2];
    const int p90 = d[d.size() * 9 / 10];
    EXPECT_LE(median, 3) << "90th percentile " << p90 << ", mean " << meanOf(d);
    EXPECT_LE(p90, 8) << "median " << median << ", mean " << meanOf(d);
}

INSTANTIATE_TEST_SUITE_P(Capture, FullRangeSource,
                         ::testing::Values("", "jpegenc", "avenc_mpeg4", "x264enc", "avenc_wmv2"),
                         [](const auto& info) {
                             return *info.param ? std::string(info.param) : std::string("raw");
                         });
