#pragma once

#include "platform/capture/overlay/OverlayStage.h"
#include "platform/capture/overlay/VideoEffects.h"

#include <QImage>
#include <QString>
#include <gst/gst.h>
#include <memory>

// A test pipeline: "videotestsrc ! caps ! [effects] ! [overlay stage] ! appsink", the
// frames pulled as BGRx QImages.
class FramePipeline {
public:
    struct Options {
        QString pattern = QStringLiteral("black");
        int width = 320;
        int height = 240;
        bool live = false;
        bool effects = false;
        bool stage = true;
        bool preStage = false; // an overlay stage before the effects, to mark the source
        bool pull = true;      // false: frames end in a fakesink (check them at the stage's tap)
        QString format = QStringLiteral("BGRx");
    };
    explicit FramePipeline(const Options& options);
    ~FramePipeline();

    bool start();
    // The next frame (a deep copy), or a null image after timeoutMs.
    QImage pull(int timeoutMs = 10000);

    OverlayStage* stage() { return m_stage.get(); }
    OverlayStage* preStage() { return m_preStage.get(); }
    VideoEffects* effects() { return m_effects.get(); }
    GstElement* pipeline() const { return m_pipeline; }

private:
    GstElement* m_pipeline = nullptr;
    GstElement* m_sink = nullptr;
    std::unique_ptr<OverlayStage> m_stage;
    std::unique_ptr<OverlayStage> m_preStage;
    std::unique_ptr<VideoEffects> m_effects;
};

// Pixels of an image region that differ from a colour.
int countPixelsNot(const QImage& image, const QRect& rect, QRgb colour);
// Bounding rectangle of the pixels that differ from a colour.
QRect boundsOfPixelsNot(const QImage& image, QRgb colour);
