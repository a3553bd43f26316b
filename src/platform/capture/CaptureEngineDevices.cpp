/*
 * Opens the chosen video device's V4L2 controls and the audio device's mixer, and answers the
 * engine's public calls about inputs, frame sizes, pixel formats, analogue standards, frame rate,
 * audio inputs, camera and picture properties and the TV tuner. Without open controls most getters
 * return an empty list, 0 or -1, and most setters log and do nothing. Calls that change the stream
 * format run through restartingPreview, which refuses while recording and otherwise stops and
 * restarts a running preview around the change. Size and subtype changes are then stored per
 * device name and restored when that device opens again. Tuner setters pass each change to the
 * tuner and copy its whole state back into the settings.
 */
#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"
#include "platform/devices/AlsaMixer.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualMixer.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"

#include <cmath>

// The device control half of the engine: everything here runs on the UI thread; the tuner's
// scan has a thread of its own inside TVTuner.

namespace {

// Shared, read-only descriptions of two property groups; every query below hands them the open
// controls to read, set or switch to automatic.
const DeviceProperties cameraSet(DevicePropertySet::CameraControl);
const DeviceProperties qualitySet(DevicePropertySet::VideoQuality);

// Writes a size as width, an x, then height, e.g. 640x480; the same text goes into the stored
// settings and the VideoSizes list, and is turned back into a size by splitting on the x.
QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

// The old controls are dropped first, so a device that cannot be opened leaves controls empty and
// every getter falls back to its empty answer. A simulated device takes its node from
// SimulatedDevices; a real one needs a node path and a file that actually opened.
void CaptureEngine::Private::openDeviceControls() {
    controls.reset();
    const CaptureDevice* device = videoDevice();
    std::shared_ptr<V4L2Node> node;
    if (device && device->source == CaptureDevice::Source::Simulated) {
        node = SimulatedDevices::node(device->simulated);
    } else if (device && !device->nodePath.isEmpty()) {
        auto file = std::make_shared<V4L2NodeFile>(device->nodePath);
        if (file->isOpen())
            node = file;
    }
    if (node)
        controls = std::make_unique<V4L2Device>(node);
    // The format chosen for this device before (also in an earlier run) comes back, as far
    // as the device still offers it; else the one chosen for the previous device stays only
    // when this one offers it too.
    const auto stored = device && controls ? settings.VideoFormats.constFind(device->name)
                                           : settings.VideoFormats.cend();
    // A stored subtype is matched against the formats the device still lists; "default", or a
    // format no longer offered, leaves pixelFormat at 0. A stored "default" size splits into one
    // part and gives an invalid size, the device's own; "1280x720" is kept only when the chosen
    // format still lists 1280x720.
    if (stored != settings.VideoFormats.cend()) {
        pixelFormat = 0;
        for (const V4L2PixelFormat& f : controls->pixelFormats())
            if (f.fourccText() == stored->subtype)
                pixelFormat = f.fourcc;
        const QStringList parts = stored->size.split(QLatin1Char('x'));
        const QSize size(parts.value(0).toInt(), parts.value(1).toInt());
        videoSize =
            parts.size() == 2 && controls->frameSizes(pixelFormat).contains(size) ? size : QSize();
    } else if (controls) {
        // Starts true when pixelFormat is 0, so "default" always counts as offered.
        bool formatOffered = !pixelFormat;
        for (const V4L2PixelFormat& f : controls->pixelFormats())
            formatOffered = formatOffered || f.fourcc == pixelFormat;
        if (!formatOffered)
            pixelFormat = 0;
        // With pixelFormat 0, frameSizes(0) gives every format's sizes, so a size survives when
        // any format offers it.
        if (videoSize.isValid() && !controls->frameSizes(pixelFormat).contains(videoSize))
            videoSize = QSize();
    } else if (!device || device->source != CaptureDevice::Source::Simulated) {
        pixelFormat = 0;
    }
    // Both flags are read back from the device on each open and are false without controls.
    cameraAuto = controls && cameraSet.readAuto(*controls);
    qualityAuto = controls && qualitySet.readAuto(*controls);
    // The tuner gets the node only when the device reports a tuner, else it is detached.
    tuner->setDevice(controls && controls->hasTuner() ? node : nullptr);
}

// Stores the current size and subtype under the device name; "default" stands for an invalid size
// or for a pixelFormat the device does not list.
void CaptureEngine::Private::rememberVideoFormat() {
    const CaptureDevice* device = videoDevice();
    if (!device)
        return;
    QString subtype = QStringLiteral("default");
    if (controls)
        for (const V4L2PixelFormat& f : controls->pixelFormats())
            if (f.fourcc == pixelFormat)
                subtype = f.fourccText();
    auto& formats = settings.VideoFormats;
    // A new name is added only after the entry at begin() has been erased once the map holds
    // MaxVideoFormats; an existing name is overwritten without erasing anything.
    if (!formats.contains(device->name) && formats.size() >= MaxVideoFormats)
        formats.erase(formats.begin());
    formats.insert(
        device->name,
        {videoSize.isValid() ? sizeText(videoSize) : QStringLiteral("default"), subtype});
}

// A simulated device gets its mixer from SimulatedDevices; a real one needs an ALSA card number of
// 0 or more. Otherwise audioMixer stays empty.
void CaptureEngine::Private::openAudioControls() {
    audioMixer.reset();
    const CaptureDevice* device = audioDevice();
    std::shared_ptr<MixerControls> mixer;
    if (device && device->source == CaptureDevice::Source::Simulated)
        mixer = SimulatedDevices::mixer(device->simulated);
    else if (device && device->alsaCard >= 0)
        mixer = std::make_shared<AlsaMixer>(device->alsaCard);
    if (mixer)
        audioMixer = std::make_unique<MixerCaptureInputs>(std::move(mixer));
}

// Picks the single object that answers audio-input calls: the first field is a mixer, the second
// the video card's controls, and at most one of them is set.
CaptureEngine::Private::AudioInputSource CaptureEngine::Private::audioInputSource() const {
    const CaptureDevice* device = audioDevice();
    // A sound card of its own answers for itself, also when it stops answering.
    if (device && device->kind != DeviceKind::TVAudio)
        return {audioMixer.get(), nullptr};
    // The sound comes with the video card: a TV card's sound device with capture inputs of
    // its own on its mixer chooses there, else the card picks its audio input over V4L2.
    if (audioMixer && !audioMixer->inputs().isEmpty())
        return {audioMixer.get(), nullptr};
    // controls may be empty here as well, and then neither source is set.
    return {nullptr, controls.get()};
}

// Returns false while recording, without calling change, and callers store a format only on true.
// The preview is stopped before the change and restarted after it, and only when one was running.
bool CaptureEngine::Private::restartingPreview(const std::function<void()>& change) {
    if (recording) {
        log(QStringLiteral("a recording runs: the stream format stays"));
        return false;
    }
    const bool wasPreviewing = preview != nullptr;
    if (wasPreviewing)
        stopPreview();
    // change runs also when no preview runs. Failures inside it are only logged, and the result is
    // still true.
    change();
    if (wasPreviewing)
        startPreview();
    return true;
}

// Pushes a setting into the tuner only where the two differ, so settings that already match cause
// no device calls. Then it copies the tuner back, so any value the tuner did not take is replaced
// in the settings by the tuner's own.
void CaptureEngine::Private::syncTuner() {
    if (tuner->countryCode() != settings.TVCountryCode)
        tuner->setCountryCode(settings.TVCountryCode);
    if (tuner->inputType() != settings.TVInputType)
        tuner->setInputType(settings.TVInputType);
    if (tuner->frequencyOverrides() != settings.TVFrequencyOverrides)
        tuner->setFrequencyOverrides(settings.TVFrequencyOverrides);
    if (tuner->useFrequencyOverrides() != settings.TVUseFrequencyOverrides)
        tuner->setUseFrequencyOverrides(settings.TVUseFrequencyOverrides);
    if (tuner->channel() != settings.TVChannel)
        tuner->setChannel(settings.TVChannel);
    tunerToSettings();
}

// After every tuner change the tuner's state is copied into the settings, also when the change
// failed.
void CaptureEngine::Private::tunerToSettings() {
    settings.TVCountryCode = tuner->countryCode();
    settings.TVInputType = tuner->inputType();
    settings.TVChannel = tuner->channel();
    settings.TVUseFrequencyOverrides = tuner->useFrequencyOverrides();
    settings.TVFrequencyOverrides = tuner->frequencyOverrides();
    // The simulated tuner receives the plan of the cable or aerial it is plugged into.
    SimulatedDevices::setTunerRegion(settings.TVCountryCode, settings.TVInputType);
}

// ---- What the device has ----

bool CaptureEngine::HasVideoInputs() const {
    // A single input offers no choice, so more than one is needed.
    return d->controls && d->controls->inputs().size() > 1;
}

bool CaptureEngine::HasAnalogVideoDecoder() const {
    // An analogue decoder is taken to be present when the device lists any video standard.
    return d->controls && !d->controls->standards().isEmpty();
}

bool CaptureEngine::HasCameraControls() const {
    return d->controls && cameraSet.anySupported(*d->controls);
}

bool CaptureEngine::HasVideoQualityControls() const {
    return d->controls && qualitySet.anySupported(*d->controls);
}

// ---- Inputs, formats, standards ----

QStringList CaptureEngine::VideoInputs() const {
    return d->controls ? d->controls->inputs() : QStringList();
}

int CaptureEngine::VideoInput() const {
    return d->controls ? d->controls->currentInput() : -1;
}

void CaptureEngine::setVideoInput(int index) {
    // The upper bound comes from VideoInputs, so without controls every index is rejected.
    if (!d->controls || index < 0 || index >= VideoInputs().size()) {
        d->log(QStringLiteral("no video input %1").arg(index));
        return;
    }
    if (index == VideoInput())
        return;
    // The result is ignored: while recording, the input stays as it is and only the log says so.
    d->restartingPreview([&] {
        if (!d->controls->setInput(index))
            d->log(d->controls->lastError());
    });
}

// Index 0 is "default", an invalid size; index i is the i-th entry of frameSizes(0), written as
// sizeText.
QStringList CaptureEngine::VideoSizes() const {
    // Every format's sizes, so an index stays the same size whatever subtype is chosen.
    QStringList list{QStringLiteral("default")};
    if (d->controls)
        for (QSize size : d->controls->frameSizes(0))
            list << sizeText(size);
    return list;
}

// A size that is not in the list reads as index 0, the same as the default.
int CaptureEngine::VideoSizeIndex() const {
    if (!d->videoSize.isValid())
        return 0;
    const int index = VideoSizes().indexOf(sizeText(d->videoSize));
    return index < 0 ? 0 : index;
}

// The chosen entry is parsed back from its text, "640x480" giving QSize(640, 480); index 0 leaves
// the size invalid.
void CaptureEngine::setVideoSizeIndex(int index) {
    const QStringList sizes = VideoSizes();
    if (index < 0 || index >= sizes.size()) {
        d->log(QStringLiteral("no video size %1").arg(index));
        return;
    }
    QSize size;
    if (index > 0) {
        const QStringList parts = sizes[index].split(QLatin1Char('x'));
        size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
    }
    if (size == d->videoSize)
        return;
    // For example, when the chosen format lists only 640x480 and 1920x1080 is picked, pixelFormat
    // goes back to 0, the default.
    const bool changed = d->restartingPreview([&] {
        d->videoSize = size;
        // A size the chosen format does not offer takes whichever format offers it.
        if (size.isValid() && d->pixelFormat && d->controls &&
            !d->controls->frameSizes(d->pixelFormat).contains(size))
            d->pixelFormat = 0;
    });
    // Stored only when the change went through, that is, not while recording.
    if (changed)
        d->rememberVideoFormat();
}

// "default" first, then the device's formats in its own order; VideoSubtype maps a format back to
// its position plus one.
QStringList CaptureEngine::VideoSubtypes() const {
    QStringList list{QStringLiteral("default")};
    if (d->controls)
        for (const V4L2PixelFormat& f : d->controls->pixelFormats())
            list << f.fourccText();
    return list;
}

int CaptureEngine::VideoSubtype() const {
    if (!d->pixelFormat || !d->controls)
        return 0;
    const auto formats = d->controls->pixelFormats();
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].fourcc == d->pixelFormat)
            return i + 1;
    return 0;
}

quint32 CaptureEngine::VideoPixelFormat() const {
    return d->pixelFormat;
}

void CaptureEngine::setVideoSubtype(int index) {
    const auto formats = d->controls ? d->controls->pixelFormats() : QList<V4L2PixelFormat>();
    // The list has one more entry than formats because of "default", hence > and not >=. Without
    // controls only index 0 passes.
    if (index < 0 || index > formats.size()) {
        d->log(QStringLiteral("no video subtype %1").arg(index));
        return;
    }
    // 0 stands for the default format.
    const quint32 fourcc = index == 0 ? 0 : formats[index - 1].fourcc;
    if (fourcc == d->pixelFormat)
        return;
    const bool changed = d->restartingPreview([&] {
        d->pixelFormat = fourcc;
        // A size the new format does not offer goes back to the device's own.
        if (d->videoSize.isValid() && !d->controls->frameSizes(fourcc).contains(d->videoSize))
            d->videoSize = QSize();
    });
    if (changed)
        d->rememberVideoFormat();
}

// Without controls these return an empty list and 0, where the input calls return -1.
QStringList CaptureEngine::AnalogVideoStandards() const {
    return d->controls ? d->controls->standards() : QStringList();
}

int CaptureEngine::AnalogVideoStandard() const {
    return d->controls ? d->controls->currentStandard() : 0;
}

void CaptureEngine::setAnalogVideoStandard(int index) {
    if (!d->controls || index < 0 || index >= AnalogVideoStandards().size()) {
        d->log(QStringLiteral("no analogue video standard %1").arg(index));
        return;
    }
    if (index == AnalogVideoStandard())
        return;
    d->restartingPreview([&] {
        if (!d->controls->setStandard(index))
            d->log(d->controls->lastError());
    });
}

double CaptureEngine::CurrentFrameRate() const {
    return d->settings.FrameRate;
}

void CaptureEngine::setFrameRate(double fps) {
    // !(fps >= 0) rejects NaN as well as negative rates, while 0 is accepted.
    if (!(fps >= 0)) {
        d->log(QStringLiteral("no frame rate %1").arg(fps));
        return;
    }
    if (IsDVCamcorder()) {
        d->log(QStringLiteral("a DV camcorder keeps its own frame rate"));
        return;
    }
    // Rates within 1e-6 of each other count as equal, so re-sending the same rate does not restart
    // the preview.
    if (std::abs(fps - d->settings.FrameRate) < 1e-6)
        return;
    // The rate is kept only in the settings; it takes effect through the restart of the preview.
    d->restartingPreview([&] { d->settings.FrameRate = fps; });
}

// A mixer's error is logged only when its list comes back empty; without a mixer, the video card
// lists its own audio inputs.
QStringList CaptureEngine::AudioInputs() const {
    const auto source = d->audioInputSource();
    if (source.mixer) {
        const QStringList inputs = source.mixer->inputs();
        if (inputs.isEmpty() && !source.mixer->lastError().isEmpty())
            d->log(source.mixer->lastError());
        return inputs;
    }
    return source.card ? source.card->audioInputs() : QStringList();
}

int CaptureEngine::AudioInput() const {
    const auto source = d->audioInputSource();
    if (source.mixer) {
        const int input = source.mixer->currentInput();
        if (input < 0 && !source.mixer->lastError().isEmpty())
            d->log(source.mixer->lastError());
        return input;
    }
    return source.card ? source.card->currentAudioInput() : -1;
}

// No preview restart here; the upper bound of index is left to the mixer or card. Every failure is
// kept for LastDeviceError and logged.
bool CaptureEngine::setAudioInput(int index) {
    const auto source = d->audioInputSource();
    if (index < 0 || (!source.mixer && !source.card)) {
        d->deviceError = QStringLiteral("no audio input %1").arg(index);
    } else if (source.mixer) {
        if (source.mixer->setInput(index))
            return true;
        d->deviceError = source.mixer->lastError();
    } else {
        if (source.card->setAudioInput(index))
            return true;
        d->deviceError = source.card->lastError();
    }
    d->log(d->deviceError);
    return false;
}

int CaptureEngine::AudioInputLevel() const {
    return d->settings.AudioInputLevel;
}

// The range is checked first, then the change goes through setSettings with a full copy of the
// settings instead of writing the field directly.
void CaptureEngine::setAudioInputLevel(int level) {
    if (!AudioInputLevelRange.contains(level)) {
        d->log(QStringLiteral("no audio input level %1").arg(level));
        return;
    }
    CaptureSettings s = d->settings;
    s.AudioInputLevel = level;
    setSettings(s);
}

int CaptureEngine::AudioInputBalance() const {
    return d->settings.AudioInputBalance;
}

void CaptureEngine::setAudioInputBalance(int balance) {
    if (!AudioInputBalanceRange.contains(balance)) {
        d->log(QStringLiteral("no audio input balance %1").arg(balance));
        return;
    }
    CaptureSettings s = d->settings;
    s.AudioInputBalance = balance;
    setSettings(s);
}

// ---- Camera control and video quality ----

TDeviceProperty CaptureEngine::CameraControl(int number) const {
    return d->controls ? cameraSet.read(*d->controls, number) : TDeviceProperty();
}

// Without controls the error is stored but not logged; a failed set does both.
bool CaptureEngine::SetCameraControl(int number, int value) {
    if (!d->controls) {
        d->deviceError = QStringLiteral("the device has no camera controls");
        return false;
    }
    if (cameraSet.set(*d->controls, number, value))
        return true;
    d->deviceError = d->controls->lastError();
    d->log(d->deviceError);
    return false;
}

bool CaptureEngine::CameraControlAuto() const {
    return d->cameraAuto;
}

// The flag is stored even without controls and reaches the device only when controls are open; the
// next openDeviceControls replaces it with the device's own reading.
void CaptureEngine::setCameraControlAuto(bool on) {
    if (on == d->cameraAuto)
        return;
    d->cameraAuto = on;
    if (d->controls)
        cameraSet.setAuto(*d->controls, on);
}

TDeviceProperty CaptureEngine::VideoQuality(int number) const {
    return d->controls ? qualitySet.read(*d->controls, number) : TDeviceProperty();
}

bool CaptureEngine::SetVideoQuality(int number, int value) {
    if (!d->controls) {
        d->deviceError = QStringLiteral("the device has no picture controls");
        return false;
    }
    if (qualitySet.set(*d->controls, number, value))
        return true;
    d->deviceError = d->controls->lastError();
    d->log(d->deviceError);
    return false;
}

bool CaptureEngine::VideoQualityAuto() const {
    return d->qualityAuto;
}

void CaptureEngine::setVideoQualityAuto(bool on) {
    if (on == d->qualityAuto)
        return;
    d->qualityAuto = on;
    if (d->controls)
        qualitySet.setAuto(*d->controls, on);
}

V4L2Device* CaptureEngine::DeviceControls() const {
    return d->controls.get();
}

QString CaptureEngine::LastDeviceError() const {
    return d->deviceError;
}

// ---- TV tuner ----

int CaptureEngine::TVInputType() const {
    return d->tuner->inputType();
}

// A rejected value is logged, and the settings are still refreshed from the tuner's state.
void CaptureEngine::setTVInputType(int type) {
    if (!d->tuner->setInputType(type))
        d->log(d->tuner->lastError());
    d->tunerToSettings();
}

int CaptureEngine::TVCountryCode() const {
    return d->tuner->countryCode();
}

void CaptureEngine::setTVCountryCode(int code) {
    if (!d->tuner->setCountryCode(code))
        d->log(d->tuner->lastError());
    d->tunerToSettings();
}

int CaptureEngine::TVChannel() const {
    return d->tuner->channel();
}

void CaptureEngine::setTVChannel(int channel) {
    if (!d->tuner->setChannel(channel))
        d->log(d->tuner->lastError());
    d->tunerToSettings();
}

bool CaptureEngine::TVUseFrequencyOverrides() const {
    return d->tuner->useFrequencyOverrides();
}

void CaptureEngine::setTVUseFrequencyOverrides(bool on) {
    d->tuner->setUseFrequencyOverrides(on);
    d->tunerToSettings();
}

bool CaptureEngine::SetTVFrequencyOverride(int channel, int frequency) {
    const bool ok = d->tuner->setFrequencyOverride(channel, frequency);
    if (!ok)
        d->log(d->tuner->lastError());
    d->tunerToSettings();
    return ok;
}

void CaptureEngine::ClearTVFrequencyOverrides() {
    d->tuner->clearFrequencyOverrides();
    d->tunerToSettings();
}

int CaptureEngine::TVFrequencyOverride(int channel) const {
    return d->tuner->frequencyOverride(channel);
}

// The engine is started before the scan begins; a scan that fails to start is logged and returns
// false.
bool CaptureEngine::StartTVChannelScan() {
    d->ensureStarted();
    const bool ok = d->tuner->startScan();
    if (!ok)
        d->log(d->tuner->lastError());
    return ok;
}

bool CaptureEngine::StopTVChannelScan() {
    const bool ok = d->tuner->stopScan();
    if (!ok)
        d->log(d->tuner->lastError());
    return ok;
}

bool CaptureEngine::IsTVChannelScanning() const {
    return d->tuner->isScanning();
}
