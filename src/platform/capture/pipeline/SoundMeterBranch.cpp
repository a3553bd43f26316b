/*
 * Builds the preview's sound-meter branch. build makes the converter chain, puts the meter stage
 * before the fakesink, sets the recording's rate, channels, level and balance, adds everything to
 * the pipeline and links it behind the source. The elements are recorded for contains, which also
 * counts the source when the branch owns it. setAudioLevel may be called at any time and does
 * nothing before build has succeeded.
 */
#include "platform/capture/pipeline/SoundMeterBranch.h"

#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/output/RecordingBranch.h"
#include "platform/capture/output/SoundMeter.h"
#include "platform/gst/ElementChain.h"

bool SoundMeterBranch::build(GstBin* pipeline, GstElement* source, const CaptureSettings& settings,
                             QString* error, const char* sourcePad) {
    ElementChain chain = ElementChain::make(
        {"audioconvert", "audioresample", "capsfilter", "volume", "audiopanorama", "fakesink"},
        error);
    if (chain.isEmpty())
        return false;
    // Inserting at 5 puts the meter stage between audiopanorama and fakesink. build continues only
    // when all seven elements are in place.
    chain.insert(5, SoundMeter::makeStage(settings.AudioFormat, error));
    if (chain.size() != 7)
        return false;
    // The rate and channels of the recording's format, as the file branch chooses them.
    const GstCapsPtr rateAndChannels(EncoderChain::audioFormatCaps(settings.AudioFormat));
    // Removing the format field leaves only rate and channels fixed, so the sample format stays
    // free to negotiate between the converter, volume and meter stage.
    gst_structure_remove_field(gst_caps_get_structure(rateAndChannels.get(), 0), "format");
    g_object_set(chain.at(2), "caps", rateAndChannels.get(), nullptr);
    gst_util_set_object_arg(G_OBJECT(chain.at(4)), "method", "simple");
    // Nothing waits for the measured sound: it is not played, and a live pipeline does not
    // wait for it to start.
    g_object_set(chain.at(6), "sync", FALSE, "async", FALSE, "enable-last-sample", FALSE, nullptr);
    if (!chain.addTo(pipeline, error))
        return false;
    // Recorded before linking, so the elements already in the pipeline count for contains even if
    // the link fails.
    for (int i = 0; i < chain.size(); ++i)
        m_elements << chain.at(i);
    if (!gst_element_link_pads(source, sourcePad, chain.first(), "sink")) {
        if (error)
            *error = QStringLiteral("cannot link the sound level meter");
        return false;
    }
    // With no pad named, the source is the branch's own, so its faults belong to the meter. A
    // named pad means a shared stage, which is left out.
    if (!sourcePad)
        m_source = source;
    m_volume = chain.at(3);
    m_panorama = chain.at(4);
    // Applies the settings' level and balance at once, so the first measured samples already match
    // a recording.
    setAudioLevel(settings.AudioInputLevel, settings.AudioInputBalance);
    return true;
}

void SoundMeterBranch::setAudioLevel(int level, int balance) {
    // Both elements are null until build succeeds, so earlier calls do nothing.
    if (m_volume)
        g_object_set(m_volume, "volume", RecordingBranch::gainOf(level), nullptr);
    if (m_panorama)
        g_object_set(m_panorama, "panorama", float(RecordingBranch::panoramaOf(balance)), nullptr);
}

bool SoundMeterBranch::contains(GstObject* object) const {
    QList<GstElement*> elements = m_elements;
    if (m_source)
        elements << m_source;
    for (GstElement* element : elements)
        if (object == GST_OBJECT(element) ||
            gst_object_has_as_ancestor(object, GST_OBJECT(element)))
            return true;
    return false;
}
