#include "MainFixture.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/CapturedFiles.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/widgets/VideoWidget.h"
#include "support/MediaProbe.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

namespace {

class RecordingStatusTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        configure("Codec", "CompressionMode", "0"); // no second pass: quicker completions
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        disk.reset();
        SimulatedDevices::setStall({});
        SimulatedDevices::setMicrophoneTone(std::nullopt);
    }
    std::unique_ptr<SmallDisk> disk;
};

// The boxes that tell about the room on the disk.
QList<QMessageBox*> diskMessages(TfrmMain& w) {
    return w.findChildren<QMessageBox*>(QStringLiteral("diskMessage"));
}

// The largest difference of a channel between two colours.
int colourDistance(QRgb a, QRgb b) {
    return qMax(qAbs(qRed(a) - qRed(b)),
                qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

// Whether every column of area in picture is one colour: the test camera's colour bars are,
// wherever they have moved to, from below its caption down to two thirds of the picture.
bool columnsUniform(const QImage& picture, const QRect& area) {
    for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb bottom = picture.pixel(x, area.bottom());
        for (int y = area.top(); y < area.bottom(); ++y)
            if (colourDistance(picture.pixel(x, y), bottom) > 24)
                return false;
    }
    return true;
}

// The frames lost at the source, as the status shows them; -1 while it shows no lost frames.
int shownSourceDrops(const QString& status) {
    static const QRegularExpression source(QStringLiteral("\nsource (\\d+),"));
    const QRegularExpressionMatch match = source.match(status);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

TEST_F(RecordingStatusTest, ShownOverTheVideoWhileRecordingAlsoFullScreen) {
    // Half a second into each stream (the preview, then the recording), the camera stalls
    // for a second.
    SimulatedDevices::setStall({15, 30});
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    EXPECT_TRUE(w.VideoView->statusText().isEmpty());

    w.btnODStart->click();
    const QString recording = FormatText(IDS_MAIN_STATUS_ELAPSED, {QStringLiteral("00:00:0")});
    ASSERT_TRUE(
        testsupport::waitFor([&] { return w.VideoView->statusText().startsWith(recording); }));
    EXPECT_FALSE(w.VideoView->statusRect().isEmpty());
    // The lost frames appear on lines of their own once the camera delivers again.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return shownSourceDrops(w.VideoView->statusText()) > 0; }, std::chrono::seconds(60)));
    EXPECT_NEAR(shownSourceDrops(w.VideoView->statusText()), 30, 2);

    // Full screen shows it too, still updated every second.
    w.ActionFullScreen->trigger();
    ASSERT_TRUE(w.VideoView->isWindow());
    const QString before = w.VideoView->statusText();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoView->statusText() != before; }));
    EXPECT_TRUE(w.VideoView->statusText().startsWith(
        FormatText(IDS_MAIN_STATUS_ELAPSED, {QStringLiteral("00:00:")})));
    EXPECT_TRUE(w.VideoView->rect().contains(w.VideoView->statusRect()));
    w.ActionFullScreen->trigger();
    ASSERT_EQ(w.VideoView->parentWidget(), w.pnlImage);

    // Stopping hides it, and it stays hidden in the preview that follows.
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoView->statusText().isEmpty(); }));
    EXPECT_TRUE(w.VideoView->statusRect().isEmpty());
    EXPECT_FALSE(w.tmrRecordingStatus->isActive());
}

// The headline counts the frames missing from the file; frames only the preview skipped
// never make one.
TEST(RecordingStatusText, HeadlineCountsOnlyTheFramesMissingFromTheFile) {
    ResetTextTable();
    struct Case {
        const char* name;
        qint64 source, display, writer;
        const char* text;
    };
    const Case cases[] = {
        {"none lost", 0, 0, 0, "Recording 01:02:03"},
        {"only the preview skipped", 0, 2, 0, "Recording 01:02:03"},
        {"the device", 45, 0, 0,
         "Recording 01:02:03\nDropped frames: 45\nsource 45, display 0, file 0"},
        {"the device and the preview", 45, 2, 0,
         "Recording 01:02:03\nDropped frames: 45\nsource 45, display 2, file 0"},
        {"the file writer and the preview", 0, 7, 3,
         "Recording 01:02:03\nDropped frames: 3\nsource 0, display 7, file 3"},
        {"all three", 4, 5, 6,
         "Recording 01:02:03\nDropped frames: 10\nsource 4, display 5, file 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStatus status;
        status.recording = true;
        status.elapsed = qint64(3723.9 * 1e7); // 1 h 2 min 3.9 s
        status.droppedBySource = c.source;
        status.droppedByDisplay = c.display;
        status.droppedByWriter = c.writer;
        EXPECT_EQ(TfrmMain::RecordingStatusText(status).toStdString(), std::string(c.text));
    }
}

// The sound level meter stands over the picture while previewing and recording, also full
// screen, two bars for the Test Microphone; the recorded frames and the poster never hold it.
TEST_F(RecordingStatusTest, SoundMeterShownOverTheVideoNeverInTheFile) {
    SimulatedDevices::setMicrophoneTone(SimulatedDevices::MicrophoneTone{-12, -12});
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    ASSERT_TRUE(
        testsupport::waitFor([&] { return w.VideoView->soundLevels().channels.size() == 2; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.VideoView->frameRect().isEmpty(); }));
    EXPECT_TRUE(w.VideoView->frameRect().contains(w.VideoView->meterRect()));
    EXPECT_NEAR(w.VideoView->soundLevels().channels[0].peak, -12, 1);

    w.ActionFullScreen->trigger();
    ASSERT_TRUE(w.VideoView->isWindow());
    ASSERT_TRUE(testsupport::waitFor([&] {
        return !w.VideoView->meterRect().isEmpty() &&
               w.VideoView->frameRect().contains(w.VideoView->meterRect()) &&
               w.VideoView->meterRect().height() > w.VideoView->height() / 4;
    }));
    w.ActionFullScreen->trigger();
    ASSERT_EQ(w.VideoView->parentWidget(), w.pnlImage);

    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
    ASSERT_TRUE(testsupport::waitFor([&] {
        return w.VideoGrabber->RecordingTime() >= 15'000'000 &&
               w.VideoView->soundLevels().channels.size() == 2;
    }));
    const QRect frameRect = w.VideoView->frameRect();
    const QRect meter = w.VideoView->meterRect().translated(-frameRect.topLeft());
    ASSERT_FALSE(meter.isEmpty());
    const QString file = w.FLastRecording;
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.VideoGrabber->IsRecording(); }));
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(PosterFileFor(file)); }));

    const MediaInfo ff = ffprobe(file);
    if (!ff.available)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ff.ok) << ff.error.toStdString();
    ASSERT_EQ(ff.audioStreams, 1);
    const QSize size(ff.width, ff.height);
    // Where the meter stood over the picture, in the file's pixels, from below the camera's
    // caption down to the end of its colour bars.
    const double scale = double(size.width()) / frameRect.width();
    const QRect where(int(meter.left() * scale), qMax(int(meter.top() * scale), size.height() / 3),
                      int(meter.width() * scale), 0);
    const QRect area(where.left(), where.top(), where.width(),
                     size.height() * 2 / 3 - 2 - where.top());
    ASSERT_GT(area.height(), size.height() / 6);
    const QList<QImage> frames = decodedFrames(file, size);
    ASSERT_FALSE(frames.isEmpty());
    int marked = 0;
    for (const QImage& frame : frames)
        marked += columnsUniform(frame, area) ? 0 : 1;
    EXPECT_EQ(marked, 0);
    const QImage poster = QImage(PosterFileFor(file)).scaled(size);
    ASSERT_FALSE(poster.isNull());
    EXPECT_TRUE(columnsUniform(poster, area));

    // The same check finds the meter where a widget draws it over such a frame.
    VideoDisplay display;
    VideoWidget stamped;
    stamped.resize(size);
    stamped.setDisplay(&display);
    display.pushFrame(frames.first().convertToFormat(QImage::Format_RGB32));
    ASSERT_TRUE(testsupport::waitFor([&] { return !stamped.currentFrame().isNull(); }));
    SoundLevels levels;
    levels.channels = {SoundChannelLevel{-12, -9, -6, false}, SoundChannelLevel{-12, -9, -6, true}};
    stamped.setSoundLevels(levels);
    EXPECT_FALSE(columnsUniform(stamped.grab().toImage(), area));
}

// While recording, the time the disk has left stands beside the recording's length, red
// under five minutes; the last minute is told once.
TEST_F(RecordingStatusTest, DiskTimeLeftShownAndTheLastMinuteToldOnce) {
    const QString small = root.path() + QStringLiteral("/small");
    disk = std::make_unique<SmallDisk>(small, "size=48m");
    if (!disk->ok())
        GTEST_SKIP() << "a small file system needs root to mount";
    configure("General", "StoragePath", small + QStringLiteral("/storage/"));
    // JPEG pictures five times a second: the disk lasts minutes, and more than one by the
    // estimate before the start.
    configure("Codec", "CompressionMode", "1");
    configure("Codec", "CompressionType", "0");
    configure("Codec", "VideoCodec",
              QString::number(EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"))));
    configure("Device", "FrameRate", "5");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
    EXPECT_TRUE(diskMessages(w).isEmpty()) << "told before the start";
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.VideoView->statusNote().isEmpty(); }));
    const RecordingStatus first = w.VideoGrabber->recordingStatus();
    ASSERT_GT(first.secondsLeft, 60);
    EXPECT_EQ(w.VideoView->statusNote(), TfrmMain::DiskTimeLeftText(first.secondsLeft));
    EXPECT_EQ(w.VideoView->statusNoteAlarm(), first.secondsLeft < 300);
    EXPECT_TRUE(diskMessages(w).isEmpty());

    // Something else fills the disk until half a minute of recording is left.
    ASSERT_TRUE(disk->fill(small + QStringLiteral("/other"), qint64(first.bytesPerSecond * 30)));
    ASSERT_TRUE(testsupport::waitFor([&] { return !diskMessages(w).isEmpty(); }));
    EXPECT_EQ(diskMessages(w).first()->text(), MSG_MAIN_DISKALMOSTFULL);
    EXPECT_TRUE(w.VideoView->statusNoteAlarm());
    // Later figures, each under a minute, tell nothing more.
    const qint64 told = w.VideoGrabber->recordingStatus().secondsLeft;
    EXPECT_LE(told, 60);
    ASSERT_TRUE(testsupport::waitFor([&] {
        const qint64 now = w.VideoGrabber->recordingStatus().secondsLeft;
        return now >= 0 && now < told;
    }));
    EXPECT_EQ(diskMessages(w).size(), 1);
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoView->statusText().isEmpty(); }));
    EXPECT_TRUE(w.VideoView->statusNote().isEmpty());
}

// A disk with room for less than a minute at the chosen settings is told before the start;
// the recording starts all the same, and its last minute is not told again.
TEST_F(RecordingStatusTest, DiskWithLessThanAMinuteToldBeforeTheStart) {
    const QString small = root.path() + QStringLiteral("/small");
    disk = std::make_unique<SmallDisk>(small, "size=128m");
    if (!disk->ok())
        GTEST_SKIP() << "a small file system needs root to mount";
    configure("General", "StoragePath", small + QStringLiteral("/storage/"));
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    // Raw pictures: 128 MB hold a few seconds of them.
    ASSERT_LT(w.VideoGrabber->StorageFreeSpace(), 60 * w.VideoGrabber->ExpectedRecordingRate());
    w.btnODStart->click();
    ASSERT_EQ(diskMessages(w).size(), 1);
    const QString text = diskMessages(w).first()->text();
    const QRegularExpressionMatch seconds =
        QRegularExpression(QStringLiteral("(\\d+) s\\)")).match(text);
    ASSERT_TRUE(seconds.hasMatch()) << text.toStdString();
    EXPECT_EQ(text, FormatText(MSG_MAIN_DISKTOOSMALL, {seconds.captured(1)}));
    EXPECT_LT(seconds.captured(1).toInt(), 60);
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.VideoView->statusNote().isEmpty(); }));
    EXPECT_TRUE(w.VideoView->statusNoteAlarm());
    EXPECT_EQ(diskMessages(w).size(), 1);
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.VideoGrabber->IsRecording(); }));
}

TEST(RecordingStatusText, DiskTimeLeftInHoursMinutesOrSeconds) {
    ResetTextTable();
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{7800, "2 h 10 min left"},
                 {3600, "1 h 0 min left"},
                 {3599, "59 min left"},
                 {120, "2 min left"},
                 {119, "119 s left"},
                 {60, "60 s left"},
                 {0, "0 s left"}};
    for (const auto& c : cases)
        EXPECT_EQ(TfrmMain::DiskTimeLeftText(c.seconds).toStdString(), std::string(c.text))
            << c.seconds;
}
