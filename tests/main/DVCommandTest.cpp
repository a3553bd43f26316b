#include "MainFixture.h"
#include "lang/ResStr.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>

namespace {

// What a user sees of the window: every widget's visibility and enabled state, and the
// texts and hints it shows.
QStringList windowLook(TfrmMain& w) {
    QStringList look;
    look << QStringLiteral("state %1").arg(w.FCaptureState);
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || qobject_cast<QMenu*>(widget))
            continue;
        QString line = widget->objectName() + (widget->isVisible() ? " shown" : " hidden") +
                       (widget->isEnabled() ? " enabled" : " disabled");
        if (auto* label = qobject_cast<QLabel*>(widget))
            line += QLatin1Char(' ') + label->text();
        if (auto* button = qobject_cast<PictureButton*>(widget))
            line += QLatin1Char(' ') + button->hint();
        look << line;
    }
    return look;
}

class DVCommandTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SimulatedTape::instance()->reset(1000);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        SimulatedTape::instance()->reset();
    }
};

} // namespace

TEST_F(DVCommandTest, MenuOpensOverTheButtonWithTheSixteenCommands) {
    TfrmMain& w = create();
    w.ActionDVCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    ASSERT_TRUE(w.btnDVCommand->isVisible());
    ASSERT_TRUE(w.btnDVCommand->isEnabled());
    EXPECT_EQ(w.btnDVCommand->hint(), IDS_MAIN_BUTTON_DVCOMMAND);

    w.btnDVCommand->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.mnuDVCommand->isVisible(); }));
    // Its top-left corner on the button's; a menu taller than the room below is lifted by
    // the toolkit until it fits on the screen, keeping its left edge.
    const QPoint corner = w.btnDVCommand->mapToGlobal(QPoint(0, 0));
    const QRect menu = w.mnuDVCommand->geometry();
    const QRect screen = w.screen()->geometry();
    EXPECT_EQ(menu.left(), corner.x());
    if (corner.y() + menu.height() <= screen.bottom() + 1)
        EXPECT_EQ(menu.top(), corner.y());
    else
        EXPECT_EQ(menu.bottom(), screen.bottom());
    w.mnuDVCommand->close();

    QStringList captions;
    for (QAction* action : w.mnuDVCommand->actions()) {
        EXPECT_FALSE(action->isSeparator());
        captions << action->text();
    }
    EXPECT_EQ(captions,
              QStringList({"Play", "Stop", "Freeze", "Thaw", "Ff", "Rew", "Record", "RecordFreeze",
                           "RecordStrobe", "StepFwd", "StepRev", "ModeShuttl", "PlayFastestFwd",
                           "PlaySlowestFwd", "PlayFastestRev", "PlaySlowestRev"}));
}

// Each menu item drives the tape, as the item's command; the preview runs on and nothing in
// the window changes.
TEST_F(DVCommandTest, EachItemDrivesTheTapeAndNothingElseChanges) {
    TfrmMain& w = create();
    w.ActionDVCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    ASSERT_TRUE(w.VideoGrabber->IsDVCamcorder());
    const QStringList before = windowLook(w);
    const QList<QAction*> items = w.mnuDVCommand->actions();
    ASSERT_EQ(items.size(), 16);
    auto tape = SimulatedTape::instance();
    for (int index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(index);
        tape->reset(1000);
        items[index]->trigger();
        EXPECT_EQ(tape->received(), avcCommandsFor(index));
        EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
        EXPECT_FALSE(w.VideoGrabber->IsRecording());
        EXPECT_EQ(windowLook(w), before);
    }
}

// Native DV frames are final: with compression after recording chosen (the default), the
// stop still brings the preview and the start button back, and no second pass runs.
TEST_F(DVCommandTest, NativeRecordingReturnsToThePreview) {
    configure("Codec", "CompressionMode", "2");
    configure("Capture", "EnableNativeFormat", "1");
    TfrmMain& w = create();
    w.ActionDVCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    QSignalSpy reencoding(w.VideoGrabber, &CaptureEngine::OnReencodingStarted);
    w.btnDVStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->RecordingTime() > 5'000'000; }));
    EXPECT_TRUE(w.VideoGrabber->IsRecordingUntouched());
    w.btnDVStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
    EXPECT_EQ(w.btnDVStart->text(), IDS_MAIN_BUTTON_STARTRECORDING);
    EXPECT_EQ(w.FCaptureState, 0);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(reencoding.count(), 0);
    EXPECT_TRUE(w.FLastRecording.endsWith(QLatin1String(".avi")));
    EXPECT_TRUE(QFileInfo(w.FLastRecording).size() > 0);
}
