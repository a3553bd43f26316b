#pragma once

#include "platform/gst/GstPtr.h"

#include <atomic>
#include <memory>

class SnapshotGrabber;
class VideoDisplay;

// Holds back the frames bound for stages that only feed the screen (and frame grabs) while
// nobody can see the picture: a minimized window then costs no decoding, scaling or
// converting. Frames pass while the display is shown or a grab waits for one, and the first
// frame after start always passes, so the sinks behind the gate complete the start. Attached
// and detached on the UI thread; the probe runs on the streaming thread of its pad.
class PreviewGate {
public:
    PreviewGate() = default;
    PreviewGate(const PreviewGate&) = delete;
    PreviewGate& operator=(const PreviewGate&) = delete;

    // grabber may be null (only the display counts then).
    void attach(GstPad* pad, const VideoDisplay* display, const SnapshotGrabber* grabber);
    void detach();

    // Frames held back since attach (tests and figures).
    qint64 heldBack() const { return m_state ? m_state->heldBack.load() : 0; }

private:
    struct State {
        const VideoDisplay* display = nullptr;
        const SnapshotGrabber* grabber = nullptr;
        std::atomic<bool> passedFirst{false};
        std::atomic<qint64> heldBack{0};
    };
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    std::shared_ptr<State> m_state;
    PadProbe m_probe;
};
