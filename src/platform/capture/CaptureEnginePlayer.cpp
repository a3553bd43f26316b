#include "platform/capture/CaptureEngine.h"

#include "platform/capture/CaptureEnginePrivate.h"

// Playback arrives with the player pipeline (PlayerPipeline); until then the player opens
// nothing and every transport command is refused.

QString CaptureEngine::PlayerFileName() const {
    return d->playerFileName;
}
void CaptureEngine::setPlayerFileName(const QString& fileName) {
    d->playerFileName = fileName;
}

bool CaptureEngine::OpenPlayer() {
    d->log(QStringLiteral("open player: playback is not available yet"));
    return false;
}

bool CaptureEngine::RunPlayer() {
    return false;
}
bool CaptureEngine::PausePlayer() {
    return false;
}
bool CaptureEngine::RunPlayerBackwards() {
    return false;
}
bool CaptureEngine::FastForwardPlayer() {
    return false;
}
bool CaptureEngine::RewindPlayer() {
    return false;
}
bool CaptureEngine::setPlayerFramePosition(qint64) {
    return false;
}
qint64 CaptureEngine::PlayerDuration() const {
    return 0;
}
qint64 CaptureEngine::PlayerFramePosition() const {
    return 0;
}
void CaptureEngine::StopPlayer() {}
bool CaptureEngine::IsPlayerOpened() const {
    return false;
}
