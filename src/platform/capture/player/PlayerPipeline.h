#pragma once

#include "platform/capture/overlay/OverlayStage.h"
#include "platform/capture/pipeline/DisplayScaler.h"
#include "platform/gst/Pipeline.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <memory>

class VideoDisplay;

// The player: playbin on one file, its pictures to the engine's display (scaled down to
// the display's target size, aspect kept), its sound to the desktop's audio output (or to
// nowhere when the machine has none). A picture file (JPEG, BMP, ...) is shown as a still
// frame that stays until the next file. Every frame passes an overlay stage with nothing
// to draw, whose frame tap is where snapshots and bursts take frames of the playing file.
//
// UI thread only; every signal arrives on the UI thread.
class PlayerPipeline : public QObject {
    Q_OBJECT
public:
    enum class State {
        Closed,
        Stopped,
        Playing,
        Paused,
        PlayingBackwards,
        Rewinding,
        FastForwarding
    };

    explicit PlayerPipeline(VideoDisplay* display, QObject* parent = nullptr);
    ~PlayerPipeline() override;

    // Opens the file and, with autoStart, plays it; a picture is shown at once. False when
    // the file cannot be opened (a missing file, no name, a missing plugin: error() names it).
    // The path is the file's native bytes, so a name that is not UTF-8 plays too.
    bool open(const QByteArray& nativePath, bool autoStart);
    void close();
    bool isOpened() const { return bool(m_pipeline); }
    bool isStill() const { return m_still; }
    QString fileName() const { return m_fileName; }
    QString error() const { return m_error; }

    // Resumes at normal speed; a clip standing at its end starts again from its beginning.
    bool play();
    bool pause();
    // Stays opened at the clip's first picture.
    bool stop();
    bool playBackwards();
    bool fastForward();
    bool rewind();
    bool setPosition(qint64 position100ns);

    qint64 position() const; // 100 ns units
    qint64 duration() const; // 100 ns units, 0 when unknown
    State state() const { return m_state; }

    // Times normal speed of fastForward and rewind (PlayerFastSeekSpeedRatio).
    void setFastSeekSpeedRatio(double ratio) { m_fastRatio = ratio > 0 ? ratio : 4.0; }
    void setAudioRendering(bool on) { m_audio = on; }

    // The stage every frame passes (frame tap for snapshots and bursts).
    OverlayStage* stage() const { return m_stage.get(); }

signals:
    void opened();
    void endOfStream();
    // While playing, about ten times a second, and after every seek.
    void positionChanged(qint64 position100ns, qint64 duration100ns);
    void failed(const QString& message);

private:
    enum class Seek {
        None,
        WhenSpeedChanges, // from where the clip stands, when at its end or at another speed
        Always,           // from where the clip stands
        ToStartAfter,     // to the beginning, once the state is reached
    };
    struct Transport {
        State state;
        GstState target;
        double speed;
        bool fast;   // speed times the fast-seek ratio
        bool stills; // also for a still picture
        Seek seek;
    };
    static const Transport& transportTo(State state);
    double rateOf(State state) const;
    bool moveTo(State state);
    // Through the pipeline, so that a refusal is reported with its reason.
    bool changeState(GstState state);
    bool ensurePrerolled();
    bool seekAt(double rate, qint64 positionNs);
    void onMessage(GstMessage* message);
    void reportPosition();
    // Null with m_error naming what is missing.
    GstElementPtr makeVideoSink();
    GstElementPtr makePlaybin(const QByteArray& nativePath);
    GstElementPtr makeStillPipeline(const QByteArray& nativePath);
    GstElementPtr makeAudioSink();
    static GstFlowReturn onNewSample(GstElement* sink, gpointer self);
    static GstFlowReturn onNewPreroll(GstElement* sink, gpointer self);
    void show(GstSample* sample); // takes the sample

    VideoDisplay* m_display;
    Pipeline m_pipeline;
    std::unique_ptr<OverlayStage> m_stage;
    SignalConnection m_sampleConnection;
    SignalConnection m_prerollConnection;
    QString m_error; // why the last pipeline could not be built
    QTimer m_positionTimer;
    QString m_fileName;
    State m_state = State::Closed;
    bool m_still = false;
    bool m_atEnd = false;
    bool m_audio = true;
    double m_fastRatio = 4.0;

    DisplayScaler m_scaler;
};
