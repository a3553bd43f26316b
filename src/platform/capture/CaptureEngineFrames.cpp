/*
 * Passes frame grabbing to the snapshot grabber. A single capture needs a running preview or
 * recording that the grabber takes frames from and a valid target, and then hands the grabber a
 * Shot built from the current settings. Burst mode arms or cancels a repeated shot in the grabber
 * with the same settings, and automatic file names come from the namer in the storage folder.
 */
#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"

#include <QDir>

namespace {

// The Shot copies the settings as they are now, so later changes do not reach a shot already
// handed over. JPEG quality is clamped, 150 giving 100 and -5 giving 0.
SnapshotGrabber::Shot shotOf(const CaptureSettings& settings, TFrameCaptureDest dest,
                             const QString& fileName) {
    SnapshotGrabber::Shot shot;
    shot.dest = dest;
    shot.fileName = fileName;
    shot.prefix = settings.AutoFilePrefix;
    shot.naming = settings.AutoFileName;
    shot.zoomPercent = settings.FrameCaptureZoomSize;
    shot.rgbFormat = settings.FrameGrabberRGBFormat;
    shot.jpegQuality = qBound(0, settings.JPEGQuality, 100);
    return shot;
}

} // namespace

TFrameGrabber CaptureEngine::FrameGrabber() const {
    return d->grabber->streams();
}

void CaptureEngine::setFrameGrabber(TFrameGrabber grabber) {
    d->grabber->setStreams(grabber);
}

bool CaptureEngine::CaptureFrameTo(TFrameCaptureDest dest, const QString& fileName) {
    // A stream must be running, and the grabber must be set to take from it.
    const bool fromPreview = d->preview && d->grabber->takesFrom(SnapshotGrabber::Stream::Preview);
    const bool fromRecording =
        d->recording && d->grabber->takesFrom(SnapshotGrabber::Stream::Capture);
    if (!fromPreview && !fromRecording) {
        d->log(QStringLiteral("capture frame: no stream to take it from"));
        return false;
    }
    // An empty name means automatic naming in storagePath, which must be an absolute folder; a
    // given name must be an absolute path.
    const bool automatic = fileName.isEmpty();
    if (automatic ? !AutoFileNamer::isAbsoluteFolder(d->storagePath)
                  : QDir::isRelativePath(fileName)) {
        d->log(QStringLiteral("capture frame: \"%1\" is not an absolute folder")
                   .arg(automatic ? d->storagePath : fileName));
        // A bad folder also posts a failed completion with an empty name, while a missing stream
        // is only logged.
        d->post([this, dest] { emit OnFrameCaptureCompleted(QString(), dest, false); });
        return false;
    }
    d->grabber->capture(shotOf(d->settings, dest, fileName));
    return true;
}

TFrameCaptureDest CaptureEngine::BurstType() const {
    return d->burstType;
}

void CaptureEngine::setBurstType(TFrameCaptureDest dest) {
    d->burstType = dest;
}

bool CaptureEngine::BurstMode() const {
    return d->burstMode;
}

// The burst takes burstType and the settings at the moment it is armed; a later setBurstType does
// not change a burst already running.
void CaptureEngine::setBurstMode(bool on) {
    if (on) {
        // BurstCount below 1 would never end; it takes one frame. The grabber bounds the
        // count and the interval, and checks the folder as each frame is taken.
        d->grabber->armBurst(shotOf(d->settings, d->burstType, QString()),
                             qMax(1, d->settings.BurstCount), d->settings.BurstInterval);
    } else {
        d->grabber->cancelBurst();
    }
    d->burstMode = on;
}

qint64 CaptureEngine::DroppedFrameCaptures() const {
    return d->grabber->droppedFrames();
}

QString CaptureEngine::NextAutoFileName(const QString& extension) {
    return d->namer.next(d->storagePath, d->settings.AutoFilePrefix, d->settings.AutoFileName,
                         extension);
}
