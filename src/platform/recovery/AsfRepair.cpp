#include "platform/recovery/AsfRepair.h"

#include "platform/recovery/RepairCopy.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Object identifiers as they are stored (the first three groups little-endian).
const QByteArray headerId("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const QByteArray
    filePropertiesId("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
const QByteArray
    streamPropertiesId("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
const QByteArray dataId("\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const QByteArray simpleIndexId("\x90\x08\x00\x33\xB1\xE5\xCF\x11\x89\xF4\x00\xA0\xC9\x03\x49\xCB",
                               16);
const QByteArray indexId("\xD3\x29\xE2\xD6\xDA\x35\xD1\x11\x90\x34\x00\xA0\xC9\x03\x49\xBE", 16);
const QByteArray videoMediaId("\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B",
                              16);

constexpr qint64 objectHeaderSize = 24; // identifier, 64-bit size
constexpr qint64 headerFixedSize = 30;  // and a count of objects, two reserved bytes
constexpr qint64 filePropertiesSize = 104;
constexpr qint64 streamPropertiesSize = 78;
constexpr qint64 dataHeaderSize = 50;
constexpr qint64 simpleIndexHeaderSize = 56;
// Far beyond what a capture's header holds (a few kilobytes); a larger one is damage.
constexpr qint64 largestHeader = 16 * 1024 * 1024;
constexpr quint32 smallestPacket = 32;
constexpr quint32 largestPacket = 1024 * 1024;
constexpr qint64 unitsPerMs = 10'000; // 100 ns units
// A gap between two frames longer than this is a pause, not the length of the last frame.
constexpr qint64 longestFrameMs = 1000;
constexpr qint64 tolerance = 100; // ms, between the length stated and the one counted
// A live recording's packets go out in order, each with what is presented shortly after it is
// sent (the muxer's own files keep within a tenth of a second). Times that stray further are
// damage, and would state a false length: ms a packet's send time may fall behind the one
// before or jump ahead of it (a source that stalls that long is none), and how far what it
// carries may be presented before or after it.
constexpr qint64 sendBack = 1000, sendJump = 10 * 60 * 1000;
constexpr qint64 presentedBefore = 1000, presentedAfter = 10 * 1000;

// Offsets in the file properties object.
constexpr qint64 fpFileId = 24, fpFileSize = 40, fpPackets = 56, fpPlayDuration = 64,
                 fpSendDuration = 72, fpPreroll = 80, fpFlags = 88, fpMinPacket = 92,
                 fpMaxPacket = 96;
constexpr quint32 broadcastFlag = 1, seekableFlag = 2;
// Offsets in the data object's header.
constexpr qint64 dataSizeAt = 16, dataFileId = 24, dataPackets = 40;

template <typename T> T le(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<T>(bytes.constData() + at);
}
template <typename T> void putLe(QByteArray* bytes, qint64 at, T value) {
    qToLittleEndian<T>(value, bytes->data() + at);
}

// What the header and the data object's header say.
struct Layout {
    QByteArray header;     // the whole header object, as stored
    QByteArray dataHeader; // the data object's first bytes
    qint64 fileProperties; // where its object starts in header
    QByteArray fileId;
    quint64 statedFileSize;
    quint64 statedPackets;
    quint64 preroll; // ms; every presentation time and the play duration include it
    quint32 packetSize;
    quint64 dataSize;
    quint64 dataCount;
    QHash<int, bool> streams; // number, is video
    int videoStream = -1;     // the first video stream, which the index is for
};

bool fail(QString* reason, const QString& text) {
    *reason = text;
    return false;
}

// Reads and checks the header and the data object's header. Nothing past them is read.
bool readLayout(QIODevice& in, Layout* layout, QString* reason) {
    const qint64 fileSize = in.size();
    Layout& l = *layout;
    l.header = in.read(headerFixedSize);
    if (l.header.size() < headerFixedSize || !l.header.startsWith(headerId))
        return fail(reason, QStringLiteral("the header is cut off"));
    const quint64 headerSize = le<quint64>(l.header, 16);
    if (headerSize < quint64(headerFixedSize) || headerSize > quint64(largestHeader))
        return fail(reason, QStringLiteral("the header states a size of %1 bytes").arg(headerSize));
    if (qint64(headerSize) + dataHeaderSize > fileSize)
        return fail(reason, QStringLiteral("the header is cut off"));
    l.header += in.read(qint64(headerSize) - headerFixedSize);
    if (l.header.size() != qint64(headerSize))
        return fail(reason, QStringLiteral("the header cannot be read"));

    const quint32 objects = le<quint32>(l.header, 24);
    qint64 position = headerFixedSize;
    l.fileProperties = -1;
    for (quint32 i = 0; i < objects; ++i) {
        if (position + objectHeaderSize > qint64(headerSize))
            return fail(reason, QStringLiteral("the header holds fewer objects than it states"));
        const quint64 size = le<quint64>(l.header, position + 16);
        if (size < quint64(objectHeaderSize) || size > quint64(qint64(headerSize) - position))
            return fail(reason,
                        QStringLiteral("a header object states a size of %1 bytes").arg(size));
        const QByteArray id = l.header.mid(position, 16);
        if (id == filePropertiesId) {
            if (l.fileProperties >= 0 || qint64(size) < filePropertiesSize)
                return fail(reason, QStringLiteral("the file properties are damaged"));
            l.fileProperties = position;
        } else if (id == streamPropertiesId) {
            if (qint64(size) < streamPropertiesSize)
                return fail(reason, QStringLiteral("a stream's properties are damaged"));
            const int number = le<quint16>(l.header, position + 72) & 0x7f;
            if (number == 0 || l.streams.contains(number))
                return fail(reason, QStringLiteral("stream %1 is declared wrongly").arg(number));
            const bool video = l.header.mid(position + 24, 16) == videoMediaId;
            l.streams.insert(number, video);
            if (video && (l.videoStream < 0 || number < l.videoStream))
                l.videoStream = number;
        }
        position += qint64(size);
    }
    if (position != qint64(headerSize))
        return fail(reason, QStringLiteral("the header's objects do not fill it"));
    if (l.fileProperties < 0)
        return fail(reason, QStringLiteral("the header has no file properties"));
    if (l.streams.isEmpty())
        return fail(reason, QStringLiteral("the header declares no stream"));

    const qint64 fp = l.fileProperties;
    l.fileId = l.header.mid(fp + fpFileId, 16);
    l.statedFileSize = le<quint64>(l.header, fp + fpFileSize);
    l.statedPackets = le<quint64>(l.header, fp + fpPackets);
    l.preroll = le<quint64>(l.header, fp + fpPreroll);
    const quint32 minPacket = le<quint32>(l.header, fp + fpMinPacket);
    const quint32 maxPacket = le<quint32>(l.header, fp + fpMaxPacket);
    if (minPacket != maxPacket || minPacket < smallestPacket || minPacket > largestPacket)
        return fail(reason, QStringLiteral("the header states data packets of %1 to %2 bytes")
                                .arg(minPacket)
                                .arg(maxPacket));
    l.packetSize = minPacket;
    // More than a day of preroll is no buffering time but damage.
    if (l.preroll > 86'400'000)
        return fail(reason, QStringLiteral("the header states a preroll of %1 ms").arg(l.preroll));

    l.dataHeader = in.read(dataHeaderSize);
    if (l.dataHeader.size() != dataHeaderSize || !l.dataHeader.startsWith(dataId))
        return fail(reason, QStringLiteral("no data follows the header"));
    if (l.dataHeader.mid(dataFileId, 16) != l.fileId)
        return fail(reason, QStringLiteral("the data belongs to another file"));
    l.dataSize = le<quint64>(l.dataHeader, dataSizeAt);
    l.dataCount = le<quint64>(l.dataHeader, dataPackets);
    return true;
}

// Whether the muxer finished the file: the counts it writes last add up to what is there.
bool finished(const Layout& l, qint64 fileSize) {
    const qint64 dataStart = l.header.size();
    return l.statedPackets > 0 && l.statedFileSize == quint64(fileSize) &&
           l.dataCount == l.statedPackets && l.statedPackets <= quint64(fileSize) / l.packetSize &&
           l.dataSize == quint64(dataHeaderSize) + l.statedPackets * l.packetSize &&
           l.dataSize <= quint64(fileSize - dataStart);
}

// The variable-sized fields of a data packet, never read past its end.
class Fields {
public:
    Fields(const char* data, qint64 size) : m_data(data), m_size(size) {}

    // A field of 0, 1, 2 or 4 bytes as a two-bit length type states it.
    quint32 typed(int lengthType) {
        static const int sizes[] = {0, 1, 2, 4};
        return take(sizes[lengthType & 3]);
    }
    quint32 take(int bytes) {
        if (!m_ok || bytes > m_size - m_position) {
            m_ok = false;
            return 0;
        }
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | quint8(m_data[m_position + i]);
        m_position += bytes;
        return value;
    }
    void skip(qint64 bytes) {
        if (!m_ok || bytes < 0 || bytes > m_size - m_position)
            m_ok = false;
        else
            m_position += bytes;
    }
    qint64 position() const { return m_position; }
    bool ok() const { return m_ok; }

private:
    const char* m_data;
    qint64 m_size;
    qint64 m_position = 0;
    bool m_ok = true;
};

// One payload: a media object, or a piece of one, of one stream.
struct Payload {
    int stream = 0;
    bool keyFrame = false;
    quint32 object = 0;  // the media object's number (it wraps)
    quint32 offset = 0;  // where the piece starts in its media object
    qint64 time = -1;    // presentation time, ms including the preroll; -1 when not stated
    int objects = 1;     // whole media objects in a compressed payload
    qint64 timeStep = 0; // ms between them
};

// Parses one data packet into its payloads. False with a reason when a field runs past the
// packet or holds what no muxer writes.
bool parsePacket(const char* data, qint64 size, const QHash<int, bool>& streams,
                 QList<Payload>* payloads, qint64* sendTime, QString* reason) {
    payloads->clear();
    Fields fields(data, size);
    quint32 lengthFlags = fields.take(1);
    if (lengthFlags & 0x80) {
        // Error correction data first: its length in the low bits, no other kind known.
        if (lengthFlags & 0x70)
            return fail(reason, QStringLiteral("unknown error correction data"));
        fields.skip(lengthFlags & 0x0f);
        lengthFlags = fields.take(1);
        if (lengthFlags & 0x80)
            return fail(reason, QStringLiteral("unknown error correction data"));
    }
    const quint32 propertyFlags = fields.take(1);
    const quint32 packetLength = fields.typed(int(lengthFlags >> 5));
    fields.typed(int(lengthFlags >> 1)); // sequence
    const quint32 padding = fields.typed(int(lengthFlags >> 3));
    *sendTime = fields.take(4); // ms
    fields.take(2);             // duration
    if (!fields.ok())
        return fail(reason, QStringLiteral("its header runs past its end"));
    if (packetLength > size)
        return fail(reason, QStringLiteral("it states a length of %1 bytes").arg(packetLength));
    const qint64 end = (packetLength > 0 ? qint64(packetLength) : size) - qint64(padding);
    if (end < fields.position())
        return fail(reason, QStringLiteral("it states %1 bytes of padding").arg(padding));
    if (((propertyFlags >> 6) & 3) != 1)
        return fail(reason, QStringLiteral("its stream numbers are not bytes"));
    const int replicatedType = int(propertyFlags), offsetType = int(propertyFlags >> 2),
              objectType = int(propertyFlags >> 4);

    const bool multiple = lengthFlags & 1;
    int count = 1, payloadLengthType = 0;
    if (multiple) {
        const quint32 payloadFlags = fields.take(1);
        count = int(payloadFlags & 0x3f);
        payloadLengthType = int(payloadFlags >> 6);
        if (count == 0 || payloadLengthType == 0)
            return fail(reason, QStringLiteral("its payloads are not counted"));
    }
    for (int i = 0; i < count; ++i) {
        Payload payload;
        const quint32 streamByte = fields.take(1);
        payload.stream = int(streamByte & 0x7f);
        payload.keyFrame = streamByte & 0x80;
        payload.object = fields.typed(objectType);
        payload.offset = fields.typed(offsetType);
        const quint32 replicated = fields.typed(replicatedType);
        if (!fields.ok())
            return fail(reason, QStringLiteral("a payload runs past its end"));
        if (!streams.contains(payload.stream))
            return fail(reason, QStringLiteral("it names stream %1, which the header does not "
                                               "declare")
                                    .arg(payload.stream));
        qint64 length = 0;
        if (replicated == 1) {
            // Compressed: whole small media objects, each with a byte of length, the offset
            // field holding the first one's presentation time.
            payload.time = payload.offset;
            payload.offset = 0;
            payload.timeStep = fields.take(1);
            length = multiple ? qint64(fields.typed(payloadLengthType)) : end - fields.position();
            if (!fields.ok() || length < 0 || length > end - fields.position())
                return fail(reason, QStringLiteral("a payload runs past its end"));
            const qint64 stop = fields.position() + length;
            payload.objects = 0;
            while (fields.position() < stop) {
                fields.skip(fields.take(1));
                ++payload.objects;
            }
            if (!fields.ok() || fields.position() != stop)
                return fail(reason, QStringLiteral("a payload runs past its end"));
        } else {
            if (replicated != 0 && replicated < 8)
                return fail(
                    reason,
                    QStringLiteral("a payload has %1 bytes of replicated data").arg(replicated));
            if (replicated >= 8) {
                fields.take(4); // the media object's size
                payload.time = fields.take(4);
                fields.skip(replicated - 8);
            }
            length = multiple ? qint64(fields.typed(payloadLengthType)) : end - fields.position();
            if (!fields.ok() || length < 0 || length > end - fields.position())
                return fail(reason, QStringLiteral("a payload runs past its end"));
            fields.skip(length);
        }
        payloads->append(payload);
    }
    if (!fields.ok() || fields.position() > end)
        return fail(reason, QStringLiteral("a payload runs past its end"));
    return true;
}

// Whether a packet's times keep in line with the packets before it.
bool inLine(const QList<Payload>& payloads, qint64 send, qint64 lastSend, qint64 preroll,
            QString* reason) {
    if (lastSend >= 0 && (send + sendBack < lastSend || send > lastSend + sendJump))
        return fail(
            reason,
            QStringLiteral("sent at %1 ms after a packet sent at %2 ms").arg(send).arg(lastSend));
    for (const Payload& p : payloads) {
        if (p.time < 0)
            continue;
        const qint64 first = p.time - preroll, last = first + (p.objects - 1) * p.timeStep;
        if (first + presentedBefore < send || last > send + presentedAfter)
            return fail(reason, QStringLiteral("sent at %1 ms with what is presented at %2 ms")
                                    .arg(send)
                                    .arg(first < send ? first : last));
    }
    return true;
}

// The last presentation times of a stream: where it ends is its last frame's time and that
// frame's length, taken as the step between its last two frames.
struct StreamEnd {
    qint64 last = -1;
    qint64 previous = -1;

    void add(qint64 time) {
        if (time > last) {
            previous = last;
            last = time;
        }
    }
    qint64 end() const {
        if (last < 0)
            return -1;
        const qint64 step = previous >= 0 ? last - previous : 0;
        return last + (step <= longestFrameMs ? step : 0);
    }
};

// A video key frame: where it starts and how many packets it takes.
struct KeyFrame {
    qint64 time; // ms including the preroll
    quint64 firstPacket;
    quint64 lastPacket;
    quint32 object;
};

// What the packets that reached the disk hold.
struct Contents {
    quint64 packets = 0;
    QHash<int, StreamEnd> ends;
    QList<KeyFrame> keyFrames;

    void add(const QList<Payload>& payloads, int videoStream) {
        for (const Payload& p : payloads) {
            if (p.time >= 0)
                for (int i = 0; i < p.objects; ++i)
                    ends[p.stream].add(p.time + i * p.timeStep);
            if (p.stream != videoStream)
                continue;
            if (p.keyFrame && p.offset == 0 && p.time >= 0)
                keyFrames.append({p.time, packets, packets, p.object});
            else if (!keyFrames.isEmpty() && keyFrames.last().object == p.object &&
                     keyFrames.last().lastPacket + 1 >= packets)
                keyFrames.last().lastPacket = packets;
        }
        ++packets;
    }
    // ms including the preroll; -1 when no stream has a presentation time.
    qint64 end() const {
        qint64 latest = -1;
        for (const StreamEnd& stream : ends)
            latest = std::max(latest, stream.end());
        return latest;
    }
};

// The simple index: for each step of presentation time, the packet where the latest key
// frame at or before it starts (before the first key frame, the first one) and how many
// packets that frame takes.
QByteArray simpleIndex(const QByteArray& fileId, const QList<KeyFrame>& keyFrames, qint64 endMs) {
    const qint64 stepMs = AsfRepair::indexInterval / unitsPerMs;
    const qint64 entries = endMs / stepMs + 1;
    QByteArray index(simpleIndexHeaderSize + 6 * entries, '\0');
    index.replace(0, 16, simpleIndexId);
    putLe<quint64>(&index, 16, quint64(index.size()));
    index.replace(24, 16, fileId);
    putLe<quint64>(&index, 40, quint64(AsfRepair::indexInterval));
    putLe<quint32>(&index, 52, quint32(entries));
    quint32 maxCount = 0;
    qsizetype key = 0;
    for (qint64 i = 0; i < entries; ++i) {
        while (key + 1 < keyFrames.size() && keyFrames[key + 1].time <= i * stepMs)
            ++key;
        const KeyFrame& frame = keyFrames[key];
        const quint32 count =
            quint32(std::min<quint64>(frame.lastPacket - frame.firstPacket + 1, 0xffff));
        maxCount = std::max(maxCount, count);
        putLe<quint32>(&index, simpleIndexHeaderSize + 6 * i, quint32(frame.firstPacket));
        putLe<quint16>(&index, simpleIndexHeaderSize + 6 * i + 4, quint16(count));
    }
    putLe<quint32>(&index, 48, maxCount);
    return index;
}

bool allZero(const QByteArray& bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == 0; });
}

// Whether nothing but zeros is left from the reader's position: a tail the file system
// allocated but the power cut never filled.
bool restIsZero(QIODevice& in) {
    for (;;) {
        const QByteArray chunk = in.read(1024 * 1024);
        if (chunk.isEmpty())
            return in.atEnd();
        if (!allZero(chunk))
            return false;
    }
}

bool writeAll(QIODevice& out, const QByteArray& bytes) {
    return out.write(bytes) == bytes.size();
}

} // namespace

bool AsfRepair::isFinished(QIODevice& in) {
    Layout layout;
    QString reason;
    return in.seek(0) && readLayout(in, &layout, &reason) && finished(layout, in.size());
}

bool AsfRepair::rebuild(QIODevice& in, QIODevice& out, Rebuilt* result, QString* reason,
                        const std::function<bool()>& cancelled) {
    const qint64 fileSize = in.size();
    Layout layout;
    if (!in.seek(0) || !readLayout(in, &layout, reason))
        return false;

    // The packets end where the data object says when it says so and that is on the disk
    // (the kill came while the index was written); else at the end of the file, where a
    // packet cut short is left out.
    const qint64 dataStart = layout.header.size() + dataHeaderSize;
    qint64 dataEnd = fileSize;
    if (layout.dataSize > quint64(dataHeaderSize) &&
        layout.dataSize <= quint64(fileSize - layout.header.size()))
        dataEnd = layout.header.size() + qint64(layout.dataSize);
    const quint64 whole = quint64(dataEnd - dataStart) / layout.packetSize;
    if (whole > std::numeric_limits<quint32>::max())
        return fail(reason, QStringLiteral("more packets than an index can name"));

    const QString cannotWrite = QStringLiteral("the copy cannot be written");
    // The header is written again once the packets are counted.
    if (!writeAll(out, layout.header) || !writeAll(out, layout.dataHeader))
        return fail(reason, cannotWrite);
    Contents contents;
    QList<Payload> payloads;
    qint64 lastSend = -1;
    const quint64 perRead = std::max<quint64>(1, (1024 * 1024) / layout.packetSize);
    bool stopped = false;
    for (quint64 done = 0; done < whole && !stopped;) {
        if (cancelled && cancelled())
            return fail(reason, QStringLiteral("cancelled"));
        const quint64 packets = std::min(perRead, whole - done);
        const QByteArray chunk = in.read(qint64(packets * layout.packetSize));
        if (chunk.size() != qint64(packets * layout.packetSize))
            return fail(reason, QStringLiteral("the file cannot be read"));
        quint64 good = 0;
        for (; good < packets; ++good) {
            const char* packet = chunk.constData() + good * layout.packetSize;
            const QByteArray start(packet, 16);
            // The muxer had begun its index: what follows is not data.
            if (start == simpleIndexId || start == indexId) {
                stopped = true;
                break;
            }
            QString damage;
            qint64 send = 0;
            const bool parsed =
                parsePacket(packet, layout.packetSize, layout.streams, &payloads, &send, &damage);
            if (parsed && !inLine(payloads, send, lastSend, qint64(layout.preroll), &damage))
                return fail(reason, QStringLiteral("data packet %1 is damaged: %2")
                                        .arg(done + good + 1)
                                        .arg(damage));
            if (!parsed) {
                in.seek(dataStart + qint64((done + good) * layout.packetSize));
                if (!restIsZero(in))
                    return fail(reason, QStringLiteral("data packet %1 is damaged: %2")
                                            .arg(done + good + 1)
                                            .arg(damage));
                stopped = true;
                break;
            }
            contents.add(payloads, layout.videoStream);
            lastSend = send;
        }
        if (!writeAll(out, chunk.left(qint64(good * layout.packetSize))))
            return fail(reason, cannotWrite);
        done += packets;
    }

    if (contents.ends.value(layout.videoStream).last < 0 || contents.keyFrames.isEmpty())
        return fail(reason, QStringLiteral("no video reached the disk"));
    const qint64 endMs = contents.end();
    const qint64 preroll = qint64(layout.preroll);
    if (endMs <= preroll)
        return fail(reason, QStringLiteral("the packets state no time after the preroll"));
    const QByteArray index = simpleIndex(layout.fileId, contents.keyFrames, endMs);
    if (!writeAll(out, index))
        return fail(reason, cannotWrite);

    // What the muxer writes when it finishes.
    const quint64 packets = contents.packets;
    const quint64 dataSize = quint64(dataHeaderSize) + packets * layout.packetSize;
    const qint64 fp = layout.fileProperties;
    QByteArray header = layout.header;
    putLe<quint64>(&header, fp + fpFileSize, quint64(header.size()) + dataSize + index.size());
    putLe<quint64>(&header, fp + fpPackets, packets);
    putLe<quint64>(&header, fp + fpPlayDuration, quint64(endMs * unitsPerMs));
    putLe<quint64>(&header, fp + fpSendDuration, quint64((endMs - preroll) * unitsPerMs));
    const quint32 flags = le<quint32>(header, fp + fpFlags);
    putLe<quint32>(&header, fp + fpFlags, (flags & ~broadcastFlag) | seekableFlag);
    QByteArray dataHeader = layout.dataHeader;
    putLe<quint64>(&dataHeader, dataSizeAt, dataSize);
    putLe<quint64>(&dataHeader, dataPackets, packets);
    if (!out.seek(0) || !writeAll(out, header) || !writeAll(out, dataHeader))
        return fail(reason, cannotWrite);
    result->packets = packets;
    result->lengthMs = endMs - preroll;
    return true;
}

RecordingRepair::Outcome AsfRepair::repair(const QString& file, QString* error,
                                           const std::function<bool()>& cancelled) {
    using Outcome = RecordingRepair::Outcome;
    auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        return Outcome::Failed;
    };
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot read %1").arg(file));
    if (isFinished(in))
        return Outcome::Complete;

    RepairCopy copy(file);
    QString reason;
    if (!copy.create(&reason))
        return failed(reason);
    QFile out(copy.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::ExistingOnly))
        return failed(QStringLiteral("cannot write %1").arg(copy.path()));
    Rebuilt rebuilt;
    if (!rebuild(in, out, &rebuilt, &reason, cancelled))
        return failed(reason);
    if (!out.flush())
        return failed(QStringLiteral("cannot write %1").arg(copy.path()));
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failed(QStringLiteral("cannot write %1").arg(copy.path()));

    // An independent reader must find the length of what reached the disk: the video's and
    // the sound's, whichever ends later (they end within a packet or so of each other), so
    // neither less than the video nor a length the packets do not hold.
    const qint64 stated = RecordingRepair::statedDuration(copy.path(), &reason);
    if (stated < 0)
        return failed(reason);
    const qint64 statedMs = stated / 1'000'000;
    if (std::abs(statedMs - rebuilt.lengthMs) > tolerance)
        return failed(QStringLiteral("the copy states %1 ms, %2 ms reached the disk")
                          .arg(statedMs)
                          .arg(rebuilt.lengthMs));
    if (!copy.replaceOriginal(&reason))
        return failed(reason);
    return Outcome::Repaired;
}
