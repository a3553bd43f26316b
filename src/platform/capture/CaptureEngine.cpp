/*
 * Implements the engine's construction, deferred GStreamer set-up, settings, device listing and
 * selection, display, overlay and encoder queries, with all state kept in the Private object.
 * Set-up runs either in the constructor (StartUp::Now) or on a worker thread through BeginStartUp,
 * whose result FinishStartUp adopts on the owner's thread. Device queries reach refreshDevices
 * lazily through ensureDevices. Changes to settings, the display target and the overlay handler
 * are passed to the preview and recording pipelines, whichever of them exist.
 */
#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"
#include "platform/capture/output/Containers.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/devices/simulated/SimulatedDevices.h"

#include <QDir>
#include <QFileInfo>

// Every helper gets the engine as its QObject parent. The disk-room timer only gets its 3 s
// interval here and is not started.
CaptureEngine::Private::Private(CaptureEngine* owner) : q(owner) {
    display = new VideoDisplay(q);
    grabber = new SnapshotGrabber(&namer, q);
    reencoder = new Reencoder(q);
    tuner = new TVTuner(q);
    transportPoller = new TapeStatusPoller(q);
    QObject::connect(transportPoller, &TapeStatusPoller::statusRead, q,
                     [this](const TapeStatus& status) { applyTapeStatus(status); });
    diskRoomTimer = new QTimer(q);
    diskRoomTimer->setInterval(3000);
    QObject::connect(diskRoomTimer, &QTimer::timeout, q, [this] { sampleDiskRoom(); });
}

CaptureEngine::Private::~Private() {
    // Every stop path finishes the file; destruction is one of them.
    if (recording)
        stopRecording();
    if (preview)
        stopPreview();
    // The player's streaming threads push to the display: they end before it goes.
    playerGrabProbe.remove();
    delete player;
    // Cleared after deletion so that nothing run later in this destructor sees a dangling player.
    player = nullptr;
    delete reencoder; // abandons an unfinished second pass, keeping its source
    reencoder = nullptr;
    grabber->cancelBurst();
    grabber->waitForWriter();
}

void CaptureEngine::Private::log(const QString& message) {
    emit q->OnLog(message);
}

namespace {

// Worker thread: the costly part of the set-up, with no engine state touched.
DeviceList startUpWork() {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    EncoderRegistry::videoEncoders();
    EncoderRegistry::audioEncoders();
    DeviceList devices = enumerateCaptureDevices();
    SimulatedDevices::appendTo(devices);
    return devices;
}

} // namespace

CaptureEngine::CaptureEngine(QObject* parent, StartUp startUp)
    : QObject(parent), d(std::make_unique<Private>(this)) {
    // With StartUp::Now only GStreamer is initialised; the device list is still filled lazily on
    // first use.
    if (startUp == StartUp::Now) {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        d->startedUp = true;
    }
    // Registered so that these types can travel through signals and queued connections.
    qRegisterMetaType<TReencodingProgress>();
    qRegisterMetaType<TFrameCaptureDest>();
    qRegisterMetaType<RecordingFault>();
    connect(d->grabber, &SnapshotGrabber::frameWritten, this,
            [this](const QString& file, TFrameCaptureDest dest, bool ok) {
                emit OnFrameCaptureCompleted(file, dest, ok);
            });
    // A finished burst clears the flag that BurstMode reports.
    connect(d->grabber, &SnapshotGrabber::burstFinished, this, [this] { d->burstMode = false; });
    connect(d->grabber, &SnapshotGrabber::log, this, &CaptureEngine::OnLog);
    connect(d->display, &VideoDisplay::targetSizeChanged, this, [this](const QSize& size) {
        if (d->preview)
            d->preview->setDisplayTarget(size);
        if (d->recording)
            d->recording->setDisplayTarget(size);
    });
    connect(d->reencoder, &Reencoder::log, this, &CaptureEngine::OnLog);
    connect(d->tuner, &TVTuner::log, this, &CaptureEngine::OnLog);
    connect(d->tuner, &TVTuner::scanStarted, this, &CaptureEngine::OnTVChannelScanStarted);
    connect(d->tuner, &TVTuner::channelSelected, this, &CaptureEngine::OnTVChannelSelected);
    connect(d->tuner, &TVTuner::scanCompleted, this, &CaptureEngine::OnTVChannelScanCompleted);
    connect(d->reencoder, &Reencoder::progress, this,
            [this](int percent, qint64 done, qint64 total) {
                // Falls back to 30 fps when the settings give none. done and total are converted
                // as nanoseconds: 2.5e9 ns at 25 fps gives 62.5 + 0.5, truncated to 63 frames.
                const double fps = d->settings.FrameRate > 0 ? d->settings.FrameRate : 30.0;
                TReencodingProgress info;
                info.Percent = percent;
                info.FramesDone = qint64(done / 1e9 * fps + 0.5);
                info.FramesTotal = qint64(total / 1e9 * fps + 0.5);
                emit OnReencodingProgress(info);
            });
    connect(d->reencoder, &Reencoder::failed, this, &CaptureEngine::OnReencodingFailed);
    connect(d->reencoder, &Reencoder::completed, this,
            [this](const QString& source, const QString& destination, bool success) {
                // The second pass writes its index at the end; players like it first.
                if (success && Containers::fromExtension(QFileInfo(destination).suffix()) == rm_MP4)
                    d->tightenMp4(destination);
                // The name is released whether the pass succeeded or not.
                d->namer.release(destination);
                emit OnReencodingCompleted(source, destination, success);
                // After the program has put the files in their final place.
                d->journal.remove(d->secondPassEntry);
                d->secondPassEntry.clear();
            });
}

CaptureEngine::~CaptureEngine() {
    // The worker's lambda writes into d, so it must have ended before the unique_ptr destroys
    // Private after this body.
    if (d->startUpThread) {
        d->startUpThread->wait();
        delete d->startUpThread;
        d->startUpThread = nullptr;
    }
}

void CaptureEngine::BeginStartUp() {
    // At most one worker: a second call while it runs, or after set-up, does nothing.
    if (d->startedUp || d->startUpThread)
        return;
    d->startUpThread = QThread::create([this] { d->startUpDevices = startUpWork(); });
    d->startUpThread->setObjectName(QStringLiteral("kavori-startup"));
    // Delivered on the engine's thread once the worker has ended.
    connect(d->startUpThread, &QThread::finished, this, &CaptureEngine::FinishStartUp);
    d->startUpThread->start();
}

void CaptureEngine::FinishStartUp() {
    if (d->startedUp)
        return;
    if (d->startUpThread) {
        d->startUpThread->wait();
        delete d->startUpThread;
        d->startUpThread = nullptr;
    } else {
        // Without a worker (BeginStartUp never called) the same work runs synchronously on this
        // thread.
        d->startUpDevices = startUpWork();
    }
    d->startedUp = true;
    // When refreshDevices has already listed the devices, that list is kept and the worker's is
    // dropped.
    if (!d->devicesListed) {
        d->devices = std::move(d->startUpDevices);
        d->devicesListed = true;
        d->openDeviceControls();
        d->openAudioControls();
    }
    // Cleared in both cases so the worker's list is not kept around.
    d->startUpDevices = DeviceList();
    emit OnStartedUp();
}

bool CaptureEngine::IsStartedUp() const {
    return d->startedUp;
}

// ---- Settings ----

const CaptureSettings& CaptureEngine::settings() const {
    return d->settings;
}

void CaptureEngine::setSettings(const CaptureSettings& settings) {
    // The record is stored first, so the tuner sync and the pipelines all work from the new
    // values.
    d->settings = settings;
    d->syncTuner();
    for (CapturePipeline* p : {d->preview.get(), d->recording.get()}) {
        if (p)
            p->applySettings(settings);
    }
    for (CapturePipeline* p : {d->preview.get(), d->recording.get()}) {
        if (p)
            p->setAudioLevel(settings.AudioInputLevel, settings.AudioInputBalance);
    }
    d->followMeteredSound();
}

void CaptureEngine::setJournalFolder(const QString& folder) {
    d->journal = RecoveryJournal(folder);
}

QString CaptureEngine::StoragePath() const {
    return d->storagePath;
}

void CaptureEngine::setStoragePath(const QString& path) {
    d->storagePath = path;
    // e.g. "/rec" becomes "/rec/"; an empty path stays empty, and the grabber gets the same
    // string.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        d->storagePath += QLatin1Char('/');
    d->grabber->setFolder(d->storagePath);
}

void CaptureEngine::setStorageRoot(const QString& root) {
    // cleanPath removes redundant separators and a trailing slash, e.g. "/data//x/" becomes
    // "/data/x".
    d->storageRoot = root.isEmpty() ? QString() : QDir::cleanPath(root);
}

QSize CaptureEngine::VideoSize() const {
    return d->videoSize;
}
void CaptureEngine::setVideoSize(const QSize& size) {
    d->videoSize = size;
}

// ---- Devices ----

void CaptureEngine::Private::ensureDevices() {
    ensureStarted();
    if (!devicesListed)
        q->refreshDevices();
}

const CaptureDevice* CaptureEngine::Private::videoDevice() const {
    // An index of -1 (none) or one beyond the list yields null, so callers test the pointer rather
    // than the index.
    return videoIndex >= 0 && videoIndex < devices.video.size() ? &devices.video[videoIndex]
                                                                : nullptr;
}

const CaptureDevice* CaptureEngine::Private::audioDevice() const {
    return audioIndex >= 0 && audioIndex < devices.audio.size() ? &devices.audio[audioIndex]
                                                                : nullptr;
}

void CaptureEngine::refreshDevices() {
    d->ensureStarted();
    // Names are taken before re-enumerating because indexes may shift between listings.
    const QString video = d->videoDevice() ? d->videoDevice()->name : QString();
    const QString audio = d->audioDevice() ? d->audioDevice()->name : QString();
    d->devices = enumerateCaptureDevices();
    SimulatedDevices::appendTo(d->devices);
    // Set before the lookups below, whose ensureDevices call would otherwise refresh again.
    d->devicesListed = true;
    // A refresh keeps the selection on the same devices when they are still there.
    d->videoIndex = video.isEmpty() ? d->videoIndex : VideoDeviceIndex(video);
    d->audioIndex = audio.isEmpty() ? d->audioIndex : AudioDeviceIndex(audio);
    if (d->videoIndex >= d->devices.video.size())
        d->videoIndex = -1;
    if (d->audioIndex >= d->devices.audio.size())
        d->audioIndex = -1;
    d->openDeviceControls();
    d->openAudioControls();
}

int CaptureEngine::VideoDevicesCount() const {
    d->ensureDevices();
    return int(d->devices.video.size());
}

QString CaptureEngine::VideoDeviceName(int index) const {
    d->ensureDevices();
    return index >= 0 && index < d->devices.video.size() ? d->devices.video[index].name : QString();
}

int CaptureEngine::VideoDeviceIndex(const QString& name) const {
    d->ensureDevices();
    for (int i = 0; i < d->devices.video.size(); ++i)
        if (d->devices.video[i].name == name)
            return i;
    return -1;
}

int CaptureEngine::AudioDevicesCount() const {
    d->ensureDevices();
    return int(d->devices.audio.size());
}

QString CaptureEngine::AudioDeviceName(int index) const {
    d->ensureDevices();
    return index >= 0 && index < d->devices.audio.size() ? d->devices.audio[index].name : QString();
}

int CaptureEngine::AudioDeviceIndex(const QString& name) const {
    d->ensureDevices();
    for (int i = 0; i < d->devices.audio.size(); ++i)
        if (d->devices.audio[i].name == name)
            return i;
    return -1;
}

int CaptureEngine::VideoDevice() const {
    return d->videoIndex;
}

void CaptureEngine::setVideoDevice(int index) {
    d->ensureDevices();
    // -1 is accepted as "no device"; any other out-of-range index is logged and changes nothing.
    if (index < -1 || index >= d->devices.video.size()) {
        d->log(QStringLiteral("no video device %1").arg(index));
        return;
    }
    if (index == d->videoIndex)
        return;
    d->videoIndex = index;
    d->openDeviceControls();
    // Only a running preview is rebuilt on the new device; a recording is left as it is.
    if (d->preview) {
        d->stopPreview();
        d->startPreview();
    }
    d->updateTransportPolling();
}

int CaptureEngine::AudioDevice() const {
    return d->audioIndex;
}

void CaptureEngine::setAudioDevice(int index) {
    d->ensureDevices();
    if (index < -1 || index >= d->devices.audio.size()) {
        d->log(QStringLiteral("no audio device %1").arg(index));
        return;
    }
    if (index == d->audioIndex)
        return;
    d->audioIndex = index;
    d->openAudioControls();
    // Unlike a video change, this never restarts the preview.
    d->followMeteredSound();
}

bool CaptureEngine::IsDVCamcorder() const {
    d->ensureDevices();
    return d->videoDevice() && d->videoDevice()->kind == DeviceKind::DVCamcorder;
}

bool CaptureEngine::IsTVTunerAvailable() const {
    d->ensureDevices();
    return d->videoDevice() && d->videoDevice()->kind == DeviceKind::TVTuner;
}

bool CaptureEngine::IsTVAudio() const {
    d->ensureDevices();
    return d->audioDevice() && d->audioDevice()->kind == DeviceKind::TVAudio;
}

// ---- Display ----

VideoDisplay* CaptureEngine::display() const {
    return d->display;
}

bool CaptureEngine::Display_FullScreen() const {
    return d->fullScreen;
}

void CaptureEngine::setDisplay_FullScreen(bool on) {
    // The signal fires only on an actual change.
    if (on == d->fullScreen)
        return;
    d->fullScreen = on;
    emit OnDisplayFullScreenChanged(on);
}

// ---- Overlay stage ----

void CaptureEngine::setOnFrameOverlayUsingDC(FrameOverlayHandler handler, QRect area) {
    // Kept in Private as well as passed to the pipelines that exist now.
    d->overlayHandler = std::move(handler);
    d->overlayArea = area;
    for (CapturePipeline* p : {d->preview.get(), d->recording.get()}) {
        if (p)
            p->setFrameOverlayHandler(d->overlayHandler, area);
    }
}

// ---- Encoders ----

int CaptureEngine::VideoCompressorsCount() const {
    d->ensureStarted();
    return int(EncoderRegistry::videoEncoders().size());
}

QString CaptureEngine::VideoCompressorName(int index) const {
    const auto& list = EncoderRegistry::videoEncoders();
    // An index out of range gives an empty name.
    return index >= 0 && index < list.size() ? list[index].displayName : QString();
}

int CaptureEngine::AudioCompressorsCount() const {
    d->ensureStarted();
    return int(EncoderRegistry::audioEncoders().size());
}

QString CaptureEngine::AudioCompressorName(int index) const {
    const auto& list = EncoderRegistry::audioEncoders();
    return index >= 0 && index < list.size() ? list[index].displayName : QString();
}
