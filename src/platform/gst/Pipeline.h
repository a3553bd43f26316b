#pragma once

#include "platform/gst/GstPtr.h"

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class BusWatch;
class QObject;

// One GStreamer pipeline (a pipeline or a playbin) and the watch on its bus: the one owner
// that capture, the second pass, the player, the repair of recordings and the simulated
// devices' encoder stand on. Bus messages reach the handler on the thread that set it (the UI
// thread) until teardown, and none of an older pipeline after it. A watched pipeline belongs
// to the UI thread; one that is run to its end (runToEnd) belongs to the worker thread that
// runs it.
class Pipeline {
public:
    using MessageHandler = std::function<void(GstMessage* message)>;

    Pipeline() = default;
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Tears down what runs and takes element (floating or owned) as the new pipeline.
    void reset(GstElementPtr element = {});
    GstElement* get() const { return m_element.get(); }
    GstBin* bin() const { return GST_BIN(m_element.get()); }
    explicit operator bool() const { return m_element != nullptr; }

    // Bus messages go to handler until teardown; context, when given, parents the watch.
    void watch(MessageHandler handler, QObject* context = nullptr);

    // Moves to state; on failure the reason the refusing element posted is taken off the bus
    // into lastError() and false is returned (the pipeline stays as it is).
    bool start(GstState state = GST_STATE_PLAYING);

    // Waits, at most bound, for the state change start() left under way (a preroll) to
    // complete. False when it failed, when an element posted an error while it was still under
    // way (such a change never completes), or when the bound passed; lastError() says which.
    // An error posted once the change is complete stays for the watch.
    bool settle(std::chrono::milliseconds bound);

    // Ends the stream in order: end-of-stream into the sources, sent from other threads so that
    // a source held up by a stalled stream never blocks this one, then waits (on this thread,
    // at most bound) until every sink has it, so muxers have written their index. True when
    // the end arrived and no error came meanwhile; the first error goes to lastError(). The
    // pipeline is torn down afterwards either way.
    bool finish(std::chrono::milliseconds bound);

    // What bounds a run to the end. The run fails when bound passes without progress: progress,
    // when given, is a count that grows while the stream moves (a stream that keeps moving
    // may take as long as it needs); without it the bound counts from the start. cancelled,
    // when given, is asked about every 100 ms from the running thread.
    struct RunLimits {
        std::chrono::milliseconds bound;
        std::function<bool()> cancelled = {};
        std::function<qint64()> progress = {};
    };
    enum class RunEnd { Ended, Failed, Cancelled, TimedOut };

    // Plays a pipeline that has no watch to its end of stream, blocking the calling thread (a
    // worker thread, never the UI thread). Anything but Ended leaves the reason in lastError():
    // the first error on the bus, a refused start, the cancel or the bound. The pipeline is torn
    // down afterwards either way, so its streaming threads have ended when this returns.
    RunEnd runToEnd(const RunLimits& limits);

    // Stops the watch and takes the pipeline to NULL at once (streaming threads end here);
    // the handle stays for queries until reset.
    void teardown();

    QString lastError() const { return m_lastError; }

    // "<element>: <message>" of an error or warning message.
    static QString errorText(GstMessage* message);
    // The message of an error or warning message alone.
    static QString errorMessage(GstMessage* message);

private:
    // The first error posted on the bus since the last start, noted on the posting thread.
    struct ErrorNote;
    void noteErrors(bool on);

    GstElementPtr m_element;
    std::shared_ptr<ErrorNote> m_errors;
    QPointer<BusWatch> m_watch;
    QString m_lastError;
};
