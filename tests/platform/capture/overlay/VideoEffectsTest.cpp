/*
 * Checks the effects stage of the capture pipeline on frames pulled from FramePipeline test
 * pipelines and on hand-built GStreamer pipelines. The table test checks how rotation and flip
 * settings map to a videoflip method, and placementOf then predicts where a marked corner pixel
 * lands under that method. Most other tests compare a frame with settings against one from a
 * second pipeline with the same options and no settings, so any difference comes from what
 * effects() and, where called, stage() were given. The recording tests run the effects ahead of an
 * encoder and muxer and read the file back to check that its frame size stayed the same.
 */
#include "FramePipeline.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gst/app/gstappsink.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

namespace {

// Where the top-left pixel of a w x h picture goes under each videoflip method, and the
// size of the result.
struct Placement {
    // The pixel that started at (0, 0), in the coordinates of the turned picture.
    QPoint topLeft;
    // True when the method turns the picture a quarter, so a w x h input comes out h x w.
    bool swapped;
};
// For w = 64 and h = 48, method 1 puts the corner at (47, 0) of a 48 x 64 frame and method 7 puts
// it at (47, 63); method 0 and any number not listed leave it at (0, 0) with the size unchanged.
Placement placementOf(int method, int w, int h) {
    switch (method) {
    case 1:
        return {{h - 1, 0}, true}; // 90 clockwise
    case 2:
        return {{w - 1, h - 1}, false}; // 180
    case 3:
        return {{0, w - 1}, true}; // 90 counter-clockwise
    case 4:
        return {{w - 1, 0}, false}; // horizontal mirror
    case 5:
        return {{0, h - 1}, false}; // vertical mirror
    case 6:
        return {{0, 0}, true}; // transpose
    case 7:
        return {{h - 1, w - 1}, true}; // anti-transpose
    default:
        return {{0, 0}, false};
    }
}

// A pixel counts as grey only when all three channels are exactly equal, so even a slight tint
// fails.
bool isGrey(QRgb p) {
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
}

} // namespace

// Flips combine with the rotation: two horizontal mirrors cancel (rt_0_deg_mirror plus flipH gives
// 0), both flips together make a half turn, a half turn plus both flips gives no change, and a
// value outside the enumeration falls back to method 0.
TEST(VideoEffects, OrientationOfRotationsAndFlips) {
    const struct {
        TVideoRotation rotation;
        bool flipV, flipH;
        int method;
    } cases[] = {
        {rt_0_deg, false, false, 0},
        {rt_90_deg, false, false, 1},
        {rt_180_deg, false, false, 2},
        {rt_270_deg, false, false, 3},
        {rt_0_deg_mirror, false, false, 4},
        {rt_90_deg_mirror, false, false, 6},
        {rt_180_deg_mirror, false, false, 5},
        {rt_270_deg_mirror, false, false, 7},
        {rt_0_deg, true, false, 5},
        {rt_0_deg, false, true, 4},
        {rt_0_deg, true, true, 2},
        {rt_180_deg, true, true, 0},
        {rt_90_deg, false, true, 6},
        {rt_0_deg_mirror, false, true, 0},
        {TVideoRotation(42), false, false, 0},
    };
    // The failure message prints the rotation as an integer and both flags, so the failing row can
    // be found.
    for (const auto& c : cases)
        EXPECT_EQ(VideoEffects::orientationMethod(c.rotation, c.flipV, c.flipH), c.method)
            << int(c.rotation) << " " << c.flipV << c.flipH;
}

// A frame with a red block at its top-left corner, turned every way.
TEST(VideoEffects, RotationsMoveTheCornerAndSwapTheSize) {
    // Width and height differ so that a quarter turn visibly swaps them and every corner has
    // distinct coordinates.
    const int w = 64, h = 48;
    // A new pipeline is built for each rotation value 0 to 7, so no setting carries over from the
    // previous pass.
    for (int r = 0; r < 8; ++r) {
        FramePipeline::Options o;
        o.width = w;
        o.height = h;
        o.effects = true;
        o.preStage = true;
        FramePipeline pipe(o);
        // Every frame gets exactly one red pixel at (0, 0). The rest is expected to stay black, so
        // the bounds of non-black pixels must be that single pixel wherever the turn moves it.
        pipe.preStage()->setFrameOverlayHandler(
            [](QPainter& dc, const TFrameInfo&) { dc.fillRect(0, 0, 1, 1, Qt::red); });
        CaptureSettings s;
        s.VideoProcessing_Rotation = TVideoRotation(r);
        pipe.effects()->apply(s);
        ASSERT_TRUE(pipe.start());
        const QImage frame = pipe.pull();
        ASSERT_FALSE(frame.isNull()) << r;
        // The expected place is derived from orientationMethod. This test therefore checks that
        // the effects carry out the method the mapping picks, while the table test above checks
        // the mapping itself.
        const int method = VideoEffects::orientationMethod(TVideoRotation(r), false, false);
        const Placement expected = placementOf(method, w, h);
        EXPECT_EQ(frame.size(), expected.swapped ? QSize(h, w) : QSize(w, h)) << "rotation " << r;
        EXPECT_EQ(boundsOfPixelsNot(frame, qRgb(0, 0, 0)), QRect(expected.topLeft, QSize(1, 1)))
            << "rotation " << r;
    }
}

TEST(VideoEffects, GreyscaleGivesEqualChannels) {
    FramePipeline::Options o;
    o.pattern = QStringLiteral("smpte");
    o.effects = true;
    FramePipeline pipe(o);
    CaptureSettings s;
    s.VideoProcessing_GrayScale = true;
    s.VideoProcessing_Saturation = 64; // greyscale wins over any saturation
    pipe.effects()->apply(s);
    pipe.stage()->apply(s);
    ASSERT_TRUE(pipe.start());
    const QImage frame = pipe.pull();
    ASSERT_FALSE(frame.isNull());
    // Every third pixel in each direction is sampled, and a single non-grey sample fails the test.
    int coloured = 0;
    for (int y = 0; y < frame.height(); y += 3)
        for (int x = 0; x < frame.width(); x += 3)
            coloured += isGrey(frame.pixel(x, y)) ? 0 : 1;
    EXPECT_EQ(coloured, 0);
}

TEST(VideoEffects, InvertInverts) {
    FramePipeline::Options o;
    o.pattern = QStringLiteral("smpte");
    o.effects = true;
    // The reference comes from a separate pipeline with the same options and no settings, so both
    // frames have the same size and pattern.
    FramePipeline plain(o);
    ASSERT_TRUE(plain.start());
    const QImage reference = plain.pull();
    FramePipeline inverted(o);
    CaptureSettings s;
    s.VideoProcessing_InvertColors = true;
    inverted.effects()->apply(s);
    inverted.stage()->apply(s);
    ASSERT_TRUE(inverted.start());
    const QImage frame = inverted.pull();
    ASSERT_FALSE(reference.isNull());
    ASSERT_EQ(frame.size(), reference.size());
    // Each sampled pixel must be the bitwise complement of the reference in its low 24 bits, which
    // hold red, green and blue; alpha is masked off. For example, a reference of 0xC0C0C0 must
    // come out as 0x3F3F3F.
    for (int y = 0; y < frame.height(); y += 5)
        for (int x = 0; x < frame.width(); x += 5)
            ASSERT_EQ(frame.pixel(x, y) & 0xffffff, ~reference.pixel(x, y) & 0xffffff)
                << x << "," << y;
}

TEST(VideoEffects, BalanceMovesTheColours) {
    const struct {
        const char* what;
        // Pointer to the int setting that the case changes, so one loop can drive any integer
        // field of CaptureSettings.
        int CaptureSettings::*field;
        int value;
        int expectedSign; // of the change of the mean grey level
    } cases[] = {
        {"brightness up", &CaptureSettings::VideoProcessing_Brightness, 100, 1},
        {"brightness down", &CaptureSettings::VideoProcessing_Brightness, -100, -1},
    };
    FramePipeline::Options o;
    o.pattern = QStringLiteral("smpte");
    o.effects = true;
    // Mean of qGray over every fourth pixel in each direction.
    auto meanLevel = [](const QImage& f) {
        qint64 sum = 0;
        for (int y = 0; y < f.height(); y += 4)
            for (int x = 0; x < f.width(); x += 4)
                sum += qGray(f.pixel(x, y));
        return double(sum) / ((f.height() / 4) * (f.width() / 4));
    };
    FramePipeline plain(o);
    ASSERT_TRUE(plain.start());
    const double base = meanLevel(plain.pull());
    for (const auto& c : cases) {
        FramePipeline pipe(o);
        CaptureSettings s;
        s.*(c.field) = c.value;
        pipe.effects()->apply(s);
        ASSERT_TRUE(pipe.start());
        const double level = meanLevel(pipe.pull());
        // Multiplying by the sign lets both directions share one check: the mean must move more
        // than 20 grey levels the expected way. With a base of 100 and a brightness-down level of
        // 70, (70 − 100) × −1 = 30, which passes.
        EXPECT_GT((level - base) * c.expectedSign, 20) << c.what;
    }
    // Hue and saturation change colour, not the grey of a grey frame.
    FramePipeline::Options g = o;
    g.pattern = QStringLiteral("smpte");
    FramePipeline pipe(g);
    CaptureSettings s;
    s.VideoProcessing_Hue = 90;
    // Only the effects receive the hue setting here; the stage keeps its defaults.
    pipe.effects()->apply(s);
    ASSERT_TRUE(pipe.start());
    const QImage turned = pipe.pull();
    FramePipeline ref(g);
    ASSERT_TRUE(ref.start());
    const QImage original = ref.pull();
    // The 40 x 150 region at the top left holds 6000 pixels, and more than 1000 of them must
    // differ from the untouched frame's colour at (20, 20).
    EXPECT_GT(countPixelsNot(turned, QRect(0, 0, 40, 150), original.pixel(20, 20)), 1000);
}

// Effects change on a running live pipeline within a few frames, and change back.
TEST(VideoEffects, LiveChangeOnARunningPipeline) {
    FramePipeline::Options o;
    o.pattern = QStringLiteral("smpte");
    o.effects = true;
    o.live = true;
    o.width = 160;
    o.height = 120;
    FramePipeline pipe(o);
    ASSERT_TRUE(pipe.start());
    ASSERT_FALSE(pipe.pull().isNull());
    // Pulls up to 30 frames, each with a bound of 5000 passed to pull, and returns true at the
    // first frame that satisfies the predicate. A null frame or 30 misses give false, so a change
    // on the running pipeline may take effect a few frames late.
    auto waitFrame = [&pipe](const std::function<bool(const QImage&)>& pred) {
        for (int i = 0; i < 30; ++i) {
            const QImage f = pipe.pull(5000);
            if (f.isNull())
                return false;
            if (pred(f))
                return true;
        }
        return false;
    };
    CaptureSettings s;
    s.VideoProcessing_GrayScale = true;
    pipe.effects()->apply(s);
    pipe.stage()->apply(s);
    EXPECT_TRUE(waitFrame(
        [](const QImage& f) { return isGrey(f.pixel(30, 30)) && isGrey(f.pixel(130, 30)); }));
    s.VideoProcessing_Rotation = rt_90_deg;
    pipe.effects()->apply(s);
    // A quarter turn of the 160 x 120 source must come out as 120 x 160.
    EXPECT_TRUE(waitFrame([](const QImage& f) { return f.size() == QSize(120, 160); }));
    s.VideoProcessing_InvertColors = true;
    // Inversion goes to the stage only; the effects keep the grey and rotation settings from
    // before.
    pipe.stage()->apply(s);
    // Smpte's top-left bar is light grey once grey; inverted it turns dark.
    EXPECT_TRUE(waitFrame([](const QImage& f) { return qGray(f.pixel(110, 5)) < 80; }));
    // Default settings must restore both the unturned size and the colour.
    s = CaptureSettings();
    pipe.effects()->apply(s);
    pipe.stage()->apply(s);
    EXPECT_TRUE(waitFrame(
        [](const QImage& f) { return f.size() == QSize(160, 120) && !isGrey(f.pixel(30, 30)); }));
    // For each deinterlacing mode the test only requires that frames keep arriving.
    s.VideoProcessing_Deinterlacing = di_FullSize;
    pipe.effects()->apply(s);
    EXPECT_FALSE(pipe.pull().isNull());
    s.VideoProcessing_Deinterlacing = di_HalfSize;
    pipe.effects()->apply(s);
    EXPECT_FALSE(pipe.pull().isNull());
}

namespace {

struct RecordingResult {
    // True only when the EOS sent at the end of the recording came back on the bus.
    bool eos = false;
    // Text of the error that stopped the recording, or empty if none arrived.
    QString error;
};

// Records a live source to AVI while the effects change, then ends it with EOS.
RecordingResult recordWithChanges(const QString& file, bool keepCaps) {
    // effects and stage are declared before the pipeline, so they are still alive when the
    // pipeline is set to NULL and released at the end.
    VideoEffects effects;
    OverlayStage stage;
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
    g_object_set(src, "is-live", TRUE, nullptr);
    GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
    GstCaps* c =
        gst_caps_from_string("video/x-raw,format=I420,width=160,height=120,framerate=30/1");
    g_object_set(caps, "caps", c, nullptr);
    gst_caps_unref(c);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* enc = gst_element_factory_make("jpegenc", nullptr);
    GstElement* mux = gst_element_factory_make("avimux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    g_object_set(sink, "location", file.toUtf8().constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, caps, effects.bin(), stage.bin(), convert, enc, mux,
                     sink, nullptr);
    // The chain runs from the source through fixed 160 x 120 I420 caps at 30 fps, then the
    // effects, stage, converter, JPEG encoder and AVI muxer, into the file.
    gst_element_link_many(src, caps, effects.bin(), stage.bin(), convert, enc, mux, sink, nullptr);
    effects.setKeepOutputCaps(keepCaps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    RecordingResult result;
    // Waits up to t for an error or an EOS. It returns true only when neither came, which means
    // the pipeline was still running when the time ran out. An error's text is kept in result.
    auto runFor = [&](GstClockTime t) {
        GstMessage* m =
            gst_bus_timed_pop_filtered(bus, t, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        if (m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
            GError* err = nullptr;
            gst_message_parse_error(m, &err, nullptr);
            result.error = QString::fromUtf8(err->message);
            g_error_free(err);
        }
        if (m)
            gst_message_unref(m);
        return m == nullptr;
    };
    CaptureSettings s;
    // The recording runs for three periods of 300 ms: plain, then with a quarter turn, then with
    // deinterlacing and greyscale added. Each later step runs only while ok is still true, so an
    // early error or EOS ends the sequence.
    bool ok = runFor(300 * GST_MSECOND);
    s.VideoProcessing_Rotation = rt_90_deg;
    effects.apply(s);
    ok = ok && runFor(300 * GST_MSECOND);
    s.VideoProcessing_Deinterlacing = di_FullSize;
    s.VideoProcessing_GrayScale = true;
    effects.apply(s);
    ok = ok && runFor(300 * GST_MSECOND);
    if (ok) {
        // The EOS lets avimux finish the file. The wait of up to 10 s ends at EOS or at an error;
        // an error or a timeout leaves eos false.
        gst_element_send_event(pipeline, gst_event_new_eos());
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        if (m) {
            result.eos = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
            if (!result.eos) {
                GError* err = nullptr;
                gst_message_parse_error(m, &err, nullptr);
                result.error = QString::fromUtf8(err->message);
                g_error_free(err);
            }
            gst_message_unref(m);
        }
    }
    gst_object_unref(bus);
    // The pipeline goes to NULL before its last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return result;
}

} // namespace

// A rotation turned on in the middle of a recording keeps the file's frame size, and the
// file stays whole: it is finalised and an independent reader sees its video at the
// size it started with.
TEST(VideoEffects, RotationDuringARecordingKeepsTheFileWhole) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rotated.avi"));
    // Passes true to setKeepOutputCaps, the setting under which the file is expected to keep its
    // 160 x 120 size.
    const RecordingResult r = recordWithChanges(file, true);
    EXPECT_TRUE(r.eos) << r.error.toStdString();
    GError* err = nullptr;
    // The discoverer reads the finished file apart from the recording pipeline, with a 10 s bound.
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, &err);
    ASSERT_NE(discoverer, nullptr);
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &err);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(gst_discoverer_info_get_result(info), GST_DISCOVERER_OK);
    // The three 300 ms periods give roughly 900 ms of video, so a duration over 500 ms shows that
    // the file holds frames from after the rotation change.
    EXPECT_GT(gst_discoverer_info_get_duration(info), 500 * GST_MSECOND);
    GList* videos = gst_discoverer_info_get_video_streams(info);
    ASSERT_NE(videos, nullptr);
    auto* video = GST_DISCOVERER_VIDEO_INFO(videos->data);
    EXPECT_EQ(gst_discoverer_video_info_get_width(video), 160u);
    EXPECT_EQ(gst_discoverer_video_info_get_height(video), 120u);
    gst_discoverer_stream_info_list_free(videos);
    gst_discoverer_info_unref(info);
    g_object_unref(discoverer);

    // Every frame in the file has that size (avimux would take a turned frame's new caps
    // without complaint and leave a file whose frames disagree with its header).
    const QString launch = QStringLiteral("filesrc location=\"%1\" ! avidemux ! jpegdec ! "
                                          "appsink name=out sync=false")
                               .arg(file);
    // With sync=false the appsink hands out frames as fast as they decode. pull_sample returns
    // null at the end of the stream, which ends the loop.
    GstElement* decode = gst_parse_launch(launch.toUtf8().constData(), nullptr);
    ASSERT_NE(decode, nullptr);
    GstElement* out = gst_bin_get_by_name(GST_BIN(decode), "out");
    gst_element_set_state(decode, GST_STATE_PLAYING);
    int frames = 0, wrongSize = 0;
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(out))) {
        GstVideoInfo vi;
        gst_video_info_from_caps(&vi, gst_sample_get_caps(sample));
        ++frames;
        // The caps of every decoded frame are checked, not just the header.
        if (GST_VIDEO_INFO_WIDTH(&vi) != 160 || GST_VIDEO_INFO_HEIGHT(&vi) != 120)
            ++wrongSize;
        gst_sample_unref(sample);
    }
    gst_element_set_state(decode, GST_STATE_NULL);
    gst_object_unref(out);
    gst_object_unref(decode);
    // At 30 fps over about 900 ms, around 27 frames are expected; 15 leaves a margin.
    EXPECT_GT(frames, 15);
    EXPECT_EQ(wrongSize, 0);
}

// A smaller size wanted downstream (the display) is never made by the effects: the frames
// leave them at their own size, for the recording beside the display.
TEST(VideoEffects, DownstreamSizeDoesNotReachTheEffects) {
    // Rotation values 0 and 1 are tested, and the checks below expect value 1 to swap the size.
    for (int rotation : {0, 1}) {
        VideoEffects effects;
        CaptureSettings s;
        s.VideoProcessing_Rotation = TVideoRotation(rotation);
        effects.apply(s);
        GstElement* pipeline = gst_pipeline_new(nullptr);
        // The TRUE argument ghosts the unlinked pads, so each parsed description links like a
        // single element.
        GstElement* src =
            gst_parse_bin_from_description("videotestsrc num-buffers=3 ! capsfilter "
                                           "caps=video/x-raw,format=I420,width=320,height=240",
                                           TRUE, nullptr);
        // Downstream asks for 80 x 60 BGRx, which videoscale and videoconvert must produce from
        // whatever the effects send.
        GstElement* rest =
            gst_parse_bin_from_description("videoscale ! videoconvert ! capsfilter "
                                           "caps=video/x-raw,format=BGRx,width=80,height=60 ! "
                                           "fakesink",
                                           TRUE, nullptr);
        ASSERT_NE(src, nullptr);
        ASSERT_NE(rest, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), src, effects.bin(), rest, nullptr);
        ASSERT_TRUE(gst_element_link_many(src, effects.bin(), rest, nullptr));
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(GST_MESSAGE_TYPE(m), GST_MESSAGE_EOS);
        gst_message_unref(m);
        gst_object_unref(bus);
        // After EOS the effects' src pad still holds its last negotiated caps. These must be the
        // source's 320 x 240 I420, swapped to 240 x 320 when turned, not the 80 x 60 BGRx asked
        // for downstream.
        GstPad* out = gst_element_get_static_pad(effects.bin(), "src");
        GstCaps* caps = gst_pad_get_current_caps(out);
        ASSERT_NE(caps, nullptr);
        GstVideoInfo vi;
        ASSERT_TRUE(gst_video_info_from_caps(&vi, caps));
        EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&vi), rotation ? 240 : 320);
        EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&vi), rotation ? 320 : 240);
        EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&vi), GST_VIDEO_FORMAT_I420);
        gst_caps_unref(caps);
        gst_object_unref(out);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}
