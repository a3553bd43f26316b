/*
 * Exercises frame capture through the capture engine and through the snapshot grabber on its own,
 * checking each result by reading back the written files. Engine tests use the CaptureTest
 * fixture: they change settings, start a stream, then read OnFrameCaptureCompleted events from a
 * QSignalSpy, whose arguments are the file name, the destination and a success flag. The last two
 * tests build small GStreamer pipelines and attach the grabber to a sink pad through a probe. One
 * pushes hand-made frames from an appsrc. The other holds the writer on a semaphore while a test
 * source floods it.
 */
#include "support/CaptureFixture.h"

#include "platform/capture/output/AutoFileNamer.h"
#include "platform/capture/output/SnapshotGrabber.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSemaphore>
#include <QSet>
#include <climits>

namespace {

// Bits per pixel as a BMP file's header states them.
int bmpBitsPerPixel(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The file header takes 14 bytes and the info header's bit count sits at offsets 28 and 29,
    // little-endian, so 30 bytes are the least that holds it; a shorter file, one not starting
    // with "BM" or one that cannot be opened gives -1.
    const QByteArray header = file.read(30);
    if (header.size() < 30 || !header.startsWith("BM"))
        return -1;
    // For example, bytes 0x18 and 0x00 give 24, and 0x10 and 0x00 give 16.
    return quint8(header[28]) | (quint8(header[29]) << 8);
}

// One parameter of BmpFormats: an RGB format setting and the bit depth its BMP file must state;
// fgf_Default is expected to write 24 bits.
struct BmpCase {
    TFrameGrabberRGBFormat format;
    int bits;
};

const BmpCase bmpCases[] = {
    {fgf_Default, 24}, {fgf_RGB32, 32},  {fgf_RGB24, 24},
    {fgf_RGB565, 16},  {fgf_RGB555, 16}, {fgf_RGB8, 8},
};

// The case's name in test listings.
[[maybe_unused]] void PrintTo(const BmpCase& c, std::ostream* os) {
    *os << "format " << int(c.format);
}

class BmpFormats : public CaptureTest, public ::testing::WithParamInterface<BmpCase> {};

// Every file below a folder, however deep.
QStringList filesBelow(const QString& folder) {
    // Hidden and system files are listed too, so no stray file escapes the empty-folder check in
    // NoCaptureFileOutsideAnAbsoluteFolder; the paths are full and the list is empty for an empty
    // folder.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Makes a folder the process's working folder for a scope.
class WorkingFolder {
public:
    // The previous folder is taken before the change, so the destructor restores it even when the
    // test fails part way.
    explicit WorkingFolder(const QString& folder) : m_previous(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

} // namespace

// With fg_CaptureStream only the recording stream is grabbed, so a preview alone refuses;
// fg_Disabled refuses too, and only fg_BothStreams accepts while previewing.
TEST_F(CaptureTest, FrameCaptureIsRefusedWithoutAStream) {
    EXPECT_FALSE(engine->CaptureFrameTo(fc_JpegFile));
    ASSERT_TRUE(engine->StartPreview());
    engine->setFrameGrabber(fg_CaptureStream);
    EXPECT_FALSE(engine->CaptureFrameTo(fc_JpegFile)); // previewing, grabbing recordings only
    engine->setFrameGrabber(fg_Disabled);
    EXPECT_FALSE(engine->CaptureFrameTo(fc_JpegFile));
    engine->setFrameGrabber(fg_BothStreams);
    EXPECT_TRUE(engine->CaptureFrameTo(fc_JpegFile));
}

TEST_F(CaptureTest, NamedJpegArrivesWithItsEventAtTheZoomSize) {
    CaptureSettings settings = engine->settings();
    // A zoom of 50 halves the frame: the 320 by 240 picture checked in BitDepthFollowsTheRgbFormat
    // gives 160 by 120 here.
    settings.FrameCaptureZoomSize = 50;
    engine->setSettings(settings);
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    const QString name = folder() + QStringLiteral("poster.jpg");
    ASSERT_TRUE(engine->CaptureFrameTo(fc_JpegFile, name));
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }));
    // The event's arguments, in order: file name, destination, success.
    EXPECT_EQ(done.at(0).at(0).toString(), name);
    EXPECT_EQ(done.at(0).at(1).value<TFrameCaptureDest>(), fc_JpegFile);
    EXPECT_TRUE(done.at(0).at(2).toBool());
    QImageReader reader(name);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(160, 120));
}

TEST_P(BmpFormats, BitDepthFollowsTheRgbFormat) {
    CaptureSettings settings = engine->settings();
    settings.FrameGrabberRGBFormat = GetParam().format;
    engine->setSettings(settings);
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    // No name is given, so the file is named automatically in folder() with the "File" prefix, as
    // checked below.
    ASSERT_TRUE(engine->CaptureFrameTo(fc_BmpFile));
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }));
    const QString name = done.at(0).at(0).toString();
    EXPECT_TRUE(name.startsWith(folder() + QStringLiteral("File")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".bmp")));
    EXPECT_EQ(bmpBitsPerPixel(name), GetParam().bits);
    const QImage image(name);
    EXPECT_EQ(image.size(), QSize(320, 240));
    // The moving test picture is not a blank frame.
    EXPECT_NE(image.pixel(40, 60), image.pixel(280, 60));
}

// Test names take the format's integer value, since the enum has no printable name of its own.
INSTANTIATE_TEST_SUITE_P(Capture, BmpFormats, ::testing::ValuesIn(bmpCases),
                         [](const auto& info) { return std::to_string(info.param.format); });

TEST_F(CaptureTest, BurstOfThreeGivesThreeFilesAndEndsByItself) {
    CaptureSettings settings = engine->settings();
    settings.BurstCount = 3;
    settings.BurstInterval = 2;
    engine->setSettings(settings);
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    engine->setBurstType(fc_JpegFile);
    engine->setBurstMode(true);
    EXPECT_TRUE(engine->BurstMode());
    // Burst mode stays on while the frames arrive and turns itself off after the third; the 300 ms
    // wait below expects no fourth event.
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 3; }));
    EXPECT_TRUE(testsupport::waitFor([&] { return !engine->BurstMode(); }));
    QSet<QString> names;
    QList<QImage> images;
    for (const auto& event : done) {
        names.insert(event.at(0).toString());
        EXPECT_TRUE(event.at(0).toString().endsWith(QStringLiteral(".jpg")));
        images << QImage(event.at(0).toString());
    }
    // Three distinct names show that no frame overwrote another.
    EXPECT_EQ(names.size(), 3);
    // Different frames of the moving picture.
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    // Nothing more arrives once the burst is over.
    EXPECT_FALSE(
        testsupport::waitFor([&] { return done.count() > 3; }, std::chrono::milliseconds(300)));
}

TEST_F(CaptureTest, ArmedBurstWaitsForTheNextStream) {
    CaptureSettings settings = engine->settings();
    settings.BurstCount = 0; // below one: one frame
    engine->setSettings(settings);
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    engine->setBurstType(fc_BmpFile);
    engine->setBurstMode(true);
    EXPECT_TRUE(engine->BurstMode());
    // No stream runs yet, so the armed burst has produced nothing; it fires once StartPreview
    // gives it frames.
    EXPECT_TRUE(done.isEmpty());
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1 && !engine->BurstMode(); }));
    EXPECT_TRUE(done.at(0).at(0).toString().endsWith(QStringLiteral(".bmp")));
    EXPECT_FALSE(
        testsupport::waitFor([&] { return done.count() > 1; }, std::chrono::milliseconds(300)));
}

TEST_F(CaptureTest, PosterTakenFromTheRecordingStream) {
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_NoCompression;
    engine->setSettings(settings);
    QString poster;
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    // The handler is connected before StartRecording so it sees the first started event. It drops
    // the last four characters of the recording's name (its extension) and asks for a JPEG beside
    // it, taken from the recording stream.
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted, [&](const QString& file) {
        poster = file.left(file.size() - 4) + QStringLiteral(".jpg");
        EXPECT_TRUE(engine->CaptureFrameTo(fc_JpegFile, poster));
    });
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toString(), poster);
    engine->StopRecording();
    EXPECT_TRUE(QFileInfo::exists(poster));
}

TEST_F(CaptureTest, NoCaptureFileOutsideAnAbsoluteFolder) {
    // The working folder sits in the test's folder, so a file written relative to it, or to
    // its parent, would show up below folder().
    const QString work = folder() + QStringLiteral("work/inner/");
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("relative")));
    WorkingFolder cwd(work);
    ASSERT_TRUE(engine->StartPreview());
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    int expected = 0;
    // Each round adds three failure events: one for the single capture and two for the two-frame
    // burst. The running count goes 3, 6, 9, 12, and the relative poster name below makes 13.
    for (const char* storage : {"", "relative/", "./", "../"}) {
        SCOPED_TRACE(storage);
        engine->setStoragePath(QString::fromUtf8(storage));
        // A single capture is refused at once, with its failure event.
        EXPECT_FALSE(engine->CaptureFrameTo(fc_BmpFile));
        ++expected;
        ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == expected; }));
        // A burst checks the folder as each frame is taken: one failure per frame.
        CaptureSettings settings = engine->settings();
        settings.BurstCount = 2;
        engine->setSettings(settings);
        engine->setBurstType(fc_JpegFile);
        engine->setBurstMode(true);
        expected += 2;
        ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == expected; }));
        EXPECT_TRUE(testsupport::waitFor([&] { return !engine->BurstMode(); }));
    }
    // A named picture with a relative name neither.
    EXPECT_FALSE(engine->CaptureFrameTo(fc_JpegFile, QStringLiteral("poster.jpg")));
    ++expected;
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == expected; }));
    // Every failure, single, burst or named, carries an empty file name and a false success flag.
    for (const auto& event : done) {
        EXPECT_TRUE(event.at(0).toString().isEmpty());
        EXPECT_FALSE(event.at(2).toBool());
    }
    // Nor a recording into a relative folder that exists.
    engine->setStoragePath(QStringLiteral("relative/"));
    // A refused recording still reports completion, with false as its second argument.
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    EXPECT_FALSE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    EXPECT_FALSE(completed.at(0).at(1).toBool());
    // Everything is stopped before the folder is searched, so a file still being written cannot
    // slip past the check.
    engine->Stop();
    EXPECT_EQ(filesBelow(folder()), QStringList());
}

TEST_F(CaptureTest, StopEndsABurstUnderWayButNotOneWaiting) {
    CaptureSettings settings = engine->settings();
    settings.BurstCount = 50;
    settings.BurstInterval = MaxBurstInterval; // the second frame would come after half a minute
    engine->setSettings(settings);
    QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    engine->setBurstType(fc_JpegFile);
    // Armed without a stream: a stop leaves it armed, and the next stream takes it.
    engine->setBurstMode(true);
    // Stop returns false when nothing is under way, and an armed burst survives it.
    EXPECT_FALSE(engine->Stop());
    EXPECT_TRUE(engine->BurstMode());
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(engine->BurstMode());
    // Under way: the stop ends it.
    EXPECT_TRUE(engine->Stop());
    EXPECT_FALSE(engine->BurstMode());
}

// A stream of frames pushed one by one into the grabber.
class PushedFrames {
public:
    // Fixed caps of 16 by 8 BGRx make each frame 16 × 8 × 4 = 512 bytes, matching push(). A
    // framerate of 0/1 marks a variable rate, and sync=false lets the sink pass buffers at once.
    // The probe sits on the fakesink's input pad and is registered as the Preview stream.
    explicit PushedFrames(SnapshotGrabber& grabber) {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        m_pipeline = gstRef(gst_parse_launch(
            "appsrc name=src format=time caps=video/x-raw,format=BGRx,width=16,height=8,"
            "framerate=0/1 ! fakesink name=sink sync=false",
            nullptr));
        EXPECT_TRUE(m_pipeline);
        m_source.reset(gst_bin_get_by_name(GST_BIN(m_pipeline.get()), "src"));
        GstElementPtr sink(gst_bin_get_by_name(GST_BIN(m_pipeline.get()), "sink"));
        GstPadPtr pad(gst_element_get_static_pad(sink.get(), "sink"));
        m_probe = grabber.attach(pad.get(), SnapshotGrabber::Stream::Preview);
        gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
    }
    ~PushedFrames() {
        // The pipeline stops before the probe is removed, so no buffer is passing through the
        // probe as it goes.
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        m_probe.remove();
    }
    void push() {
        // Every frame is uniform grey (all bytes 0x80), and each timestamp is 1/30 s after the
        // last.
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 16 * 8 * 4, nullptr);
        gst_buffer_memset(buffer, 0, 0x80, 16 * 8 * 4);
        GST_BUFFER_PTS(buffer) = m_pts;
        m_pts += GST_SECOND / 30;
        GstFlowReturn result = GST_FLOW_OK;
        g_signal_emit_by_name(m_source.get(), "push-buffer", buffer, &result);
        // The appsrc push-buffer signal does not take ownership, so this reference is released
        // here.
        gst_buffer_unref(buffer);
        EXPECT_EQ(result, GST_FLOW_OK);
    }

private:
    GstElementPtr m_pipeline;
    GstElementPtr m_source;
    PadProbe m_probe;
    GstClockTime m_pts = 0;
};

TEST(SnapshotWriter, EachBurstFrameGoesToTheFolderOfItsMoment) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.path() + QStringLiteral("/first/");
    const QString second = dir.path() + QStringLiteral("/second/");
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    AutoFileNamer namer;
    SnapshotGrabber grabber(&namer);
    QSignalSpy written(&grabber, &SnapshotGrabber::frameWritten);
    PushedFrames frames(grabber);
    SnapshotGrabber::Shot shot;
    shot.prefix = QStringLiteral("Shot");
    // Armed while the folder is another one: the folder of the moment counts, not that of
    // the arming.
    grabber.setFolder(dir.path() + QStringLiteral("/elsewhere/"));
    // Three frames are armed while the folder is "elsewhere", a folder that is never created.
    grabber.armBurst(shot, 3, 0);
    grabber.setFolder(first);
    frames.push();
    // The test waits for the first write before switching folders, so the switch falls between the
    // first and second frames.
    ASSERT_TRUE(testsupport::waitFor([&] { return written.count() == 1; }));
    grabber.setFolder(second);
    frames.push();
    frames.push();
    ASSERT_TRUE(testsupport::waitFor([&] { return written.count() == 3; }));
    EXPECT_TRUE(written.at(0).at(0).toString().startsWith(first));
    EXPECT_TRUE(written.at(1).at(0).toString().startsWith(second));
    EXPECT_TRUE(written.at(2).at(0).toString().startsWith(second));
    EXPECT_EQ(QDir(first).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QDir(second).entryList(QDir::Files).size(), 2);
    // The third frame uses up the burst, so the grabber disarms itself.
    EXPECT_FALSE(grabber.burstArmed());
}

// The writer held: a burst of INT_MAX frames on a stream as fast as it can go ends after
// MaxBurstCount frames, of which MaxQueuedFrames wait for the writer and the rest are dropped
// and counted; the stream never waits for the writer.
TEST(SnapshotWriter, QueueIsBoundedAndTheStreamNeverWaits) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AutoFileNamer namer;
    SnapshotGrabber grabber(&namer);
    grabber.setFolder(dir.path() + QLatin1Char('/'));
    QSignalSpy written(&grabber, &SnapshotGrabber::frameWritten);
    QSignalSpy finished(&grabber, &SnapshotGrabber::burstFinished);

    GstElementPtr pipeline = gstRef(gst_parse_launch(
        "videotestsrc ! video/x-raw,format=BGRx,width=64,height=48 ! fakesink name=sink", nullptr));
    ASSERT_TRUE(pipeline);
    GstElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    GstPadPtr pad(gst_element_get_static_pad(sink.get(), "sink"));
    PadProbe probe = grabber.attach(pad.get(), SnapshotGrabber::Stream::Preview);

    QSemaphore gate;
    // The semaphore starts with no permits, so this job blocks the writer on acquire() until
    // gate.release(); every frame is queued behind it.
    grabber.runOnWriter([&gate] { gate.acquire(); });
    SnapshotGrabber::Shot shot;
    shot.dest = fc_BmpFile;
    shot.prefix = QStringLiteral("Shot");
    // INT_MAX frames are requested, but the burst ends after MaxBurstCount, as the test's opening
    // comment states.
    grabber.armBurst(shot, INT_MAX, 0);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);

    const int dropped = MaxBurstCount - SnapshotGrabber::MaxQueuedFrames;
    EXPECT_TRUE(testsupport::waitFor([&] { return finished.count() == 1; }));
    // While the writer is held, only the dropped frames can have reported, each with a failure
    // event. This shows drops are reported without waiting for the writer.
    EXPECT_TRUE(testsupport::waitFor([&] { return written.count() == dropped; }));
    EXPECT_EQ(grabber.droppedFrames(), dropped);
    EXPECT_FALSE(grabber.burstArmed());
    gate.release();
    // Released, the writer writes the queued frames, which bring the event count up to
    // MaxBurstCount.
    grabber.waitForWriter();
    EXPECT_TRUE(testsupport::waitFor([&] { return written.count() == MaxBurstCount; }));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    probe.remove();

    int failures = 0;
    for (const auto& event : written) {
        if (!event.at(2).toBool()) {
            ++failures;
            EXPECT_TRUE(event.at(0).toString().isEmpty());
        }
    }
    // The failures are exactly the dropped frames, and the folder holds exactly the queued ones.
    EXPECT_EQ(failures, dropped);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), SnapshotGrabber::MaxQueuedFrames);
}
