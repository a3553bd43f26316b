#include "MainFixture.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/widgets/VideoWidget.h"
#include "support/TestSupport.h"

#include <QAction>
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
        SimulatedDevices::setStall({});
    }
};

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
