#include "CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "platform/devices/SimulatedDevices.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

namespace {

// The recording helper process, its output read line by line.
class ChildRecording {
public:
    ChildRecording(const QString& folder, const QString& mode, qint64 fileLimit = 0) {
        QStringList args{QStringLiteral("record"), folder, mode};
        if (fileLimit > 0)
            args << QString::number(fileLimit);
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
        }
        if (prefix == QLatin1String("time"))
            return lastTime >= 0;
        if (prefix == QLatin1String("started"))
            return !fileName.isEmpty();
        return completed >= 0;
    }
    QProcess m_process;
    double lastTime = -1;
    QString fileName;
    int completed = -1;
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
    QSignalSpy startFailed(engine.get(), &CaptureEngine::OnRecordingStartFailed);
    QSignalSpy fault(engine.get(), &CaptureEngine::OnRecordingFault);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return startFailed.count() + fault.count() > 0; }));
    const QList<QVariant> said = startFailed.isEmpty() ? fault.at(0) : startFailed.at(0);
    EXPECT_EQ(said.at(1).value<RecordingFault>(), RecordingFault::FormatRefused);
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
