// The rebuilding of a cut-off ASF recording on any file: it reads and writes nothing out of
// bounds, and a file it rebuilds is finished, holds the input's packets byte for byte, and
// comes out the same when rebuilt again.
//
// Input: the file's bytes.

#include "FuzzSupport.h"
#include "platform/recovery/AsfRepair.h"

#include <QBuffer>
#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    AsfRepair::Rebuilt rebuilt;
    QString reason;
    if (!AsfRepair::rebuild(in, out, &rebuilt, &reason)) {
        FUZZ_CHECK(!reason.isEmpty());
        return 0;
    }
    out.close();
    FUZZ_CHECK(rebuilt.packets > 0 && rebuilt.lengthMs > 0);

    // The packets: after the header (its size at 16) and the data object's 50 bytes, whose
    // size counts them.
    FUZZ_CHECK(written.size() >= 30);
    const qint64 header = qint64(qFromLittleEndian<quint64>(written.constData() + 16));
    FUZZ_CHECK(header >= 30 && header + 50 <= written.size());
    const qint64 dataSize = qint64(qFromLittleEndian<quint64>(written.constData() + header + 16));
    FUZZ_CHECK(dataSize >= 50 && header + dataSize <= written.size());
    FUZZ_CHECK(written.mid(header + 50, dataSize - 50) == input.mid(header + 50, dataSize - 50));

    QBuffer again(&written);
    again.open(QIODevice::ReadOnly);
    FUZZ_CHECK(AsfRepair::isFinished(again));
    QByteArray second;
    QBuffer secondOut(&second);
    secondOut.open(QIODevice::WriteOnly);
    AsfRepair::Rebuilt twice;
    FUZZ_CHECK(AsfRepair::rebuild(again, secondOut, &twice, &reason));
    FUZZ_CHECK(twice.packets == rebuilt.packets && twice.lengthMs == rebuilt.lengthMs);
    FUZZ_CHECK(second == written);
    return 0;
}
