#include "platform/recovery/RecordingRepair.h"

#include "platform/gst/ElementChain.h"
#include "platform/gst/Pipeline.h"
#include "platform/recovery/AsfRepair.h"
#include "platform/recovery/RecoveryFiles.h"
#include "platform/recovery/RepairCopy.h"

#include <QFile>
#include <QtEndian>
#include <atomic>
#include <gst/pbutils/pbutils.h>
#include <mutex>
#include <sys/stat.h>

namespace {

using RecoveryFiles::isRegularFile;

enum class Container { Unknown, Avi, Asf, PlaysAsWritten };

Container containerOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return Container::Unknown;
    const QByteArray head = in.read(16);
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "AVI ")
        return Container::Avi;
    // The ASF header object's GUID.
    static const char asfHeader[] =
        "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
    if (head.size() == 16 && head == QByteArray(asfHeader, 16))
        return Container::Asf;
    // MP4 (its "ftyp" box first) and Matroska (the EBML header's ID) play up to where they were
    // cut off as they are: MP4 with the index written every half second into the room at its front,
    // or in the fragments of earlier versions; Matroska up to its last cluster. A repair would
    // add nothing.
    if ((head.size() >= 8 && head.mid(4, 4) == "ftyp") || head.startsWith("\x1A\x45\xDF\xA3"))
        return Container::PlaysAsWritten;
    return Container::Unknown;
}

// What went through the copy, counted on the demuxer's streaming thread.
struct Counts {
    std::atomic<qint64> videoFrames{0};
    std::atomic<qint64> videoEnd{0}; // ns, end of the newest video frame
    std::atomic<qint64> audioBuffers{0};
};

// The copy: AVI demuxer, and for each stream it finds a queue into a request pad of the muxer.
class Remux {
public:
    Remux(const QString& source, const QString& destination) {
        const ElementChain input = ElementChain::make({"filesrc", "avidemux"}, &m_error);
        const ElementChain output = ElementChain::make({"avimux", "filesink"}, &m_error);
        if (input.isEmpty() || output.isEmpty())
            return;
        m_pipeline.reset(gstRef(gst_pipeline_new("kavori-repair")));
        g_object_set(input.first(), "location", QFile::encodeName(source).constData(), nullptr);
        g_object_set(output.last(), "location", QFile::encodeName(destination).constData(),
                     nullptr);
        m_mux = output.first();
        if (!input.addTo(m_pipeline.bin(), &m_error) || !output.addTo(m_pipeline.bin(), &m_error)) {
            m_pipeline.reset();
            return;
        }
        m_padAdded =
            SignalConnection(input.last(), "pad-added", G_CALLBACK(&Remux::onPadAdded), this);
    }
    ~Remux() {
        // The streaming threads end before the handlers that point here go.
        m_pipeline.teardown();
        m_padAdded.disconnect();
        m_probes.clear();
    }

    // Runs the copy to its end on this (worker) thread. False with a reason on an error, a
    // hang or a cancel.
    bool run(const std::function<bool()>& cancelled) {
        if (!m_pipeline)
            return false;
        const Pipeline::RunEnd end =
            m_pipeline.runToEnd({RecordingRepair::stallBound, cancelled,
                                 [this] { return m_counts.videoFrames + m_counts.audioBuffers; }});
        if (end != Pipeline::RunEnd::Ended) {
            m_error = m_pipeline.lastError();
            return false;
        }
        const std::lock_guard lock(m_linkMutex);
        if (!m_linkError.isEmpty()) {
            m_error = m_linkError;
            return false;
        }
        return true;
    }

    const Counts& counts() const { return m_counts; }
    QString error() const { return m_error; }

private:
    static void onPadAdded(GstElement*, GstPad* pad, gpointer self) {
        static_cast<Remux*>(self)->link(pad);
    }

    // The demuxer's streaming thread, before any data flows on pad.
    void link(GstPad* pad) {
        const GCharPtr padName(gst_pad_get_name(pad));
        const bool video = g_str_has_prefix(padName.get(), "video");
        const bool audio = g_str_has_prefix(padName.get(), "audio");
        if (!video && !audio)
            return;
        QString reason;
        const ElementChain queue = ElementChain::make({"queue"}, &reason);
        GstPadPtr muxPad;
        if (!queue.isEmpty())
            muxPad.reset(gst_element_request_pad_simple(m_mux, video ? "video_%u" : "audio_%u"));
        if (!muxPad) {
            failLink(reason.isEmpty() ? QStringLiteral("a stream cannot be written") : reason);
            return;
        }
        GstElement* element = queue.first();
        gst_bin_add(m_pipeline.bin(), element);
        const GstPadPtr queueSink(gst_element_get_static_pad(element, "sink"));
        const GstPadPtr queueSrc(gst_element_get_static_pad(element, "src"));
        bool ok = gst_pad_link(queueSrc.get(), muxPad.get()) == GST_PAD_LINK_OK;
        gst_element_sync_state_with_parent(element);
        ok = ok && gst_pad_link(pad, queueSink.get()) == GST_PAD_LINK_OK;
        if (!ok) {
            failLink(QStringLiteral("a stream cannot be written"));
            return;
        }
        const std::lock_guard lock(m_linkMutex);
        m_probes.emplace_back(pad, GST_PAD_PROBE_TYPE_BUFFER,
                              video ? &Remux::onVideo : &Remux::onAudio, &m_counts);
    }

    void failLink(const QString& reason) {
        const std::lock_guard lock(m_linkMutex);
        if (m_linkError.isEmpty())
            m_linkError = reason;
    }

    static GstPadProbeReturn onVideo(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* counts = static_cast<Counts*>(data);
        const GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        ++counts->videoFrames;
        if (GST_BUFFER_PTS_IS_VALID(buffer)) {
            const qint64 end =
                qint64(GST_BUFFER_PTS(buffer)) +
                (GST_BUFFER_DURATION_IS_VALID(buffer) ? qint64(GST_BUFFER_DURATION(buffer)) : 0);
            if (end > counts->videoEnd)
                counts->videoEnd = end;
        }
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onAudio(GstPad*, GstPadProbeInfo*, gpointer data) {
        ++static_cast<Counts*>(data)->audioBuffers;
        return GST_PAD_PROBE_OK;
    }

    Pipeline m_pipeline;
    GstElement* m_mux = nullptr; // owned by the pipeline
    SignalConnection m_padAdded;
    std::mutex m_linkMutex;
    std::vector<PadProbe> m_probes; // under m_linkMutex while streams are found
    QString m_linkError;            // under m_linkMutex
    Counts m_counts;
    QString m_error;
};

} // namespace

qint64 RecordingRepair::statedDuration(const QString& file, QString* error) {
    GError* parsed = nullptr;
    GstDiscoverer* made = gst_discoverer_new(30 * GST_SECOND, &parsed);
    GErrorPtr gerror(parsed);
    if (!made) {
        *error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("no reader");
        return -1;
    }
    const GstObjectPtr<GstDiscoverer> discoverer(made);
    const GCharPtr uri(gst_filename_to_uri(QFile::encodeName(file).constData(), nullptr));
    parsed = nullptr;
    const GstObjectPtr<GstDiscovererInfo> info(
        gst_discoverer_discover_uri(discoverer.get(), uri.get(), &parsed));
    gerror.reset(parsed);
    if (!info || gst_discoverer_info_get_result(info.get()) != GST_DISCOVERER_OK) {
        *error = gerror ? QString::fromUtf8(gerror->message)
                        : QStringLiteral("the copy cannot be read back");
        return -1;
    }
    return qint64(gst_discoverer_info_get_duration(info.get()));
}

bool RecordingRepair::isFinishedAvi(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = in.size();
    const QByteArray head = in.read(52);
    // avih follows "RIFF" size "AVI " "LIST" size "hdrl" "avih" size; its fifth value is the
    // number of frames, which the muxer fills in when it finishes.
    if (head.size() < 52 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVI " ||
        head.mid(24, 4) != "avih")
        return false;
    if (qFromLittleEndian<quint32>(head.constData() + 48) == 0)
        return false;
    // Every top-level chunk is a RIFF ("AVI " and, past a gigabyte, "AVIX") whose size the
    // muxer writes when the chunk is closed; a cut-off file has one whose size stops short or
    // runs past the end.
    qint64 position = 0;
    while (position < size) {
        if (!in.seek(position))
            return false;
        const QByteArray chunk = in.read(8);
        if (chunk.size() < 8 || !chunk.startsWith("RIFF"))
            return false;
        const quint32 length = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (length < 4)
            return false;
        position += 8 + qint64(length) + (length & 1);
    }
    return position == size;
}

bool RecordingRepair::isFinished(const QString& file) {
    switch (containerOf(file)) {
    case Container::Avi:
        return isFinishedAvi(file);
    case Container::Asf: {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) && AsfRepair::isFinished(in);
    }
    case Container::PlaysAsWritten:
        return true;
    default:
        return false;
    }
}

RecordingRepair::Outcome RecordingRepair::repair(const QString& file, QString* error,
                                                 const std::function<bool()>& cancelled) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return Outcome::Failed;
    };
    if (!isRegularFile(file))
        return fail(QStringLiteral("not a regular file"));
    const Container container = containerOf(file);
    if (container == Container::Unknown)
        return fail(QStringLiteral("no recording of this program"));
    if (container == Container::Asf)
        return AsfRepair::repair(file, error, cancelled);
    if (container == Container::PlaysAsWritten)
        return Outcome::Complete;
    if (isFinishedAvi(file))
        return Outcome::Complete;

    RepairCopy repairCopy(file);
    QString reason;
    if (!repairCopy.create(&reason))
        return fail(reason);
    const QString copy = repairCopy.path();
    qint64 videoEnd = 0, videoFrames = 0;
    {
        Remux remux(file, copy);
        if (!remux.run(cancelled))
            return fail(remux.error());
        videoEnd = remux.counts().videoEnd;
        videoFrames = remux.counts().videoFrames;
    }
    if (videoFrames == 0)
        return fail(QStringLiteral("no video reached the disk"));
    // The copy must state the length of what went into it, within a frame or so.
    const qint64 duration = statedDuration(copy, &reason);
    if (duration < 0 || duration + 100 * GST_MSECOND < videoEnd)
        return fail(duration < 0 ? reason
                                 : QStringLiteral("the copy holds %1 ms of %2 ms")
                                       .arg(duration / GST_MSECOND)
                                       .arg(videoEnd / GST_MSECOND));
    if (!isFinishedAvi(copy))
        return fail(QStringLiteral("the copy was not finished"));
    if (!repairCopy.replaceOriginal(&reason))
        return fail(reason);
    return Outcome::Repaired;
}
