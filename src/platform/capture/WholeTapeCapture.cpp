#include "platform/capture/WholeTapeCapture.h"

#include "platform/capture/CaptureEngine.h"

namespace {

// The DV command menu's commands the capture drives the tape with.
constexpr int playCommand = 0;
constexpr int stopCommand = 1;
constexpr int rewindCommand = 5;

const QString stoppedState = QStringLiteral("stop");

} // namespace

WholeTapeCapture::WholeTapeCapture(CaptureEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine) {
    m_startRecording = [this] { return m_engine->StartRecording(); };
    m_stopRecording = [this] { m_engine->StopRecording(); };
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &WholeTapeCapture::tick);
    connect(engine, &CaptureEngine::OnRecordingFault, this, [this] { m_fault = true; });
    connect(engine, &CaptureEngine::OnRecordingStartFailed, this, [this] { m_fault = true; });
    // The recording ended by itself: the tape's end (the engine finishes a recording when the
    // camcorder reports it), or a lost camcorder or a full disk, which the program tells of
    // as for any recording (its fault comes first).
    connect(engine, &CaptureEngine::OnRecordingCompleted, this, [this] {
        if (m_step == Step::Recording || m_step == Step::Starting)
            finish(m_fault                    ? End::RecordingEnded
                   : m_step == Step::Starting ? End::NotStarted
                                              : End::EndOfTape);
    });
    connect(engine, &CaptureEngine::OnRecordingStarted, this, [this] {
        if (m_step == Step::Starting)
            play();
    });
}

void WholeTapeCapture::play() {
    if (!m_engine->SendDVCommand(playCommand)) {
        finish(End::NotStarted);
        return;
    }
    m_step = Step::Recording;
    m_inStep.start();
}

void WholeTapeCapture::setRecordingCalls(std::function<bool()> start, std::function<void()> stop) {
    m_startRecording = std::move(start);
    m_stopRecording = std::move(stop);
}

bool WholeTapeCapture::start() {
    if (isRunning() || !m_engine->IsDVCamcorder() || m_engine->IsRecording())
        return false;
    // The transport is read back while a stream runs.
    if (!m_engine->IsPreviewing() && !m_engine->StartPreview())
        return false;
    if (!m_engine->SendDVCommand(rewindCommand))
        return false;
    m_step = Step::Rewinding;
    m_sawRewind = false;
    m_fault = false;
    m_inStep.start();
    m_timer.start();
    return true;
}

void WholeTapeCapture::stop() {
    if (isRunning())
        finish(End::Stopped);
}

QString WholeTapeCapture::timeCode() const {
    return m_engine->DVTimeCode();
}

int WholeTapeCapture::scenes() const {
    return m_step == Step::Recording || m_engine->IsRecording() ? m_engine->DVScenesRecorded() : 0;
}

void WholeTapeCapture::tick() {
    switch (m_step) {
    case Step::Idle:
        m_timer.stop();
        return;
    case Step::Rewinding: {
        const QString state = m_engine->DVTransportState();
        m_sawRewind = m_sawRewind || (!state.isEmpty() && state != stoppedState);
        // The camcorder stops by itself at the tape's start. A tape at its start already stops
        // at once, before the rewinding could be read back: after a while a stop counts too.
        const bool atStart = state == stoppedState && (m_sawRewind || m_inStep.elapsed() > 2000);
        if (!atStart)
            return;
        // The recording runs before the tape moves, so that it has the tape's first frame; the
        // stopped tape's frames before it and the blank tape after the last scene stay out.
        m_engine->setDVTapeFramesOnly(true);
        const bool recording = m_startRecording();
        m_engine->setDVTapeFramesOnly(false);
        if (!recording) {
            finish(End::NotStarted);
            return;
        }
        m_step = Step::Starting;
        m_inStep.start();
        return;
    }
    case Step::Starting:
        if (!m_engine->IsRecording()) {
            finish(End::NotStarted);
            return;
        }
        // The recording takes only the tape's recorded frames, so its first file opens with
        // the first frame played: the tape starts once the recording's stream runs.
        if (m_engine->IsRecordingStreaming())
            play();
        return;
    case Step::Recording: {
        const qint64 blankMs = qint64(m_engine->settings().DV_BlankTapeSeconds) * 1000;
        const qint64 since = m_engine->DVMsSinceTimeCode();
        const bool blank = since >= 0 ? since >= blankMs : m_inStep.elapsed() >= blankMs;
        if (blank)
            finish(End::BlankTape);
        return;
    }
    }
}

void WholeTapeCapture::finish(End end) {
    const Step was = m_step;
    m_step = Step::Idle;
    m_timer.stop();
    if ((was == Step::Recording || was == Step::Starting) && m_engine->IsRecording())
        m_stopRecording();
    m_engine->SendDVCommand(stopCommand);
    emit finished(end);
}
