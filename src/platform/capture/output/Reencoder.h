#pragma once

#include "platform/capture/output/RecordingBranch.h"
#include "platform/capture/settings/CaptureTypes.h"
#include "platform/gst/Pipeline.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>

// The second pass of cm_CompressAfterRecording: decodes a finished first pass (raw video, or
// the camera's own JPEG pictures) and encodes it into the destination as fast as the machine
// allows; JPEG pictures bound for Motion-JPEG in AVI are copied as they are. Runs its own
// pipeline; progress is read on the owning (UI) thread. The source is deleted only after the
// destination was written completely (the muxer has finished it); a failed pass keeps the
// source and removes the incomplete destination.
class Reencoder : public QObject {
    Q_OBJECT
public:
    explicit Reencoder(QObject* parent = nullptr);
    ~Reencoder() override; // an unfinished pass is abandoned as failed (without events)

    // False (and no events) when the pass cannot even start; otherwise progress and then
    // completed follow.
    bool start(const QString& source, const QString& destination, const RecordingFormat& format,
               const CaptureSettings& settings, QString* error);
    bool isRunning() const { return bool(m_pipeline); }
    // Abandons a running pass: completed(false) follows, the source stays.
    void cancel();
    // A pass whose position has not moved for this long has hung (a demuxer can stall on a
    // damaged file without an error) and fails.
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }
    // A successful pass leaves its source in place: the caller puts the result under its
    // final name first and removes the source afterwards.
    void setKeepSource(bool keep) { m_keepSource = keep; }

signals:
    void progress(int percent, qint64 done, qint64 total); // done/total in nanoseconds
    // Before completed(false): why the pass failed, as a fault where one fits (a full disk,
    // a file that could not be written, a stream the encoder refused; else None) and as
    // the engine's own words.
    void failed(const QString& source, const QString& destination, RecordingFault fault,
                const QString& reason);
    void completed(const QString& source, const QString& destination, bool success);
    void log(const QString& message);

private:
    static void onPadAdded(GstElement* decoder, GstPad* pad, gpointer self);
    void linkStream(GstPad* pad);
    void failLink(const QString& reason);
    QString linkError();
    void onMessage(GstMessage* message);
    void poll();
    void finish(bool success, const QString& reason, RecordingFault fault = RecordingFault::None);
    void stopPipeline();

    Pipeline m_pipeline;
    GstElement* m_mux = nullptr;  // owned by the pipeline
    GstElement* m_sink = nullptr; // owned by the pipeline
    SignalConnection m_padAdded;
    QTimer m_timer;
    RecordingFormat m_format;
    CaptureSettings m_settings;
    QString m_source;
    QString m_destination;
    int m_lastPercent = -1;
    qint64 m_lastPosition = -1;
    QElapsedTimer m_sinceProgress;
    std::chrono::milliseconds m_stallTimeout{15000};
    bool m_keepSource = false;
    std::atomic<bool> m_linkFailed{false};  // set on the decoder's streaming thread
    std::atomic<bool> m_linkRefused{false}; // an encoder refused a stream
    std::mutex m_linkMutex;
    QString m_linkError; // why a stream could not be linked; under m_linkMutex
};
