#pragma once

#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/AutoFileNamer.h"
#include "platform/capture/output/DiskRoom.h"
#include "platform/capture/output/Reencoder.h"
#include "platform/capture/output/SnapshotGrabber.h"
#include "platform/capture/output/SoundMeter.h"
#include "platform/capture/pipeline/CapturePipeline.h"
#include "platform/capture/player/PlayerPipeline.h"
#include "platform/devices/DeviceEnumerator.h"
#include "platform/devices/MixerCaptureInputs.h"
#include "platform/devices/V4L2FormatChoice.h"
#include "platform/devices/tape/TapeStatusPoller.h"
#include "platform/devices/tape/TapeTransport.h"
#include "platform/recovery/RecoveryJournal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

class VideoDisplay;

// The engine's state, shared by its source files (devices, streams, frames, player). Lives
// on the UI thread.
class CaptureEngine::Private {
public:
    explicit Private(CaptureEngine* q);
    ~Private();

    // Devices (CaptureEngine.cpp)
    void ensureDevices();
    const CaptureDevice* videoDevice() const;
    const CaptureDevice* audioDevice() const;

    // Device control (CaptureEngineDevices.cpp)
    void openDeviceControls(); // for the selected video device
    void openAudioControls();  // for the selected audio device
    // Where the audio input calls answer from: the audio device's own mixer, or the video
    // card's audio inputs when the sound comes with the video card; neither (both null) for
    // a sound card without a mixer.
    struct AudioInputSource {
        MixerCaptureInputs* mixer = nullptr;
        V4L2Device* card = nullptr;
    };
    AudioInputSource audioInputSource() const;
    // Runs change with the preview stopped around it when one runs; false while recording.
    bool restartingPreview(const std::function<void()>& change);
    void syncTuner(); // settings -> tuner, after a new settings record
    void tunerToSettings();

    // Streams (CaptureEngineStreams.cpp)
    bool startPreview();
    bool stopPreview();
    bool startRecording();
    // fault: what ends the recording, None for a stop on request (reason says more for the
    // log). A fault of the file side (a full disk) leaves nothing that could still finish
    // the file: the wait for the end of the stream is short then. A recording that faults
    // before it ran counts as one that did not start: its file goes.
    bool stopRecording(RecordingFault fault = RecordingFault::None,
                       const QString& reason = QString());
    // The start failed for fault: nothing is left of the file, the program hears why.
    bool failStart(RecordingFault fault, const QString& name, const QString& file,
                   const QString& reason);
    RecordingFault faultOf(CapturePipeline* pipeline, GstMessage* message) const;
    void onMessage(CapturePipeline* pipeline, GstMessage* message);
    void startSecondPass(const QString& source, const QString& destination);
    // Notes files being written in the recovery journal and returns the entry's name (empty
    // when the journal is off or fails); replacing names an entry replaced in one step.
    QString journalWrite(JournalEntry::Stage stage, const QString& file, const QString& finalName,
                         const QString& replacing = QString());
    PipelinePlan basePlan() const;
    // The sound a preview measures for the meter: the audio device's, when sound recording
    // is on, the meter is on and a recording would take its sound from that device.
    std::optional<CaptureDevice> meteredSound() const;
    // A preview measures the DV camcorder's own sound instead: the meter and sound recording
    // are on and a recording would be native DV, which takes that sound.
    bool meteredSourceSound() const;
    // The preview runs again when what it meters changed.
    void followMeteredSound();
    // A stream that may have had metered sound has ended: the meter goes blank, from the event
    // loop, unless a new stream measures meanwhile.
    void soundEnded();
    // UI thread, every few seconds while recording: the room left on the recording's disk.
    void sampleDiskRoom();
    // UI thread, after an MP4 recording stopped cleanly: its index goes right behind the file
    // type when the copy that takes costs no more than a second of the stop.
    void tightenMp4(const QString& file);
    // Whether a recording of the selected device with the current settings stores the
    // source's frames untouched.
    bool recordsUntouchedNow() const;
    // The pixel format the stream asks the device for: the one chosen, else the one the
    // "default" subtype stands for at the chosen size and frame rate (0: the device's own).
    quint32 streamPixelFormat() const;
    // Notes the size and subtype now chosen as the selected device's, in the settings.
    void rememberVideoFormat();

    // DV transport (CaptureEngineTransport.cpp)
    // The selected device's transport (one object while the device stays selected); null
    // without a tape transport.
    std::shared_ptr<TapeTransport> transport();
    void applyTapeStatus(const TapeStatus& status); // UI thread, as each reading arrives
    void updateTransportPolling();
    // The DV stream running now, if any.
    const CodedSourceStage* runningDVStage() const;

    // Events raised from inside a call reach the program afterwards, from the event loop,
    // as the program expects of a component that notifies through its timer.
    template <typename F> void post(F&& f) {
        QMetaObject::invokeMethod(q, std::forward<F>(f), Qt::QueuedConnection);
    }
    void log(const QString& message);

    CaptureEngine* q;
    CaptureSettings settings;
    QString storagePath;
    QString storageRoot; // clean, without a trailing "/"; empty when the program set none
    DeviceList devices;
    bool devicesListed = false;
    // Deferred set-up: the worker lists the devices into startUpDevices; the owner's thread
    // takes them when the worker has ended.
    bool startedUp = false;
    QThread* startUpThread = nullptr;
    DeviceList startUpDevices;
    void ensureStarted() { q->FinishStartUp(); }
    int videoIndex = -1;
    int audioIndex = -1;
    QSize videoSize;
    quint32 pixelFormat = 0;              // V4L2 fourcc chosen, 0 for the device's own
    std::unique_ptr<V4L2Device> controls; // of the selected video device, null without one
    std::unique_ptr<MixerCaptureInputs> audioMixer; // of the selected audio device, or null
    bool cameraAuto = false;
    bool qualityAuto = false;
    QString deviceError;
    TVTuner* tuner = nullptr; // child of q

    VideoDisplay* display = nullptr; // child of q
    AutoFileNamer namer;
    SnapshotGrabber* grabber = nullptr; // child of q
    Reencoder* reencoder = nullptr;     // child of q

    std::unique_ptr<CapturePipeline> preview;
    std::unique_ptr<CapturePipeline> recording;
    // The splitter of a recording that cuts a file at each new scene has opened or closed a
    // file (UI thread, from its bus message).
    void onSceneFile(const GstStructure* message);
    void catchUpSceneFiles();
    // The scene files the namer handed out, in order (written on the streaming thread).
    struct SceneLog {
        std::mutex lock;
        QStringList files;
    };
    std::shared_ptr<SceneLog> sceneLog = std::make_shared<SceneLog>();
    QString recordingName; // the name the program knows the recording by
    bool splitsScenes = false;
    bool tapeFramesOnly = false; // for the recordings to come
    int sceneFiles = 0;          // files the running (or last) recording has begun
    QString sceneFileClosed;     // the current file, when its close came before the next opened
    // The journal entries of scene files cut off but not yet told finished by the splitter,
    // by file: a crash while one is being finished leaves it noted for repair.
    QHash<QString, QString> closingEntries;
    QString recordingFile; // the file being written (a raw first pass has its own name)
    bool recordingAnnounced = false;
    // The running or last recording's lost frames, and the length the last one reached.
    std::shared_ptr<FrameDropCounts> drops = std::make_shared<FrameDropCounts>();
    qint64 lastRecordedTime = 0;
    qint64 longestIndexReserve = std::numeric_limits<qint64>::max();
    RecoveryJournal journal; // off until the program names its folder
    QString recordingEntry;  // the journal entries of the recording and of the second pass
    QString secondPassEntry; // in progress
    bool previewAnnounced = false;

    bool soundMeterOn = true;
    SoundMeter meter;
    DiskRoom diskRoom;
    QTimer* diskRoomTimer = nullptr; // child of q
    QElapsedTimer diskRoomClock;

    TFrameCaptureDest burstType = fc_JpegFile;
    bool burstMode = false;
    bool fullScreen = false;
    FrameOverlayHandler overlayHandler;
    QRect overlayArea;
    QByteArray playerFile;            // native bytes
    PlayerPipeline* player = nullptr; // child of q, made by the first OpenPlayer
    PadProbe playerGrabProbe;         // the frame grabber on the playing file's frames

    TapeStatusPoller* transportPoller = nullptr; // child of q
    std::shared_ptr<TapeTransport> tape;         // of tapeDevice
    QString tapeDevice;
    TapeStatus tapeStatus;
    qint64 lastBrokenBlocks = 0;

    static constexpr std::chrono::milliseconds recordingEndBound{10000};
    static constexpr std::chrono::milliseconds previewEndBound{2000};
    static constexpr std::chrono::milliseconds brokenFileEndBound{1000};
};
