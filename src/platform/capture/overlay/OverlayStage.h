#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/capture/settings/CaptureTypes.h"
#include "platform/gst/GstPtr.h"

#include <QImage>
#include <functional>
#include <gst/gst.h>

// The overlay stage: our own GStreamer element "kavorioverlay" (registered inside the
// program, no plugin file), in a bin. It draws into every frame, in
// place, on the streaming thread: the greyscale and colour inversion of the video effects,
// then the per-frame drawing handler (the main window's picture), then the text overlay
// with its placeholders (a source's time code and recording date come with each frame as
// metas, see RecordingTimeMeta.h). Everything downstream (display, recording, snapshots) carries
// what it drew. Frames keep their format: RGB frames are drawn on in place; frames in other formats
// (I420, YUY2, ...) are drawn on a BGRx copy converted back. With nothing to do it passes
// frames through untouched, at no cost.
//
// The setters are called on the UI thread while frames flow; each replaces one whole
// immutable configuration, so a frame sees either the old one or the new one.
class OverlayStage {
public:
    // Streaming thread, after the drawing, with the finished frame as RGB (valid only during
    // the call); a place where snapshots and bursts can take their frames.
    using FrameTap = std::function<void(const QImage& frame, const TFrameInfo& info)>;

    OverlayStage();
    ~OverlayStage();
    OverlayStage(const OverlayStage&) = delete;
    OverlayStage& operator=(const OverlayStage&) = delete;

    // The stage with ghost pads; add it to a pipeline (the pipeline takes its own
    // reference). The pipeline must be stopped (state NULL) before the objects the handlers
    // use go away.
    // Null when the element cannot be made; error() says why.
    GstElement* bin() const { return m_bin.get(); }
    GstElement* element() const { return m_element; }
    QString error() const { return m_error; }

    // area: where the handler draws, in frame pixels, when that is known; its drawing is
    // clipped to it. Frames of formats drawn on through a canvas (all but RGB) then search
    // only that area for what was drawn, not the whole frame. A null area: anywhere.
    void setFrameOverlayHandler(FrameOverlayHandler handler, QRect area = QRect());
    void setFrameTap(FrameTap tap);
    // Takes the text overlay (TextOverlay_*), VideoProcessing_GrayScale and
    // VideoProcessing_InvertColors.
    void apply(const CaptureSettings& settings);

    // Registers "kavorioverlay" once; true when the element can be made.
    static bool registerElement();
    // Whether the element currently lets frames through untouched.
    bool isPassthrough() const;

private:
    GstElementPtr m_bin;
    GstElement* m_element = nullptr; // owned by m_bin
    QString m_error;
    FrameOverlayHandler m_handler;
    QRect m_handlerArea;
    FrameTap m_tap;
    std::shared_ptr<const class TextOverlay> m_text;
    bool m_invert = false;
    bool m_greyscale = false;
    void publish();
};
