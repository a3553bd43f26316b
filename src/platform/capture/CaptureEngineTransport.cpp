/*
 * Connects the capture engine to the tape transport of a DV camcorder and reports tape and
 * timecode state to its callers. transport() keeps one transport object per device identity.
 * updateTransportPolling() gives that object to the poller only while a preview or recording runs.
 * applyTapeStatus() takes each reading on the UI thread, signals changes and ends a recording when
 * the tape runs out. Commands go out through SendDVCommand(), which polls right afterwards. The
 * timecode queries prefer the counters of the running DV coded stage over the polled tape status.
 */
#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"
#include "platform/devices/DVFrames.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "platform/devices/tape/AvcTapeTransport.h"

namespace {

// Empty while the position is negative, meaning unknown; otherwise each field is printed with two
// digits, converted at the reading's own frame rate.
QString timeCodeText(const TapeStatus& status) {
    if (status.position < 0)
        return {};
    const DVFrames::TimeCode t =
        DVFrames::TimeCode::fromFrames(status.position, status.framesPerSecond);
    return QString::asprintf("%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames);
}

} // namespace

// Any device that is missing or not a DV camcorder clears the cached transport and yields null.
// The id tells one device from another, so the same device gets the cached object back. A
// simulated device other than the camcorder yields null.
std::shared_ptr<TapeTransport> CaptureEngine::Private::transport() {
    const CaptureDevice* device = videoDevice();
    if (!device || device->kind != DeviceKind::DVCamcorder) {
        tape.reset();
        tapeDevice.clear();
        return nullptr;
    }
    // One transport object for the device: it keeps its connection to the camcorder (and
    // what it learnt of the transport's states) from one reading to the next.
    const QString id = device->source == CaptureDevice::Source::DV1394
                           ? QStringLiteral("dv1394:%1").arg(device->guid)
                           : QStringLiteral("simulated:%1").arg(int(device->simulated));
    if (tape && tapeDevice == id)
        return tape;
    // The old transport is dropped before a new one is chosen, so it is released even when the new
    // device gives none.
    tape.reset();
    tapeDevice = id;
    if (device->source == CaptureDevice::Source::DV1394)
        tape = std::make_shared<AvcTapeTransport>(device->guid);
    else if (device->source == CaptureDevice::Source::Simulated &&
             device->simulated == SimulatedDevices::Id::Camcorder)
        tape = SimulatedTape::instance();
    return tape;
}

// UI thread: each status reading as it comes in from the poller's worker.
void CaptureEngine::Private::applyTapeStatus(const TapeStatus& status) {
    // An identical reading is ignored, so one signal goes out per real change.
    if (status == tapeStatus)
        return;
    // This is computed before tapeStatus is overwritten because it compares with the previous
    // reading. Only a change of atEnd from false to true counts, so a tape already at its end does
    // not stop a recording that starts later.
    const bool ended = status.atEnd && !tapeStatus.atEnd;
    tapeStatus = status;
    emit q->OnDVTransportChanged(q->DVTransportState(), q->DVTimeCode());
    // The tape ran out under a recording: nothing more comes from it, so the file is
    // finished here, with everything up to the end.
    if (ended && recording)
        stopRecording(RecordingFault::None, QStringLiteral("the tape ended"));
}

// While a DV camcorder streams, its transport is read every half second and after each
// command, on a worker thread.
void CaptureEngine::Private::updateTransportPolling() {
    const bool wanted = preview || recording;
    const auto tapeNow = wanted ? transport() : nullptr;
    if (tapeNow != transportPoller->transport()) {
        transportPoller->setTransport(tapeNow);
        // Clearing the status makes the new transport's first reading differ from the stored one,
        // so it is reported rather than being compared with the old transport's last reading.
        tapeStatus = TapeStatus();
    }
}

// avcCommandsFor maps the index to a list of commands, which are sent in order and stop at the
// first refusal. It returns false when there is no transport, no such command or a refusal. The
// poll runs even after a refusal, so the status shows what the camcorder actually did.
bool CaptureEngine::SendDVCommand(int commandIndex) {
    const auto tape = d->transport();
    const QList<AvcVcrCommand> commands = avcCommandsFor(commandIndex);
    if (!tape || commands.isEmpty()) {
        d->log(QStringLiteral("DV command %1: %2")
                   .arg(commandIndex)
                   .arg(tape ? QStringLiteral("no such command")
                             : QStringLiteral("the device has no tape transport")));
        return false;
    }
    bool accepted = true;
    for (const AvcVcrCommand& command : commands) {
        if (!tape->send(command)) {
            d->log(QStringLiteral("DV command %1: the camcorder refused %2")
                       .arg(commandIndex)
                       .arg(describeTapeMode(command)));
            accepted = false;
            break;
        }
    }
    d->transportPoller->pollNow();
    return accepted;
}

QString CaptureEngine::DVTransportState() const {
    return d->tapeStatus.known ? describeTapeMode(d->tapeStatus.mode) : QString();
}

QString CaptureEngine::DVTimeCode() const {
    // The timecode carried in the running DV stream's frames wins; the polled tape position is
    // used only when there is none.
    const QString fromFrames = DVFrameTimeCode();
    if (!fromFrames.isEmpty())
        return fromFrames;
    return d->tapeStatus.known ? timeCodeText(d->tapeStatus) : QString();
}

QString CaptureEngine::DVFrameTimeCode() const {
    const CodedSourceStage* stage = d->runningDVStage();
    if (!stage)
        return {};
    const qint64 frames = stage->counters().timeCode.load();
    // A negative counter means the stream has delivered no timecode yet.
    if (frames < 0)
        return {};
    const int fps = stage->counters().framesPerSecond.load();
    const DVFrames::TimeCode t = DVFrames::TimeCode::fromFrames(frames, fps);
    return QString::asprintf("%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames);
}

QDateTime CaptureEngine::DVFrameRecordingTime() const {
    const CodedSourceStage* stage = d->runningDVStage();
    // -1 stands for "no stage or no recording time" and gives a null QDateTime.
    const qint64 ms = stage ? stage->counters().recordedMs.load() : -1;
    return ms < 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

qint64 CaptureEngine::DVMsSinceTimeCode() const {
    const CodedSourceStage* stage = d->runningDVStage();
    const qint64 at = stage ? stage->counters().timeCodeAtMs.load() : -1;
    if (at < 0)
        return -1;
    // timeCodeAtMs is compared with steady_clock milliseconds, so the difference only makes sense
    // if it was stamped on the same clock.
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    return now - at;
}

bool CaptureEngine::DVTapeAtEnd() const {
    return d->tapeStatus.known && d->tapeStatus.atEnd;
}

int CaptureEngine::DVScenesRecorded() const {
    return d->sceneFiles;
}

void CaptureEngine::setDVTapeFramesOnly(bool on) {
    d->tapeFramesOnly = on;
}

bool CaptureEngine::IsRecordingStreaming() const {
    if (!d->recording)
        return false;
    // With a coded stage, streaming means at least one frame has been counted; a raw source falls
    // back to recordingAnnounced.
    if (const CodedSourceStage* stage = d->recording->codedStage())
        return stage->counters().frames.load() > 0;
    return d->recordingAnnounced;
}

qint64 CaptureEngine::DVBrokenBlocks() const {
    // The recording's stage is used before the preview's; with neither, the count last stored in
    // lastBrokenBlocks is returned.
    for (const CapturePipeline* p : {d->recording.get(), d->preview.get()})
        if (p && p->codedStage())
            return p->codedStage()->counters().brokenBlocks.load();
    return d->lastBrokenBlocks;
}

const CodedSourceStage* CaptureEngine::Private::runningDVStage() const {
    // Recording is checked before preview, and either one counts only while the video device is
    // still a DV camcorder.
    for (const CapturePipeline* p : {recording.get(), preview.get()})
        if (p && p->codedStage() && videoDevice() && videoDevice()->kind == DeviceKind::DVCamcorder)
            return p->codedStage();
    return nullptr;
}
