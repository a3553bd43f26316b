#pragma once

#include "platform/capture/output/FrameGapFiller.h"
#include "platform/capture/output/TapeFrameGate.h"
#include "platform/capture/settings/CaptureSettings.h"
#include "platform/gst/ElementChain.h"
#include "platform/gst/GstPtr.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// What goes into a recording file, decided from the settings by the engine.
struct RecordingFormat {
    TRecordingMethod container = rm_AVI;
    bool compressVideo = false;
    bool compressAudio = false;
    QString videoEncoder; // factory names, when compressed
    QString audioEncoder;
    TAudioFormat audioFormat = af_default;
    // The source's own coded frames (DV, JPEG) go into the file as they come.
    bool untouchedVideo = false;
    // The sound arrives inside the video frames (a DV stream): the two are in step as they
    // come, so no sound is left out before the first frame and no silence is put before it.
    bool soundInVideoStream = false;
    // MP4: how long the room for the index at the front of the file lasts, in seconds (see
    // Containers::setUpMuxer); 0 for the muxer's shortest.
    qint64 indexReserveSeconds = 0;

    // The first pass of a recording: raw video and PCM in AVI for cm_NoCompression and
    // cm_CompressAfterRecording; the chosen encoders (CompressionType deciding which
    // streams) for cm_CompressOnTheFly. ASF holds Windows Media streams only, so an ASF
    // recording is always compressed with avenc_wmv2 and avenc_wmav2; MP4 and Matroska
    // likewise with x264enc and AAC resp. Opus.
    static RecordingFormat firstPass(const CaptureSettings& settings);
    // The second pass of cm_CompressAfterRecording: as on the fly, into the chosen container.
    static RecordingFormat secondPass(const CaptureSettings& settings);
};

// The file branch of a pipeline: video from a tee (never dropping: it holds up to a few
// seconds, then holds up the source), audio from an audio source through the live level and
// balance, each through its encoder or raw chain into the muxer and the file. Frames the
// source never delivered are filled in with the last one, so the picture keeps its sound.
class RecordingBranch {
public:
    // Names the file of a scene as its first frame reaches the file: scene counts from 0,
    // recorded is that frame's recording date (invalid when the frame does not say).
    // Streaming thread.
    using SceneFileNamer = std::function<QString(int scene, const QDateTime& recorded)>;
    // Before build, for untouched DV: a new file begins at each new scene of the tape (and
    // where the stream's format changes), each named by namer; the cut falls between two
    // frames, so every frame goes into exactly one file, once. The files' INFO chunk carries
    // the scene's recording date.
    void setSceneSplitting(SceneFileNamer namer) { m_sceneNamer = std::move(namer); }
    bool splitsScenes() const { return bool(m_sceneNamer); }
    // Scenes cut so far (the files begun after the first).
    int scenesCut() const;
    // Before build, for untouched DV: only the frames of the tape's recorded part, played
    // forward, go into the file, with their sound (see TapeFrameGate); blank tape and a stopped
    // or paused tape's frames stay out. The file then ends with the tape's last recorded frame
    // that came, not at the moment of the stop.
    void setTapeFramesOnly(bool on) { m_tapeFramesOnly = on; }
    // Frames left out so far.
    qint64 tapeFramesLeftOut() const { return m_tapeGate.framesLeftOut(); }
    // UI thread, as the pipeline is taken down (after the end of the stream, or at a fault):
    // the scene files are closed for good. Taken down with the rest, the splitter would be
    // brought up again on the way and open its last file anew, empty.
    void closeSceneFiles();
    // The same, before the end of the stream is sent: the files are held out of the
    // pipeline's state changes, and the pipeline's own teardown closes them first.
    void holdSceneFiles();
    struct Scenes; // shared with the splitter's streaming threads

    // Adds the branch to the pipeline: video from videoFrom's pad videoPad (a tee's request
    // template, a ghost pad; null for any), sound from audioFrom's pad audioPad; audioFrom
    // may be null (no sound recorded). False with a reason when an element is missing or
    // will not link.
    bool build(GstBin* pipeline, GstElement* videoFrom, const char* videoPad, GstElement* audioFrom,
               const char* audioPad, const RecordingFormat& format, const CaptureSettings& settings,
               const QString& fileName, QString* error);

    // Before build: the sound is measured for the sound level meter (a level element after
    // the input level and balance, whose measurements go to the bus).
    void setSoundMeter(bool on) { m_soundMeter = on; }

    // Any thread: level 0..65535 (32768 is unity gain, 65535 about +6 dB), balance
    // -32768..32767 (full left .. full right).
    void setAudioLevel(int level, int balance);

    // Running time (ns) of the first video frame that reached the file branch; -1 before.
    qint64 videoStart() const { return m_alignment->videoStart.load(); }
    // Running time (ns) of the end of the newest video frame that reached the file branch.
    qint64 videoEnd() const { return m_alignment->videoEnd.load(); }

    // Any thread, before the end of the stream: the running time (ns) the recording stops at;
    // the picture is carried on to it.
    void setEnd(qint64 runningTime) {
        if (!m_tapeGate.isAttached())
            m_filler.setEnd(runningTime);
    }
    // Frames repeated where the source's frames did not come.
    qint64 framesRepeated() const { return m_filler.framesAdded(); }
    // Of them, those repeated up to the stop (a stall still under way then).
    qint64 framesRepeatedAtEnd() const { return m_filler.framesAddedAtEnd(); }

    // True when object is one of the branch's elements or inside one.
    bool contains(GstObject* object) const;
    // Seconds the room for an MP4 file's index still lasts; -1 for other files. Any thread.
    qint64 indexRoomLeft() const;

    static double gainOf(int level);
    static double panoramaOf(int balance);

private:
    // AVI stores no start times: a stream that starts later than the other would play out
    // of step by the difference (a source's first frame can take half a second while the
    // sound already runs). Sound before the first frame of video is left out.
    struct Alignment {
        std::atomic<qint64> videoStart{-1};
        std::atomic<qint64> videoEnd{-1};
        std::atomic<bool> audioStarted{false};
        std::atomic<bool> soundInVideoStream{false};
        // Running time (ns) of the end of the newest sound that entered the branch.
        std::atomic<qint64> audioEnd{-1};
    };
    static GstPadProbeReturn onVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn onAudio(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    bool buildSplitter(GstBin* pipeline, ElementChain& videoQueue, bool withSound, QString* error,
                       GstElement** mux);
    static GstPadProbeReturn onSceneFrame(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    std::shared_ptr<Alignment> m_alignment = std::make_shared<Alignment>();
    SceneFileNamer m_sceneNamer;
    GstElement* m_sceneFiles = nullptr; // the splitter's bin, owned by the pipeline
    std::shared_ptr<Scenes> m_scenes;
    PadProbe m_sceneProbe;
    std::vector<PadProbe> m_formatProbes; // on the scene muxer's pads
    PadProbe m_videoProbe;
    PadProbe m_audioProbe;
    FrameGapFiller m_filler;
    bool m_tapeFramesOnly = false;
    TapeFrameGate m_tapeGate;
    QList<GstElement*> m_elements;    // owned by the pipeline
    GstElement* m_volume = nullptr;   // owned by the pipeline
    GstElement* m_muxer = nullptr;    // owned by the pipeline; null for scene files
    GstElement* m_panorama = nullptr; // owned by the pipeline
    bool m_soundMeter = false;
};
