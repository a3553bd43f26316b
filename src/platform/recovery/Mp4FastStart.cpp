#include "platform/recovery/Mp4FastStart.h"

#include "platform/recovery/RecoveryFiles.h"
#include "platform/recovery/RepairCopy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QtEndian>

namespace Mp4FastStart {

namespace {

struct Box {
    QByteArray type;
    qint64 offset = 0;
    qint64 size = 0;
    int header = 8;
    bool open = false; // its size said "to the end of the file": a file still being written
};

// The box whose header (at least 16 bytes readable, or to) starts at offset at of a stretch
// that ends at to; false when it does not fit in the stretch.
bool readHeader(const char* head, qint64 at, qint64 to, Box* box) {
    if (to - at < 8)
        return false;
    box->offset = at;
    box->type = QByteArray(head + 4, 4);
    quint64 size = qFromBigEndian<quint32>(head);
    if (size == 1) {
        if (to - at < 16)
            return false;
        size = qFromBigEndian<quint64>(head + 8);
        box->header = 16;
    } else if (size == 0) {
        size = quint64(to - at);
        box->open = true;
    }
    if (size < quint64(box->header) || size > quint64(to - at))
        return false;
    box->size = qint64(size);
    return true;
}

// The boxes of data[from, to) one after the other; false where they do not fill it exactly.
bool readBoxes(const char* data, qint64 from, qint64 to, QList<Box>* boxes) {
    for (qint64 at = from; at < to;) {
        Box box;
        if (!readHeader(data + at, at, to, &box))
            return false;
        boxes->append(box);
        at += box.size;
    }
    return true;
}

// The top-level boxes of the file, read from their headers only.
bool readTopLevel(QFile& in, QList<Box>* boxes) {
    const qint64 end = in.size();
    for (qint64 at = 0; at < end;) {
        char head[16] = {};
        Box box;
        if (!in.seek(at) || in.read(head, 16) < 8 || !readHeader(head, at, end, &box))
            return false;
        boxes->append(box);
        at += box.size;
    }
    return true;
}

// Moves every chunk offset of the index by delta: the sample tables of each track keep where
// their chunks lie in the file (stco in 32 bits, co64 in 64). False when an offset would fall
// out of its field, or the index is not laid out as boxes.
bool moveChunkOffsets(QByteArray& moov, qint64 from, qint64 to, qint64 delta) {
    QList<Box> boxes;
    if (!readBoxes(moov.constData(), from, to, &boxes))
        return false;
    for (const Box& box : boxes) {
        const qint64 body = box.offset + box.header;
        const qint64 end = box.offset + box.size;
        if (box.type == "trak" || box.type == "mdia" || box.type == "minf" || box.type == "stbl") {
            if (!moveChunkOffsets(moov, body, end, delta))
                return false;
        } else if (box.type == "stco" || box.type == "co64") {
            const int width = box.type == "stco" ? 4 : 8;
            if (end - body < 8)
                return false;
            char* data = moov.data();
            const quint32 count = qFromBigEndian<quint32>(data + body + 4);
            if (quint64(count) * quint64(width) > quint64(end - body - 8))
                return false;
            for (quint32 i = 0; i < count; ++i) {
                char* entry = data + body + 8 + qint64(i) * width;
                if (width == 4) {
                    const qint64 moved = qint64(qFromBigEndian<quint32>(entry)) + delta;
                    if (moved < 0 || moved > qint64(0xFFFFFFFFu))
                        return false;
                    qToBigEndian<quint32>(quint32(moved), entry);
                } else {
                    const qint64 moved = qint64(qFromBigEndian<quint64>(entry)) + delta;
                    if (moved < 0)
                        return false;
                    qToBigEndian<quint64>(quint64(moved), entry);
                }
            }
        }
    }
    return true;
}

Outcome fail(QString* error, const QString& reason, Outcome outcome = Outcome::Failed) {
    if (error)
        *error = reason;
    return outcome;
}

} // namespace

Outcome rewrite(const QString& file, std::chrono::milliseconds budget, QString* error,
                qint64 largestMediaData) {
    QElapsedTimer clock;
    clock.start();
    if (!RecoveryFiles::isRegularFile(file))
        return fail(error, QStringLiteral("%1 is not a regular file").arg(file));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open %1").arg(file));
    QList<Box> boxes;
    if (!readTopLevel(in, &boxes) || boxes.isEmpty() || boxes.first().type != "ftyp")
        return fail(error, QStringLiteral("not an MP4 file"), Outcome::NotApplicable);
    const Box* moov = nullptr;
    const Box* mdat = nullptr;
    // Boxes of their own kind (the muxer's XMP metadata) point nowhere into the file: they go
    // behind the index as they are.
    QList<const Box*> kept;
    for (const Box& box : boxes) {
        if (box.type == "moov" && !moov)
            moov = &box;
        else if (box.type == "mdat" && !mdat)
            mdat = &box;
        else if (box.type == "uuid" && &box != &boxes.first())
            kept << &box;
        else if (box.type != "ftyp" && box.type != "free" && box.type != "skip" &&
                 box.type != "wide")
            // Fragments (moof, mfra), a second index or data box, or boxes we do not know,
            // whose contents might point into the file: left as they are.
            return fail(error, QStringLiteral("a %1 box").arg(QString::fromLatin1(box.type)),
                        Outcome::NotApplicable);
    }
    if (!moov || !mdat || mdat->open || moov->open)
        return fail(error, QStringLiteral("no finished index and media data"),
                    Outcome::NotApplicable);
    const Box& ftyp = boxes.first();
    qint64 keptSize = 0;
    for (const Box* box : kept)
        keptSize += box->size;
    if (moov->offset < mdat->offset &&
        mdat->offset - ftyp.size - moov->size - keptSize < WorthRewriting)
        return Outcome::AlreadyTight;

    if (largestMediaData >= 0 && mdat->size > largestMediaData)
        return fail(error,
                    QStringLiteral("%1 bytes of media data are more than %2 to copy")
                        .arg(mdat->size)
                        .arg(largestMediaData),
                    Outcome::OutOfTime);

    in.seek(moov->offset);
    QByteArray index = in.read(moov->size);
    const qint64 newMdat = ftyp.size + moov->size + keptSize;
    if (index.size() != moov->size ||
        !moveChunkOffsets(index, moov->header, moov->size, newMdat - mdat->offset))
        return fail(error, QStringLiteral("the index cannot be moved"), Outcome::NotApplicable);
    in.seek(0);
    const QByteArray type = in.read(ftyp.size);

    RepairCopy copy(file);
    QString reason;
    if (!copy.create(&reason))
        return fail(error, reason);
    QFile out(copy.path());
    if (!out.open(QIODevice::WriteOnly) || out.write(type) != type.size() ||
        out.write(index) != index.size())
        return fail(error, QStringLiteral("cannot write %1").arg(copy.path()));
    for (const Box* box : kept) {
        in.seek(box->offset);
        const QByteArray bytes = in.read(box->size);
        if (bytes.size() != box->size || out.write(bytes) != bytes.size())
            return fail(error, QStringLiteral("cannot copy the boxes of %1").arg(file));
    }
    in.seek(mdat->offset);
    QByteArray chunk;
    qint64 left = mdat->size;
    while (left > 0) {
        if (clock.elapsed() > budget.count())
            return fail(error,
                        QStringLiteral("the copy takes longer than %1 ms").arg(budget.count()),
                        Outcome::OutOfTime);
        chunk = in.read(qMin<qint64>(left, 1 << 20));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return fail(error, QStringLiteral("cannot copy the media data of %1").arg(file));
        left -= chunk.size();
    }
    if (!out.flush())
        return fail(error, QStringLiteral("cannot write %1").arg(copy.path()));
    out.close();
    in.close();
    if (!copy.replaceOriginal(&reason))
        return fail(error, reason);
    return Outcome::Rewritten;
}

} // namespace Mp4FastStart
