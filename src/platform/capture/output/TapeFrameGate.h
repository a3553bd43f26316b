#pragma once

#include "platform/gst/GstPtr.h"

#include <atomic>
#include <memory>

// Lets into a native DV recording only the frames of the tape's recorded part as it plays
// forward, with their sound: frames whose time code runs on from the frame before (or into the
// frame after: a scene's first frame), and damaged frames amid them. Blank tape (frames
// without a time code), the frames a stopped or paused tape repeats and the blue screen of a
// stopped camcorder stay out, so an unattended capture of a whole tape holds the recorded
// scenes only, each file as long as its scene. The frames let in are stamped as if the ones
// left out had never come, so the file branch sees an unbroken stream (nothing to fill in).
//
// A frame whose time code repeats the frame before is left out until the next frame shows the
// tape running on from it: the first frame played from a stopped tape carries the stopped
// tape's time code. The sound of a frame therefore waits until the frame after it has come.
// Both probes run on the DV demuxer's streaming thread, which hands out a frame's picture and
// its sound one after the other; the state is locked all the same.
class TapeFrameGate {
public:
    TapeFrameGate();
    ~TapeFrameGate();
    TapeFrameGate(const TapeFrameGate&) = delete;
    TapeFrameGate& operator=(const TapeFrameGate&) = delete;

    // video: the sink pad of the file branch's video queue, whole DV frames; sound: the sink
    // pad of the sound's first stage (none without sound). Before the file branch's other
    // probes on these pads, so they see only what passes. UI thread, before the stream runs.
    void attachVideo(GstPad* video);
    void attachSound(GstPad* sound);
    bool isAttached() const { return m_videoProbe.isSet(); }

    // Frames left out so far (any thread).
    qint64 framesLeftOut() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    PadProbe m_videoProbe;
    PadProbe m_soundProbe;
};
