/*
 * Builds the level-measuring stage for a file branch and turns the level element's bus messages
 * into per-channel readings. makeStage picks the chain by the format's channel count and sets the
 * element's timing. isMeasurement picks level messages out of the bus traffic, and read parses one
 * message's rms, peak and decay arrays into m_levels. Clip marks live in m_clipped: read sets a
 * channel's mark when its peak reaches the clip level, and the mark stays through later messages
 * until clearClipMarks.
 */
#include "platform/capture/output/SoundMeter.h"

#include "platform/capture/output/EncoderChain.h"
#include "platform/gst/ElementChain.h"

#include <cmath>

namespace {

// The dB figures of one field of a level message ("rms", "peak", "decay"): a GValueArray of
// doubles, one a channel. Silence reads as minus infinity (the element gives a very low
// number or -inf for it).
QList<double> figures(const GstStructure* structure, const char* field) {
    QList<double> result;
    const GValue* value = gst_structure_get_value(structure, field);
    if (!value)
        return result;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    // The level element of GStreamer 1.22 still posts GValueArray; nothing replaces it here.
    if (G_VALUE_TYPE(value) != g_value_array_get_type())
        return result;
    const auto* array = static_cast<const GValueArray*>(g_value_get_boxed(value));
    for (guint i = 0; array && i < array->n_values; ++i) {
        const GValue* item = g_value_array_get_nth(const_cast<GValueArray*>(array), i);
        // A non-double item counts as -HUGE_VAL. That value, a NaN, and any figure under -200 dB
        // all become the shared silence value, so -350.0 reads the same as -inf.
        const double dB = G_VALUE_HOLDS_DOUBLE(item) ? g_value_get_double(item) : -HUGE_VAL;
        result << (std::isnan(dB) || dB < -200 ? SoundChannelLevel::silence : dB);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return result;
}

} // namespace

GstElementPtr SoundMeter::makeStage(TAudioFormat format, QString* error) {
    const GstCapsPtr caps(EncoderChain::audioFormatCaps(format));
    int channels = 0;
    // channels stays 0 when the caps lack the field, which takes the path with the level element
    // alone.
    gst_structure_get_int(gst_caps_get_structure(caps.get(), 0), "channels", &channels);
    const bool mono = channels == 1;
    const ElementChain chain =
        mono ? ElementChain::make({"audioconvert", "capsfilter", "level"}, error)
             : ElementChain::make({"level"}, error);
    if (chain.isEmpty())
        return {};
    if (mono) {
        const GstCapsPtr oneChannel(
            gst_caps_new_simple("audio/x-raw", "channels", G_TYPE_INT, 1, nullptr));
        // chain.at(1) is the capsfilter: asking for one channel there makes audioconvert mix down
        // before level measures.
        g_object_set(chain.at(1), "caps", oneChannel.get(), nullptr);
    }
    // Measurements ten times a second, and a peak held a second before it falls
    // back.
    g_object_set(chain.last(), "interval", guint64(interval), "post-messages", TRUE, "peak-ttl",
                 guint64(GST_SECOND), "peak-falloff", 20.0, nullptr);
    return chain.intoBin(error);
}

bool SoundMeter::isMeasurement(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT)
        return false;
    const GstStructure* structure = gst_message_get_structure(message);
    return structure && gst_structure_has_name(structure, "level");
}

const SoundLevels& SoundMeter::read(GstMessage* message) {
    const GstStructure* structure = gst_message_get_structure(message);
    if (!structure)
        return m_levels;
    const QList<double> rms = figures(structure, "rms");
    const QList<double> peak = figures(structure, "peak");
    const QList<double> decay = figures(structure, "decay");
    const qsizetype channels = rms.size();
    // The three arrays must agree in length. A message that breaks this leaves the previous
    // readings unchanged.
    if (peak.size() != channels || decay.size() != channels)
        return m_levels;
    // m_clipped only grows, so a channel's mark outlives a message with fewer channels and shows
    // again when that channel returns.
    if (m_clipped.size() < channels)
        m_clipped.resize(channels, false);
    m_levels.channels.resize(channels);
    for (qsizetype c = 0; c < channels; ++c) {
        SoundChannelLevel& level = m_levels.channels[c];
        level.level = rms[c];
        level.peak = peak[c];
        // hold never reads below the peak just measured.
        level.hold = std::max(decay[c], peak[c]);
        if (peak[c] >= SoundChannelLevel::clipLevel)
            m_clipped[c] = true;
        level.clipped = m_clipped[c];
    }
    return m_levels;
}

void SoundMeter::clearClipMarks() {
    // Marks of channels not in the current readings are cleared too, since fill covers all of
    // m_clipped.
    m_clipped.fill(false);
    for (SoundChannelLevel& level : m_levels.channels)
        level.clipped = false;
}
