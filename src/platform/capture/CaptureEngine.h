#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/capture/settings/CaptureTypes.h"
#include "platform/capture/settings/SoundLevels.h"
#include "platform/devices/DeviceProperties.h"
#include "platform/devices/TVTuner.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;
class VideoDisplay;

// The capture engine: device enumeration and selection, preview, recording with automatic
// file names, compression after recording, frame capture and bursts, the overlay stage and
// the player, each on a GStreamer pipeline of its own.
//
// Every public method is called on the thread that owns the engine (the UI thread). Every
// signal is emitted on that thread too (the bus is read there and streaming-thread work is
// queued to it), except the per-frame drawing handler set with setOnFrameOverlayUsingDC,
// which runs on the streaming thread.
class CaptureEngine : public QObject {
    Q_OBJECT
public:
    // When the engine does its GStreamer set-up (loading the plugin registry, listing the
    // devices and encoders): at once, or, for a program that shows its window first, on a
    // worker thread started by BeginStartUp.
    enum class StartUp { Now, Deferred };

    explicit CaptureEngine(QObject* parent = nullptr, StartUp startUp = StartUp::Now);
    ~CaptureEngine() override;

    // ---- Deferred set-up ----
    // Starts the set-up on a worker thread; OnStartedUp follows on the owner's thread. Does
    // nothing once the set-up has begun or is done.
    void BeginStartUp();
    // Finishes the set-up here and now, waiting for the worker when one runs; every call
    // that needs GStreamer or the device list comes through it, so calling early is safe.
    void FinishStartUp();
    bool IsStartedUp() const;

    // ---- Settings (Capture.ini and the settings dialogs) ----
    const CaptureSettings& settings() const;
    // Applies a changed record; effects, overlay text and audio level change live.
    void setSettings(const CaptureSettings& settings);

    QString StoragePath() const; // folder with a trailing "/"
    // Where each recording and second pass notes its files while it runs, so that one cut off
    // by a killed process or a power cut can be finished at the next start (CrashRecovery).
    // Empty (the default) notes nothing.
    void setJournalFolder(const QString& folder);
    void setStoragePath(const QString& path);
    // The folder that holds every storage folder; the journal notes it with each entry, and
    // recovery touches nothing outside it. Unset, the storage folder stands for it.
    void setStorageRoot(const QString& root);

    // ---- Devices ----
    // Enumerates once (V4L2, FireWire, audio sources, and the simulated devices when
    // asked for with --test-devices or KAVORI_TEST_DEVICES=1). Called lazily by the
    // accessors; call again to refresh.
    void refreshDevices();
    int VideoDevicesCount() const;
    QString VideoDeviceName(int index) const;
    int VideoDeviceIndex(const QString& name) const; // -1 when no device has that name
    int AudioDevicesCount() const;
    QString AudioDeviceName(int index) const;
    int AudioDeviceIndex(const QString& name) const; // -1 when no device has that name

    int VideoDevice() const;        // -1 for none
    void setVideoDevice(int index); // a change while previewing rebuilds the preview
    int AudioDevice() const;        // -1 for none
    void setAudioDevice(int index);

    bool IsDVCamcorder() const;      // the selected video device is a DV camcorder
    bool IsTVTunerAvailable() const; // the selected video device has a tuner
    bool IsTVAudio() const;          // the selected audio device is a TV card's audio

    // The stream size asked of the video device; empty for the device's own. Takes effect
    // at the next start of a stream.
    QSize VideoSize() const;
    void setVideoSize(const QSize& size);

    // ---- Device control: the selected video device's inputs, formats and controls ----
    // (CaptureEngineDevices.cpp). Lists are empty, or hold only "default", for a device
    // without a V4L2 node (a DV camcorder). A change that needs a new stream format (input,
    // standard, size, subtype, frame rate) restarts a running preview; controls change live.
    // While recording such changes are refused.
    bool HasVideoInputs() const;        // more than one video input to choose from
    bool HasAnalogVideoDecoder() const; // analogue standards to choose from
    bool HasCameraControls() const;
    bool HasVideoQualityControls() const;
    QStringList VideoInputs() const;
    int VideoInput() const;         // -1 when the device has none
    void setVideoInput(int index);  // ignores an index out of range
    QStringList VideoSizes() const; // "default", then the device's sizes ("640x480")
    int VideoSizeIndex() const;
    void setVideoSizeIndex(int index);
    QStringList VideoSubtypes() const; // "default", then the device's pixel formats
    int VideoSubtype() const;
    void setVideoSubtype(int index);
    quint32 VideoPixelFormat() const; // the chosen V4L2 pixel format, 0 for the default
    QStringList AnalogVideoStandards() const;
    int AnalogVideoStandard() const; // 0 when the device reports none
    void setAnalogVideoStandard(int index);
    double CurrentFrameRate() const;
    void setFrameRate(double fps); // ignores negative rates; a DV camcorder keeps its own
    // The inputs of the selected audio device: a sound card's own (its mixer's "Mic", "Line"
    // ...), or the video card's audio inputs when the sound comes with the video card (TV card
    // audio, or no audio device of its own). A card that stops answering, or refuses the
    // choice, reads as none (-1) or is refused (false, logged; LastDeviceError says why).
    QStringList AudioInputs() const;
    int AudioInput() const;        // -1 when none is chosen or the card does not answer
    bool setAudioInput(int index); // ignores negative indexes
    int AudioInputLevel() const;
    void setAudioInputLevel(int level); // in AudioInputLevelRange, else ignored
    int AudioInputBalance() const;
    void setAudioInputBalance(int balance); // in AudioInputBalanceRange, else ignored

    // Camera control (0 pan, 1 tilt, 2 roll, 3 zoom, 4 exposure, 5 iris, 6 focus) and video
    // quality (0 brightness ... 9 gain) of the selected device. A value out of range, or one
    // the driver refuses, is not applied (false; LastDeviceError says why).
    TDeviceProperty CameraControl(int number) const;
    bool SetCameraControl(int number, int value);
    bool CameraControlAuto() const;
    void setCameraControlAuto(bool on);
    TDeviceProperty VideoQuality(int number) const;
    bool SetVideoQuality(int number, int value);
    bool VideoQualityAuto() const;
    void setVideoQualityAuto(bool on);
    // Every control of the device, for the device's own controls page; null without one.
    V4L2Device* DeviceControls() const;
    QString LastDeviceError() const;

    // ---- TV tuner (input type 0 cable, 1 antenna) ----
    int TVInputType() const;
    void setTVInputType(int type); // ignores values other than 0 and 1
    int TVCountryCode() const;
    void setTVCountryCode(int code);
    int TVChannel() const;
    void setTVChannel(int channel); // tunes when a tuner is present and no scan runs
    bool TVUseFrequencyOverrides() const;
    void setTVUseFrequencyOverrides(bool on);
    // Per country code and input type; -1 removes the channel's override; a frequency of
    // 0 Hz is refused. The current channel is tuned again afterwards.
    bool SetTVFrequencyOverride(int channel, int frequency);
    void ClearTVFrequencyOverrides();
    int TVFrequencyOverride(int channel) const; // -1 when none
    bool StartTVChannelScan();
    bool StopTVChannelScan();
    bool IsTVChannelScanning() const;

    // ---- Activities ----
    bool StartPreview(); // true when previewing afterwards
    void StopPreview();
    bool StartRecording(); // names the file in StoragePath and records
    void StopRecording();
    void StopPlayer();
    bool Stop(); // true when something was running; ends a burst that has begun
    bool IsPreviewing() const;
    bool IsRecording() const;
    bool IsReencoding() const;
    // A running second pass fails at once: OnReencodingCompleted with failure follows before
    // this returns, the source stays and the incomplete destination goes.
    void CancelReencoding();
    // A first pass the program keeps after its second pass failed, under the name it keeps it
    // by: when its muxer could not finish it (the disk filled up before the index was
    // written), it is noted in the journal, so the next start gives it its index once there is
    // room. Nothing is noted for a finished file. UI thread.
    void KeepUnfinished(const QString& file);
    bool IsPlayerOpened() const;
    QString RecordingFileName() const; // the file being recorded, else empty
    qint64 RecordingTime() const;      // 100 ns units recorded so far, 0 when not recording
    // The running recording's length and lost frames; after it ended, those of the last
    // recording (not recording) until the next one starts. Cheap: the program polls it.
    RecordingStatus recordingStatus() const;
    // Frames the running stream has not decoded or drawn because nothing but the screen
    // needed them while the picture was out of sight (display()->isShown() false).
    qint64 PicturesSkippedUnseen() const;

    // ---- Sound level meter ----
    // While sound recording is on (and an audio device is chosen), the preview and the
    // recording measure the sound where the file takes it, after the input level and
    // balance, and report it about twenty times a second with OnSoundLevels. Off (it is on
    // unless turned off), or with sound recording off, nothing is measured. A change takes
    // effect with the next stream; a running preview starts again with it.
    bool SoundLevelMeter() const;
    void setSoundLevelMeter(bool on);
    // The last levels measured; none while nothing is metered.
    SoundLevels soundLevels() const;

    // ---- Room on the disk ----
    // Bytes this process may still write on the disk of StoragePath; -1 when unknown.
    qint64 StorageFreeSpace() const;
    // Bytes a second a recording started now with the chosen device and settings would
    // write: exact for raw pictures and PCM sound, an estimate where a codec decides.
    double ExpectedRecordingRate() const;
    // The longest an MP4 recording's index is kept room for (seconds of index at the muxer's
    // reckoning; it is otherwise chosen from the disk's room, an hour to four): a recording that
    // would outlast the room stops by itself, whole, with RecordingFault::WriteFailed. For tests of
    // that limit.
    void setLongestIndexReserve(qint64 seconds);

    // ---- Frames to files ----
    TFrameGrabber FrameGrabber() const;
    void setFrameGrabber(TFrameGrabber grabber);
    // Accepted when a stream runs (or will run for an armed burst); the file arrives with
    // OnFrameCaptureCompleted. An empty name takes an automatic name in the StoragePath of
    // the moment the frame is taken (each frame of a burst too). Pictures go only into an
    // absolute folder: a request for an empty or relative one is refused, and a frame that
    // finds one writes nothing; both raise OnFrameCaptureCompleted with failure and no name,
    // as does a frame dropped because the writer is MaxQueuedFrames behind.
    bool CaptureFrameTo(TFrameCaptureDest dest, const QString& fileName = QString());
    TFrameCaptureDest BurstType() const;
    void setBurstType(TFrameCaptureDest dest);
    bool BurstMode() const;
    void setBurstMode(bool on); // takes BurstCount frames, then turns itself off
    // Snapshot frames dropped so far because the writer was too far behind.
    qint64 DroppedFrameCaptures() const;

    // The next automatic name for an extension ("avi", "asf", "jpg", "bmp") in StoragePath;
    // never the name of an existing file; empty when StoragePath is not an absolute folder.
    QString NextAutoFileName(const QString& extension);

    // ---- Display ----
    VideoDisplay* display() const; // the frames to show; painted by VideoWidget
    bool Display_FullScreen() const;
    void setDisplay_FullScreen(bool on);

    // ---- Overlay stage ----
    // Called on the streaming thread for every frame after the effects, before the tee,
    // with a painter on the frame in frame pixel coordinates; valid only during the call.
    // area: where the handler draws, when known (its drawing is clipped to it), which spares
    // frames that are not RGB a search of the whole frame for what it drew; null: anywhere.
    using FrameOverlayHandler = ::FrameOverlayHandler;
    void setOnFrameOverlayUsingDC(FrameOverlayHandler handler, QRect area = QRect());

    // ---- Encoders ----
    int VideoCompressorsCount() const;
    QString VideoCompressorName(int index) const;
    int AudioCompressorsCount() const;
    QString AudioCompressorName(int index) const;

    // ---- Player ----
    QString PlayerFileName() const;
    void setPlayerFileName(const QString& fileName);
    // The same by the file's native bytes (a name that is not UTF-8).
    void setPlayerFile(const QByteArray& nativePath);
    bool OpenPlayer(); // opens PlayerFileName; starts it (AutoStartPlayer)
    bool RunPlayer();  // play; resumes; a clip at its end starts again
    bool PausePlayer();
    bool RunPlayerBackwards();
    bool FastForwardPlayer(); // PlayerFastSeekSpeedRatio times
    bool RewindPlayer();
    bool setPlayerFramePosition(qint64 position100ns);
    qint64 PlayerDuration() const;      // 100 ns units, 0 when unknown
    qint64 PlayerFramePosition() const; // 100 ns units

    // ---- DV transport ----
    // Sends the DV command menu's command (0 play ... 15 play slowest reverse) to the
    // selected camcorder's tape transport; false when the device has none, the index is out
    // of range, or the camcorder refused. Nothing else changes.
    bool SendDVCommand(int commandIndex);
    // The transport as last read back from the camcorder (read every half second while a DV
    // device streams, and after every command): its mode ("play", "stop", "fast forward",
    // ...; empty when unknown) and its time code ("hh:mm:ss:ff", empty when unknown): the
    // time code of the frames arriving while they carry one, else the transport's.
    QString DVTransportState() const;
    QString DVTimeCode() const;
    // What the frames arriving from a DV camcorder say, read from each frame's subcode as it
    // comes (empty, invalid or -1 when no DV stream runs or its frames do not say): the time
    // code ("hh:mm:ss:ff"), the date and time the frame was recorded (UTC as the camcorder's
    // clock read), and how long ago (ms) the last frame with a time code came.
    QString DVFrameTimeCode() const;
    // The camcorder has reported that its tape ran to the end (as last read back).
    bool DVTapeAtEnd() const;
    QDateTime DVFrameRecordingTime() const;
    qint64 DVMsSinceTimeCode() const;
    // The files the running recording has begun so far: more than one when it cuts a file at
    // each new scene of the tape (DV_SplitScenes); after it ended, those of the last one.
    int DVScenesRecorded() const;
    // For the recordings started from now on: a native DV recording takes only the frames of
    // the tape's recorded part as it plays forward (a whole tape digitised unattended); blank
    // tape and the frames of a stopped or paused tape stay out of its files. Off by default.
    void setDVTapeFramesOnly(bool on);
    // The running recording's source delivers its frames: the moment a tape may start to
    // play into it (a recording by scenes is announced only with its first file).
    bool IsRecordingStreaming() const;
    // Damaged DIF blocks the DV source sent in the running stream, or in the last recording
    // after it ended; they are recorded as they came.
    qint64 DVBrokenBlocks() const;
    // Whether the running recording stores the source's own frames untouched (native DV,
    // or a camera's JPEG pictures).
    bool IsRecordingUntouched() const;

signals:
    // The deferred set-up is done (after BeginStartUp, or FinishStartUp called before the
    // worker was done).
    void OnStartedUp();
    void OnPreviewStarted();
    void OnRecordingStarted(const QString& FileName);
    void OnRecordingCompleted(const QString& FileName, bool Success);
    // The recording could not start: no file is left behind (FileName is the name it would
    // have had). Raised before the OnRecordingCompleted that reports the failure (and before
    // OnDeviceLost when the device failed as the stream began).
    void OnRecordingStartFailed(const QString& FileName, RecordingFault Fault);
    // A running recording ended by itself; the file is finalised and holds RecordedTime
    // (100 ns units). Raised before OnDeviceLost and OnRecordingCompleted.
    void OnRecordingFault(const QString& FileName, RecordingFault Fault, qint64 RecordedTime);
    void OnReencodingStarted(const QString& SourceFile, const QString& DestFile);
    void OnReencodingProgress(const TReencodingProgress& ProgressInfo);
    // The second pass failed (also when it could not start): why, as a fault where one fits
    // (DiskFull, WriteFailed, FormatRefused; else None) and in the engine's words. Raised
    // before the OnReencodingCompleted that reports the failure; SourceFile is still there.
    void OnReencodingFailed(const QString& SourceFile, const QString& DestFile,
                            RecordingFault Fault, const QString& Reason);
    void OnReencodingCompleted(const QString& SourceFile, const QString& DestFile, bool Success);
    void OnFrameCaptureCompleted(const QString& FileName, TFrameCaptureDest DestType, bool Success);
    void OnPlayerOpened();
    void OnPlayerEndOfStream();
    // The opened file cannot be played on (damaged, no decoder); no end of stream follows.
    void OnPlayerError(const QString& message);
    void OnPlayerPositionChanged(qint64 position100ns, qint64 duration100ns);
    void OnDeviceLost();
    void OnTVChannelScanStarted(int MinChannel, int MaxChannel);
    void OnTVChannelSelected(const TTVChannelInfo& ChannelInfo);
    void OnTVChannelScanCompleted();
    void OnLog(const QString& message); // the engine's own log; the program shows nothing
    // A recording or second pass whose files could not be noted in the recovery journal: it
    // goes on, but a crash would leave it unrepaired. folder is the journal's.
    void OnJournalFailed(const QString& folder, const QString& reason);
    void OnDisplayFullScreenChanged(bool on);
    // New sound levels of the running stream; empty levels when the stream with metered
    // sound has ended.
    void OnSoundLevels(const SoundLevels& levels);
    // A recording that cuts a file at each new scene has finished one scene's file and goes on
    // in the next: first OnSceneFileCompleted for the finished file, then OnSceneFileStarted
    // for the new one. The last file ends with OnRecordingCompleted, which names it.
    void OnSceneFileCompleted(const QString& FileName);
    void OnSceneFileStarted(const QString& FileName);
    // The camcorder's transport mode or time code changed.
    void OnDVTransportChanged(const QString& state, const QString& timeCode);

private:
    class Private;
    std::unique_ptr<Private> d;
};
