/*
 * Independent readers check what a recorded file holds without relying on the engine's own view:
 * GStreamer's discoverer and playbin, the ffprobe and ffmpeg tools found by testsupport::findTool,
 * and a direct read of the file for MP4 boxes. Each function runs its reader once, waits for it to
 * finish (up to 60 s for each external tool) and parses what it prints, and no function shares
 * state with another. A missing tool gives an empty or zero result, or a MediaInfo with available
 * false, which lets a caller tell a check that cannot run from a bad file.
 */
#include "support/MediaProbe.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <gst/pbutils/pbutils.h>

// Fills ok, duration and the stream counts, and takes width and height from the first listed video
// stream only; every GLib object taken is released on both the success and the failure path.
MediaInfo discover(const QString& fileName) {
    MediaInfo info;
    GError* error = nullptr;
    // The discoverer gives up on a file after 20 s; if it cannot be created, the GError text or a
    // fixed note is the only result and ok stays false.
    GstDiscoverer* discoverer = gst_discoverer_new(20 * GST_SECOND, &error);
    if (!discoverer) {
        info.error = QString::fromUtf8(error ? error->message : "no discoverer");
        g_clear_error(&error);
        return info;
    }
    const QByteArray uri = QUrl::fromLocalFile(fileName).toEncoded();
    GstDiscovererInfo* result = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    if (result && gst_discoverer_info_get_result(result) == GST_DISCOVERER_OK) {
        info.ok = true;
        // Discoverer durations are nanoseconds, so 2 500 000 000 becomes 2.5 s.
        info.duration = gst_discoverer_info_get_duration(result) / 1e9;
        GList* video = gst_discoverer_info_get_video_streams(result);
        GList* audio = gst_discoverer_info_get_audio_streams(result);
        info.videoStreams = int(g_list_length(video));
        info.audioStreams = int(g_list_length(audio));
        if (video) {
            auto* v = GST_DISCOVERER_VIDEO_INFO(video->data);
            info.width = int(gst_discoverer_video_info_get_width(v));
            info.height = int(gst_discoverer_video_info_get_height(v));
        }
        // The caller owns the stream lists, so they are freed here once counted and read.
        gst_discoverer_stream_info_list_free(video);
        gst_discoverer_stream_info_list_free(audio);
    } else {
        // A result that came back but not OK also lands here, keeping the error text when one was
        // set.
        info.error = QString::fromUtf8(error ? error->message : "not discovered");
    }
    g_clear_error(&error);
    if (result)
        gst_discoverer_info_unref(result);
    g_object_unref(discoverer);
    return info;
}

// ffprobe lists every stream and the container format as JSON, and -count_packets makes it read
// the whole file so nb_read_packets holds a real packet count. A missing tool sets available
// false, while a failed or timed-out run keeps available true and puts ffprobe's stderr in error.
MediaInfo ffprobe(const QString& fileName) {
    MediaInfo info;
    const QString tool = testsupport::findTool(QStringLiteral("ffprobe"));
    if (tool.isEmpty()) {
        info.available = false;
        return info;
    }
    QProcess process;
    process.start(tool,
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                   QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                   QStringLiteral("-of"), QStringLiteral("json"), fileName});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        info.error = QString::fromUtf8(process.readAllStandardError());
        return info;
    }
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // ffprobe gives the duration as a JSON string; when the container states none the key is
    // absent and this reads 0, which the frame count below then replaces.
    double longest = root.value(QStringLiteral("format"))
                         .toObject()
                         .value(QStringLiteral("duration"))
                         .toString()
                         .toDouble();
    info.statedDuration = longest;
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        const QString codec = stream.value(QStringLiteral("codec_name")).toString();
        if (type == QLatin1String("video")) {
            ++info.videoStreams;
            // With more than one stream of a kind the count grows, but the codec, size and other
            // fields end up as those of the last such stream.
            info.videoCodec = codec;
            info.width = stream.value(QStringLiteral("width")).toInt();
            info.height = stream.value(QStringLiteral("height")).toInt();
            info.colorRange = stream.value(QStringLiteral("color_range")).toString();
            info.displayAspect = stream.value(QStringLiteral("display_aspect_ratio")).toString();
            info.videoFrames =
                stream.value(QStringLiteral("nb_read_packets")).toString().toLongLong();
            // Without an index the container states no duration; the frames say it.
            const QStringList rate =
                stream.value(QStringLiteral("avg_frame_rate")).toString().split(QLatin1Char('/'));
            const QStringList stated =
                stream.value(QStringLiteral("r_frame_rate")).toString().split(QLatin1Char('/'));
            // An r_frame_rate of "25/1" gives 25, and a zero or missing denominator leaves
            // frameRate at 0 instead of dividing by it.
            if (stated.size() == 2 && stated[1].toDouble() > 0)
                info.frameRate = stated[0].toDouble() / stated[1].toDouble();
            // This applies only when no duration was stated: 250 counted packets at an average
            // rate of "25/1" give 250 × 1 / 25 = 10 s.
            if (longest <= 0 && rate.size() == 2 && rate[0].toDouble() > 0)
                longest = info.videoFrames * rate[1].toDouble() / rate[0].toDouble();
        } else if (type == QLatin1String("audio")) {
            ++info.audioStreams;
            info.audioCodec = codec;
            info.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
            info.channels = stream.value(QStringLiteral("channels")).toInt();
        }
    }
    info.duration = longest;
    // ok means only that ffprobe's output listed at least one audio or video stream.
    info.ok = info.videoStreams + info.audioStreams > 0;
    return info;
}

namespace {

// The time the first stream that selector (ffprobe's: "v:0", "a:0") names spans by its
// packets' times; 0 when ffprobe is missing or fails.
double streamSpan(const QString& fileName, const QString& selector) {
    const QString tool = testsupport::findTool(QStringLiteral("ffprobe"));
    if (tool.isEmpty())
        return 0;
    QProcess process;
    process.start(tool,
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   selector, QStringLiteral("-show_entries"),
                   QStringLiteral("packet=pts_time,dts_time,duration_time"), QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"), fileName});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return 0;
    // A value of first below 0 marks that no packet time has been read yet; the span runs from the
    // earliest time read, not from zero, so a stream starting at 1.2 s spans just its own packets.
    double first = -1, end = 0;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // A stream without presentation times (H.264 in AVI) has decoding times.
        bool ok = false;
        // The fields are read as pts, dts and duration times; an "N/A" or empty field fails to
        // convert, so blank lines are skipped and a missing duration counts as 0.
        double pts = fields.value(0).toDouble(&ok);
        if (!ok)
            pts = fields.value(1).toDouble(&ok);
        if (!ok)
            continue;
        const double duration = fields.value(2).toDouble();
        if (first < 0 || pts < first)
            first = pts;
        // Packets at 0.00 and 0.04 s, each 0.04 s long, give an end of 0.08 and a span of 0.08 s;
        // packets out of order make no difference, since only the minimum start and the maximum
        // end are kept.
        end = std::max(end, pts + duration);
    }
    // A stream with no usable packet reads as 0, the same as a missing tool.
    return first < 0 ? 0 : end - first;
}

} // namespace

double videoSpan(const QString& fileName) {
    return streamSpan(fileName, QStringLiteral("v:0"));
}

double audioSpan(const QString& fileName) {
    return streamSpan(fileName, QStringLiteral("a:0"));
}

// ffmpeg decodes the first video stream to packed RGB24 on stdout; size is never passed to ffmpeg,
// so it must equal the stream's own frame size or the slicing below cuts frames at the wrong
// places.
QList<QImage> decodedFrames(const QString& fileName, QSize size) {
    QList<QImage> frames;
    const QString tool = testsupport::findTool(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return frames;
    QProcess process;
    process.start(tool, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                         fileName, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                         QStringLiteral("-f"), QStringLiteral("rawvideo"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return frames;
    const QByteArray data = process.readAllStandardOutput();
    // A 320×240 frame takes 230 400 bytes, and rows carry no padding, hence the stride of width ×
    // 3.
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    // A trailing piece shorter than a whole frame is dropped.
    for (qsizetype at = 0; at + frameBytes <= data.size(); at += frameBytes) {
        const QImage frame(reinterpret_cast<const uchar*>(data.constData() + at), size.width(),
                           size.height(), size.width() * 3, QImage::Format_RGB888);
        // The QImage only points into data, which is destroyed on return, so copy() gives each
        // frame its own pixels.
        frames << frame.copy();
    }
    return frames;
}

QList<double> channelPeaks(const QString& fileName, double startSeconds) {
    QList<double> peaks;
    const QString tool = testsupport::findTool(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return peaks;
    QProcess process;
    // atrim drops the sound before startSeconds so that only the rest is measured; astats writes
    // its report to stderr, which is why the parse below reads the log and not the output.
    process.start(tool,
                  {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                   fileName, QStringLiteral("-vn"), QStringLiteral("-af"),
                   QStringLiteral("atrim=start=%1,astats").arg(startSeconds), QStringLiteral("-f"),
                   QStringLiteral("null"), QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return peaks;
    // A "Channel:" line opens one channel's block and "] Overall" ends the per-channel part; only
    // the first peak inside each block is taken, so the overall peak never enters the list and the
    // list holds one entry per channel, in order.
    bool inChannel = false;
    for (const QString& line : QString::fromUtf8(process.readAllStandardError()).split('\n')) {
        if (line.contains(QLatin1String("Channel:")))
            inChannel = true;
        else if (line.contains(QLatin1String("] Overall")))
            inChannel = false;
        else if (inChannel && line.contains(QLatin1String("Peak level dB:"))) {
            const QString value = line.section(QLatin1Char(':'), -1).trimmed();
            // Silence prints -inf, which becomes -1e9 so that comparisons against a dB threshold
            // still work.
            peaks << (value == QLatin1String("-inf") ? -1e9 : value.toDouble());
            inChannel = false;
        }
    }
    return peaks;
}

// framemd5 with stream copy hashes each stored packet of the first video stream, so files holding
// the same packets give equal lists whatever container surrounds them.
QList<QByteArray> videoPacketChecksums(const QString& fileName) {
    QList<QByteArray> sums;
    const QString tool = testsupport::findTool(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return sums;
    QProcess process;
    process.start(tool, {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                         QStringLiteral("-i"), fileName, QStringLiteral("-map"),
                         QStringLiteral("0:v:0"), QStringLiteral("-c"), QStringLiteral("copy"),
                         QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return sums;
    // Lines: stream, dts, pts, duration, size, hash.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // Header lines start with '#'; the hash is the last field and is turned from hex text into
        // its raw bytes.
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(',');
        // Lines with fewer than six fields are not packet lines and are passed over.
        if (fields.size() >= 6)
            sums << QByteArray::fromHex(fields.last().trimmed());
    }
    return sums;
}

// Either reads the first audio stream directly, or first copies the video packets into a raw
// frames.dv file in a temporary folder and then reads that file's audio through ffmpeg's DV
// reader.
QByteArray pcmSamples(const QString& fileName, bool fromDVFrames) {
    const QString tool = testsupport::findTool(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return {};
    // run adds the quiet logging flags to each call and returns false when ffmpeg fails or takes
    // longer than 60 s; out is null when only the file written matters.
    const auto run = [&tool](const QStringList& arguments, QByteArray* out) {
        QProcess process;
        process.start(tool, QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                                        QStringLiteral("-loglevel"), QStringLiteral("error")} +
                                arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return false;
        if (out)
            *out = process.readAllStandardOutput();
        return true;
    };
    QString input = fileName;
    QStringList format;
    // The folder, with frames.dv inside it, is removed when dir goes out of scope, which happens
    // after the second run has read the file.
    QTemporaryDir dir;
    if (fromDVFrames) {
        // The video packets copied out one after another are the DV stream as it came.
        input = dir.filePath(QStringLiteral("frames.dv"));
        if (!dir.isValid() ||
            !run({QStringLiteral("-i"), fileName, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                  QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                  QStringLiteral("rawvideo"), input},
                 nullptr))
            return {};
        // The -f dv option must stand before the input it applies to, which is why format comes
        // ahead of the second run's other arguments.
        format = QStringList{QStringLiteral("-f"), QStringLiteral("dv")};
    }
    QByteArray samples;
    // Any failure returns an empty array, which cannot be told apart from a stream with no
    // samples.
    if (!run(format + QStringList{QStringLiteral("-i"), input, QStringLiteral("-map"),
                                  QStringLiteral("0:a:0"), QStringLiteral("-f"),
                                  QStringLiteral("s16le"), QStringLiteral("-")},
             &samples))
        return {};
    return samples;
}

double seekedVideoTime(const QString& fileName, double seconds) {
    // playbin plays the file into two fake sinks; the code waits for the pause to preroll, seeks,
    // waits again and then reads the time of the last video sample the sink kept.
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* video = gst_element_factory_make("fakesink", nullptr);
    GstElement* audio = gst_element_factory_make("fakesink", nullptr);
    if (!playbin || !video || !audio) {
        for (GstElement* element : {playbin, video, audio})
            if (element)
                gst_object_unref(element);
        return -1;
    }
    // enable-last-sample keeps the shown frame reachable after the seek, and sync off lets both
    // sinks take buffers without waiting on the clock.
    g_object_set(video, "enable-last-sample", TRUE, "sync", FALSE, nullptr);
    g_object_set(audio, "sync", FALSE, nullptr);
    const QByteArray uri = QUrl::fromLocalFile(fileName).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), "video-sink", video, "audio-sink", audio,
                 nullptr);
    // Without playbin's own volume element, which GStreamer 1.22 never frees with the playbin
    // (the leak check would blame the test).
    gst_util_set_object_arg(G_OBJECT(playbin), "flags", "video+audio");
    GstBus* bus = gst_element_get_bus(playbin);
    // Paused with a frame shown; then the seek, which is done once the frame it lands on is.
    const auto settled = [&] {
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE;
        if (message)
            gst_message_unref(message);
        return done;
    };
    double landed = -1;
    // The seek is issued only after the first ASYNC_DONE, once the pipeline has prerolled, and the
    // && chain stops at the first step that fails, leaving landed at -1. With key-unit and
    // snap-before, a seek to 3.7 s moves back to the key frame at or before it, for example 3.0 s.
    if (gst_element_set_state(playbin, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE && settled() &&
        gst_element_seek_simple(
            playbin, GST_FORMAT_TIME,
            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE),
            gint64(seconds * GST_SECOND)) &&
        settled()) {
        GstSample* sample = nullptr;
        g_object_get(video, "last-sample", &sample, nullptr);
        if (sample) {
            const GstBuffer* buffer = gst_sample_get_buffer(sample);
            const GstSegment* segment = gst_sample_get_segment(sample);
            if (buffer && segment && GST_BUFFER_PTS_IS_VALID(buffer)) {
                // The buffer's PTS is a segment time; converting it through the sample's own
                // segment gives the position in the stream, which callers compare with seconds.
                const guint64 time =
                    gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
                if (GST_CLOCK_TIME_IS_VALID(time))
                    landed = double(time) / GST_SECOND;
            }
            gst_sample_unref(sample);
        }
    }
    // The pipeline goes to NULL before the unref, and every path that gets past the element check
    // ends here.
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(playbin);
    return landed;
}

// Walks the top-level MP4 boxes by their headers alone: each box starts with a 32-bit big-endian
// size and a four-character type, and the next box begins size bytes later.
QStringList mp4TopLevelBoxes(const QString& fileName) {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList boxes;
    const qint64 end = in.size();
    for (qint64 at = 0; at < end;) {
        in.seek(at);
        // Sixteen bytes cover the longest header, the 64-bit size form, while fewer than 8 means a
        // cut-off header and makes the whole result empty.
        const QByteArray head = in.read(16);
        if (head.size() < 8)
            return {};
        quint64 size = qFromBigEndian<quint32>(head.constData());
        QString type = QString::fromLatin1(head.mid(4, 4));
        // A size of 1 means the real size follows as a 64-bit big-endian value; with fewer than 16
        // bytes read it stays 1 and fails the check below.
        if (size == 1 && head.size() == 16)
            size = qFromBigEndian<quint64>(head.constData() + 8);
        else if (size == 0) {
            // A size of 0 runs to the end of the file: at offset 900 in a 1000-byte file it
            // becomes 100, and the type is marked, as in "mdat+".
            size = quint64(end - at);
            type += u'+';
        }
        // A size under 8 cannot hold its own header and a size running past the end cannot fit, so
        // either way the file is no sequence of boxes. A 24-byte ftyp at offset 0 moves the walk
        // to offset 24.
        if (size < 8 || size > quint64(end - at))
            return {};
        boxes << type;
        at += qint64(size);
    }
    return boxes;
}
