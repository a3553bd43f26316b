#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"
#include "platform/capture/output/Containers.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/gst/ErrorMessage.h"
#include "platform/recovery/Mp4FastStart.h"
#include "platform/recovery/RecordingRepair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

PipelinePlan CaptureEngine::Private::basePlan() const {
    PipelinePlan plan;
    plan.video = *videoDevice();
    plan.size = videoSize;
    plan.pixelFormat = streamPixelFormat();
    // A real device keeps its own rate unless it offers the one asked for at the chosen
    // format and size: forcing one it does not offer would fail. The simulated devices
    // follow the setting, within the rates a camera could offer.
    if (plan.video.source == CaptureDevice::Source::Simulated) {
        if (settings.FrameRate >= MinFrameRate && settings.FrameRate <= MaxFrameRate)
            plan.frameRate = settings.FrameRate;
        // Not faster than the simulated camera offers the format at that size (its raw
        // frames are bound by the bandwidth of the bus, as a webcam's are).
        if (controls && plan.pixelFormat && videoSize.isValid()) {
            const QList<double> rates = controls->frameRates(plan.pixelFormat, videoSize);
            if (!rates.isEmpty()) {
                const double fastest = *std::max_element(rates.begin(), rates.end());
                if (plan.frameRate <= 0 || plan.frameRate > fastest + 0.01)
                    plan.frameRate = fastest;
            }
        }
    } else if (controls && plan.pixelFormat && videoSize.isValid()) {
        for (double rate : controls->frameRates(plan.pixelFormat, videoSize))
            if (std::abs(rate - settings.FrameRate) < 0.01)
                plan.frameRate = rate;
    }
    plan.settings = settings;
    plan.overlayHandler = overlayHandler;
    plan.overlayArea = overlayArea;
    return plan;
}

bool CaptureEngine::Private::startPreview() {
    if (preview)
        return true;
    if (recording) {
        log(QStringLiteral("start preview: recording"));
        return false;
    }
    ensureDevices();
    if (!videoDevice()) {
        log(QStringLiteral("start preview: no video device"));
        return false;
    }
    PipelinePlan plan = basePlan();
    plan.audio = meteredSound();
    plan.audioFromSource = meteredSourceSound();
    plan.soundMeter = plan.audio.has_value() || plan.audioFromSource;
    QString error;
    auto pipeline = CapturePipeline::build(plan, display, grabber, &error);
    if (pipeline) {
        CapturePipeline* raw = pipeline.get();
        pipeline->setMessageHandler([this, raw](GstMessage* message) { onMessage(raw, message); });
        if (!pipeline->start(&error))
            pipeline.reset();
    }
    if (!pipeline && plan.audio) {
        // A sound card that cannot be opened (busy, gone) leaves the picture without a
        // meter; the recording says so if it cannot take the sound either.
        log(QStringLiteral("sound level meter: %1").arg(error));
        plan.audio.reset();
        plan.soundMeter = false;
        error.clear();
        pipeline = CapturePipeline::build(plan, display, grabber, &error);
        if (pipeline) {
            CapturePipeline* raw = pipeline.get();
            pipeline->setMessageHandler(
                [this, raw](GstMessage* message) { onMessage(raw, message); });
            if (!pipeline->start(&error))
                pipeline.reset();
        }
    }
    if (!pipeline) {
        log(QStringLiteral("start preview: %1").arg(error));
        return false;
    }
    preview = std::move(pipeline);
    previewAnnounced = false;
    updateTransportPolling();
    return true;
}

bool CaptureEngine::Private::stopPreview() {
    if (!preview)
        return false;
    QString error;
    preview->finish(previewEndBound, &error);
    preview.reset();
    display->clear();
    updateTransportPolling();
    soundEnded();
    return true;
}

namespace {

// Why a file could not be made in folder, from the system's error number.
RecordingFault createFault(int error, const QString& folder) {
    switch (error) {
    case ENAMETOOLONG:
        return RecordingFault::NameTooLong;
    case ENOSPC:
    case EDQUOT:
        return RecordingFault::DiskFull;
    case ENOENT:
    case ENOTDIR:
        // A folder that is there yet refuses new names (/proc/self/) is not writable.
        return QFileInfo(folder).isDir() ? RecordingFault::FolderNotWritable
                                         : RecordingFault::FolderMissing;
    default:
        return RecordingFault::FolderNotWritable;
    }
}

// The bytes this process may still write on the file system of the open file fd; -1 when
// the system does not say.
qint64 freeSpaceOf(int fd) {
    struct statvfs stats {};
    if (::fstatvfs(fd, &stats) != 0)
        return -1;
    // Root may use the blocks kept back for it.
    const fsblkcnt_t blocks = ::geteuid() == 0 ? stats.f_bfree : stats.f_bavail;
    return qint64(blocks) * qint64(stats.f_frsize);
}

// Less room than this is a full disk at the start: the file's headers and its first frames.
constexpr qint64 minimumRoom = 256 * 1024;

} // namespace

bool CaptureEngine::Private::failStart(RecordingFault fault, const QString& name,
                                       const QString& file, const QString& reason) {
    log(QStringLiteral("start recording: %1").arg(reason));
    journal.remove(recordingEntry);
    recordingEntry.clear();
    namer.release(name);
    namer.release(file);
    post([this, name, fault] {
        emit q->OnRecordingStartFailed(name, fault);
        emit q->OnRecordingCompleted(name, false);
    });
    return false;
}

bool CaptureEngine::Private::recordsUntouchedNow() const {
    const CaptureDevice* device = videoDevice();
    return device && recordsUntouched(sourceCodingOf(*device, streamPixelFormat()), settings,
                                      drawsOnFrames(settings, bool(overlayHandler)));
}

quint32 CaptureEngine::Private::streamPixelFormat() const {
    if (pixelFormat || !controls)
        return pixelFormat;
    return defaultPixelFormat(*controls, videoSize, settings.FrameRate);
}

bool CaptureEngine::Private::startRecording() {
    if (recording) {
        log(QStringLiteral("start recording: already recording"));
        return false;
    }
    ensureDevices();
    const QString extension = Containers::extension(settings.RecordingMethod);
    const QString name =
        namer.next(storagePath, settings.AutoFilePrefix, settings.AutoFileName, extension);
    // Untouched frames that are already the file's final form are not compressed again; a
    // second pass over other untouched frames copies or decodes them as the codec asks.
    const bool untouched = recordsUntouchedNow();
    const CaptureDevice* device = videoDevice();
    const bool alreadyFinal =
        untouched && untouchedIsFinal(sourceCodingOf(*device, streamPixelFormat()), settings,
                                      settings.AudioRecording && audioDevice());
    const bool secondPass = settings.CompressionMode == cm_CompressAfterRecording && !alreadyFinal;
    QString file = name;
    if (secondPass) {
        // The raw first pass sits beside the name the program knows; the second pass writes
        // that name and the raw file goes once it succeeded.
        const QString base = name.left(name.size() - extension.size() - 1);
        file = namer.reserveFree(base + QStringLiteral("_raw.avi"));
    }
    if (!videoDevice())
        return failStart(RecordingFault::DeviceFailed, name, file,
                         QStringLiteral("no video device"));
    if (!AutoFileNamer::isAbsoluteFolder(storagePath) || !QFileInfo(storagePath).isDir())
        return failStart(RecordingFault::FolderMissing, name, file,
                         QStringLiteral("storage folder %1 does not exist").arg(storagePath));
    // The file is made here, before any stream runs, so that a folder that takes no file
    // (read-only, a name too long, a full disk) is refused now and named precisely; the
    // file sink opens it again and writes from the start.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        const int error = errno;
        return failStart(createFault(error, storagePath), name, file,
                         QStringLiteral("cannot create %1: %2")
                             .arg(file, QString::fromLocal8Bit(g_strerror(error))));
    }
    // A disk without room for the file's first frames is full now: the recording would stop
    // at its first write.
    const qint64 room = freeSpaceOf(fd);
    ::close(fd);
    if (room >= 0 && room < minimumRoom) {
        QFile::remove(file);
        return failStart(RecordingFault::DiskFull, name, file,
                         QStringLiteral("%1 bytes free in %2").arg(room).arg(storagePath));
    }
    // Measured while the preview still runs at the stream's size.
    const double expectedRate = q->ExpectedRecordingRate();
    // Noted before anything is written into it.
    recordingEntry = journalWrite(JournalEntry::Stage::Recording, file, name);
    if (preview)
        stopPreview();

    PipelinePlan plan = basePlan();
    plan.recording = RecordingFormat::firstPass(settings);
    plan.fileName = file;
    plan.untouched = untouched;
    // A native DV file carries the camcorder's own sound, as a DV file does.
    plan.audioFromSource = untouched && settings.AudioRecording &&
                           sourceCodingOf(plan.video, plan.pixelFormat) == SourceCoding::DV;
    if (untouched)
        plan.recording->compressVideo = false;
    // A tape's scenes each go into a file of their own: the first keeps the name made here
    // unless it is named by its recording date, which only its first frame tells.
    const bool splits = untouched && settings.DV_SplitScenes &&
                        sourceCodingOf(plan.video, plan.pixelFormat) == SourceCoding::DV &&
                        !secondPass;
    if (splits) {
        sceneLog = std::make_shared<SceneLog>();
        plan.sceneFileName = [namer = &namer, log = sceneLog, first = file, folder = storagePath,
                              prefix = settings.AutoFilePrefix, mode = settings.AutoFileName,
                              byDate = settings.DV_NameByRecordingDate](
                                 int scene, const QDateTime& recorded) -> QString {
            // Streaming thread; the namer is thread-safe and outlives the pipeline.
            QString name;
            if (byDate && recorded.isValid()) {
                if (scene == 0) {
                    QFile::remove(first);
                    namer->release(first);
                }
                name = namer->nextByRecordingDate(folder, prefix, recorded, QStringLiteral("avi"));
            } else {
                name =
                    scene == 0 ? first : namer->next(folder, prefix, mode, QStringLiteral("avi"));
            }
            std::lock_guard lock(log->lock);
            log->files << name;
            return name;
        };
    }
    plan.tapeFramesOnly = untouched && tapeFramesOnly && !secondPass;
    if (settings.AudioRecording && audioDevice() && !plan.audioFromSource)
        plan.audio = *audioDevice();
    if (plan.recording->container == rm_MP4)
        plan.recording->indexReserveSeconds =
            qMin(longestIndexReserve,
                 Containers::indexReserveFor(room, expectedRate,
                                             plan.audio || plan.audioFromSource ? 2 : 1));
    // Every recording counts its own lost frames. Losses are seen on streaming threads; their
    // log lines reach the program from the event loop.
    drops = std::make_shared<FrameDropCounts>();
    lastRecordedTime = 0;
    plan.drops = drops;
    plan.soundMeter =
        soundMeterOn && settings.AudioRecording && (plan.audio || plan.audioFromSource);
    meter.clearClipMarks();
    plan.dropLog = [this](const QString& message) { post([this, message] { log(message); }); };
    QString error;
    auto pipeline = CapturePipeline::build(plan, display, grabber, &error);
    if (!pipeline) {
        QFile::remove(file); // nothing was recorded into it
        return failStart(RecordingFault::DeviceFailed, name, file, error);
    }
    CapturePipeline* raw = pipeline.get();
    pipeline->setMessageHandler([this, raw](GstMessage* message) { onMessage(raw, message); });
    if (!pipeline->start(&error)) {
        QFile::remove(file);
        return failStart(RecordingFault::DeviceFailed, name, file, error);
    }
    recording = std::move(pipeline);
    recordingName = name;
    recordingFile = file;
    recordingAnnounced = false;
    splitsScenes = splits;
    sceneFiles = splits ? 0 : 1;
    sceneFileClosed.clear();
    closingEntries.clear();
    updateTransportPolling();
    diskRoom.start(file);
    diskRoomClock.start();
    diskRoom.sample(0);
    diskRoomTimer->start();
    return true;
}

bool CaptureEngine::Private::stopRecording(RecordingFault fault, const QString& reason) {
    if (!recording)
        return false;
    const bool fileFault =
        fault == RecordingFault::DiskFull || fault == RecordingFault::WriteFailed;
    const bool ran = recordingAnnounced;
    const qint64 recorded = recording->runningTime() / 100;
    lastRecordedTime = recorded;
    QString error = reason;
    // A stream that failed before it ran has no recording to finish (its file goes): it is
    // not waited for as long as a running one.
    const bool failedStart = fault != RecordingFault::None && !ran;
    // A stop on request keeps the picture to its moment, also when the camera stalls then; a
    // device or file that failed has ended the file where it failed.
    if (fault == RecordingFault::None)
        recording->carryPictureToNow();
    const bool finished = recording->finish(
        fileFault || failedStart ? brokenFileEndBound : recordingEndBound, &error);
    const bool clean = finished && fault == RecordingFault::None;
    if (splitsScenes)
        catchUpSceneFiles();
    // A stall under way at the stop is seen by no later frame: its frames count as lost too.
    drops->source += recording->framesRepeatedAtEnd();
    if (recording->framesRepeated() > 0)
        log(QStringLiteral("%1 frame(s) repeated in %2 where the source gave none")
                .arg(recording->framesRepeated())
                .arg(recordingFile));
    if (const CodedSourceStage* stage = recording->codedStage()) {
        lastBrokenBlocks = stage->counters().brokenBlocks.load();
        if (lastBrokenBlocks > 0)
            log(QStringLiteral("%1 damaged DIF blocks recorded as the camcorder sent them")
                    .arg(lastBrokenBlocks));
    }
    recording.reset();
    display->clear();
    updateTransportPolling();
    diskRoomTimer->stop();
    diskRoom.stop();
    soundEnded();
    const QString name = recordingName;
    const QString file = recordingFile;
    recordingName.clear();
    recordingFile.clear();
    if (!clean)
        log(QStringLiteral("recording %1 ended with a fault: %2").arg(file, error));
    const RecordingStatus status = q->recordingStatus();
    if (status.dropped() > 0)
        log(QStringLiteral("recording %1 lost %2 frame(s): %3 at the source, %4 in the display, "
                           "%5 in the file writer")
                .arg(file)
                .arg(status.dropped())
                .arg(status.droppedBySource)
                .arg(status.droppedByDisplay)
                .arg(status.droppedByWriter));
    if (fault != RecordingFault::None && !ran) {
        // The stream failed before it ever ran: the file holds no recording.
        QFile::remove(file);
        failStart(fault, name, file, error);
        if (fault == RecordingFault::DeviceLost)
            post([this] { emit q->OnDeviceLost(); });
        return true;
    }
    if (fault != RecordingFault::None)
        post([this, name, fault, recorded] { emit q->OnRecordingFault(name, fault, recorded); });
    if (fault == RecordingFault::DeviceLost)
        post([this] { emit q->OnDeviceLost(); });
    post([this, name, clean] { emit q->OnRecordingCompleted(name, clean); });
    namer.release(file);
    if (file != name) {
        startSecondPass(file, name);
    } else {
        namer.release(name);
        if (finished && Containers::fromExtension(QFileInfo(file).suffix()) == rm_MP4)
            tightenMp4(file);
        // A file its muxer could not finish (no room left for its index, a stream that did not
        // end within the bound) keeps its journal entry, so the next start repairs it.
        if (clean || RecordingRepair::isFinished(file))
            journal.remove(recordingEntry);
        else
            log(QStringLiteral("%1 was left unfinished; the next start repairs it").arg(file));
        recordingEntry.clear();
        // Scene files whose close was not told: finished now, unless the stream broke off.
        for (auto it = closingEntries.cbegin(); it != closingEntries.cend(); ++it) {
            if (clean || RecordingRepair::isFinished(it.key()))
                journal.remove(it.value());
            else
                log(QStringLiteral("%1 was left unfinished; the next start repairs it")
                        .arg(it.key()));
        }
        closingEntries.clear();
    }
    return true;
}

// The copy that drops an MP4's index room runs on the UI thread as the recording stops, and
// so does its way to the disk: only a recording no larger than the room itself (at most about
// 32 MB, a second on a slow disk) loses its room. A larger one keeps it, no more than its own
// size again and mostly far less, and is an ordinary file with its index first all the same.
constexpr qint64 largestTightenedMp4 = 32 * 1024 * 1024;

void CaptureEngine::Private::tightenMp4(const QString& file) {
    QElapsedTimer took;
    took.start();
    QString reason;
    const Mp4FastStart::Outcome outcome =
        Mp4FastStart::rewrite(file, std::chrono::seconds(1), &reason, largestTightenedMp4);
    if (outcome == Mp4FastStart::Outcome::Rewritten)
        log(QStringLiteral("%1: index moved to the front in %2 ms").arg(file).arg(took.elapsed()));
    else if (outcome != Mp4FastStart::Outcome::AlreadyTight)
        log(QStringLiteral("%1 keeps the room for its index: %2").arg(file, reason));
}

void CaptureEngine::KeepUnfinished(const QString& file) {
    if (file.isEmpty() || RecordingRepair::isFinished(file))
        return;
    if (!d->journalWrite(JournalEntry::Stage::Recording, file, file).isEmpty())
        d->log(QStringLiteral("%1 was kept unfinished; the next start repairs it").arg(file));
}

QString CaptureEngine::Private::journalWrite(JournalEntry::Stage stage, const QString& file,
                                             const QString& finalName, const QString& replacing) {
    if (!journal.isEnabled())
        return {};
    JournalEntry entry;
    entry.stage = stage;
    entry.file = file;
    entry.finalName = finalName;
    entry.poster = JournalEntry::posterFor(finalName);
    entry.root = storageRoot.isEmpty() ? QDir::cleanPath(storagePath) : storageRoot;
    // What the second pass compresses with: the settings of now, at the start of the
    // recording and again at the start of its second pass.
    if (entry.needsSecondPass())
        entry.compression = JournalEntry::Compression::of(settings);
    QString error;
    const QString written = journal.write(entry, &error, replacing);
    if (written.isEmpty()) {
        log(QStringLiteral("recovery journal: %1").arg(error));
        post([this, folder = journal.folder(), error] { emit q->OnJournalFailed(folder, error); });
    }
    return written;
}

void CaptureEngine::Private::startSecondPass(const QString& source, const QString& destination) {
    QString error;
    // The recording's entry becomes the second pass's in one step: the raw file is never
    // without one. A pass that cannot start keeps it until the program has kept the file.
    QString entry = recordingEntry;
    recordingEntry.clear();
    if (!reencoder->isRunning()) {
        const QString written =
            journalWrite(JournalEntry::Stage::SecondPass, source, destination, entry);
        if (!written.isEmpty())
            entry = written;
        secondPassEntry = entry;
    }
    post([this, source, destination] { emit q->OnReencodingStarted(source, destination); });
    // A faulty first pass still holds what was recorded up to the fault; it is compressed
    // like any other, and kept if that fails.
    const bool started = QFileInfo(source).size() > 0 &&
                         reencoder->start(source, destination,
                                          RecordingFormat::secondPass(settings), settings, &error);
    if (!started) {
        const QString reason = error.isEmpty() ? QStringLiteral("nothing recorded") : error;
        log(QStringLiteral("second pass of %1: %2").arg(source, reason));
        if (entry == secondPassEntry)
            secondPassEntry.clear();
        post([this, source, destination, entry, reason] {
            namer.release(destination);
            emit q->OnReencodingFailed(source, destination, RecordingFault::None, reason);
            emit q->OnReencodingCompleted(source, destination, false);
            journal.remove(entry);
        });
    }
}

RecordingFault CaptureEngine::Private::faultOf(CapturePipeline* pipeline,
                                               GstMessage* message) const {
    // A stream the elements behind the source would not take stops the source too: that is
    // the chosen format, not the device.
    if (isNotNegotiated(message))
        return RecordingFault::FormatRefused;
    // A source that ends or fails is a device that went away; the rest is the file side.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS || pipeline->fromSource(message))
        return RecordingFault::DeviceLost;
    GError* parsed = nullptr;
    gst_message_parse_error(message, &parsed, nullptr);
    const GErrorPtr gerror(parsed);
    const bool full = gerror && gerror->domain == GST_RESOURCE_ERROR &&
                      gerror->code == GST_RESOURCE_ERROR_NO_SPACE_LEFT;
    return full ? RecordingFault::DiskFull : RecordingFault::WriteFailed;
}

void CaptureEngine::Private::onMessage(CapturePipeline* pipeline, GstMessage* message) {
    const bool isRecording = pipeline == recording.get();
    if (!isRecording && pipeline != preview.get())
        return; // a message still queued for a pipeline already gone
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED: {
        GstState oldState, newState;
        gst_message_parse_state_changed(message, &oldState, &newState, nullptr);
        if (newState != GST_STATE_PLAYING || GST_MESSAGE_SRC(message) == nullptr ||
            !GST_IS_PIPELINE(GST_MESSAGE_SRC(message)))
            break;
        // A recording cut by scenes is announced with its first file, which its first frame
        // names.
        if (isRecording && !recordingAnnounced && !splitsScenes) {
            recordingAnnounced = true;
            emit q->OnRecordingStarted(recordingName);
        } else if (!isRecording && !previewAnnounced) {
            previewAnnounced = true;
            emit q->OnPreviewStarted();
        }
        break;
    }
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS: {
        QString reason = QStringLiteral("the stream ended");
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            reason = Pipeline::errorText(message);
        const RecordingFault fault = faultOf(pipeline, message);
        log(reason);
        if (isRecording) {
            stopRecording(fault, reason);
        } else if (pipeline->fromSoundMeter(message)) {
            // The sound card failed under the preview's meter: the picture goes on, the meter
            // goes blank; a recording tries the sound again.
            soundEnded();
        } else {
            preview->teardown();
            preview.reset();
            display->clear();
            updateTransportPolling();
            soundEnded();
            if (fault == RecordingFault::DeviceLost)
                emit q->OnDeviceLost();
        }
        break;
    }
    case GST_MESSAGE_ELEMENT:
        if (SoundMeter::isMeasurement(message))
            emit q->OnSoundLevels(meter.read(message));
        else if (isRecording && splitsScenes && gst_message_get_structure(message))
            onSceneFile(gst_message_get_structure(message));
        break;
    case GST_MESSAGE_WARNING:
        log(Pipeline::errorMessage(message));
        break;
    case GST_MESSAGE_QOS:
        pipeline->countQos(message);
        break;
    default:
        break;
    }
}

void CaptureEngine::Private::catchUpSceneFiles() {
    // The end of the stream drains the bus: files the splitter opened meanwhile are told
    // here, from what the namer handed out.
    QStringList files;
    {
        std::lock_guard lock(sceneLog->lock);
        files = sceneLog->files;
    }
    for (int i = qMax(0, sceneFiles); i < files.size(); ++i) {
        const QString previous = recordingFile;
        recordingName = recordingFile = files[i];
        ++sceneFiles;
        namer.release(previous);
        if (i == 0) {
            recordingAnnounced = true;
            emit q->OnRecordingStarted(files[i]);
            continue;
        }
        emit q->OnSceneFileCompleted(previous);
        emit q->OnSceneFileStarted(files[i]);
    }
    sceneFileClosed.clear();
}

void CaptureEngine::Private::onSceneFile(const GstStructure* message) {
    const bool opened = gst_structure_has_name(message, "splitmuxsink-fragment-opened");
    if (!opened && !gst_structure_has_name(message, "splitmuxsink-fragment-closed"))
        return;
    const gchar* location = gst_structure_get_string(message, "location");
    if (!location)
        return;
    const QString file = QFile::decodeName(location);
    if (!opened) {
        // The splitter finishes a file before it opens the next, but its messages may come
        // either way round.
        if (file == recordingFile) {
            sceneFileClosed = file;
            return;
        }
        // Finished: its journal entry, kept while it was being finished, goes.
        if (const auto it = closingEntries.constFind(file); it != closingEntries.cend()) {
            journal.remove(*it);
            closingEntries.erase(it);
        }
        emit q->OnSceneFileCompleted(file);
        return;
    }
    ++sceneFiles;
    const QString previous = recordingFile;
    recordingName = recordingFile = file;
    if (sceneFiles == 1) {
        if (file != previous) {
            // Named by its recording date: the name made at the start was given back.
            recordingEntry =
                journalWrite(JournalEntry::Stage::Recording, file, file, recordingEntry);
        }
        diskRoom.start(file);
        if (!recordingAnnounced) {
            recordingAnnounced = true;
            emit q->OnRecordingStarted(file);
        }
        return;
    }
    log(QStringLiteral("new scene on the tape: %1 follows %2").arg(file, previous));
    namer.release(previous);
    if (sceneFileClosed == previous) {
        // The file before is finished: its entry passes to the new one.
        recordingEntry = journalWrite(JournalEntry::Stage::Recording, file, file, recordingEntry);
    } else {
        // Still being finished: it stays noted until the splitter says it is closed.
        if (!recordingEntry.isEmpty())
            closingEntries.insert(previous, recordingEntry);
        recordingEntry = journalWrite(JournalEntry::Stage::Recording, file, file);
    }
    diskRoom.start(file);
    if (sceneFileClosed == previous) {
        sceneFileClosed.clear();
        emit q->OnSceneFileCompleted(previous);
    }
    emit q->OnSceneFileStarted(file);
}

// ---- Public activities ----

bool CaptureEngine::StartPreview() {
    d->ensureStarted();
    return d->startPreview();
}

void CaptureEngine::StopPreview() {
    if (!d->stopPreview())
        d->log(QStringLiteral("stop preview: not previewing"));
}

bool CaptureEngine::StartRecording() {
    d->ensureStarted();
    return d->startRecording();
}

void CaptureEngine::StopRecording() {
    if (!d->stopRecording())
        d->log(QStringLiteral("stop recording: not recording"));
}

bool CaptureEngine::Stop() {
    // Leaving a mode and disconnecting come here: a burst under way ends with its stream,
    // while one armed and still waiting for a stream stays armed.
    if (d->grabber->endRunningBurst())
        d->burstMode = false;
    bool ran = false;
    ran = d->stopRecording() || ran;
    ran = d->stopPreview() || ran;
    if (IsPlayerOpened()) {
        StopPlayer();
        ran = true;
    }
    return ran;
}

bool CaptureEngine::IsPreviewing() const {
    return d->preview != nullptr;
}
bool CaptureEngine::IsRecording() const {
    return d->recording != nullptr;
}
bool CaptureEngine::IsReencoding() const {
    return d->reencoder && d->reencoder->isRunning();
}
void CaptureEngine::CancelReencoding() {
    if (d->reencoder)
        d->reencoder->cancel();
}
bool CaptureEngine::IsRecordingUntouched() const {
    return d->recording && d->recording->plan().untouched;
}

QString CaptureEngine::RecordingFileName() const {
    return d->recordingName;
}

qint64 CaptureEngine::RecordingTime() const {
    return d->recording ? d->recording->runningTime() / 100 : 0;
}

qint64 CaptureEngine::PicturesSkippedUnseen() const {
    const CapturePipeline* running = d->recording ? d->recording.get() : d->preview.get();
    return running ? running->picturesHeldBack() : 0;
}

RecordingStatus CaptureEngine::recordingStatus() const {
    RecordingStatus status;
    status.recording = d->recording != nullptr;
    status.elapsed = status.recording ? RecordingTime() : d->lastRecordedTime;
    status.droppedBySource = d->drops->source.load();
    status.droppedByDisplay = d->drops->display.load();
    status.droppedByWriter = d->drops->writer.load();
    if (status.recording) {
        status.diskFree = d->diskRoom.freeBytes();
        status.bytesPerSecond = d->diskRoom.bytesPerSecond();
        status.secondsLeft = d->diskRoom.secondsLeft();
    }
    return status;
}
