// The overlay stage's cost per 1920 x 1080 frame, measured inside a running pipeline: pad
// probes on the streaming thread take the thread's CPU time for each frame from where it
// enters the measured section to where it leaves it.
//
//   Ours/...:    the overlay stage drawing a 320 x 120 keyed picture (the main window's
//                OverlayPicture through the per-frame handler) and a two-line text with
//                placeholders (frame counter, stream time, system time).
//   Theirs/...:  gdkpixbufoverlay with the same picture (keyed to alpha) + textoverlay with
//                a two-line text of the same length (GStreamer substitutes nothing).
//   Off/...:     effects and overlay stage with nothing to do in a preview-like pipeline
//                (source ! effects ! stage ! tee ! queue ! scale ! convert ! sink); reports
//                the stage's and the effects' share of the pipeline's time per frame.
//   Idle/...:    as Off, with a per-frame handler set that draws nothing (the main window's
//                handler while its picture overlay is switched off).
// The argument is the frame format: 0 BGRx, 1 I420.
//
// At the end the verdict: Ours against Theirs per format, the medians of the iterations
// (each the mean of a pipeline run's frames), with their targets (BGRx at most 0.35, I420
// at most 0.5). Run: bin/bench_overlay

#include "main/OverlayPicture.h"
#include "platform/capture/overlay/OverlayStage.h"
#include "platform/capture/overlay/VideoEffects.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <gst/gst.h>
#include <vector>

namespace {

constexpr int kFrames = 240;
constexpr int kIterations = 9; // three runs of the benchmark agree within a few per cent
constexpr int kWarmUp = 10;
const char* const kFormats[] = {"BGRx", "I420"};
const double kTargets[] = {0.35, 0.5}; // Ours / Theirs, per format

// Each iteration's mean time per frame, by benchmark and format.
std::vector<double> g_ours[2], g_theirs[2];

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Times frames between two pads on the streaming thread.
class SectionTimer {
public:
    SectionTimer(GstPad* in, GstPad* out) : m_in(in), m_out(out) {
        m_inProbe =
            gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_BUFFER, &SectionTimer::onIn, this, nullptr);
        m_outProbe =
            gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, &SectionTimer::onOut, this, nullptr);
    }
    ~SectionTimer() {
        gst_pad_remove_probe(m_in, m_inProbe);
        gst_pad_remove_probe(m_out, m_outProbe);
    }
    double meanNs() const { return m_count ? double(m_total) / m_count : 0; }
    int count() const { return m_count; }

private:
    static GstPadProbeReturn onIn(GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<SectionTimer*>(data)->m_start = nowNs();
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onOut(GstPad*, GstPadProbeInfo*, gpointer data) {
        auto* self = static_cast<SectionTimer*>(data);
        if (++self->m_seen > kWarmUp) {
            self->m_total += nowNs() - self->m_start;
            ++self->m_count;
        }
        return GST_PAD_PROBE_OK;
    }
    // Both probes run on the streaming thread that carries the frame through the section,
    // so its CPU time is the section's work alone: time the thread spends waiting for a
    // core on a loaded machine is not counted.
    static gint64 nowNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return gint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    GstPad* m_in;
    GstPad* m_out;
    gulong m_inProbe = 0, m_outProbe = 0;
    gint64 m_start = 0;
    gint64 m_total = 0;
    int m_seen = 0;
    int m_count = 0;
};

double processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

GstElement* makeSource(const char* format, int frames) {
    // Caps in a bin description need an explicit capsfilter.
    GstElement* bin = gst_parse_bin_from_description(
        QStringLiteral(
            "videotestsrc num-buffers=%1 pattern=smpte ! "
            "capsfilter caps=video/x-raw,format=%2,width=1920,height=1080,framerate=30/1")
            .arg(frames)
            .arg(QString::fromLatin1(format))
            .toUtf8()
            .constData(),
        TRUE, nullptr);
    return bin;
}

// Runs a pipeline to its end; false on an error.
bool runToEnd(GstElement* pipeline) {
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return ok;
}

QImage keyedLogo() {
    QImage logo(320, 120, QImage::Format_RGB32);
    logo.fill(qRgb(255, 0, 255));
    QPainter p(&logo);
    p.setBrush(QColor(30, 120, 220));
    p.drawEllipse(10, 10, 100, 100);
    p.fillRect(130, 30, 170, 60, QColor(250, 200, 20));
    return logo;
}

const QString kTemplate = QStringLiteral("Frame %frame_count%  %time_full%\n"
                                         "%sys_time[dd/mm/yyyy hh:nn:ss]%");
const char* const kFixedText = "Frame 1234  00:00:41.100\n13/12/2026 19:30:00";

void Ours(benchmark::State& state) {
    const char* format = kFormats[state.range(0)];
    OverlayPicture picture;
    picture.update(std::make_shared<const QImage>(keyedLogo()), true, 100, 100, 100, true);
    CaptureSettings text;
    text.TextOverlay_Enabled = true;
    text.TextOverlay_String = kTemplate;
    text.TextOverlay_Left = 100;
    text.TextOverlay_Top = 240;
    text.TextOverlay_Right = 900;
    for (auto _ : state) {
        GstElement* pipeline = gst_pipeline_new(nullptr);
        GstElement* src = makeSource(format, kFrames);
        OverlayStage stage;
        // As the main window hands it over: with the rectangle the picture is drawn into.
        stage.setFrameOverlayHandler(
            [&picture](QPainter& dc, const TFrameInfo&) { picture.draw(dc); }, picture.drawnRect());
        stage.apply(text);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add_many(GST_BIN(pipeline), src, stage.bin(), sink, nullptr);
        gst_element_link_many(src, stage.bin(), sink, nullptr);
        GstPad* in = gst_element_get_static_pad(stage.bin(), "sink");
        GstPad* out = gst_element_get_static_pad(stage.bin(), "src");
        double ns = 0;
        {
            SectionTimer timer(in, out);
            if (!runToEnd(pipeline) || timer.count() != kFrames - kWarmUp)
                state.SkipWithError("pipeline failed");
            ns = timer.meanNs();
        }
        gst_object_unref(in);
        gst_object_unref(out);
        gst_object_unref(pipeline);
        g_ours[state.range(0)].push_back(ns);
        state.SetIterationTime(ns / 1e9);
    }
}

void Theirs(benchmark::State& state) {
    const char* format = kFormats[state.range(0)];
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    QImage keyed = keyedLogo().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x)
            if (keyed.pixel(x, y) == qRgb(255, 0, 255))
                keyed.setPixel(x, y, 0);
    keyed.save(png, "PNG");
    for (auto _ : state) {
        GstElement* pipeline = gst_pipeline_new(nullptr);
        GstElement* src = makeSource(format, kFrames);
        GstElement* pix = gst_element_factory_make("gdkpixbufoverlay", nullptr);
        g_object_set(pix, "location", png.toUtf8().constData(), "offset-x", 100, "offset-y", 100,
                     nullptr);
        GstElement* text = gst_element_factory_make("textoverlay", nullptr);
        g_object_set(text, "text", kFixedText, "font-desc", "Sans 12", "deltax", 100, "deltay", 240,
                     nullptr);
        gst_util_set_object_arg(G_OBJECT(text), "valignment", "top");
        gst_util_set_object_arg(G_OBJECT(text), "halignment", "left");
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add_many(GST_BIN(pipeline), src, pix, text, sink, nullptr);
        gst_element_link_many(src, pix, text, sink, nullptr);
        GstPad* in = gst_element_get_static_pad(pix, "sink");
        GstPad* out = gst_element_get_static_pad(text, "src");
        double ns = 0;
        {
            SectionTimer timer(in, out);
            if (!runToEnd(pipeline) || timer.count() != kFrames - kWarmUp)
                state.SkipWithError("pipeline failed");
            ns = timer.meanNs();
        }
        gst_object_unref(in);
        gst_object_unref(out);
        gst_object_unref(pipeline);
        g_theirs[state.range(0)].push_back(ns);
        state.SetIterationTime(ns / 1e9);
    }
}

// Effects and stage with nothing to draw in a preview-like pipeline; the time is the
// pipeline's CPU time per frame (all its threads), the counters the two stages' shares of it.
void runPassing(benchmark::State& state, bool idleHandler) {
    const char* format = kFormats[state.range(0)];
    double stageShare = 0, effectsShare = 0;
    for (auto _ : state) {
        GstElement* pipeline = gst_pipeline_new(nullptr);
        GstElement* src = makeSource(format, kFrames);
        VideoEffects effects;
        effects.apply(CaptureSettings());
        OverlayStage stage;
        stage.apply(CaptureSettings());
        if (idleHandler)
            stage.setFrameOverlayHandler([](QPainter&, const TFrameInfo&) {});
        GstElement* rest = gst_parse_bin_from_description(
            "tee name=t ! queue ! videoscale ! videoconvert ! "
            "capsfilter caps=video/x-raw,format=BGRx,width=640,height=360 ! fakesink sync=false",
            TRUE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), src, effects.bin(), stage.bin(), rest, nullptr);
        gst_element_link_many(src, effects.bin(), stage.bin(), rest, nullptr);
        GstPad* stageIn = gst_element_get_static_pad(stage.bin(), "sink");
        GstPad* stageOut = gst_element_get_static_pad(stage.bin(), "src");
        GstPad* effectsIn = gst_element_get_static_pad(effects.bin(), "sink");
        GstPad* effectsOut = gst_element_get_static_pad(effects.bin(), "src");
        double stageNs = 0, effectsNs = 0, wallNs = 0;
        {
            SectionTimer stageTimer(stageIn, stageOut);
            SectionTimer effectsTimer(effectsIn, effectsOut);
            const double cpuStart = processCpuNs();
            if (!runToEnd(pipeline) || stageTimer.count() != kFrames - kWarmUp)
                state.SkipWithError("pipeline failed");
            wallNs = (processCpuNs() - cpuStart) / kFrames;
            stageNs = stageTimer.meanNs();
            effectsNs = effectsTimer.meanNs();
        }
        for (GstPad* p : {stageIn, stageOut, effectsIn, effectsOut})
            gst_object_unref(p);
        gst_object_unref(pipeline);
        stageShare = stageNs / wallNs;
        effectsShare = effectsNs / wallNs;
        state.SetIterationTime(wallNs / 1e9);
    }
    state.counters["stage_share_pct"] = stageShare * 100;
    state.counters["effects_share_pct"] = effectsShare * 100;
}

void Off(benchmark::State& state) {
    runPassing(state, false);
}
void Idle(benchmark::State& state) {
    runPassing(state, true);
}

} // namespace

BENCHMARK(Ours)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Theirs)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Off)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Idle)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    gst_init(&argc, &argv);
    QGuiApplication app(argc, argv); // the text overlay needs the font database
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int format = 0; format < 2; ++format) {
        if (g_ours[format].empty() || g_theirs[format].empty())
            continue;
        const double ours = median(g_ours[format]), theirs = median(g_theirs[format]);
        const double ratio = ours / theirs;
        std::printf(
            "overlay stage %s: ours %.0f us, gdkpixbufoverlay + textoverlay %.0f us per frame\n",
            kFormats[format], ours / 1e3, theirs / 1e3);
        const QByteArray what =
            QByteArray("overlay stage / GStreamer's overlays, ") + kFormats[format];
        const QByteArray target = "<= " + QByteArray::number(kTargets[format]);
        std::printf("%-58s %9.2f %-3s target %-10s %s\n", what.constData(), ratio, "x",
                    target.constData(), ratio <= kTargets[format] ? "met" : "MISSED");
    }
    return 0;
}
