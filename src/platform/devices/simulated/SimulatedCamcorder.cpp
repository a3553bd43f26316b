/*
 * Produces the simulated camcorder's DV stream from the shared simulated tape. Each transport
 * state's picture is encoded once, through a GStreamer pipeline, into PAL DV frames that are
 * cached for the process. For each frame sent, the tape reports the head's position and mode. The
 * matching stored frame is copied and its subcode rewritten with the tape's time code, recording
 * time, recording start and wide flag. Test hooks can damage DIF blocks, and they can record each
 * sent frame's MD5 sum, tape position and whether it was played. These records are kept in three
 * parallel lists under one mutex.
 */
#include "platform/devices/simulated/SimulatedCamcorder.h"

#include "platform/devices/DVFrames.h"
#include "platform/devices/simulated/EncodedFrameSource.h"
#include "platform/devices/simulated/SimulatedTape.h"

#include <QCryptographicHash>
#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>

namespace SimulatedCamcorder {

namespace {

// The pictures of one transport state: a loop of frames the tape position walks through,
// or one still frame.
using FrameSet = std::shared_ptr<const QList<QByteArray>>;

struct Look {
    QString label;
    bool moving; // a loop the tape position walks through; else one still frame
    bool sound;  // the tape's sound plays
    bool blue;   // no picture from the tape: the camcorder's blue screen
};

// One second of frames, so a moving loop repeats once a second.
constexpr int loopLength = framesPerSecond;

// Wind stop shows the blue screen without sound, and every other wind shows a silent still frame.
// Record moves, with sound only for RecordRecord. Any other mode moves, with sound only at speed
// 1.
Look lookOf(const AvcVcrCommand& mode) {
    using namespace Avc;
    const QString label = pictureLabel(mode);
    if (mode.opcode == Wind)
        return {label, false, false, mode.operand == WindStop};
    if (mode.opcode == Record)
        return {label, true, mode.operand == RecordRecord, false};
    const bool normal = SimulatedTape::speedOf(mode) == 1;
    return {label, true, normal, false};
}

FrameSet encodeLook(const Look& look) {
    const int frames = look.moving ? loopLength : 1;
    // The overlay reads Pango markup.
    QByteArray text = look.label.toUtf8();
    // The text sits inside a double-quoted property of the pipeline description, so quotes become
    // spaces. The &, < and > characters are escaped for Pango.
    text.replace('"', ' ').replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    // The tone's period divides one second, so the loop's sound runs on without a click.
    const QByteArray description =
        "videotestsrc pattern=" + QByteArray(look.blue ? "blue" : "ball") +
        " num-buffers=" + QByteArray::number(frames) +
        " ! video/x-raw,format=I420,width=720,height=576,framerate=25/1,"
        "pixel-aspect-ratio=16/15 ! textoverlay text=\"" +
        text +
        "\" font-desc=\"Sans Bold 40\" valignment=bottom halignment=center "
        "shaded-background=true ! avenc_dvvideo ! m. audiotestsrc num-buffers=" +
        QByteArray::number(frames) + " samplesperbuffer=1920 freq=500 volume=0.3 wave=" +
        QByteArray(look.sound ? "sine" : "silence") +
        " ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2 ! m. "
        "avmux_dv name=m ! appsink name=out";
    // The muxed stream comes back as one run of bytes and is cut into PAL frames. A trailing
    // partial frame is dropped, so 3.5 frames of bytes give 3 entries. A failed encode gives an
    // empty set.
    const QByteArray stream = EncodedFrameSource::encode(description).join();
    auto set = std::make_shared<QList<QByteArray>>();
    for (qsizetype at = 0; at + qsizetype(DVFrames::palFrameSize) <= stream.size();
         at += qsizetype(DVFrames::palFrameSize))
        set->append(stream.mid(at, qsizetype(DVFrames::palFrameSize)));
    return set;
}

// The encoded pictures of each look, made on first use and kept for the whole process.
FrameSet framesOf(const Look& look) {
    // The mutex is held while a look is encoded, so a second thread that needs the same look waits
    // instead of encoding it twice.
    static std::mutex lock;
    static QHash<QString, FrameSet> cache;
    std::lock_guard guard(lock);
    // The key is the label plus the sound flag, so looks that share both share one set of frames.
    const QString key = look.label + QLatin1Char(look.sound ? '+' : '-');
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    FrameSet set = encodeLook(look);
    // An empty set is not cached, so a failed encode is tried again the next time the look is
    // needed.
    if (!set->isEmpty())
        cache.insert(key, set);
    return set;
}

// These two flags are read on the streaming thread without the mutex.
std::atomic<int> damageEvery{0};
std::atomic<bool> keeping{false};
std::mutex checksumLock;
// The three lists grow together under checksumLock, so one index always names the same frame in
// each.
QList<QByteArray> checksums;
QList<qint64> positions;
QList<bool> played;

// Streaming thread: the frame under the tape head now.
GstBuffer* nextFrame(qint64 number) {
    const auto tape = SimulatedTape::instance();
    const SimulatedTape::Head head = tape->frameSent(number);
    const SimulatedTape::TapeFrame onTape = tape->frameAt(head.position);
    // Blank tape plays as the camcorder's blue screen.
    const Look look = onTape.blank && SimulatedTape::speedOf(head.mode) != 0
                          ? lookOf({Avc::Wind, Avc::WindStop})
                          : lookOf(head.mode);
    const FrameSet set = framesOf(look);
    if (set->isEmpty())
        return nullptr;
    // A moving loop is indexed by tape position, so one position always shows the same picture.
    // For example, position 60 in a 25-frame loop shows entry 10.
    const QByteArray& picture = (*set)[look.moving ? int(head.position % set->size()) : 0];
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(picture.size()), nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE))
        return buffer;
    memcpy(map.data, picture.constData(), size_t(picture.size()));
    if (onTape.blank) {
        // Blank tape carries no time code or dates.
        DVFrames::clearSubcode(map.data, map.size);
    } else {
        // A tape without recording dates: the packs say "unknown"; the time code follows.
        if (!onTape.recorded.isValid())
            DVFrames::clearSubcode(map.data, map.size);
        DVFrames::setTimeCode(map.data, map.size,
                              DVFrames::TimeCode::fromFrames(onTape.timeCode, framesPerSecond));
        if (onTape.recorded.isValid())
            DVFrames::setRecordingTime(map.data, map.size, onTape.recorded);
        DVFrames::setRecordingStart(map.data, map.size, onTape.recordingStart);
        DVFrames::setWide(map.data, map.size, onTape.wide);
        if (onTape.damaged) {
            // A dropout over the subcode: its packs read as garbage, and the block that
            // carries them is marked damaged.
            DVFrames::setTimeCode(map.data, map.size, DVFrames::TimeCode{7, 13, 21, 3});
            DVFrames::setRecordingTime(map.data, map.size,
                                       QDateTime(QDate(1997, 3, 1), QTime(1, 2, 3), Qt::UTC));
            // Block 1 is marked damaged, the one the comment above says carries the subcode packs.
            DVFrames::damageBlock(map.data, map.size, 1);
        }
    }
    const int every = damageEvery.load();
    // With every set to 50, frame 50 damages block 57, frame 100 damages block 7 and frame 150
    // damages block 57 again. The damaged block index stays within 7 to 106.
    if (every > 0 && number % every == 0)
        DVFrames::damageBlock(map.data, map.size, 7 + int(number % 100));
    if (keeping.load()) {
        // The sum is taken after all subcode edits and damage, so it matches the bytes that are
        // sent.
        const QByteArray sum = QCryptographicHash::hash(
            QByteArrayView(map.data, qsizetype(map.size)), QCryptographicHash::Md5);
        std::lock_guard guard(checksumLock);
        checksums.append(sum);
        positions.append(head.position);
        // A frame counts as played only when it is recorded, the speed is 1 and the opcode is
        // Play.
        played.append(!onTape.blank && SimulatedTape::speedOf(head.mode) == 1 &&
                      head.mode.opcode == Avc::Play);
    }
    gst_buffer_unmap(buffer, &map);
    return buffer;
}

} // namespace

QDateTime recordingTimeAt(qint64 position) {
    static const QDateTime start(QDate(2004, 7, 9), QTime(13, 5, 6), Qt::UTC);
    // Negative positions clamp to the take's start. Every 25 frames add one second, so position 60
    // is 2 seconds in.
    return start.addSecs(qMax<qint64>(0, position) / framesPerSecond);
}

QString pictureLabel(const AvcVcrCommand& mode) {
    using namespace Avc;
    const QString name = describeTapeMode(mode);
    if (mode.opcode == Wind && mode.operand == WindFastForward)
        return QStringLiteral("FF >>");
    if (mode.opcode == Wind && mode.operand == WindRewind)
        return QStringLiteral("<< REW");
    if (name.endsWith(QLatin1String("reverse")))
        return QStringLiteral("<< ") + name.left(name.size() - 8).toUpper();
    if (name.endsWith(QLatin1String("forward")))
        return name.left(name.size() - 8).toUpper() + QStringLiteral(" >>");
    return name.toUpper();
}

GstElement* createSource(int failAfter) {
    GstCaps* caps =
        gst_caps_new_simple("video/x-dv", "systemstream", G_TYPE_BOOLEAN, TRUE, nullptr);
    // The caps are handed over, and create releases them.
    return EncodedFrameSource::create(caps, framesPerSecond, nextFrame, failAfter);
}

void setDamageEvery(int frames) {
    damageEvery = frames;
}

void keepChecksums(bool on) {
    // The lists are cleared and the flag is set under the same lock that nextFrame appends under.
    std::lock_guard guard(checksumLock);
    checksums.clear();
    positions.clear();
    played.clear();
    keeping = on;
}

QList<QByteArray> sentChecksums() {
    std::lock_guard guard(checksumLock);
    // The list is returned as a copy, taken under the lock.
    return checksums;
}

QList<qint64> sentPositions() {
    std::lock_guard guard(checksumLock);
    return positions;
}

QList<bool> sentPlayed() {
    std::lock_guard guard(checksumLock);
    return played;
}

} // namespace SimulatedCamcorder
