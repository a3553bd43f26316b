#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"
#include "support/SampleFiles.h"
#include "support/TestSupport.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/recovery/CrashRecovery.h"
#include "platform/recovery/RecoveryJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <gst/gst.h>
#include <mutex>
#include <utility>

namespace {

// Every file of a folder (hidden ones too) with its checksum.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, testsupport::fileChecksum(dir.filePath(name)));
    return files;
}

// An entry as a process of an earlier boot left it.
QByteArray abandonedEntry(const QString& stage, const QString& file, const QString& finalName,
                          const QString& poster) {
    return QStringLiteral("{\"stage\":\"%1\",\"file\":\"%2\",\"final\":\"%3\",\"poster\":\"%4\","
                          "\"pid\":1,\"processStart\":\"1\",\"bootId\":\"an-earlier-boot\"}")
        .arg(stage, file, finalName, poster)
        .toUtf8();
}

// capture_child recording into folder, its journal in journal.
class KilledChild {
public:
    KilledChild(const QString& folder, const QString& journalHome, const QString& mode) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), journalHome);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(testsupport::binDir() + QStringLiteral("/capture_child"),
                      {QStringLiteral("record"), folder, mode});
    }
    ~KilledChild() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    void read() {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("time ")))
                lastTime = line.mid(5).toDouble();
            else if (line.startsWith(QLatin1String("started ")))
                fileName = line.mid(8);
            else if (line.startsWith(QLatin1String("second-pass ")))
                secondPass = line.mid(12);
        }
    }
    QProcess process;
    double lastTime = -1;
    QString fileName;
    QString secondPass;
};

struct KillCase {
    const char* name;
    const char* mode;   // capture_child's
    bool killedByTest;  // else the child kills itself once its second pass has started
    bool hasSecondPass; // the recording is compressed after recording
    // The entry as the version before noted it: without the settings of the second pass.
    bool entryOfEarlierVersion;
    double killAt;          // seconds recorded when the test kills the child
    const char* videoCodec; // ffprobe's, of the recovered file
    const char* audioCodec;
    double seekSlack; // how far before the place asked for a seek may land: the time between
                      // key frames, and for ASF one step of its index
};

// The child compresses after recording into JPEG and MP3; the settings at the next start
// ask for MPEG-4 video and uncompressed sound.
const KillCase killCases[] = {
    {"OnTheFlyRecording", "avi-mjpeg", true, false, false, 2.0, "mjpeg", "pcm_s16le", 0.1},
    {"FirstPassOfCompressAfterRecording", "avi-after", true, true, false, 2.0, "mjpeg", "mp3", 0.1},
    {"SecondPass", "avi-after-killed", false, true, false, 2.0, "mjpeg", "mp3", 0.1},
    {"FirstPassNotedByEarlierVersion", "avi-after", true, true, true, 2.0, "mpeg4", "pcm_s16le",
     2.1},
    // Long enough for key frames after the first, so that a seek has somewhere to go.
    {"AsfOnTheFly", "asf", true, false, false, 5.0, "wmv2", "wmav2", 3.1},
    {"AsfFirstPassOfCompressAfterRecording", "asf-after", true, true, false, 2.0, "wmv2", "wmav2",
     3.1},
    {"AsfSecondPass", "asf-after-killed", false, true, false, 2.0, "wmv2", "wmav2", 3.1},
    // The first pass is an AVI as for every second pass; H.264 has a key frame every 2 s.
    {"Mp4FirstPassOfCompressAfterRecording", "mp4-after", true, true, false, 2.0, "h264", "aac",
     2.1},
    {"MatroskaFirstPassOfCompressAfterRecording", "mkv-after", true, true, false, 2.0, "h264",
     "opus", 2.1},
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

class RecoveryAfterKill : public CaptureTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(RecoveryAfterKill, FilesGetTheirIndexWithEveryFrameAndNothingIsDeleted) {
    const KillCase& c = GetParam();
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString journal = state.path() + QStringLiteral("/kavori");
    KilledChild child(folder(), state.path(), QString::fromLatin1(c.mode));
    ASSERT_TRUE(child.process.waitForStarted());
    if (c.killedByTest) {
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                child.read();
                return child.lastTime >= c.killAt;
            },
            std::chrono::seconds(60)));
        ::kill(pid_t(child.process.processId()), SIGKILL);
    }
    ASSERT_TRUE(child.process.waitForFinished(60000));
    child.read();
    ASSERT_EQ(child.process.exitStatus(), QProcess::CrashExit);
    const double recorded = child.lastTime;
    ASSERT_GE(recorded, std::min(c.killAt, 2.0) - 0.1);
    ASSERT_FALSE(child.fileName.isEmpty());
    const QString finalName = child.fileName;
    const QString raw = finalName.chopped(4) + QStringLiteral("_raw.avi");
    const QString cutOff = c.hasSecondPass ? raw : finalName;
    ASSERT_TRUE(QFileInfo(cutOff).isFile());
    // What reached the disk, as ffmpeg reads it from the cut-off file.
    QList<QByteArray> framesOnDisk;
    double spanOnDisk = 0;
    if (c.killedByTest) {
        // What the kill leaves: a file that states no length (an ASF file states its first
        // frame's).
        const MediaInfo before = ffprobe(cutOff);
        if (before.available) {
            EXPECT_LT(before.statedDuration, 0.1);
            framesOnDisk = videoPacketChecksums(cutOff);
            spanOnDisk = videoSpan(cutOff);
            EXPECT_GE(spanOnDisk, recorded - 0.7);
        }
    } else {
        EXPECT_EQ(child.secondPass, finalName);
        EXPECT_TRUE(QFileInfo::exists(finalName)) << "the interrupted second pass's file";
    }
    // The poster the window would have taken.
    const QString poster = finalName.chopped(4) + QStringLiteral(".jpg");
    writeFile(poster, QByteArray("a poster"));
    const auto before = snapshot(folder());

    const QStringList entries = QDir(journal).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    if (c.entryOfEarlierVersion) {
        const QString entryFile = journal + u'/' + entries[0];
        QFile in(entryFile);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(in.readAll()).object();
        in.close();
        ASSERT_TRUE(object.contains(QStringLiteral("compression")));
        object.remove(QStringLiteral("compression"));
        writeFile(entryFile, QJsonDocument(object).toJson());
    }

    // The settings were changed after the crash; the second pass takes those the recording
    // was started with, where its entry notes them.
    CaptureSettings settings = engine->settings();
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("avenc_mpeg4"));
    ASSERT_GE(settings.VideoCompressor, 0);
    CrashRecovery recovery(journal, settings, folder());
    const QList<RecoveredRecording> results = recovery.run();

    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].outcome, RecoveredRecording::Outcome::Recovered)
        << results[0].detail.toStdString();
    EXPECT_EQ(results[0].file, finalName);
    EXPECT_TRUE(QDir(journal).entryList(QDir::Files).isEmpty()) << "the entry is done with";

    const auto after = snapshot(folder());
    EXPECT_EQ(after.value(QFileInfo(poster).fileName()),
              before.value(QFileInfo(poster).fileName()));
    for (const QString& name : before.keys()) {
        if (c.hasSecondPass && name == QFileInfo(raw).fileName())
            continue; // compressed into the final file, checked below
        EXPECT_TRUE(after.contains(name)) << name.toStdString() << " was deleted";
    }
    EXPECT_FALSE(QFileInfo::exists(raw)) << "the first pass goes once compressed";
    for (const QString& name : after.keys())
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString() << " left behind";

    const MediaInfo gst = discover(finalName);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_EQ(gst.videoStreams, 1);
    EXPECT_EQ(gst.audioStreams, 1);
    const MediaInfo ff = ffprobe(finalName);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        // avimux keeps video about half a second behind the sound, so that much and the
        // frames on their way to the file were not on the disk at the kill.
        EXPECT_GE(ff.statedDuration, recorded - 0.7) << "a length in the index";
        EXPECT_GE(ff.videoFrames, qint64((recorded - 0.7) * 30));
        EXPECT_EQ(ff.videoCodec.toStdString(), c.videoCodec);
        EXPECT_EQ(ff.audioCodec.toStdString(), c.audioCodec);
    }
    if (!c.hasSecondPass && !framesOnDisk.isEmpty()) {
        // The repaired file holds every frame that had reached the disk, as it was.
        EXPECT_EQ(videoPacketChecksums(finalName), framesOnDisk);
        // An ASF file states their length to both readers (in AVI the sound runs ahead).
        if (finalName.endsWith(QLatin1String(".asf"))) {
            EXPECT_NEAR(ff.statedDuration, spanOnDisk, 0.2);
            EXPECT_NEAR(gst.duration, spanOnDisk, 0.2);
        }
    }
    // Players can seek in it: playback lands on the key frame before the place asked for.
    const double target = recorded - 0.5;
    const double landed = seekedVideoTime(finalName, target);
    EXPECT_LE(landed, target + 0.05);
    EXPECT_GE(landed, target - c.seekSlack);
}

INSTANTIATE_TEST_SUITE_P(Capture, RecoveryAfterKill, ::testing::ValuesIn(killCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Recordings that play as they were written ----

namespace {

struct PlaysAsWrittenCase {
    const char* name;
    const char* mode; // capture_child's
    const char* audioCodec;
};

const PlaysAsWrittenCase playsAsWrittenCases[] = {
    {"Mp4OnTheFly", "mp4", "aac"},
    {"MatroskaOnTheFly", "mkv", "opus"},
};

void PrintTo(const PlaysAsWrittenCase& c, std::ostream* os) {
    *os << c.name;
}

// The video frames GStreamer decodes from a file, and the end (seconds) of the last one; -1
// frames when it cannot play the file.
struct Decoded {
    int frames = -1;
    double end = 0;
};

Decoded decodeWithGStreamer(const QString& file) {
    Decoded result;
    GstElement* pipeline = gst_parse_launch(
        "filesrc name=src ! decodebin ! video/x-raw ! fakesink name=sink sync=false", nullptr);
    if (!pipeline)
        return result;
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    g_object_set(src, "location", file.toLocal8Bit().constData(), nullptr);
    gst_object_unref(src);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    struct Count {
        std::atomic<int> frames{0};
        std::atomic<qint64> end{0};
    } count;
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            // Streaming thread of the sink.
            auto* c = static_cast<Count*>(data);
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            ++c->frames;
            if (GST_BUFFER_PTS_IS_VALID(buffer))
                c->end = qint64(GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer)
                                                              ? GST_BUFFER_DURATION(buffer)
                                                              : 0));
            return GST_PAD_PROBE_OK;
        },
        &count, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (ended) {
        result.frames = count.frames;
        result.end = double(count.end) / GST_SECOND;
    }
    return result;
}

class PlaysAsWrittenAfterKill : public CaptureTest,
                                public ::testing::WithParamInterface<PlaysAsWrittenCase> {};

} // namespace

// MP4 with its index written every second and Matroska play up to the kill, less at most the last
// second, in ffmpeg and GStreamer alike, without a repair: the next start leaves them as they are
// and has nothing to tell.
TEST_P(PlaysAsWrittenAfterKill, PlaysUpToTheKillAndTheNextStartChangesNothing) {
    const PlaysAsWrittenCase& c = GetParam();
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString journal = state.path() + QStringLiteral("/kavori");
    KilledChild child(folder(), state.path(), QString::fromLatin1(c.mode));
    ASSERT_TRUE(child.process.waitForStarted());
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            child.read();
            return child.lastTime >= 3.0;
        },
        std::chrono::seconds(60)));
    ::kill(pid_t(child.process.processId()), SIGKILL);
    ASSERT_TRUE(child.process.waitForFinished(60000));
    child.read();
    ASSERT_EQ(child.process.exitStatus(), QProcess::CrashExit);
    const double recorded = child.lastTime;
    const QString file = child.fileName;
    ASSERT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(file.endsWith(QLatin1Char('.') + QLatin1String(c.mode)));
    writeFile(file.chopped(4) + QStringLiteral(".jpg"), QByteArray("a poster"));
    const auto before = snapshot(folder());
    ASSERT_EQ(QDir(journal).entryList(QDir::Files).size(), 1);

    // A second is lost at most: the fragment or cluster under way, and the frames on their way
    // to the file.
    if (file.endsWith(QLatin1String(".mp4"))) {
        // The index written last, at the front, and the media data running to the end of the
        // file: no fragments.
        const QStringList boxes = mp4TopLevelBoxes(file);
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes.first(), QStringLiteral("ftyp"));
        EXPECT_EQ(boxes.last(), QStringLiteral("mdat+"));
        EXPECT_EQ(boxes.count(QStringLiteral("moov")), 1);
        EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat+")));
        EXPECT_FALSE(boxes.contains(QStringLiteral("moof")));
    }
    const MediaInfo ff = ffprobe(file);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.videoCodec.toStdString(), "h264");
        EXPECT_EQ(ff.audioCodec.toStdString(), c.audioCodec);
        EXPECT_GE(videoSpan(file), recorded - 1.2);
        EXPECT_GE(double(ff.videoFrames), (recorded - 1.2) * 30);
    }
    const Decoded gst = decodeWithGStreamer(file);
    EXPECT_GE(gst.end, recorded - 1.2);
    EXPECT_GE(double(gst.frames), (recorded - 1.2) * 30);

    CrashRecovery recovery(journal, engine->settings(), folder());
    const QList<RecoveredRecording> results = recovery.run();
    EXPECT_TRUE(results.isEmpty()) << "nothing to tell: " << results[0].detail.toStdString();
    EXPECT_EQ(snapshot(folder()), before) << "nothing is rewritten";
    EXPECT_TRUE(QDir(journal).entryList(QDir::Files).isEmpty()) << "the entry is done with";
}

INSTANTIATE_TEST_SUITE_P(Capture, PlaysAsWrittenAfterKill, ::testing::ValuesIn(playsAsWrittenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Journals that name no recording to repair ----

namespace {

enum class JournalFault {
    FileGone,         // the recording was deleted since
    Damaged,          // not an entry at all
    RelativeName,     // a name that is not absolute
    ParentFolderStep, // a name that climbs out of its folder
    FilesApart,       // a recording and a poster in different folders
    LinkToElsewhere,  // the recording is a symbolic link to another file
    NotARecording,    // a file of another kind under a recording's name
    AsfGarbage,       // an ASF file's first bytes with garbage behind them
    StillRecording,   // the process that writes it runs
    UnknownEncoder,   // a second pass noted with an element that is no encoder
    ValueOutOfBounds, // a second pass noted with a frame rate no device has
    RefusedValue,     // a second pass noted with a value its encoder does not take
    // A finished first pass that a second pass would compress and then delete, in a folder
    // that is not where the program records:
    OutsideTheRoot,     // outside the storage root (an entry that notes no root)
    OtherRootNoted,     // under the root the entry notes, which is not the program's
    FilesOutsideNoted,  // outside the root the entry notes
    RootClimbsOut,      // a root that climbs out of the program's with ".."
    FolderLinkLeadsOut, // below the root by name, through a link to a folder elsewhere
    RootLinkLeadsOut,   // as above, in an entry that notes no root
};

struct JournalCase {
    const char* name;
    JournalFault fault;
    bool entryKept;  // the entry stays for a later start
    bool setAside;   // the entry is put aside as damaged
    int notRepaired; // files named in the message as kept as they were
};

const JournalCase journalCases[] = {
    {"FileNoLongerExists", JournalFault::FileGone, false, false, 0},
    {"DamagedEntry", JournalFault::Damaged, false, true, 0},
    {"RelativeName", JournalFault::RelativeName, false, true, 0},
    {"ParentFolderStep", JournalFault::ParentFolderStep, false, true, 0},
    {"FilesInDifferentFolders", JournalFault::FilesApart, false, true, 0},
    {"SymbolicLinkToAnotherFile", JournalFault::LinkToElsewhere, false, false, 1},
    {"FileOfAnotherKind", JournalFault::NotARecording, false, false, 1},
    {"AsfOpeningWithGarbage", JournalFault::AsfGarbage, false, false, 1},
    {"ProcessStillRecording", JournalFault::StillRecording, true, false, 0},
    {"UnknownEncoderNoted", JournalFault::UnknownEncoder, false, true, 0},
    {"CompressionValueOutOfBounds", JournalFault::ValueOutOfBounds, false, true, 0},
    {"EncoderValueRefused", JournalFault::RefusedValue, false, true, 0},
    {"FilesOutsideTheStorageRoot", JournalFault::OutsideTheRoot, false, true, 0},
    {"AnotherStorageRootNoted", JournalFault::OtherRootNoted, true, false, 0},
    {"FilesOutsideTheRootNoted", JournalFault::FilesOutsideNoted, false, true, 0},
    {"RootClimbingOut", JournalFault::RootClimbsOut, false, true, 0},
    {"FolderLinkLeadingOut", JournalFault::FolderLinkLeadsOut, false, true, 0},
    {"SecondPassOntoALinkedFolder", JournalFault::RootLinkLeadsOut, false, true, 0},
};

// A finished recording of a second (jpeg in AVI, with its index), the first pass a second
// pass would compress.
void writeFinishedRecording(const QString& file) {
    const QByteArray description =
        "videotestsrc num-buffers=15 ! video/x-raw,width=101,height=61,framerate=15/1 ! "
        "jpegenc ! avimux ! filesink location=\"" +
        file.toUtf8() + "\"";
    GstElement* pipeline = gst_parse_launch(description.constData(), nullptr);
    ASSERT_TRUE(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    ASSERT_TRUE(finished);
}

// A second pass's entry of the program's own making, with a root noted when one is given.
QByteArray secondPassEntryUnder(const QString& folder, const QString& root) {
    JournalEntry entry;
    entry.stage = JournalEntry::Stage::SecondPass;
    entry.file = folder + QStringLiteral("/Victim_raw.avi");
    entry.finalName = folder + QStringLiteral("/Victim.avi");
    entry.poster = folder + QStringLiteral("/Victim.jpg");
    entry.root = root;
    entry.pid = 1;
    entry.processStart = "1";
    entry.bootId = "an-earlier-boot";
    return entry.toJson();
}

// A second pass's entry as a process of an earlier boot left it, one of its compression
// values replaced.
QByteArray secondPassEntry(const QString& raw, const QString& finalName, const QString& poster,
                           const QString& key, const QJsonValue& value) {
    JournalEntry entry;
    entry.stage = JournalEntry::Stage::SecondPass;
    entry.file = raw;
    entry.finalName = finalName;
    entry.poster = poster;
    entry.pid = 1;
    entry.processStart = "1";
    entry.bootId = "an-earlier-boot";
    CaptureSettings settings;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    entry.compression = JournalEntry::Compression::of(settings);
    QJsonObject object = QJsonDocument::fromJson(entry.toJson()).object();
    QJsonObject compression = object.value(QStringLiteral("compression")).toObject();
    compression.insert(key, value);
    object.insert(QStringLiteral("compression"), compression);
    return QJsonDocument(object).toJson();
}

void PrintTo(const JournalCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

class RecoveryJournalFault : public ::testing::TestWithParam<JournalCase> {};

TEST_P(RecoveryJournalFault, TouchesNoFileAndDoesNotCrash) {
    const JournalCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString storage = root.path() + QStringLiteral("/storage");
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    const QString journalFolder = root.path() + QStringLiteral("/state/kavori");
    ASSERT_TRUE(QDir().mkpath(storage) && QDir().mkpath(elsewhere) && QDir().mkpath(journalFolder));
    // A cut-off AVI's opening (no frame count, no index) and files that must stay as they are.
    const QByteArray cutOff = QByteArray("RIFF\x96\x05\0\0AVI LIST", 16) + QByteArray(4000, 'x');
    writeFile(storage + QStringLiteral("/Other.avi"), cutOff);
    writeFile(storage + QStringLiteral("/Other.jpg"), "poster");
    writeFile(elsewhere + QStringLiteral("/Victim.avi"), cutOff);
    writeFinishedRecording(elsewhere + QStringLiteral("/Victim_raw.avi"));

    const QString name = storage + QStringLiteral("/File.avi");
    const QString poster = storage + QStringLiteral("/File.jpg");
    QByteArray entry = abandonedEntry(QStringLiteral("recording"), name, name, poster);
    switch (c.fault) {
    case JournalFault::FileGone:
        break;
    case JournalFault::Damaged:
        entry = QByteArray("{\"stage\":\"recording\",\"file\":\"/x") + QByteArray(3, '\0');
        break;
    case JournalFault::RelativeName:
        entry = abandonedEntry(QStringLiteral("recording"), QStringLiteral("storage/File.avi"),
                               QStringLiteral("storage/File.avi"), poster);
        break;
    case JournalFault::ParentFolderStep: {
        const QString climbing = storage + QStringLiteral("/../elsewhere/Victim.avi");
        entry = abandonedEntry(QStringLiteral("recording"), climbing, climbing, poster);
        break;
    }
    case JournalFault::FilesApart:
        entry = abandonedEntry(QStringLiteral("second-pass"),
                               elsewhere + QStringLiteral("/Victim.avi"), name, poster);
        break;
    case JournalFault::LinkToElsewhere:
        ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/Victim.avi"), name));
        break;
    case JournalFault::NotARecording:
        writeFile(name, "not a recording at all");
        break;
    case JournalFault::AsfGarbage:
        writeFile(
            name,
            QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) +
                QByteArray(4000, 'x'));
        break;
    case JournalFault::StillRecording: {
        writeFile(name, cutOff);
        RecoveryJournal journal(journalFolder);
        JournalEntry live;
        live.file = live.finalName = name;
        live.poster = poster;
        ASSERT_FALSE(journal.write(live).isEmpty()); // stamped as this running process's
        entry.clear();
        break;
    }
    case JournalFault::UnknownEncoder:
    case JournalFault::ValueOutOfBounds:
    case JournalFault::RefusedValue: {
        const QString raw = storage + QStringLiteral("/File_raw.avi");
        writeFile(raw, cutOff);
        const QJsonObject refused{
            {QStringLiteral("jpegenc"), QJsonObject{{QStringLiteral("quality"), "1000"}}}};
        entry =
            c.fault == JournalFault::UnknownEncoder
                ? secondPassEntry(raw, name, poster, QStringLiteral("videoCompressor"),
                                  QStringLiteral("filesink"))
            : c.fault == JournalFault::ValueOutOfBounds
                ? secondPassEntry(raw, name, poster, QStringLiteral("frameRate"), 100000)
                : secondPassEntry(raw, name, poster, QStringLiteral("encoderProperties"), refused);
        break;
    }
    case JournalFault::OutsideTheRoot:
        entry = secondPassEntryUnder(elsewhere, QString());
        break;
    case JournalFault::OtherRootNoted:
        entry = secondPassEntryUnder(elsewhere, elsewhere);
        break;
    case JournalFault::FilesOutsideNoted:
        entry = secondPassEntryUnder(elsewhere, storage);
        break;
    case JournalFault::RootClimbsOut: {
        QJsonObject object =
            QJsonDocument::fromJson(secondPassEntryUnder(elsewhere, QString())).object();
        object.insert(QStringLiteral("root"), storage + QStringLiteral("/../elsewhere"));
        entry = QJsonDocument(object).toJson();
        break;
    }
    case JournalFault::FolderLinkLeadsOut:
        ASSERT_TRUE(QFile::link(elsewhere, storage + QStringLiteral("/Away")));
        entry = secondPassEntryUnder(storage + QStringLiteral("/Away"), storage);
        break;
    case JournalFault::RootLinkLeadsOut:
        // A folder inside the program's root is a link to elsewhere; the entry notes no root.
        ASSERT_TRUE(QFile::link(QStringLiteral("../elsewhere"), storage + QStringLiteral("/Sub")));
        entry = secondPassEntryUnder(storage + QStringLiteral("/Sub"), QString());
        break;
    }
    const QString entryFile = journalFolder + QStringLiteral("/1-1-0.journal");
    if (!entry.isEmpty())
        writeFile(entryFile, entry);
    const auto storageBefore = snapshot(storage);
    const auto elsewhereBefore = snapshot(elsewhere);
    const QStringList journalBefore = QDir(journalFolder).entryList(QDir::Files);

    CrashRecovery recovery(journalFolder, CaptureSettings(), storage);
    const QList<RecoveredRecording> results = recovery.run();

    EXPECT_EQ(snapshot(storage), storageBefore);
    EXPECT_EQ(snapshot(elsewhere), elsewhereBefore);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/Victim_raw.avi")));
    int kept = 0;
    for (const RecoveredRecording& result : results) {
        EXPECT_EQ(result.outcome, RecoveredRecording::Outcome::NotRepaired);
        EXPECT_EQ(result.file, name);
        ++kept;
    }
    EXPECT_EQ(kept, c.notRepaired);
    const QStringList journalAfter = QDir(journalFolder).entryList(QDir::Files);
    if (c.entryKept) {
        EXPECT_EQ(journalAfter, journalBefore);
    } else if (c.setAside) {
        EXPECT_EQ(journalAfter, QStringList{QStringLiteral("1-1-0.journal.damaged")});
    } else {
        EXPECT_TRUE(journalAfter.isEmpty()) << journalAfter.join(u' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryJournalFault, ::testing::ValuesIn(journalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Two instances started at the same moment ----

// Both run recovery on one journal: every file is repaired by one of them, once, and both
// finish without a fault. A recording that still runs is left to its process by both.
TEST_F(CaptureTest, TwoRecoveriesAtOnceRepairEachFileOnce) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString journal = state.path() + QStringLiteral("/kavori");
    KilledChild child(folder(), state.path(), QStringLiteral("avi-mjpeg"));
    ASSERT_TRUE(child.process.waitForStarted());
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            child.read();
            return child.lastTime >= 2.0;
        },
        std::chrono::seconds(60)));
    ::kill(pid_t(child.process.processId()), SIGKILL);
    ASSERT_TRUE(child.process.waitForFinished(60000));
    child.read();
    ASSERT_TRUE(QFileInfo(child.fileName).isFile());

    // The child's entry, and three more cut-off copies of its file left by an earlier boot.
    QStringList files{child.fileName};
    for (int i = 1; i <= 3; ++i) {
        const QString copy = folder() + QStringLiteral("Copy%1.avi").arg(i);
        ASSERT_TRUE(QFile::copy(child.fileName, copy));
        writeFile(
            journal + QStringLiteral("/1-1-%1.journal").arg(i),
            abandonedEntry(QStringLiteral("recording"), copy, copy, JournalEntry::posterFor(copy)));
        files << copy;
    }
    // This process's own recording in progress.
    const QString live = folder() + QStringLiteral("Live.avi");
    writeFile(live,
              testsupport::fileChecksum(child.fileName)); // any content: it must stay as it is
    JournalEntry liveEntry;
    liveEntry.file = liveEntry.finalName = live;
    liveEntry.poster = JournalEntry::posterFor(live);
    const QString liveEntryFile = RecoveryJournal(journal).write(liveEntry);
    ASSERT_FALSE(liveEntryFile.isEmpty());
    const QByteArray liveBefore = testsupport::fileChecksum(live);

    // Each run, at the first time it is asked whether to stop, waits until the other has come
    // as far or has ended: two runs that took the same entry would work on it together.
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0, ended = 0;
    struct Run {
        QList<RecoveredRecording> results;
        QStringList log;
        bool waited = false;
    } runs[2];
    const CaptureSettings settings = engine->settings();
    auto recover = [&](Run* run) {
        CrashRecovery recovery(journal, settings, folder());
        QObject::connect(&recovery, &CrashRecovery::log,
                         [run](const QString& message) { run->log << message; });
        run->results = recovery.run([&] {
            if (!std::exchange(run->waited, true)) {
                std::unique_lock lock(mutex);
                ++arrived;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return arrived == 2 || ended > 0; });
            }
            return false;
        });
        const std::lock_guard lock(mutex);
        ++ended;
        changed.notify_all();
    };
    QThread* first = QThread::create(recover, &runs[0]);
    QThread* second = QThread::create(recover, &runs[1]);
    first->start();
    second->start();
    const bool finished = first->wait(QDeadlineTimer(std::chrono::minutes(3))) &&
                          second->wait(QDeadlineTimer(std::chrono::minutes(3)));
    if (!finished) {
        // Left running, they would use the engine and the folders after the test is gone.
        first->wait();
        second->wait();
    }
    delete first;
    delete second;
    ASSERT_TRUE(finished) << "a recovery did not finish";

    QMap<QString, int> repaired;
    for (const Run& run : runs) {
        for (const RecoveredRecording& result : run.results) {
            EXPECT_EQ(result.outcome, RecoveredRecording::Outcome::Recovered)
                << result.file.toStdString() << ": " << result.detail.toStdString();
            ++repaired[result.file];
        }
        for (const QString& message : run.log)
            EXPECT_TRUE(message.endsWith(QLatin1String(" repaired"))) << message.toStdString();
    }
    for (const QString& file : files) {
        EXPECT_EQ(repaired.value(file), 1) << file.toStdString();
        const MediaInfo ff = ffprobe(file);
        if (ff.available) {
            ASSERT_TRUE(ff.ok) << ff.error.toStdString();
            EXPECT_GE(ff.statedDuration, child.lastTime - 0.7) << file.toStdString();
        }
    }
    EXPECT_EQ(repaired.size(), files.size());
    EXPECT_EQ(testsupport::fileChecksum(live), liveBefore);
    EXPECT_EQ(QDir(journal).entryList(QDir::Files),
              QStringList{QFileInfo(liveEntryFile).fileName()});
    for (const QString& name : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString() << " left behind";
}
