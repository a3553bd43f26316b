#pragma once

#include "platform/gst/GstPtr.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// Frames a recording lost, by cause. Written on streaming threads and the UI thread, read on
// any thread; the engine keeps the counts of the last recording until the next one starts.
struct FrameDropCounts {
    std::atomic<qint64> source{0};  // frames the device never delivered
    std::atomic<qint64> display{0}; // frames the display branch had no time for
    std::atomic<qint64> writer{0};  // frames the file branch left out
};

// Counts the frames a running pipeline loses:
//   - at the source, from gaps in the timestamps of the frames it delivers: a frame that
//     follows its predecessor by more than one and a half frame durations stands for the
//     frames missing in between (a stalled camera, frames lost in the driver);
//   - in the display branch, every frame its leaky queue had to throw away;
//   - in the display and file branches, the frames their elements report dropped in quality
//     of service messages.
// Every loss is logged through the log function (called on the thread that saw it).
class FrameDropMonitor {
public:
    enum class Branch { Display, Writer };
    using Log = std::function<void(const QString& message)>;

    FrameDropMonitor(std::shared_ptr<FrameDropCounts> counts, Log log);
    ~FrameDropMonitor();
    FrameDropMonitor(const FrameDropMonitor&) = delete;
    FrameDropMonitor& operator=(const FrameDropMonitor&) = delete;

    // Watches the frames leaving pad (the video source's output).
    void watchSource(GstPad* pad);
    // Watches a leaky queue in front of the display whose frames reach sink. Frames it drops
    // before the first frame reached the sink (while the display branch sets itself up) are
    // not counted: no picture was shown yet that they could be missing from.
    void watchDisplay(GstElement* queue, GstElement* sink);
    // UI thread: a quality of service message from an element of branch.
    void countQos(Branch branch, GstMessage* message);
    // Removes the probe and the signal handler; the pipeline is stopped first.
    void detach();

    // The number of frames missing between two frames delivered at earlier and later, each a
    // frame time (ns), with frames of duration ns apart; 0 when they follow in time.
    static qint64 missingBetween(qint64 earlier, qint64 later, qint64 duration);

private:
    static GstPadProbeReturn onSource(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static void onOverrun(GstElement* queue, gpointer data);
    static GstPadProbeReturn onDisplayed(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    // Drops of one cause not yet logged, and when the last line about them was written.
    struct LogGate {
        std::atomic<qint64> unlogged{0};
        std::atomic<qint64> lastLog{0};
    };
    void add(std::atomic<qint64>& counter, LogGate& gate, qint64 frames, const char* cause);

    std::shared_ptr<FrameDropCounts> m_counts;
    Log m_log;
    PadProbe m_sourceProbe;
    SignalConnection m_overrun;
    PadProbe m_displayedProbe;
    std::atomic<bool> m_displaying{false};
    // Source streaming thread only.
    qint64 m_lastTime = -1;
    qint64 m_frameDuration = 0; // from the caps' frame rate; 0 when they give none
    // UI thread only: the drops each element reported so far (its counts are running totals).
    QHash<GstObject*, guint64> m_qosDropped;
    LogGate m_displayLog;
    LogGate m_writerLog;
};
