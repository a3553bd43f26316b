#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"

#include <QFile>

// The player: a PlayerPipeline on the engine's display. Its events reach the program from
// the event loop, as every event of the engine does.

QString CaptureEngine::PlayerFileName() const {
    return QFile::decodeName(d->playerFile);
}

void CaptureEngine::setPlayerFileName(const QString& fileName) {
    d->playerFile = QFile::encodeName(fileName);
}

void CaptureEngine::setPlayerFile(const QByteArray& nativePath) {
    d->playerFile = nativePath;
}

bool CaptureEngine::OpenPlayer() {
    d->ensureStarted();
    if (d->recording) {
        d->log(QStringLiteral("open player: recording"));
        return false;
    }
    if (d->playerFile.isEmpty()) {
        d->log(QStringLiteral("open player: no file name"));
        return false;
    }
    // The display shows one stream at a time.
    if (d->preview)
        d->stopPreview();
    if (!d->player) {
        d->player = new PlayerPipeline(d->display, this);
        d->player->setFastSeekSpeedRatio(4); // PlayerFastSeekSpeedRatio
        connect(d->player, &PlayerPipeline::opened, this, &CaptureEngine::OnPlayerOpened,
                Qt::QueuedConnection);
        connect(d->player, &PlayerPipeline::endOfStream, this, &CaptureEngine::OnPlayerEndOfStream,
                Qt::QueuedConnection);
        connect(d->player, &PlayerPipeline::positionChanged, this,
                &CaptureEngine::OnPlayerPositionChanged, Qt::QueuedConnection);
        connect(d->player, &PlayerPipeline::failed, this, [this](const QString& message) {
            d->log(QStringLiteral("player: %1").arg(message));
            emit OnPlayerError(message);
        });
    }
    // The grabber's probe goes before the pipeline it watches.
    d->playerGrabProbe.remove();
    if (!d->player->open(d->playerFile, true /* AutoStartPlayer */)) {
        const QString reason = d->player->error();
        d->log(
            reason.isEmpty()
                ? QStringLiteral("open player: cannot open %1").arg(PlayerFileName())
                : QStringLiteral("open player: cannot open %1: %2").arg(PlayerFileName(), reason));
        return false;
    }
    // Snapshots and bursts from the playing file take the frames the stage hands on.
    const GstPadPtr frames(gst_element_get_static_pad(d->player->stage()->bin(), "src"));
    d->playerGrabProbe = d->grabber->attach(frames.get(), SnapshotGrabber::Stream::Preview);
    return true;
}

bool CaptureEngine::RunPlayer() {
    return d->player && d->player->play();
}

bool CaptureEngine::PausePlayer() {
    return d->player && d->player->pause();
}

bool CaptureEngine::RunPlayerBackwards() {
    return d->player && d->player->playBackwards();
}

bool CaptureEngine::FastForwardPlayer() {
    return d->player && d->player->fastForward();
}

bool CaptureEngine::RewindPlayer() {
    return d->player && d->player->rewind();
}

bool CaptureEngine::setPlayerFramePosition(qint64 position100ns) {
    return d->player && d->player->setPosition(position100ns);
}

qint64 CaptureEngine::PlayerDuration() const {
    return d->player ? d->player->duration() : 0;
}

qint64 CaptureEngine::PlayerFramePosition() const {
    return d->player ? d->player->position() : 0;
}

// Stops playing; the file stays opened at its first picture, ready to play again.
void CaptureEngine::StopPlayer() {
    if (d->player)
        d->player->stop();
}

bool CaptureEngine::IsPlayerOpened() const {
    return d->player && d->player->isOpened();
}
