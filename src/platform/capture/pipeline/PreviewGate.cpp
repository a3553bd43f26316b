#include "platform/capture/pipeline/PreviewGate.h"

#include "platform/capture/output/SnapshotGrabber.h"
#include "platform/capture/pipeline/VideoDisplay.h"

void PreviewGate::attach(GstPad* pad, const VideoDisplay* display, const SnapshotGrabber* grabber) {
    detach();
    m_state = std::make_shared<State>();
    m_state->display = display;
    m_state->grabber = grabber;
    // The probe shares the state, so it stays valid until the pad lets go of the probe.
    m_probe = PadProbe(pad, GST_PAD_PROBE_TYPE_BUFFER, &PreviewGate::onBuffer,
                       new std::shared_ptr<State>(m_state),
                       [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
}

void PreviewGate::detach() {
    m_probe.remove();
}

GstPadProbeReturn PreviewGate::onBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    // Streaming thread of the pad, once per frame.
    State* state = static_cast<std::shared_ptr<State>*>(data)->get();
    if (!state->passedFirst.exchange(true))
        return GST_PAD_PROBE_OK;
    if (state->display->isShown() || (state->grabber && state->grabber->wantsFrames()))
        return GST_PAD_PROBE_OK;
    ++state->heldBack;
    return GST_PAD_PROBE_DROP;
}
