#include "platform/devices/simulated/SimulatedDevices.h"

#include "platform/devices/TVChannelTables.h"
#include "platform/devices/simulated/SimulatedPicture.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"
#include "platform/gst/ElementChain.h"
#include "platform/gst/GstPtr.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <limits>

namespace SimulatedDevices {

namespace {

std::atomic<int>& failSetting() {
    static std::atomic<int> frames{qEnvironmentVariableIntValue("KAVORI_TEST_DEVICE_FAIL_AFTER")};
    return frames;
}

Stall& stallSetting() {
    // Set at start from the environment, changed by tests on the UI thread before a stream
    // starts; each source copies it when it is made.
    static Stall setting = [] {
        const QStringList parts =
            qEnvironmentVariable("KAVORI_TEST_DEVICE_STALL").split(QLatin1Char(':'));
        Stall stall;
        if (parts.size() == 2) {
            stall.afterFrames = qMax(0, parts[0].toInt());
            stall.frames = qMax(0, parts[1].toInt());
        }
        return stall;
    }();
    return setting;
}

std::optional<MicrophoneTone>& toneSetting() {
    // Set at start from the environment, changed by tests on the UI thread before a stream
    // starts; each source copies it when it is made.
    static std::optional<MicrophoneTone> setting = []() -> std::optional<MicrophoneTone> {
        const QStringList parts =
            qEnvironmentVariable("KAVORI_TEST_MICROPHONE").split(QLatin1Char(':'));
        if (parts.size() != 2)
            return std::nullopt;
        const auto level = [](const QString& text) {
            bool ok = false;
            const double dB = text.toDouble(&ok);
            return ok ? qMin(dB, 0.0) : -std::numeric_limits<double>::infinity();
        };
        return MicrophoneTone{level(parts[0]), level(parts[1])};
    }();
    return setting;
}

// The gain of each channel of a microphone tone; freed with the probe.
struct ToneGains {
    float left = 1;
    float right = 1;
};

// Streaming thread of the Test Microphone: scales each channel of its interleaved stereo
// 32-bit float sound to the tone's level.
GstPadProbeReturn applyToneGains(GstPad*, GstPadProbeInfo* info, gpointer data) {
    const auto* gains = static_cast<const ToneGains*>(data);
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
        return GST_PAD_PROBE_OK;
    auto* samples = reinterpret_cast<float*>(map.data);
    const gsize frames = map.size / (2 * sizeof(float));
    for (gsize i = 0; i < frames; ++i) {
        samples[2 * i] *= gains->left;
        samples[2 * i + 1] *= gains->right;
    }
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

void freeToneGains(gpointer data) {
    delete static_cast<ToneGains*>(data);
}

float gainOf(double dB) {
    return std::isinf(dB) && dB < 0 ? 0.0f : float(std::pow(10.0, dB / 20.0));
}

// Per-source state shared by the streaming thread's probe; freed with the probe.
struct CounterState {
    GstElement* overlay = nullptr; // weak: the probe is removed with the bin
    QByteArray label;
    qint64 frames = 0;
    int failAfter = 0;
    Stall stall;
    Id id = Id::Camera;
    std::shared_ptr<VirtualV4L2Device> node;
    GstVideoInfo info;
    QByteArray scratch;
    quint32 seed = 0x2545f491;
};

// Streaming thread: the picture of the tuner or camera for this frame, and the text line
// that goes with it.
QByteArray drawDevicePicture(CounterState* state, GstPadProbeInfo* info) {
    if (!state->node)
        return {};
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &state->info, buffer, GST_MAP_READWRITE))
        return {};
    QByteArray line;
    if (state->id == Id::Camera) {
        SimulatedPicture::applyCameraControls(&frame, *state->node, state->scratch);
    } else if (state->node->input() == 0) {
        const quint32 hz = state->node->frequencyHz();
        const QByteArray mhz = QByteArray::number(hz / 1e6, 'f', 2) + " MHz";
        const int station = tunerStationAt(hz);
        if (station >= 0) {
            line = "Channel " + QByteArray::number(station) + "  " + mhz;
        } else {
            SimulatedPicture::fillSnow(&frame, state->seed);
            line = mhz;
        }
    } else {
        line = state->node->input() == 1 ? "Composite" : "S-Video";
    }
    gst_video_frame_unmap(&frame);
    return line;
}

GstPadProbeReturn countFrame(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* state = static_cast<CounterState*>(data);
    ++state->frames;
    if (state->failAfter > 0 && state->frames > state->failAfter) {
        // Streaming thread: the source's push fails as a vanished device's read does, so
        // the source posts its error and sends end-of-stream downstream on its own.
        gst_buffer_unref(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = nullptr;
        GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_ERROR;
        return GST_PAD_PROBE_HANDLED;
    }
    // Streaming thread: a stalled camera's frames are never delivered; its frame counter
    // runs on, so the picture shows the jump.
    if (state->stall.covers(state->frames))
        return GST_PAD_PROBE_DROP;
    const QByteArray line = drawDevicePicture(state, info);
    const QByteArray text = state->label + (line.isEmpty() ? QByteArray() : "\n" + line) +
                            "\nframe " + QByteArray::number(state->frames);
    g_object_set(state->overlay, "text", text.constData(), nullptr);
    return GST_PAD_PROBE_OK;
}

void freeCounter(gpointer data) {
    delete static_cast<CounterState*>(data);
}

const char* patternFor(Id id) {
    switch (id) {
    case Id::Camcorder:
        return "ball";
    case Id::Tuner:
        return "smpte";
    default:
        return "smpte75";
    }
}

} // namespace

bool enabled() {
    if (qEnvironmentVariableIntValue("KAVORI_TEST_DEVICES") == 1)
        return true;
    return QCoreApplication::instance() &&
           QCoreApplication::arguments().contains(QStringLiteral("--test-devices"));
}

QList<Info> videoDevices() {
    return {{Id::Camcorder, QStringLiteral("Kavori Test Camcorder"), true},
            {Id::Tuner, QStringLiteral("Kavori Test Tuner"), true},
            {Id::Camera, QStringLiteral("Kavori Test Camera"), true}};
}

QList<Info> audioDevices() {
    return {{Id::TunerAudio, QStringLiteral("Kavori Test Tuner Audio"), false},
            {Id::Microphone, QStringLiteral("Kavori Test Microphone"), false}};
}

void setFailAfterFrames(int frames) {
    failSetting() = frames;
}
int failAfterFrames() {
    return failSetting();
}

void setStall(Stall stall) {
    stallSetting() = stall;
}
Stall stall() {
    return stallSetting();
}

GstElement* createVideoSource(Id id, QSize size, double frameRate) {
    if (!size.isValid())
        size = QSize(640, 480);
    if (frameRate <= 0)
        frameRate = 30;
    const ElementChain chain =
        ElementChain::make({"videotestsrc", "capsfilter", "textoverlay"}, nullptr);
    if (chain.isEmpty())
        return nullptr;
    GstElement* src = chain.at(0);
    GstElement* caps = chain.at(1);
    GstElement* overlay = chain.at(2);
    gst_util_set_object_arg(G_OBJECT(src), "pattern", patternFor(id));
    g_object_set(src, "is-live", TRUE, nullptr);
    if (id != Id::Camcorder)
        g_object_set(src, "horizontal-speed", 4, nullptr);
    int num = 0, den = 1;
    gst_util_double_to_fraction(frameRate, &num, &den);
    const GstCapsPtr filter(gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, size.width(), "height",
        G_TYPE_INT, size.height(), "framerate", GST_TYPE_FRACTION, num, den, "pixel-aspect-ratio",
        GST_TYPE_FRACTION, 1, 1, nullptr));
    g_object_set(caps, "caps", filter.get(), nullptr);
    g_object_set(overlay, "font-desc", "Sans 18", "shaded-background", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(overlay), "valignment", "top");
    gst_util_set_object_arg(G_OBJECT(overlay), "halignment", "left");

    auto* state = new CounterState;
    state->overlay = overlay;
    const auto devices = videoDevices();
    for (const Info& info : devices)
        if (info.id == id)
            state->label = info.name.toUtf8();
    state->failAfter = failAfterFrames();
    state->stall = stall();
    state->id = id;
    state->node = node(id);
    gst_video_info_set_format(&state->info, GST_VIDEO_FORMAT_I420, guint(size.width()),
                              guint(size.height()));
    const GstPadPtr srcPad(gst_element_get_static_pad(src, "src"));
    // The probe lives as long as the pad, which the bin owns; the state goes with it.
    gst_pad_add_probe(srcPad.get(), GST_PAD_PROBE_TYPE_BUFFER, countFrame, state, freeCounter);

    // Handed out as gst_bin_new makes a bin: floating, for the caller to sink.
    GstElement* bin = chain.intoBin(nullptr).release();
    if (bin)
        g_object_force_floating(G_OBJECT(bin));
    return bin;
}

GstElement* createAudioSource(Id id) {
    if (id != Id::Microphone) {
        GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
        if (src)
            g_object_set(src, "is-live", TRUE, "volume", 0.3, "freq", 440.0, nullptr);
        return src;
    }
    const ElementChain chain = ElementChain::make({"audiotestsrc", "capsfilter"}, nullptr);
    if (chain.isEmpty())
        return nullptr;
    GstElement* src = chain.at(0);
    g_object_set(src, "is-live", TRUE, nullptr);
    const std::optional<MicrophoneTone> tone = microphoneTone();
    ToneGains gains;
    if (tone) {
        g_object_set(src, "volume", 1.0, "freq", 1000.0, nullptr);
        gst_util_set_object_arg(G_OBJECT(src), "wave", "sine");
        gains = ToneGains{gainOf(tone->leftDb), gainOf(tone->rightDb)};
    } else {
        // Four beeps a second of a tenth of a second each, every fourth louder, the right
        // channel quieter than the left: a sound that moves a level meter as speech does.
        gst_util_set_object_arg(G_OBJECT(src), "wave", "ticks");
        g_object_set(src, "volume", 0.25, "freq", 660.0, "tick-interval",
                     guint64(250 * GST_MSECOND), "sine-periods-per-tick", 66u, "marker-tick-period",
                     4u, "marker-tick-volume", 0.7, nullptr);
        gains = ToneGains{1.0f, 0.6f};
    }
    const GstCapsPtr stereo(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE",
                                                "layout", G_TYPE_STRING, "interleaved", "channels",
                                                G_TYPE_INT, 2, nullptr));
    g_object_set(chain.at(1), "caps", stereo.get(), nullptr);
    {
        const GstPadPtr pad(gst_element_get_static_pad(chain.at(1), "src"));
        // The probe lives as long as the pad, which the bin owns; the gains go with it.
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, applyToneGains,
                          new ToneGains(gains), freeToneGains);
    }
    // Handed out as gst_element_factory_make makes an element: floating, for the caller.
    GstElement* bin = chain.intoBin(nullptr).release();
    if (bin)
        g_object_force_floating(G_OBJECT(bin));
    return bin;
}

void setMicrophoneTone(std::optional<MicrophoneTone> tone) {
    toneSetting() = tone;
}

std::optional<MicrophoneTone> microphoneTone() {
    return toneSetting();
}

void appendTo(DeviceList& list) {
    if (!enabled())
        return;
    // Simulated devices come after the real ones of their kind: kinds are sorted by
    // list order, so after every real device is after the real ones of each kind.
    for (const SimulatedDevices::Info& info : SimulatedDevices::videoDevices()) {
        CaptureDevice entry;
        entry.name = info.name;
        entry.source = CaptureDevice::Source::Simulated;
        entry.simulated = info.id;
        entry.kind = info.id == SimulatedDevices::Id::Camcorder ? DeviceKind::DVCamcorder
                     : info.id == SimulatedDevices::Id::Tuner   ? DeviceKind::TVTuner
                                                                : DeviceKind::Other;
        list.video.append(entry);
    }
    for (const SimulatedDevices::Info& info : SimulatedDevices::audioDevices()) {
        CaptureDevice entry;
        entry.name = info.name;
        entry.source = CaptureDevice::Source::Simulated;
        entry.simulated = info.id;
        entry.kind =
            info.id == SimulatedDevices::Id::TunerAudio ? DeviceKind::TVAudio : DeviceKind::Audio;
        list.audio.append(entry);
    }
}

} // namespace SimulatedDevices
