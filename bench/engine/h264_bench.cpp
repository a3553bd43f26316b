// h264_bench record <seconds> <folder> <width> <height> <mp4|mjpeg>
//   Records the simulated camera (live, 30 fps, no sound) through CaptureEngine into MP4 with
//   H.264 or into an MJPEG AVI, both on the fly; prints "file <name>" and "recorded <seconds>".
//   bench/h264.sh measures its CPU against ffmpeg's libx264.
// h264_bench encode <frames> <width> <height> <mp4|mjpeg> <file>
//   The camera's picture (the moving colour bars with a line of text), made frame by frame as
//   fast as it goes, through the engine's own encoder chain and muxer of the file type into
//   file; prints "bytes <size>" and "frames <count>". The same frames come out of
//   videotestsrc again for a comparison with what the file decodes to.
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/Containers.h"
#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/recovery/Mp4FastStart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <gst/gst.h>

namespace {

constexpr double kFrameRate = 30;

CaptureSettings settingsFor(CaptureSettings settings, bool mp4) {
    settings.FrameRate = kFrameRate;
    settings.AudioRecording = false;
    settings.RecordingMethod = mp4 ? rm_MP4 : rm_AVI;
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    return settings;
}

int record(QCoreApplication& app, double seconds, const QString& folder, QSize size, bool mp4) {
    CaptureEngine engine;
    engine.setStoragePath(folder);
    engine.setSettings(settingsFor(engine.settings(), mp4));
    engine.setVideoSize(size);
    engine.setVideoDevice(engine.VideoDeviceIndex(QStringLiteral("Kavori Test Camera")));
    // A display the size of the main window's video area.
    engine.display()->setTargetSize(QSize(383, 287));
    double recorded = 0;
    QString file;
    QObject::connect(&engine, &CaptureEngine::OnRecordingCompleted,
                     [&](const QString& name, bool ok) {
                         file = name;
                         app.exit(ok ? 0 : 1);
                     });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (engine.RecordingTime() >= qint64(seconds * 1e7)) {
            recorded = engine.RecordingTime() / 1e7;
            poll.stop();
            engine.StopRecording();
        }
    });
    if (!engine.StartRecording())
        return 1;
    poll.start(5);
    const int rc = app.exec();
    std::printf("file %s\nrecorded %.3f\n", qPrintable(file), recorded);
    return rc;
}

int encode(int frames, QSize size, bool mp4, const QString& file) {
    const QByteArray source =
        QStringLiteral("videotestsrc pattern=smpte75 horizontal-speed=4 num-buffers=%1 ! "
                       "video/x-raw,format=I420,width=%2,height=%3,framerate=30/1,"
                       "pixel-aspect-ratio=1/1 ! "
                       "textoverlay text=\"Kavori Test Camera\" font-desc=\"Sans 18\" "
                       "shaded-background=true valignment=top halignment=left ! "
                       "identity name=last")
            .arg(frames)
            .arg(size.width())
            .arg(size.height())
            .toUtf8();
    GstElement* pipeline = gst_parse_launch(source.constData(), nullptr);
    if (!pipeline)
        return 1;
    const CaptureSettings settings = settingsFor(CaptureSettings(), mp4);
    QString error;
    GstElementPtr chain = EncoderChain::videoEncoder(
        mp4 ? QStringLiteral("x264enc") : QStringLiteral("jpegenc"), settings, &error);
    if (!chain) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const TRecordingMethod method = mp4 ? rm_MP4 : rm_AVI;
    GstElement* mux = gst_element_factory_make(Containers::muxerFactory(method), nullptr);
    // As a recording is written, with its index's room at the front taken out again after.
    Containers::setUpMuxer(mux, method, Containers::indexReserveFor(-1, 0, 1));
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    g_object_set(sink, "location", file.toLocal8Bit().constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), chain.get(), mux, sink, nullptr);
    GstElement* last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
    const bool linked = gst_element_link_many(last, chain.get(), mux, sink, nullptr);
    gst_object_unref(last);
    bool ok = false;
    if (linked) {
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message)
            gst_message_unref(message);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
    }
    gst_object_unref(pipeline);
    if (!ok)
        return 1;
    if (mp4 &&
        Mp4FastStart::rewrite(file, std::chrono::seconds(60)) == Mp4FastStart::Outcome::Failed)
        return 1;
    std::printf("bytes %lld\nframes %d\n", static_cast<long long>(QFileInfo(file).size()), frames);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The simulated camera is the picture measured.
    qputenv("KAVORI_TEST_DEVICES", "1");
    gst_init(&argc, &argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto type = [&](int i) { return args.value(i) == QLatin1String("mp4"); };
    if (args.size() == 7 && args[1] == QLatin1String("record"))
        return record(app, args[2].toDouble(), args[3], QSize(args[4].toInt(), args[5].toInt()),
                      type(6));
    if (args.size() == 7 && args[1] == QLatin1String("encode"))
        return encode(args[2].toInt(), QSize(args[3].toInt(), args[4].toInt()), type(5), args[6]);
    std::fprintf(stderr, "usage: h264_bench record <seconds> <folder> <width> <height> "
                         "<mp4|mjpeg>\n       h264_bench encode <frames> <width> <height> "
                         "<mp4|mjpeg> <file>\n");
    return 2;
}
