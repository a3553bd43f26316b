#include "CaptureFixture.h"
#include "support/MediaProbe.h"
#include "support/SmallDisk.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/recovery/CrashRecovery.h"
#include "platform/recovery/RecordingRepair.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <csignal>
#include <limits>

namespace {

// The recording helper process, its output read line by line.
class ChildRecording {
public:
    // options go to the child as they are; environment is added to the test's own.
    ChildRecording(const QString& folder, const QString& mode, qint64 fileLimit = 0,
                   const QStringList& options = {},
                   const QList<QPair<QString, QString>>& environment = {}) {
        QStringList args{QStringLiteral("record"), folder, mode};
        if (fileLimit > 0)
            args << QString::number(fileLimit);
        args << options;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        m_process.setProcessEnvironment(env);
        m_process.start(testsupport::binDir() + QStringLiteral("/capture_child"), args);
    }
    ~ChildRecording() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Reads what the child printed; true once a line starting with prefix arrived.
    bool saw(const QString& prefix) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("time ")))
                lastTime = line.mid(5).toDouble();
            else if (line.startsWith(QLatin1String("started ")))
                fileName = line.mid(8);
            else if (line.startsWith(QLatin1String("completed ")))
                completed = line.mid(10).toInt();
            else if (line.startsWith(QLatin1String("stop-took ")))
                stopTookMs = line.mid(10).toLongLong();
            else if (line.startsWith(QLatin1String("fault ")))
                fault = line.mid(6).toInt();
            else if (line.startsWith(QLatin1String("start-failed ")))
                startFault = line.mid(13).toInt();
            else if (line.startsWith(QLatin1String("dropped ")))
                dropped = line.mid(8).toLongLong();
            else if (line == QLatin1String("stopping"))
                stopping = true;
        }
        if (prefix == QLatin1String("time"))
            return lastTime >= 0;
        if (prefix == QLatin1String("started"))
            return !fileName.isEmpty();
        return completed >= 0;
    }
    // Waits (at most bound) for the child to end by itself; false when it had to be killed.
    bool ended(std::chrono::seconds bound) {
        const bool done =
            testsupport::waitFor([&] { return m_process.state() == QProcess::NotRunning; }, bound);
        saw(QString());
        return done;
    }
    QProcess m_process;
    double lastTime = -1;
    QString fileName;
    int completed = -1;
    qint64 stopTookMs = -1;
    int fault = -1;
    int startFault = -1;
    qint64 dropped = -1;
    bool stopping = false;
};

} // namespace

TEST_F(CaptureTest, DeviceLostWhileRecordingFinishesThePlayableFile) {
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    settings.AudioRecording = true;
    engine->setSettings(settings);
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    const int frames = 45; // 1.5 s at 30 fps
    SimulatedDevices::setFailAfterFrames(frames);

    QSignalSpy lost(engine.get(), &CaptureEngine::OnDeviceLost);
    QSignalSpy fault(engine.get(), &CaptureEngine::OnRecordingFault);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    EXPECT_FALSE(completed.at(0).at(1).toBool());
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(engine->IsRecording());
    // The program hears why, with the length that was recorded.
    ASSERT_EQ(fault.count(), 1);
    EXPECT_EQ(fault.at(0).at(0).toString(), completed.at(0).at(0).toString());
    EXPECT_EQ(fault.at(0).at(1).value<RecordingFault>(), RecordingFault::DeviceLost);
    EXPECT_NEAR(fault.at(0).at(2).toLongLong() / 1e7, frames / 30.0, 0.2);

    const QString file = completed.at(0).at(0).toString();
    const MediaInfo gst = discover(file);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_NEAR(gst.duration, frames / 30.0, 0.2);
    const MediaInfo ff = ffprobe(file);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_EQ(ff.videoFrames, frames);
    }
    // The engine stays usable: the next stream starts on a working device.
    SimulatedDevices::setFailAfterFrames(0);
    EXPECT_TRUE(engine->StartPreview());
}

// H.263 takes only a few picture sizes, none of them 320 x 240: the encoder refuses the stream,
// which stops the source too. That is the chosen codec, said so, not a lost device.
TEST_F(CaptureTest, ACodecRefusingThePictureIsNotALostDevice) {
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("avenc_h263"));
    if (settings.VideoCompressor < 0)
        GTEST_SKIP() << "avenc_h263 is not installed";
    engine->setSettings(settings);

    QSignalSpy lost(engine.get(), &CaptureEngine::OnDeviceLost);
    EXPECT_EQ(startAndAwaitFault(), RecordingFault::FormatRefused);
    EXPECT_EQ(lost.count(), 0);
    EXPECT_FALSE(engine->IsRecording());
    // Another codec records on the same device.
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    engine->setSettings(settings);
    const Recorded r = record(0.5);
    EXPECT_TRUE(r.success);
}

TEST_F(CaptureTest, DeviceLostWhilePreviewingStopsThePreview) {
    SimulatedDevices::setFailAfterFrames(10);
    QSignalSpy lost(engine.get(), &CaptureEngine::OnDeviceLost);
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(testsupport::waitFor([&] { return lost.count() == 1; }));
    EXPECT_FALSE(engine->IsPreviewing());
    EXPECT_FALSE(engine->Stop());
}

TEST_F(CaptureTest, UnwritableStorageFolderRefusesTheRecordingWithAnEvent) {
    QFile blocker(folder() + QStringLiteral("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        QString storage;
        QString prefix;
        RecordingFault fault;
    };
    // A folder below a plain file cannot exist or be written, whoever runs the test; nor can
    // a file be made in /proc/self/, nor a name longer than the file system takes.
    const Case cases[] = {
        {folder() + QStringLiteral("not-a-folder/sub/"), QStringLiteral("File"),
         RecordingFault::FolderMissing},
        {folder() + QStringLiteral("missing/"), QStringLiteral("File"),
         RecordingFault::FolderMissing},
        {QStringLiteral("/proc/self/"), QStringLiteral("File"), RecordingFault::FolderNotWritable},
        {folder(), QString(300, u'x'), RecordingFault::NameTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storage.toStdString());
        engine->setStoragePath(c.storage);
        CaptureSettings settings = engine->settings();
        settings.AutoFilePrefix = c.prefix;
        engine->setSettings(settings);
        QSignalSpy failed(engine.get(), &CaptureEngine::OnRecordingStartFailed);
        QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
        EXPECT_FALSE(engine->StartRecording());
        EXPECT_FALSE(engine->IsRecording());
        ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
        EXPECT_FALSE(completed.at(0).at(1).toBool());
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), completed.at(0).at(0).toString());
        EXPECT_EQ(failed.at(0).at(1).value<RecordingFault>(), c.fault);
        EXPECT_FALSE(QFileInfo::exists(completed.at(0).at(0).toString()));
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("not-a-folder")});
}

TEST_F(CaptureTest, DiskFullStopsTheRecordingAndKeepsWhatWasWritten) {
    const qint64 limit = 3'000'000; // about 1.3 s of raw 320 x 240 video with sound
    ChildRecording child(folder(), QStringLiteral("avi-raw"), limit);
    ASSERT_TRUE(child.m_process.waitForStarted());
    ASSERT_TRUE(testsupport::waitFor([&] { return child.saw(QStringLiteral("completed")); },
                                     std::chrono::seconds(60)));
    EXPECT_EQ(child.completed, 0);
    // The child may have ended already: waitForFinished is false for a finished process.
    ASSERT_TRUE(child.m_process.state() == QProcess::NotRunning ||
                child.m_process.waitForFinished(30000));
    EXPECT_EQ(child.m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.m_process.exitCode(), 0);

    ASSERT_FALSE(child.fileName.isEmpty());
    EXPECT_LE(QFileInfo(child.fileName).size(), limit);
    const MediaInfo gst = discover(child.fileName);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_GT(gst.duration, 0.5);
    EXPECT_EQ(gst.videoStreams, 1);
    const MediaInfo ff = ffprobe(child.fileName);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_GT(ff.videoFrames, 15);
    }
}

class KilledWhileRecording : public CaptureTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(KilledWhileRecording, FileReadableUpToHalfASecondBeforeTheKill) {
    ChildRecording child(folder(), QString::fromLatin1(GetParam()));
    ASSERT_TRUE(child.m_process.waitForStarted());
    const double killAt = 2.0;
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return child.saw(QStringLiteral("time")) && child.lastTime >= killAt; },
        std::chrono::seconds(60)));
    const double recorded = child.lastTime;
    ::kill(pid_t(child.m_process.processId()), SIGKILL);
    ASSERT_TRUE(child.m_process.waitForFinished(10000));
    EXPECT_EQ(child.m_process.exitStatus(), QProcess::CrashExit);

    ASSERT_FALSE(child.fileName.isEmpty());
    const MediaInfo gst = discover(child.fileName);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_GE(gst.duration, recorded - 0.5);
    EXPECT_EQ(gst.videoStreams, 1);
    EXPECT_EQ(gst.audioStreams, 1);
    // avimux interleaves video half a second behind the sound by design, so the video ends
    // that much (and the frames on their way to it) before the sound does.
    const MediaInfo ff = ffprobe(child.fileName);
    if (ff.available) {
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_GE(ff.videoFrames, qint64((recorded - 0.6) * 30));
    }
}

INSTANTIATE_TEST_SUITE_P(Capture, KilledWhileRecording, ::testing::Values("avi-raw", "avi-mjpeg"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---- Stops during and after a stall of the camera ----

namespace {

// The largest difference of a channel between two colours.
int channelDistance(QRgb a, QRgb b) {
    return qMax(qAbs(qRed(a) - qRed(b)),
                qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

// How many pixels the test camera's picture in frame is moved on from reference: the picture
// moves 4 pixels a frame and comes round again after its width. Read from the colour bars of
// one row below the camera's text.
int pictureShift(const QImage& frame, const QImage& reference) {
    const int y = 100;
    const int width = frame.width();
    int best = 0;
    qint64 bestCost = std::numeric_limits<qint64>::max();
    for (int shift = 0; shift < width; ++shift) {
        qint64 cost = 0;
        for (int x = 0; x < width; x += 2)
            cost += channelDistance(frame.pixel(x, y), reference.pixel((x + shift) % width, y));
        if (cost < bestCost) {
            bestCost = cost;
            best = shift;
        }
    }
    return best;
}

struct StallCase {
    const char* name;
    bool sound;
    int stallFrames;    // the camera delivers nothing after its first 60 frames (2 s) for so many
    int stopAfterMs;    // Stop, this long after the recording started
    double fileSeconds; // what the file holds: up to the stop, and with sound no further than
                        // the sound the file branch holds back during a stall (10 s)
};

// The stop's bound is 10 s. A stall of 100000 frames outlasts it and the test; one of 600
// frames ends 8 s after a stop 14 s in, within the bound.
const StallCase stallCases[] = {
    {"SoundStopInAStallOutlastingTheHeldSound", true, 100000, 16000, 12.0},
    {"SoundStopInAStallEndingWithinTheBound", true, 600, 14000, 12.0},
    {"SoundStopInAShortStall", true, 300, 6000, 6.0},
    {"SoundStopAfterAStall", true, 45, 5000, 5.0},
    {"NoSoundStopInALongStall", false, 100000, 6000, 6.0},
    {"NoSoundStopAfterAStall", false, 45, 5000, 5.0},
};

} // namespace

class StoppedAroundAStall : public CaptureTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StoppedAroundAStall, StopsAtOnceAndTheFileKeepsPictureAndSoundInStep) {
    const StallCase& c = GetParam();
    const int stallAfter = 60;
    const double frame = 1.0 / 30;
    QStringList options{QStringLiteral("--stop-after=%1").arg(c.stopAfterMs)};
    if (!c.sound)
        options << QStringLiteral("--no-sound");
    ChildRecording child(folder(), QStringLiteral("avi-raw"), 0, options,
                         {{QStringLiteral("KAVORI_TEST_DEVICE_STALL"),
                           QStringLiteral("%1:%2").arg(stallAfter).arg(c.stallFrames)},
                          {QStringLiteral("XDG_STATE_HOME"), folder() + QStringLiteral("state")}});
    ASSERT_TRUE(child.m_process.waitForStarted());
    // The child stops by itself; a stop that blocks keeps it from ever ending.
    ASSERT_TRUE(child.ended(std::chrono::seconds(60)))
        << "the stop did not return (stopping: " << child.stopping << ")";
    EXPECT_EQ(child.m_process.exitCode(), 0);
    ASSERT_TRUE(child.stopping);
    EXPECT_GE(child.stopTookMs, 0);
    EXPECT_LE(child.stopTookMs, 4000);
    EXPECT_EQ(child.completed, 1);

    // The file is finished (its index and counts written) and lasts until the stop.
    ASSERT_FALSE(child.fileName.isEmpty());
    EXPECT_TRUE(RecordingRepair::isFinished(child.fileName));
    const MediaInfo ff = ffprobe(child.fileName);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    EXPECT_GT(ff.statedDuration, 0);
    const double video = videoSpan(child.fileName);
    EXPECT_NEAR(video, c.fileSeconds, 0.7);
    if (c.sound) {
        EXPECT_EQ(ff.audioStreams, 1);
        EXPECT_NEAR(audioSpan(child.fileName), video, frame + 0.005);
    }

    // The frames lost are counted, also those of a stall still under way at the stop.
    const bool stallEnded = stallAfter + c.stallFrames < c.stopAfterMs * 30 / 1000 - 30;
    EXPECT_NEAR(double(child.dropped),
                stallEnded ? c.stallFrames : double(ff.videoFrames - stallAfter), 3);
    if (!stallEnded)
        return;
    // The picture after the stall is the camera's picture of its time, within a frame.
    const QList<QImage> frames = decodedFrames(child.fileName, QSize(320, 240));
    ASSERT_EQ(frames.size(), ff.videoFrames);
    ASSERT_GT(frames.size(), stallAfter + c.stallFrames + 10);
    const int width = frames[0].width();
    const int step = pictureShift(frames[1], frames[0]);
    ASSERT_TRUE(step == 4 || step == width - 4) << step;
    const int period = width / 4;
    for (int i = stallAfter + c.stallFrames + 2; i < frames.size(); ++i) {
        const int shift = pictureShift(frames[i], frames[0]);
        const int shown = (step == 4 ? shift : (width - shift) % width) / 4;
        const int off = ((shown - i) % period + period) % period;
        EXPECT_TRUE(off <= 1 || off >= period - 1)
            << "frame " << i << " shows the camera's frame " << shown << " (mod " << period << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Capture, StoppedAroundAStall, ::testing::ValuesIn(stallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A disk that is full at the start or fills during the recording ----

namespace {

struct DiskCase {
    const char* name;
    const char* mode; // capture_child's
    qint64 room;      // bytes free when the recording starts; 0 for a full disk
};

const DiskCase diskCases[] = {
    {"AviOnAFullDisk", "avi-raw", 0},
    {"AsfOnAFullDisk", "asf", 0},
    {"AviFillingTheDisk", "avi-raw", 3'000'000},
    {"AsfFillingTheDisk", "asf", 400'000},
};

// The journal entries in folder.
QStringList journalEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

class DiskFullRecording : public CaptureTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(DiskFullRecording, SaysSoAndLeavesNoFileOrAFileTheNextStartRepairs) {
    const DiskCase& c = GetParam();
    const QString root = folder() + QStringLiteral("disk");
    SmallDisk disk(root, "size=16m");
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    const QString storage = root + QStringLiteral("/storage/");
    ASSERT_TRUE(QDir().mkpath(storage));
    ASSERT_TRUE(disk.fill(root + QStringLiteral("/filler"), c.room));
    const QString stateHome = folder() + QStringLiteral("state");
    const QString journal = stateHome + QStringLiteral("/kavori");
    const int diskFull = int(RecordingFault::DiskFull);

    ChildRecording child(storage, QString::fromLatin1(c.mode), 0,
                         {QStringLiteral("--stop-after=30000")},
                         {{QStringLiteral("XDG_STATE_HOME"), stateHome}});
    ASSERT_TRUE(child.m_process.waitForStarted());
    ASSERT_TRUE(child.ended(std::chrono::seconds(60))) << "the recording never ended";

    if (c.room == 0) {
        // Refused at once: no file is left and no journal entry either.
        EXPECT_EQ(child.m_process.exitCode(), 4);
        EXPECT_EQ(child.startFault, diskFull);
        EXPECT_EQ(child.completed, 0);
        EXPECT_EQ(QDir(storage).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(journalEntries(journal), QStringList());
        return;
    }
    // Stopped by the full disk, said so, the file kept.
    EXPECT_EQ(child.m_process.exitCode(), 0);
    EXPECT_EQ(child.fault, diskFull);
    EXPECT_EQ(child.completed, 0);
    ASSERT_FALSE(child.fileName.isEmpty());
    ASSERT_GT(QFileInfo(child.fileName).size(), 0);
    // Finished, or left in the journal for the next start.
    const bool finished = RecordingRepair::isFinished(child.fileName);
    EXPECT_EQ(journalEntries(journal).size(), finished ? 0 : 1)
        << journalEntries(journal).join(u' ').toStdString();

    // With room again, the next start's recovery leaves the file finished and playable.
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/filler")));
    // The recording noted its storage folder as the root it was written under.
    CrashRecovery recovery(journal, CaptureSettings(), storage);
    recovery.run();
    EXPECT_TRUE(RecordingRepair::isFinished(child.fileName));
    EXPECT_EQ(journalEntries(journal), QStringList());
    const MediaInfo gst = discover(child.fileName);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_GT(gst.duration, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Capture, DiskFullRecording, ::testing::ValuesIn(diskCases),
                         [](const auto& info) { return std::string(info.param.name); });
