#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/gst/GstPtr.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>

class AutoFileNamer;

// Takes frames from a running stream (where the overlay stage hands them to the tee) and
// writes them to picture files: single captures and bursts. The streaming thread only takes
// a reference on the buffer; conversion, scaling and encoding run on a writer thread of
// its own, in request order, and the result is reported on the thread that owns this
// object. At most MaxQueuedFrames automatic-named frames wait for the writer: a frame beyond
// them is dropped and counted, so a slow disk never holds up the stream or fills the memory.
// A frame with an automatic name goes to the folder set at the moment it is taken.
class SnapshotGrabber : public QObject {
    Q_OBJECT
public:
    enum class Stream { Preview, Capture };

    static constexpr int MaxQueuedFrames = 8;

    // What a picture becomes; the name is made from the automatic rule when empty, in the
    // folder current when the frame is taken.
    struct Shot {
        TFrameCaptureDest dest = fc_JpegFile;
        QString fileName;
        QString prefix;
        TAutoFileName naming = fn_DateTime;
        int zoomPercent = 100;
        TFrameGrabberRGBFormat rgbFormat = fgf_Default;
        int jpegQuality = 100;
    };

    SnapshotGrabber(AutoFileNamer* namer, QObject* parent = nullptr);
    ~SnapshotGrabber() override; // waits for the files being written

    // Watches the frames entering a tee of a stream of the given kind.
    PadProbe attach(GstPad* pad, Stream stream);

    // Which streams frames are taken from (fg_Disabled takes none).
    void setStreams(TFrameGrabber streams);
    TFrameGrabber streams() const { return TFrameGrabber(m_streams.load()); }
    bool takesFrom(Stream stream) const;

    // Folder of automatic names (ends in "/"); any thread.
    void setFolder(const QString& folder);

    // The next frame goes to the file.
    void capture(const Shot& shot);
    // The next count frames (1 to MaxBurstCount), interval frames (0 to MaxBurstInterval)
    // skipped between two.
    void armBurst(const Shot& shot, int count, int interval);
    void cancelBurst();
    // Ends a burst that has taken a frame; one still waiting for its first frame stays armed.
    // True when a burst was ended.
    bool endRunningBurst();
    bool burstArmed() const { return m_burstArmed.load(); }
    // Any thread: a capture or burst waits for frames.
    bool wantsFrames() const { return m_wanted.load(std::memory_order_relaxed); }

    // Frames not written because MaxQueuedFrames were already waiting for the writer.
    qint64 droppedFrames() const { return m_dropped.load(); }

    // Writer thread results are in; for tests and orderly shutdown.
    void waitForWriter();
    // Runs job on the writer thread after the frames queued so far; tests hold the writer
    // with it.
    void runOnWriter(std::function<void()> job);

signals:
    void frameWritten(const QString& fileName, TFrameCaptureDest dest, bool success);
    void burstFinished();
    void log(const QString& message);

private:
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    void take(GstPad* pad, GstBuffer* buffer, Stream stream);
    void write(GstBufferPtr buffer, const GstCapsPtr& caps, const Shot& shot,
               const QString& folder);
    bool takeWriterSlot();
    void reportFailure(TFrameCaptureDest dest, const QString& fileName, const QString& message);

    struct Probe {
        SnapshotGrabber* grabber;
        Stream stream;
    };

    AutoFileNamer* m_namer;
    QThreadPool m_writer;
    std::atomic<int> m_streams{fg_BothStreams};
    std::atomic<bool> m_wanted{false}; // a capture or burst waits: the probe looks closer
    std::atomic<bool> m_burstArmed{false};
    std::atomic<int> m_queued{0}; // automatic-named frames handed to the writer, not yet done
    std::atomic<qint64> m_dropped{0};
    QMutex m_mutex;
    QString m_folder;
    QList<Shot> m_pending;
    Shot m_burstShot;
    bool m_burstStarted = false;
    int m_burstLeft = 0;
    int m_burstInterval = 0;
    int m_burstSkip = 0;
};
