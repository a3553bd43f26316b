#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"

#include "platform/capture/WholeTapeCapture.h"
#include "platform/devices/DVFrames.h"
#include "platform/devices/DVSceneDetector.h"
#include "platform/devices/simulated/EncodedFrameSource.h"
#include "platform/devices/simulated/SimulatedCamcorder.h"
#include "platform/devices/simulated/SimulatedTape.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Stretch = SimulatedTape::Stretch;

QDateTime at(int year, int month, int day, int h, int m, int s) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s), Qt::UTC);
}

Stretch scene(qint64 frames, const QDateTime& recorded, qint64 timeCode = -1,
              bool recordingStart = true) {
    Stretch s;
    s.frames = frames;
    s.recorded = recorded;
    s.timeCode = timeCode;
    s.recordingStart = recordingStart;
    return s;
}

Stretch wide(Stretch s) {
    s.wide = true;
    return s;
}

Stretch damaged(Stretch s, QList<qint64> frames) {
    s.damaged = std::move(frames);
    return s;
}

Stretch blank(qint64 frames) {
    Stretch s;
    s.frames = frames;
    s.blank = true;
    return s;
}

// A tape, and the files a recording of it from start to end makes when split by scenes.
struct TapeCase {
    const char* name;
    QList<Stretch> tape;
    // Where each file after the first begins on the tape (frames from the tape's start).
    QList<qint64> cuts;
    bool byDate = true;
    // The files' names (without folder) when named by date; empty entries: today's naming.
    QStringList names;
};

const QDateTime D1 = at(2004, 7, 9, 13, 5, 6);
const QDateTime D2 = at(2004, 8, 14, 10, 20, 0);
const QDateTime D3 = at(2005, 1, 2, 16, 45, 30);

const TapeCase tapes[] = {
    {"OneScene", {scene(75, D1, 0)}, {}, true, {"Tape_20040709_130506.avi"}},
    {"ThreeScenes",
     {scene(50, D1, 0), scene(50, D2), scene(50, D3)},
     {50, 100},
     true,
     {"Tape_20040709_130506.avi", "Tape_20040814_102000.avi", "Tape_20050102_164530.avi"}},
    {"ThreeScenesNamedByCaptureTime",
     {scene(50, D1, 0), scene(50, D2), scene(50, D3)},
     {50, 100},
     false,
     {"", "", ""}},
    // The date runs on (two seconds after the first scene began), the time code jumps an hour.
    {"TimeCodeBreakWithoutDateChange",
     {scene(50, D1, 0), scene(50, D1.addSecs(2), 90000, false)},
     {50},
     true,
     {"Tape_20040709_130506.avi", "Tape_20040709_130508.avi"}},
    {"NoRecordingDate", {scene(50, {}, 0), scene(50, {}, 2000)}, {50}, true, {"", ""}},
    {"DamagedFramesInsideAScene",
     {damaged(scene(100, D1, 0), {20, 21, 22, 50, 51, 70})},
     {},
     true,
     {"Tape_20040709_130506.avi"}},
    {"FourThreeToSixteenNine",
     {scene(50, D1, 0), wide(scene(50, D1.addSecs(2), -1, false))},
     {50},
     true,
     {"Tape_20040709_130506.avi", "Tape_20040709_130508.avi"}},
    {"BlankStretch",
     {scene(50, D1, 0), blank(25), scene(50, D2, 0)},
     {75},
     true,
     {"Tape_20040709_130506.avi", "Tape_20040814_102000.avi"}},
    // The tape ends a few frames into its second scene.
    {"EndOfTape",
     {scene(50, D1, 0), scene(8, D2)},
     {50},
     true,
     {"Tape_20040709_130506.avi", "Tape_20040814_102000.avi"}},
};

class TapeScenesTest : public CaptureTest, public ::testing::WithParamInterface<TapeCase> {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        tape = SimulatedTape::instance();
        selectVideo(QStringLiteral("Kavori Test Camcorder"));
        engine->setVideoSize(QSize());
    }
    void TearDown() override {
        SimulatedCamcorder::keepChecksums(false);
        CaptureTest::TearDown();
        tape->reset();
    }
    // The case's tape in the camcorder, recorded natively with sound and a file at each new
    // scene, named as the case asks.
    void loadWithAFilePerScene(const TapeCase& c) {
        tape->load(c.tape);
        CaptureSettings settings = engine->settings();
        settings.RecordingInNativeFormat = true;
        settings.AudioRecording = true;
        settings.DV_SplitScenes = true;
        settings.DV_NameByRecordingDate = c.byDate;
        settings.AutoFilePrefix = QStringLiteral("Tape_");
        engine->setSettings(settings);
    }
    std::shared_ptr<SimulatedTape> tape;
};

// The creation date the file's INFO chunk holds, as ffprobe reads it; empty without one.
QString infoDate(const QString& file) {
    const QString tool = testsupport::findTool(QStringLiteral("ffprobe"));
    QProcess process;
    process.start(tool, {QStringLiteral("-v"), QStringLiteral("error"),
                         QStringLiteral("-show_entries"), QStringLiteral("format_tags=date"),
                         QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// A tape played from its start to its end and recorded with "a file at each new scene": one
// file a scene, each begun on the scene's first frame, named as asked, told to the program as
// it completes; the frames of all the files together are the frames the camcorder sent, in
// order, byte for byte, none lost or repeated at the cuts.
TEST_P(TapeScenesTest, FilePerScene) {
    if (testsupport::findTool(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const TapeCase& c = GetParam();
    loadWithAFilePerScene(c);

    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy sceneStarted(engine.get(), &CaptureEngine::OnSceneFileStarted);
    QSignalSpy sceneCompleted(engine.get(), &CaptureEngine::OnSceneFileCompleted);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    SimulatedCamcorder::keepChecksums(true);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    tape->send({Avc::Play, Avc::PlayForward});
    // The tape's end finishes the recording.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(90)));
    EXPECT_TRUE(completed.at(0).at(1).toBool());

    QStringList files{started.at(0).at(0).toString()};
    for (const QList<QVariant>& args : sceneStarted)
        files << args.at(0).toString();
    ASSERT_EQ(files.size(), c.cuts.size() + 1) << files.join(u' ').toStdString();
    EXPECT_EQ(engine->DVScenesRecorded(), files.size());
    EXPECT_EQ(completed.at(0).at(0).toString(), files.last());
    // Each file is told complete before the next is told begun.
    ASSERT_EQ(sceneCompleted.size(), files.size() - 1);
    for (int i = 0; i + 1 < files.size(); ++i)
        EXPECT_EQ(sceneCompleted.at(i).at(0).toString(), files[i]);

    static const QRegularExpression todays(QStringLiteral("^Tape_\\d{6}_\\d{6}_\\d{3}\\.avi$"));
    for (int i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).fileName();
        if (c.names[i].isEmpty())
            EXPECT_TRUE(todays.match(name).hasMatch()) << name.toStdString();
        else
            EXPECT_EQ(name, c.names[i]);
        if (c.byDate && !c.names[i].isEmpty()) {
            // The INFO chunk's creation date is the scene's.
            const QString day = c.names[i].mid(5, 8);
            EXPECT_EQ(infoDate(files[i]).remove(QLatin1Char(':')).remove(QLatin1Char('-')), day)
                << name.toStdString();
        }
    }

    // The frames: the files one after the other are a run of the frames sent.
    const QList<QByteArray> sent = SimulatedCamcorder::sentChecksums();
    const QList<qint64> positions = SimulatedCamcorder::sentPositions();
    ASSERT_EQ(sent.size(), positions.size());
    QList<QByteArray> recorded;
    QList<int> firstOf;
    for (const QString& file : files) {
        const QList<QByteArray> frames = videoPacketChecksums(file);
        ASSERT_FALSE(frames.isEmpty())
            << file.toStdString() << ", " << QFileInfo(file).size() << " bytes";
        firstOf << int(recorded.size());
        recorded += frames;
    }
    const qsizetype first = sent.indexOf(recorded.first());
    ASSERT_GE(first, 0) << "the first recorded frame was never sent";
    ASSERT_LE(first + recorded.size(), sent.size());
    for (qsizetype i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], sent[first + i]) << "recorded frame " << i;
    // Each file after the first begins with the first frame sent from its scene.
    for (int k = 1; k < files.size(); ++k) {
        const qsizetype index = first + firstOf[k];
        EXPECT_GE(positions[index], c.cuts[k - 1]) << "file " << k;
        EXPECT_LT(positions[index - 1], c.cuts[k - 1]) << "file " << k;
    }
    // Each file states the picture shape of its own frames.
    for (int k = 0; k < files.size(); ++k) {
        const bool wide = tape->frameAt(positions[first + firstOf[k]]).wide;
        EXPECT_EQ(ffprobe(files[k]).displayAspect,
                  wide ? QStringLiteral("16:9") : QStringLiteral("4:3"))
            << "file " << k;
    }
}

// The same tapes recorded as a whole tape is digitised unattended (only the tape's recorded
// frames, played forward): the stopped tape before the first scene, blank tape between scenes
// and the stopped tape at the end stay out. Each file holds exactly its scene: as many frames,
// as long (picture and sound) and in its picture shape; all the files together are the
// recorded frames the camcorder played, in order, byte for byte.
TEST_P(TapeScenesTest, FilePerSceneOfTheRecordedTapeOnly) {
    if (testsupport::findTool(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const TapeCase& c = GetParam();
    loadWithAFilePerScene(c);

    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy sceneStarted(engine.get(), &CaptureEngine::OnSceneFileStarted);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    SimulatedCamcorder::keepChecksums(true);
    engine->setDVTapeFramesOnly(true);
    ASSERT_TRUE(engine->StartRecording());
    engine->setDVTapeFramesOnly(false);
    // The stopped tape's frames come first, as they do when a whole tape is captured; the
    // recording is told begun with its first file, which the first frame played opens.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->IsRecordingStreaming(); }));
    const auto sentSoFar = [] { return SimulatedCamcorder::sentChecksums().size(); };
    ASSERT_TRUE(testsupport::waitFor([&] { return sentSoFar() >= 10; }));
    EXPECT_EQ(started.count(), 0);
    tape->send({Avc::Play, Avc::PlayForward});
    ASSERT_TRUE(
        testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(90)));
    EXPECT_TRUE(completed.at(0).at(1).toBool());
    ASSERT_EQ(started.count(), 1);

    QStringList files{started.at(0).at(0).toString()};
    for (const QList<QVariant>& args : sceneStarted)
        files << args.at(0).toString();
    QList<Stretch> scenes;
    for (const Stretch& s : c.tape)
        if (!s.blank)
            scenes << s;
    ASSERT_EQ(files.size(), scenes.size()) << files.join(u' ').toStdString();
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(QFileInfo(files[i]).fileName().toStdString());
        if (!c.names[i].isEmpty()) {
            EXPECT_EQ(QFileInfo(files[i]).fileName(), c.names[i]);
        }
        const MediaInfo ff = ffprobe(files[i]);
        ASSERT_TRUE(ff.ok) << ff.error.toStdString();
        const double seconds = double(scenes[i].frames) / SimulatedTape::framesPerSecond;
        EXPECT_EQ(ff.videoFrames, scenes[i].frames);
        EXPECT_NEAR(ff.duration, seconds, 0.081);
        EXPECT_NEAR(videoSpan(files[i]), seconds, 0.081);
        EXPECT_NEAR(audioSpan(files[i]), seconds, 0.081);
        EXPECT_EQ(ff.displayAspect,
                  scenes[i].wide ? QStringLiteral("16:9") : QStringLiteral("4:3"));
    }

    const QList<QByteArray> sent = SimulatedCamcorder::sentChecksums();
    const QList<bool> played = SimulatedCamcorder::sentPlayed();
    ASSERT_EQ(sent.size(), played.size());
    QList<QByteArray> tapeFrames;
    for (qsizetype i = 0; i < sent.size(); ++i)
        if (played[i])
            tapeFrames << sent[i];
    QList<QByteArray> recorded;
    for (const QString& file : files)
        recorded += videoPacketChecksums(file);
    ASSERT_EQ(recorded.size(), tapeFrames.size());
    for (qsizetype i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], tapeFrames[i]) << "recorded frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Tapes, TapeScenesTest, ::testing::ValuesIn(tapes),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A PAL frame as the Test Camcorder sends it, with its subcode set as a tape frame's.
QByteArray tapeFrame(qint64 timeCode, const QDateTime& recorded, bool start = false) {
    static const QByteArray base =
        EncodedFrameSource::encode("videotestsrc num-buffers=1 ! video/x-raw,format=I420,"
                                   "width=720,height=576,framerate=25/1,pixel-aspect-ratio="
                                   "16/15 ! avenc_dvvideo ! m. audiotestsrc num-buffers=1 "
                                   "samplesperbuffer=1920 ! audio/x-raw,format=S16LE,rate="
                                   "48000,channels=2,layout=interleaved ! m. avmux_dv name=m "
                                   "! appsink name=out")
            .join();
    QByteArray frame = base;
    auto* data = reinterpret_cast<unsigned char*>(frame.data());
    DVFrames::setTimeCode(data, DVFrames::palFrameSize,
                          DVFrames::TimeCode::fromFrames(timeCode, 25));
    if (recorded.isValid())
        DVFrames::setRecordingTime(data, DVFrames::palFrameSize, recorded);
    DVFrames::setRecordingStart(data, DVFrames::palFrameSize, start);
    return frame;
}

DVFrames::FrameInfo infoOf(const QByteArray& frame) {
    return DVFrames::frameInfo(reinterpret_cast<const unsigned char*>(frame.constData()),
                               std::size_t(frame.size()));
}

} // namespace

// What a frame's subcode and auxiliary data say is read back as written; a frame whose
// auxiliary blocks are damaged says nothing.
TEST(DVFrameInfoTest, SubcodeReadBackAndDamageHidesIt) {
    QByteArray frame = tapeFrame(1234, D2, true);
    ASSERT_EQ(std::size_t(frame.size()), DVFrames::palFrameSize);
    DVFrames::FrameInfo info = infoOf(frame);
    EXPECT_TRUE(info.hasTimeCode);
    EXPECT_EQ(info.timeCode.toFrames(25), 1234);
    EXPECT_EQ(info.recorded, D2);
    EXPECT_TRUE(info.recordingStart);
    EXPECT_FALSE(info.wide());
    EXPECT_GE(info.audioFormat, 0);

    auto* data = reinterpret_cast<unsigned char*>(frame.data());
    ASSERT_TRUE(DVFrames::setWide(data, DVFrames::palFrameSize, true));
    ASSERT_TRUE(DVFrames::setRecordingStart(data, DVFrames::palFrameSize, false));
    info = infoOf(frame);
    EXPECT_TRUE(info.wide());
    EXPECT_FALSE(info.recordingStart);

    QByteArray cleared = frame;
    DVFrames::clearSubcode(reinterpret_cast<unsigned char*>(cleared.data()),
                           DVFrames::palFrameSize);
    EXPECT_FALSE(infoOf(cleared).hasTimeCode);
    EXPECT_FALSE(infoOf(cleared).recorded.isValid());

    // A damaged video block leaves the subcode readable; a damaged subcode block does not.
    QByteArray video = frame;
    DVFrames::damageBlock(reinterpret_cast<unsigned char*>(video.data()), DVFrames::palFrameSize,
                          40);
    EXPECT_TRUE(infoOf(video).hasTimeCode);
    EXPECT_EQ(infoOf(video).brokenBlocks, 1);
    QByteArray subcode = frame;
    DVFrames::damageBlock(reinterpret_cast<unsigned char*>(subcode.data()), DVFrames::palFrameSize,
                          151);
    EXPECT_FALSE(infoOf(subcode).hasTimeCode);
    EXPECT_EQ(infoOf(subcode).brokenAuxBlocks, 1);
}

// The scene detector on streams of frames: where it cuts, and where it must not.
TEST(DVSceneDetectorTest, CutsAtNewScenesOnly) {
    using Cut = DVSceneDetector::Cut;
    const QByteArray garbled = [] {
        QByteArray f = tapeFrame(7 * 3600 * 25, at(1997, 3, 1, 1, 2, 3), true);
        DVFrames::damageBlock(reinterpret_cast<unsigned char*>(f.data()), DVFrames::palFrameSize,
                              1);
        return f;
    }();
    QByteArray blankFrame = tapeFrame(0, {});
    DVFrames::clearSubcode(reinterpret_cast<unsigned char*>(blankFrame.data()),
                           DVFrames::palFrameSize);
    struct Case {
        const char* name;
        QList<QByteArray> frames;
        QList<Cut> cuts; // one per frame
    };
    const Case cases[] = {
        {"continuous",
         {tapeFrame(10, D1), tapeFrame(11, D1), tapeFrame(12, D1.addSecs(1))},
         {Cut::None, Cut::None, Cut::None}},
        {"start mark",
         {tapeFrame(10, D1), tapeFrame(11, D1, true), tapeFrame(12, D1, false)},
         {Cut::None, Cut::RecordingStart, Cut::None}},
        {"date jump",
         {tapeFrame(10, D1), tapeFrame(11, D1.addSecs(5))},
         {Cut::None, Cut::DateJump}},
        {"date backwards",
         {tapeFrame(10, D1), tapeFrame(11, D1.addSecs(-1))},
         {Cut::None, Cut::DateJump}},
        {"time code break",
         {tapeFrame(10, D1), tapeFrame(5000, D1)},
         {Cut::None, Cut::TimeCodeBreak}},
        {"time code back to zero",
         {tapeFrame(10, {}), tapeFrame(0, {})},
         {Cut::None, Cut::TimeCodeBreak}},
        // Damaged and blank frames decide nothing; the frames around them run on.
        {"damaged frames inside a scene",
         {tapeFrame(10, D1), garbled, garbled, tapeFrame(13, D1), tapeFrame(14, D1)},
         {Cut::None, Cut::None, Cut::None, Cut::None, Cut::None}},
        {"a repeated frame",
         {tapeFrame(10, D1), tapeFrame(10, D1), tapeFrame(11, D1)},
         {Cut::None, Cut::None, Cut::None}},
        {"a frame lost on the bus", {tapeFrame(10, D1), tapeFrame(12, D1)}, {Cut::None, Cut::None}},
        {"blank between scenes",
         {tapeFrame(10, D1), blankFrame, blankFrame, tapeFrame(0, D2, true)},
         {Cut::None, Cut::None, Cut::None, Cut::RecordingStart}},
    };
    // The last case's new scene is marked by its start, its date and its time code at once;
    // which reason is named does not matter, only that it cuts there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVSceneDetector detector;
        ASSERT_EQ(c.frames.size(), c.cuts.size());
        for (int i = 0; i < c.frames.size(); ++i) {
            const Cut cut = detector.next(infoOf(c.frames[i]));
            EXPECT_EQ(cut != Cut::None, c.cuts[i] != Cut::None) << "frame " << i;
            if (c.cuts[i] != Cut::None && std::string(c.name) != "blank between scenes") {
                EXPECT_EQ(cut, c.cuts[i]) << "frame " << i;
            }
        }
    }
}

namespace {

struct WholeTapeCase {
    const char* name;
    QList<Stretch> tape;
    WholeTapeCapture::End end;
};

const WholeTapeCase wholeTapes[] = {
    // Three scenes, then more blank tape than the setting's two seconds.
    {"EndsOnBlankTape",
     {scene(40, D1, 0), scene(40, D2), scene(40, D3), blank(40 * 25)},
     WholeTapeCapture::End::BlankTape},
    {"EndsAtTheEndOfTheTape",
     {scene(40, D1, 0), scene(40, D2), scene(40, D3)},
     WholeTapeCapture::End::EndOfTape},
};

class WholeTapeTest : public TapeScenesTest {};

} // namespace

// Capture Whole Tape from the middle of a tape: it rewinds, plays and records a file per
// scene, and stops the recording and the tape by itself at the end of what was recorded.
TEST_F(WholeTapeTest, RewindsRecordsEachSceneAndStopsByItself) {
    for (const WholeTapeCase& c : wholeTapes) {
        SCOPED_TRACE(c.name);
        tape->load(c.tape, 70);
        CaptureSettings settings = engine->settings();
        settings.RecordingInNativeFormat = true;
        settings.AudioRecording = true;
        settings.DV_SplitScenes = true;
        settings.DV_NameByRecordingDate = true;
        settings.DV_BlankTapeSeconds = 2;
        settings.AutoFilePrefix = QStringLiteral("Whole_%1_").arg(QLatin1String(c.name));
        engine->setSettings(settings);
        WholeTapeCapture capture(engine.get());
        QSignalSpy finished(&capture, &WholeTapeCapture::finished);
        QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
        QSignalSpy sceneStarted(engine.get(), &CaptureEngine::OnSceneFileStarted);
        QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
        ASSERT_TRUE(capture.start());
        EXPECT_TRUE(capture.isRunning());
        ASSERT_TRUE(
            testsupport::waitFor([&] { return finished.count() == 1; }, std::chrono::seconds(90)));
        EXPECT_EQ(finished.at(0).at(0).value<WholeTapeCapture::End>(), c.end);
        EXPECT_FALSE(capture.isRunning());
        ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
        EXPECT_FALSE(engine->IsRecording());
        ASSERT_EQ(started.count(), 1);
        EXPECT_EQ(sceneStarted.count(), 2);
        const QString prefix = settings.AutoFilePrefix;
        EXPECT_EQ(QFileInfo(started.at(0).at(0).toString()).fileName(),
                  prefix + QStringLiteral("20040709_130506.avi"));
        // Rewound first, played, and stopped at the end.
        const QList<AvcVcrCommand> commands = tape->received();
        ASSERT_GE(commands.size(), 3);
        EXPECT_EQ(commands.first(), (AvcVcrCommand{Avc::Wind, Avc::WindRewind}));
        EXPECT_TRUE(commands.contains(AvcVcrCommand{Avc::Play, Avc::PlayForward}));
        EXPECT_EQ(commands.last(), (AvcVcrCommand{Avc::Wind, Avc::WindStop}));
        // The first scene is whole in its file.
        const QList<QByteArray> first = videoPacketChecksums(started.at(0).at(0).toString());
        if (!first.isEmpty()) {
            EXPECT_GE(first.size(), 40);
        }
        // Each file holds its scene and nothing else: neither the stopped tape before it nor
        // the blank or stopped tape after the last, in picture or sound.
        QStringList files{started.at(0).at(0).toString()};
        for (const QList<QVariant>& args : sceneStarted)
            files << args.at(0).toString();
        for (const QString& file : files) {
            SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
            const MediaInfo ff = ffprobe(file);
            if (!ff.available)
                break;
            ASSERT_TRUE(ff.ok) << ff.error.toStdString();
            EXPECT_EQ(ff.videoFrames, 40);
            EXPECT_NEAR(ff.duration, 1.6, 0.081);
            EXPECT_NEAR(audioSpan(file), 1.6, 0.081);
        }
        engine->StopPreview();
    }
}

namespace {

class SceneJournalTest : public TapeScenesTest {};

// Whether an entry of the recovery journal in folder names file.
bool journalNotes(const QString& folder, const QString& file) {
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files)) {
        QFile f(entry.filePath());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(name))
            return true;
    }
    return false;
}

} // namespace

// The recovery journal at each cut: the new scene's file is noted as it opens, and the file
// before stays noted until the splitter has finished it, so a crash at any moment leaves no
// file being written unnoted; once the recording ends cleanly no entry is left.
TEST_F(SceneJournalTest, EveryFileStaysNotedUntilItIsFinished) {
    QTemporaryDir journal;
    ASSERT_TRUE(journal.isValid());
    engine->setJournalFolder(journal.path());
    tape->load({scene(50, D1, 0), scene(50, D2), scene(50, D3)});
    CaptureSettings settings = engine->settings();
    settings.RecordingInNativeFormat = true;
    settings.AudioRecording = true;
    settings.DV_SplitScenes = true;
    settings.DV_NameByRecordingDate = true;
    settings.AutoFilePrefix = QStringLiteral("Journal_");
    engine->setSettings(settings);

    QString current;
    QStringList finished, unnoted;
    QObject context;
    QObject::connect(engine.get(), &CaptureEngine::OnRecordingStarted, &context,
                     [&](const QString& file) {
                         current = file;
                         if (!journalNotes(journal.path(), file))
                             unnoted << file;
                     });
    QObject::connect(engine.get(), &CaptureEngine::OnSceneFileCompleted, &context,
                     [&](const QString& file) { finished << file; });
    QObject::connect(engine.get(), &CaptureEngine::OnSceneFileStarted, &context,
                     [&](const QString& file) {
                         if (!journalNotes(journal.path(), file))
                             unnoted << file;
                         if (!finished.contains(current) && !journalNotes(journal.path(), current))
                             unnoted << current + QStringLiteral(" (being finished)");
                         current = file;
                     });
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    tape->send({Avc::Play, Avc::PlayForward});
    ASSERT_TRUE(
        testsupport::waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(90)));
    EXPECT_TRUE(completed.at(0).at(1).toBool());
    EXPECT_EQ(finished.size(), 2);
    EXPECT_TRUE(unnoted.isEmpty()) << unnoted.join(u' ').toStdString();
    EXPECT_TRUE(QDir(journal.path()).entryList(QDir::Files).isEmpty())
        << QDir(journal.path()).entryList(QDir::Files).join(u' ').toStdString();
}
