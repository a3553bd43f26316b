#pragma once

#include "platform/capture/output/RecordingBranch.h"
#include "platform/capture/output/SnapshotGrabber.h"
#include "platform/capture/overlay/OverlayStage.h"
#include "platform/capture/overlay/VideoEffects.h"
#include "platform/capture/pipeline/CodedSourceStage.h"
#include "platform/capture/pipeline/DisplayBranch.h"
#include "platform/capture/pipeline/FrameDropMonitor.h"
#include "platform/capture/pipeline/PreviewGate.h"
#include "platform/capture/pipeline/SoundMeterBranch.h"
#include "platform/devices/CaptureDevice.h"
#include "platform/gst/Pipeline.h"

#include <QSize>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class VideoDisplay;

// What one capture pipeline runs: a preview, or a recording (display and file together).
struct PipelinePlan {
    CaptureDevice video;
    // The recorded sound; in a preview, the sound measured for the meter (none: no sound).
    std::optional<CaptureDevice> audio;
    // The sound is measured for the sound level meter (its measurements go to the bus).
    bool soundMeter = false;
    QSize size;              // wanted stream size, empty for the device's own
    quint32 pixelFormat = 0; // wanted V4L2 pixel format, 0 for the device's own
    double frameRate = 0;
    CaptureSettings settings;
    std::optional<RecordingFormat> recording;
    // The recording stores the source's own coded frames (recordsUntouched), with the DV
    // stream's own sound when audioFromSource; in a preview, audioFromSource meters the DV
    // stream's own sound.
    bool untouched = false;
    bool audioFromSource = false;
    QString fileName; // the file a recording writes
    // Set for an untouched DV recording that cuts a file at each new scene: names each
    // scene's file (streaming thread); the first scene may keep fileName.
    RecordingBranch::SceneFileNamer sceneFileName;
    // An untouched DV recording of the tape's recorded part only (a whole tape digitised
    // unattended): blank tape and a stopped tape's frames stay out of the file.
    bool tapeFramesOnly = false;
    FrameOverlayHandler overlayHandler; // drawn into every frame
    QRect overlayArea;                  // where it draws; null: anywhere
    // Where the frames the pipeline loses are counted, and their log; none when null.
    std::shared_ptr<FrameDropCounts> drops;
    FrameDropMonitor::Log dropLog;
};

// One capture pipeline:
//   video source ! [coded source stage] ! [video effects] ! [overlay stage] ! tee
//     tee ! display branch (leaky, scaled down, appsink -> VideoDisplay)
//     tee ! file branch (recording only) ! muxer ! filesink, with the audio source beside it
//   audio source ! sound level meter ! fakesink (a preview with its sound metered; a DV
//     camcorder's own sound comes from the coded source stage)
// An untouched recording takes its video (and a DV stream's sound) from the coded source
// stage instead, before anything is decoded or drawn. Where the decoded pictures only feed
// the screen and frame grabs (a preview, an untouched recording), a gate before the picture
// stages holds frames back while the display is not shown and no grab waits.
// Frame grabs are taken where the tee receives its frames. Built, run and torn down on the
// UI thread; its bus is read there too.
class CapturePipeline {
public:
    using MessageHandler = std::function<void(GstMessage* message)>;

    // Null with a reason when the pipeline cannot be built.
    static std::unique_ptr<CapturePipeline> build(const PipelinePlan& plan, VideoDisplay* display,
                                                  SnapshotGrabber* grabber, QString* error);
    ~CapturePipeline(); // tears down

    const PipelinePlan& plan() const { return m_plan; }
    bool isRecording() const { return m_plan.recording.has_value(); }

    // Bus messages reach the handler on the UI thread until teardown.
    void setMessageHandler(MessageHandler handler);

    // Starts streaming; false with a reason when the device or file cannot be opened.
    bool start(QString* error);

    // UI thread, before finish(): the file's picture lasts until now, the last frame repeated
    // through a stall under way (as far as the sound reaches).
    void carryPictureToNow();

    // Ends the stream in order: end-of-stream into the sources, then waits (on this thread,
    // at most bound) until every sink has received it, so the muxer has written its index.
    // True when the end arrived and no error came meanwhile; errors read meanwhile go to
    // *error. The pipeline is torn down afterwards either way.
    bool finish(std::chrono::milliseconds bound, QString* error);

    // Stops at once without finishing the file (the pipeline goes to NULL).
    void teardown();

    // True when the message came from the video or audio source (a device fault).
    bool fromSource(GstMessage* message) const;
    // True when the message came from a preview's sound level meter or the sound it measures.
    bool fromSoundMeter(GstMessage* message) const {
        return m_meter.contains(GST_MESSAGE_SRC(message));
    }

    // UI thread: a quality of service message from the pipeline; the frames an element of
    // the display or file branch reports dropped are counted (the source's losses are
    // counted from its frames' times).
    void countQos(GstMessage* message);

    // Files begun after the first at a new scene.
    int scenesCut() const { return m_recorder.scenesCut(); }
    // Seconds the room for an MP4 recording's index still lasts; -1 for other files.
    qint64 indexRoomLeft() const { return m_recorder.indexRoomLeft(); }
    // Frames the file got twice where the source's frames did not come.
    qint64 framesRepeated() const { return m_recorder.framesRepeated(); }
    // Of them, those repeated up to the stop, through a stall still under way then.
    qint64 framesRepeatedAtEnd() const { return m_recorder.framesRepeatedAtEnd(); }

    // The size of the frames the stream carries (as the tee gets them); empty before they
    // flow.
    QSize frameSize() const;

    // Running time of the stream in nanoseconds; 0 before it runs.
    qint64 runningTime() const;

    void setDisplayTarget(QSize size);
    void setAudioLevel(int level, int balance) {
        m_recorder.setAudioLevel(level, balance);
        m_meter.setAudioLevel(level, balance);
    }
    // Video effects and text overlay change live, on the running stream.
    void applySettings(const CaptureSettings& settings);
    void setFrameOverlayHandler(FrameOverlayHandler handler, QRect area);

    // The processing point between the source and the tee, for the stages that change the
    // picture (tests look it up).
    GstElement* effectsStage() const { return m_effects; }
    GstElement* overlayStage() const { return m_overlay; }
    // The stage that decodes a DV or JPEG source; null for raw video.
    const CodedSourceStage* codedStage() const { return m_codedStage.get(); }
    // Frames held back before the picture stages while nobody could see them.
    qint64 picturesHeldBack() const { return m_pictureGate.heldBack(); }

private:
    CapturePipeline() = default;
    // The pipeline clock's running time (ns); 0 before it runs.
    qint64 clockTime() const;
    bool addProcessingPoint(GstElement* source, GstElement* tee, QString* error);

    PipelinePlan m_plan;
    Pipeline m_pipeline;
    GstElement* m_videoSource = nullptr; // owned by the pipeline
    GstElement* m_tee = nullptr;
    GstElement* m_audioSource = nullptr;
    GstElement* m_effects = nullptr;
    GstElement* m_overlay = nullptr;
    std::unique_ptr<CodedSourceStage> m_codedStage;
    std::unique_ptr<VideoEffects> m_videoEffects;
    std::unique_ptr<OverlayStage> m_overlayStage;
    std::unique_ptr<DisplayBranch> m_display;
    RecordingBranch m_recorder;
    SoundMeterBranch m_meter;
    std::unique_ptr<FrameDropMonitor> m_drops;
    PadProbe m_grabProbe;
    PreviewGate m_pictureGate;
    bool m_running = false;
};
