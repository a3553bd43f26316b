#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/recovery/RecordingRepair.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

const QByteArray
    filePropertiesId("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
const QByteArray simpleIndexId("\x90\x08\x00\x33\xB1\xE5\xCF\x11\x89\xF4\x00\xA0\xC9\x03\x49\xCB",
                               16);

// Where the fields a finished recording and a cut-off one differ in are, found in a file the
// program wrote.
struct AsfFields {
    qint64 header = 0;     // the header object's size; the data object follows
    qint64 properties = 0; // the file properties object
    qint64 packetSize = 0;
    qint64 packets = 0;

    explicit AsfFields(const QByteArray& file) {
        header = qint64(qFromLittleEndian<quint64>(file.constData() + 16));
        properties = file.indexOf(filePropertiesId);
        packetSize = qFromLittleEndian<quint32>(file.constData() + properties + 92);
        packets = qint64(qFromLittleEndian<quint64>(file.constData() + properties + 56));
    }
    qint64 dataStart() const { return header + 50; }
    qint64 dataEnd() const { return dataStart() + packets * packetSize; }
    quint64 field(const QByteArray& file, qint64 at) const {
        return qFromLittleEndian<quint64>(file.constData() + at);
    }
    // Play and send durations, 100 ns units.
    quint64 play(const QByteArray& file) const { return field(file, properties + 64); }
    quint64 send(const QByteArray& file) const { return field(file, properties + 72); }
};

void put64(QByteArray* bytes, qint64 at, quint64 value) {
    qToLittleEndian<quint64>(value, bytes->data() + at);
}
void put32(QByteArray* bytes, qint64 at, quint32 value) {
    qToLittleEndian<quint32>(value, bytes->data() + at);
}

// A finished file as the muxer leaves it when the process is killed after `keep` bytes: the
// header as written at the start (no size, no packets, a play duration of the preroll alone,
// no send duration), a data object of no size, no index.
QByteArray cutOff(const QByteArray& finished, qint64 keep) {
    const AsfFields f(finished);
    QByteArray file = finished.left(keep);
    const quint64 preroll = f.field(finished, f.properties + 80);
    put64(&file, f.properties + 40, 0);
    put64(&file, f.properties + 56, 0);
    put64(&file, f.properties + 64, preroll * 10000);
    put64(&file, f.properties + 72, 0);
    put64(&file, f.header + 16, 50);
    put64(&file, f.header + 40, 0);
    return file;
}

QByteArray readAll(const QString& name) {
    QFile in(name);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

enum class Expect { Complete, Repaired, Kept };

struct RepairCase {
    const char* name;
    Expect expect;
    qint64 packetsKept; // of the finished file's, when repaired (negative: counted from the end)
    QByteArray (*make)(const QByteArray& finished);
    const char* reason = ""; // part of the reason given for a file kept as it is
    bool cancel = false;
};

const RepairCase repairCases[] = {
    {"Finished", Expect::Complete, 0, [](const QByteArray& f) { return f; }},
    {"CutOffAfterAWholePacket", Expect::Repaired, 0,
     [](const QByteArray& f) { return cutOff(f, AsfFields(f).dataEnd()); }},
    {"CutOffInsideAPacket", Expect::Repaired, -1,
     [](const QByteArray& f) {
         const AsfFields a(f);
         return cutOff(f, a.dataEnd() - a.packetSize / 2);
     }},
    {"CutOffWhileTheIndexWasWritten", Expect::Repaired, 0,
     [](const QByteArray& f) { return cutOff(f, f.size() - 10); }},
    {"ZerosOfAPowerCutAfterThePackets", Expect::Repaired, 0,
     [](const QByteArray& f) {
         const AsfFields a(f);
         return cutOff(f, a.dataEnd()) + QByteArray(3 * a.packetSize + 100, '\0');
     }},
    {"CancelledRepair", Expect::Kept, 0,
     [](const QByteArray& f) { return cutOff(f, AsfFields(f).dataEnd()); }, "cancelled", true},
    {"CutOffInsideTheHeader", Expect::Kept, 0,
     [](const QByteArray& f) { return f.left(AsfFields(f).header / 2); }, "header is cut off"},
    {"HeaderSizeBeyondTheFile", Expect::Kept, 0,
     [](const QByteArray& f) {
         QByteArray file = cutOff(f, AsfFields(f).dataEnd());
         put64(&file, 16, quint64(file.size()) * 2);
         return file;
     },
     "header is cut off"},
    {"HeaderObjectSizeGarbage", Expect::Kept, 0,
     [](const QByteArray& f) {
         QByteArray file = cutOff(f, AsfFields(f).dataEnd());
         put64(&file, AsfFields(f).properties + 16, 0xfffffffffff0ULL);
         return file;
     },
     "header object states a size"},
    {"GarbagePacketSizes", Expect::Kept, 0,
     [](const QByteArray& f) {
         QByteArray file = cutOff(f, AsfFields(f).dataEnd());
         put32(&file, AsfFields(f).properties + 92, 7);
         put32(&file, AsfFields(f).properties + 96, 0xffffffffU);
         return file;
     },
     "data packets of 7 to 4294967295 bytes"},
    {"SendTimeOutOfLine", Expect::Kept, 0,
     [](const QByteArray& f) {
         const AsfFields a(f);
         QByteArray file = cutOff(f, a.dataEnd());
         // Packet 4's send time, behind its error correction data, two bytes of flags and
         // the fields whose sizes they state: days ahead of the packets around it.
         const qint64 packet = a.dataStart() + 3 * a.packetSize;
         const auto byte = [&](qint64 at) { return quint8(file.at(packet + at)); };
         qint64 at = (byte(0) & 0x80) ? 1 + (byte(0) & 0x0f) : 0;
         const quint8 flags = byte(at);
         static const int sizes[] = {0, 1, 2, 4};
         at += 2 + sizes[(flags >> 5) & 3] + sizes[(flags >> 1) & 3] + sizes[(flags >> 3) & 3];
         put32(&file, packet + at, 0x7fff0000U);
         return file;
     },
     "data packet 4 is damaged: sent at 2147418112 ms"},
    {"CompressedPayloadPastItsEnd", Expect::Kept, 0,
     [](const QByteArray& f) {
         const AsfFields a(f);
         QByteArray file = cutOff(f, a.dataEnd());
         // Packet 4 as one compressed payload of video: small objects, each behind a byte of
         // length, the last length running past the packet's end.
         QByteArray packet = QByteArray::fromHex("820000"   // error correction data
                                                 "005d"     // length and property flags
                                                 "00000000" // send time
                                                 "0000"     // duration
                                                 "0107"     // stream, object
                                                 "00000000" // presentation time
                                                 "0121");   // compressed, time step
         packet += QByteArray(a.packetSize - packet.size(), '\xff');
         file.replace(a.dataStart() + 3 * a.packetSize, a.packetSize, packet);
         return file;
     },
     "data packet 4 is damaged: a payload runs past its end"},
    {"GarbageInADataPacket", Expect::Kept, 0,
     [](const QByteArray& f) {
         const AsfFields a(f);
         QByteArray file = cutOff(f, a.dataEnd());
         // Lengths and a payload far larger than the packet.
         file.replace(a.dataStart() + 3 * a.packetSize, a.packetSize,
                      QByteArray(a.packetSize, '\x5a'));
         return file;
     },
     "data packet 4 is damaged"},
};

} // namespace

class AsfRecordingRepair : public CaptureTest {};

// One ASF recording of the program, finished, then cut and damaged as a kill, a power cut or
// a disk fault leave it.
TEST_F(AsfRecordingRepair, CutOffFilesAreFinishedAndDamagedOnesKeptAsTheyAre) {
    CaptureSettings settings = engine->settings();
    settings.RecordingMethod = rm_ASF;
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.AudioRecording = true;
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    const Recorded rec = record(2.0);
    ASSERT_TRUE(rec.success);
    const QByteArray finished = readAll(rec.fileName);
    const AsfFields fin(finished);
    ASSERT_GT(fin.packets, 3);
    ASSERT_EQ(finished.mid(fin.dataEnd(), 16), simpleIndexId) << "the muxer writes an index";
    const MediaInfo finishedGst = discover(rec.fileName);
    ASSERT_TRUE(finishedGst.ok);
    const QList<QByteArray> finishedFrames = videoPacketChecksums(rec.fileName);
    QFile::remove(rec.fileName);

    const QDateTime modified = QDateTime::currentDateTimeUtc().addDays(-3);
    for (const RepairCase& c : repairCases) {
        SCOPED_TRACE(c.name);
        const QString file = folder() + QLatin1String(c.name) + QStringLiteral(".asf");
        const QByteArray before = c.make(finished);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(before), before.size());
            ASSERT_TRUE(out.flush());
            out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
            out.setFileTime(modified, QFileDevice::FileModificationTime);
        }
        QString error;
        const RecordingRepair::Outcome outcome =
            RecordingRepair::repair(file, &error, [&] { return c.cancel; });
        const QByteArray after = readAll(file);
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(file).fileName()})
            << "nothing but the recording is left";
        EXPECT_EQ(QFileInfo(file).lastModified(), modified);
        EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

        switch (c.expect) {
        case Expect::Complete:
            EXPECT_EQ(outcome, RecordingRepair::Outcome::Complete) << error.toStdString();
            EXPECT_EQ(after, before);
            break;
        case Expect::Kept:
            EXPECT_EQ(outcome, RecordingRepair::Outcome::Failed);
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
            EXPECT_EQ(after, before) << "a file that cannot be repaired is kept as it is";
            break;
        case Expect::Repaired: {
            ASSERT_EQ(outcome, RecordingRepair::Outcome::Repaired) << error.toStdString();
            const AsfFields repaired(after);
            const qint64 packets = c.packetsKept < 0 ? fin.packets + c.packetsKept : fin.packets;
            EXPECT_EQ(repaired.packets, packets);
            // Every whole packet as it was, behind the header the muxer writes at the end
            // (its lengths estimated from the last frames: within a frame of the muxer's).
            const qint64 dataEnd = fin.dataStart() + packets * fin.packetSize;
            EXPECT_EQ(after.mid(fin.dataStart(), packets * fin.packetSize),
                      finished.mid(fin.dataStart(), packets * fin.packetSize));
            EXPECT_EQ(repaired.field(after, fin.properties + 40), quint64(after.size()));
            EXPECT_EQ(repaired.field(after, fin.header + 16),
                      quint64(50 + packets * fin.packetSize));
            EXPECT_EQ(repaired.field(after, fin.header + 40), quint64(packets));
            EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + fin.properties + 88) & 3, 2u)
                << "seekable, not broadcast";
            if (c.packetsKept == 0) {
                EXPECT_NEAR(double(repaired.play(after)), double(fin.play(finished)), 500'000.0);
                EXPECT_NEAR(double(repaired.send(after)), double(fin.send(finished)), 500'000.0);
            }
            // An index of the key frames closes the file.
            ASSERT_EQ(after.mid(dataEnd, 16), simpleIndexId);
            EXPECT_EQ(qint64(repaired.field(after, dataEnd + 16)), after.size() - dataEnd);

            const MediaInfo gst = discover(file);
            ASSERT_TRUE(gst.ok) << gst.error.toStdString();
            EXPECT_NEAR(gst.duration, finishedGst.duration, c.packetsKept == 0 ? 0.05 : 0.3);
            const MediaInfo ff = ffprobe(file);
            if (!ff.available)
                break;
            ASSERT_TRUE(ff.ok) << ff.error.toStdString();
            EXPECT_NEAR(ff.statedDuration, gst.duration, 0.1);
            const QList<QByteArray> frames = videoPacketChecksums(file);
            if (c.packetsKept == 0) {
                EXPECT_EQ(frames, finishedFrames);
            } else {
                EXPECT_GE(frames.size(), finishedFrames.size() - 3);
                EXPECT_EQ(frames.mid(0, frames.size() - 1),
                          finishedFrames.mid(0, frames.size() - 1));
            }
            break;
        }
        }
        QFile::remove(file);
    }
}
