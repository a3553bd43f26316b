#pragma once

#include "platform/capture/CaptureSettings.h"
#include "platform/capture/GstPtr.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>

class AutoFileNamer;

// Takes frames from a running stream (where the overlay stage hands them to the tee) and
// writes them to picture files: single captures and bursts. The streaming thread only takes
// a reference on the buffer; conversion, scaling and encoding run on a writer thread of
// its own, in request order, and the result is reported on the thread that owns this
// object.
class SnapshotGrabber : public QObject {
    Q_OBJECT
public:
    enum class Stream { Preview, Capture };

    // What a picture becomes; the name is made from the automatic rule when empty.
    struct Shot {
        TFrameCaptureDest dest = fc_JpegFile;
        QString fileName;
        QString folder;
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

    // The next frame goes to the file.
    void capture(const Shot& shot);
    // The next count frames (at least one), interval frames skipped between two.
    void armBurst(const Shot& shot, int count, int interval);
    void cancelBurst();
    bool burstArmed() const { return m_burstArmed.load(); }

    // Writer thread results are in; for tests and orderly shutdown.
    void waitForWriter();

signals:
    void frameWritten(const QString& fileName, TFrameCaptureDest dest, bool success);
    void burstFinished();
    void log(const QString& message);

private:
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    void take(GstPad* pad, GstBuffer* buffer, Stream stream);
    void write(GstBufferPtr buffer, const GstCapsPtr& caps, const Shot& shot);

    struct Probe {
        SnapshotGrabber* grabber;
        Stream stream;
    };

    AutoFileNamer* m_namer;
    QThreadPool m_writer;
    std::atomic<int> m_streams{fg_BothStreams};
    std::atomic<bool> m_wanted{false}; // a capture or burst waits: the probe looks closer
    std::atomic<bool> m_burstArmed{false};
    QMutex m_mutex;
    QList<Shot> m_pending;
    Shot m_burstShot;
    int m_burstLeft = 0;
    int m_burstInterval = 0;
    int m_burstSkip = 0;
};
