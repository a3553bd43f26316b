#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"
#include "platform/capture/output/Containers.h"

// The sound level meter and the room left on the disk: what the window shows over the picture
// about the sound and the file while the stream runs. UI thread.

std::optional<CaptureDevice> CaptureEngine::Private::meteredSound() const {
    if (!soundMeterOn || !settings.AudioRecording || !audioDevice() || meteredSourceSound())
        return std::nullopt;
    return *audioDevice();
}

bool CaptureEngine::Private::meteredSourceSound() const {
    // A native DV recording takes the camcorder's own sound, not the audio device's: the
    // meter shows that one.
    const CaptureDevice* video = videoDevice();
    return soundMeterOn && settings.AudioRecording && video && recordsUntouchedNow() &&
           sourceCodingOf(*video, streamPixelFormat()) == SourceCoding::DV;
}

void CaptureEngine::Private::followMeteredSound() {
    if (!preview)
        return;
    const std::optional<CaptureDevice>& running = preview->plan().audio;
    const std::optional<CaptureDevice> wanted = meteredSound();
    if (running.has_value() == wanted.has_value() && (!running || running->name == wanted->name) &&
        preview->plan().audioFromSource == meteredSourceSound())
        return;
    stopPreview();
    startPreview();
}

void CaptureEngine::Private::soundEnded() {
    if (meter.levels().isEmpty())
        return;
    meter.clear();
    post([this] {
        // A stream started meanwhile may have measured already: the meter shows that.
        emit q->OnSoundLevels(meter.levels());
    });
}

void CaptureEngine::Private::sampleDiskRoom() {
    if (!recording)
        return;
    diskRoom.sample(diskRoomClock.elapsed());
    // An MP4 file whose room for the index runs out would end in an error at the next index
    // written and keep only the index before it: it is ended while the index still fits.
    const qint64 indexRoom = recording->indexRoomLeft();
    if (indexRoom >= 0 && indexRoom < Containers::IndexRoomMargin)
        stopRecording(
            RecordingFault::WriteFailed,
            QStringLiteral("the room kept for the index of %1 is used up").arg(recordingFile));
}

void CaptureEngine::setLongestIndexReserve(qint64 seconds) {
    d->longestIndexReserve = seconds;
}

bool CaptureEngine::SoundLevelMeter() const {
    return d->soundMeterOn;
}

void CaptureEngine::setSoundLevelMeter(bool on) {
    d->soundMeterOn = on;
    d->followMeteredSound();
}

SoundLevels CaptureEngine::soundLevels() const {
    return d->meter.levels();
}

qint64 CaptureEngine::StorageFreeSpace() const {
    return d->storagePath.isEmpty() ? -1 : DiskRoom::freeSpace(d->storagePath);
}

double CaptureEngine::ExpectedRecordingRate() const {
    d->ensureDevices();
    const CaptureDevice* video = d->videoDevice();
    if (!video)
        return 0;
    RecordingFormat format = RecordingFormat::firstPass(d->settings);
    const SourceCoding coding = sourceCodingOf(*video, d->streamPixelFormat());
    format.untouchedVideo = d->recordsUntouchedNow();
    // The size the stream runs at; else the one asked for; else the usual 640 x 480.
    QSize size = d->preview ? d->preview->frameSize() : QSize();
    if (!size.isValid())
        size = d->videoSize.isValid() ? d->videoSize : QSize(640, 480);
    const double rate = d->settings.FrameRate > 0 ? d->settings.FrameRate : 30.0;
    const bool sound =
        d->settings.AudioRecording && (d->audioDevice() || coding == SourceCoding::DV);
    return DiskRoom::expectedRate(format, coding, size, rate, sound);
}
