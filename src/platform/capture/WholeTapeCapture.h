#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class CaptureEngine;

// Digitises a whole DV tape unattended: rewinds it to its start, plays it and records it (a
// file per scene when the settings ask for it), and stops the recording and the tape at the
// end of what was recorded: where the camcorder reports the end of the tape, or after
// DV_BlankTapeSeconds of blank tape (frames without a time code, or no frames at all). Every
// file recorded so far is kept, whichever way it ends. UI thread.
class WholeTapeCapture : public QObject {
    Q_OBJECT
public:
    enum class End { EndOfTape, BlankTape, Stopped, RecordingEnded, NotStarted };
    Q_ENUM(End)

    // startRecording and stopRecording start and stop the engine's recording the way the
    // program does (its window follows them); by default the engine's own calls.
    explicit WholeTapeCapture(CaptureEngine* engine, QObject* parent = nullptr);
    void setRecordingCalls(std::function<bool()> start, std::function<void()> stop);

    // False when the selected device has no tape or something records already.
    bool start();
    // Ends it now, keeping what was recorded (a second click, Stop).
    void stop();
    bool isRunning() const { return m_step != Step::Idle; }
    bool isRecording() const { return m_step == Step::Recording; }

    // "hh:mm:ss:ff" of the tape's frames, and the files begun so far.
    QString timeCode() const;
    int scenes() const;

signals:
    void finished(WholeTapeCapture::End end);

private:
    enum class Step { Idle, Rewinding, Starting, Recording };
    void tick();
    void play();
    void finish(End end);

    CaptureEngine* m_engine;
    std::function<bool()> m_startRecording;
    std::function<void()> m_stopRecording;
    QTimer m_timer;
    QElapsedTimer m_inStep;
    Step m_step = Step::Idle;
    bool m_sawRewind = false;
    bool m_fault = false;
};
