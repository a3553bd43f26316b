// The overlay stage's cost per 1920 x 1080 frame, measured inside a running pipeline: pad
// probes on the streaming thread take the thread's CPU time for each frame from where it
// enters the measured section to where it leaves it.
//
//   Paired/...:  ours and theirs one after the other in one pipeline, so each frame meets
//                both (in turn ours first and theirs first, round by round):
//                ours, the overlay stage drawing a 320 x 120 keyed picture (the main window's
//                OverlayPicture through the per-frame handler, with its rectangle) and a
//                two-line text with placeholders (frame counter, stream time, system time);
//                theirs, gdkpixbufoverlay with the same picture (keyed to alpha) +
//                textoverlay with a two-line text of the same length (GStreamer substitutes
//                nothing).
//   Off/...:     effects and overlay stage with nothing to do in a preview-like pipeline
//                (source ! effects ! stage ! tee ! queue ! scale ! convert ! sink); reports
//                the stage's and the effects' share of the pipeline's time per frame.
//   Idle/...:    as Off, with a per-frame handler set that draws nothing (the main window's
//                handler while its picture overlay is switched off).
// The argument is the frame format: 0 BGRx, 1 I420.
//
// At the end the verdict per format: the median of the frames' ratios ours / theirs, with the
// targets (BGRx at most 0.35, I420 at most 0.5) and their quartiles; beside it the ratio of
// the two sides' low deciles (the frames the machine's other work did not slow down), which
// moves less from run to run on a shared machine. Run: bin/bench_overlay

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
constexpr int kRounds = 11; // three runs of the benchmark agree within a few per cent
constexpr int kWarmUp = 10;
const char* const kFormats[] = {"BGRx", "I420"};
const double kTargets[] = {0.35, 0.5}; // Ours / Theirs, per format

// Each iteration's mean time per frame, by benchmark and format.
std::vector<double> g_ours[2], g_theirs[2], g_ratios[2];

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[size_t(double(values.size() - 1) * q + 0.5)];
}

double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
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
    // Each frame's time, in the order they passed.
    const std::vector<double>& samples() const { return m_samples; }

private:
    static GstPadProbeReturn onIn(GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<SectionTimer*>(data)->m_start = nowNs();
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onOut(GstPad*, GstPadProbeInfo*, gpointer data) {
        auto* self = static_cast<SectionTimer*>(data);
        if (++self->m_seen > kWarmUp) {
            const gint64 ns = nowNs() - self->m_start;
            self->m_total += ns;
            self->m_samples.push_back(double(ns));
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
    std::vector<double> m_samples;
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

// Ours and theirs in one pipeline, one right after the other on the same streaming thread
// (source ! ours ! theirs ! sink, or theirs first), so that every frame meets both under the
// same load from the rest of the machine: each frame's ratio ours / theirs is added to
// `ratios`, each side's per-frame times to `ours` and `theirs`. False when it failed.
bool runPaired(const char* format, const QString& png, bool oursFirst, std::vector<double>* ratios,
               std::vector<double>* ours, std::vector<double>* theirs) {
    OverlayPicture picture;
    picture.update(std::make_shared<const QImage>(keyedLogo()), true, 100, 100, 100, true);
    CaptureSettings text;
    text.TextOverlay_Enabled = true;
    text.TextOverlay_String = kTemplate;
    text.TextOverlay_Left = 100;
    text.TextOverlay_Top = 240;
    text.TextOverlay_Right = 900;
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = makeSource(format, kFrames);
    OverlayStage stage;
    // As the main window hands it over: with the rectangle the picture is drawn into.
    stage.setFrameOverlayHandler([&picture](QPainter& dc, const TFrameInfo&) { picture.draw(dc); },
                                 picture.drawnRect());
    stage.apply(text);
    GstElement* pix = gst_element_factory_make("gdkpixbufoverlay", nullptr);
    g_object_set(pix, "location", png.toUtf8().constData(), "offset-x", 100, "offset-y", 100,
                 nullptr);
    GstElement* overlay = gst_element_factory_make("textoverlay", nullptr);
    g_object_set(overlay, "text", kFixedText, "font-desc", "Sans 12", "deltax", 100, "deltay", 240,
                 nullptr);
    gst_util_set_object_arg(G_OBJECT(overlay), "valignment", "top");
    gst_util_set_object_arg(G_OBJECT(overlay), "halignment", "left");
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, stage.bin(), pix, overlay, sink, nullptr);
    const bool linked = oursFirst
                            ? gst_element_link_many(src, stage.bin(), pix, overlay, sink, nullptr)
                            : gst_element_link_many(src, pix, overlay, stage.bin(), sink, nullptr);
    GstPad* oursIn = gst_element_get_static_pad(stage.bin(), "sink");
    GstPad* oursOut = gst_element_get_static_pad(stage.bin(), "src");
    GstPad* theirsIn = gst_element_get_static_pad(pix, "sink");
    GstPad* theirsOut = gst_element_get_static_pad(overlay, "src");
    bool ok = false;
    {
        SectionTimer oursTimer(oursIn, oursOut);
        SectionTimer theirsTimer(theirsIn, theirsOut);
        ok = linked && runToEnd(pipeline) && oursTimer.count() == kFrames - kWarmUp &&
             theirsTimer.count() == kFrames - kWarmUp;
        for (size_t i = 0; ok && i < oursTimer.samples().size(); ++i) {
            ratios->push_back(oursTimer.samples()[i] / theirsTimer.samples()[i]);
            ours->push_back(oursTimer.samples()[i]);
            theirs->push_back(theirsTimer.samples()[i]);
        }
    }
    for (GstPad* pad : {oursIn, oursOut, theirsIn, theirsOut})
        gst_object_unref(pad);
    gst_object_unref(pipeline);
    return ok;
}

// Each iteration is one pipeline run of both, ours first in every other one; the iteration's
// time is ours, the median of its frames.
void Paired(benchmark::State& state) {
    const int format = int(state.range(0));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    QImage keyed = keyedLogo().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x)
            if (keyed.pixel(x, y) == qRgb(255, 0, 255))
                keyed.setPixel(x, y, 0);
    keyed.save(png, "PNG");
    int round = 0;
    for (auto _ : state) {
        std::vector<double> ours;
        if (!runPaired(kFormats[format], png, round++ % 2 == 0, &g_ratios[format], &ours,
                       &g_theirs[format])) {
            state.SkipWithError("pipeline failed");
            break;
        }
        g_ours[format].insert(g_ours[format].end(), ours.begin(), ours.end());
        state.SetIterationTime(median(ours) / 1e9);
    }
    state.counters["theirs_us"] = g_theirs[format].empty() ? 0 : median(g_theirs[format]) / 1e3;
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

BENCHMARK(Paired)->Arg(0)->Arg(1)->Iterations(kRounds)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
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
        const std::vector<double>& ratios = g_ratios[format];
        const double ratio = median(ratios);
        std::printf("overlay stage %s: ours %.0f us, gdkpixbufoverlay + textoverlay %.0f us per "
                    "frame (medians of %zu frames); quartiles of the frames' ratios %.3f to "
                    "%.3f\n",
                    kFormats[format], median(g_ours[format]) / 1e3, median(g_theirs[format]) / 1e3,
                    ratios.size(), quantile(ratios, 0.25), quantile(ratios, 0.75));
        std::printf("overlay stage %s: low deciles of the frames' times, ours %.0f us, theirs %.0f "
                    "us: ratio %.3f\n",
                    kFormats[format], quantile(g_ours[format], 0.1) / 1e3,
                    quantile(g_theirs[format], 0.1) / 1e3,
                    quantile(g_ours[format], 0.1) / quantile(g_theirs[format], 0.1));
        const QByteArray what =
            QByteArray("overlay stage / GStreamer's overlays, ") + kFormats[format];
        const QByteArray target = "<= " + QByteArray::number(kTargets[format]);
        std::printf("%-58s %9.2f %-3s target %-10s %s\n", what.constData(), ratio, "x",
                    target.constData(), ratio <= kTargets[format] ? "met" : "MISSED");
    }
    return 0;
}
