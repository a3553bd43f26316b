#include "MainFixture.h"
#include "lang/ResStr.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/VideoWidget.h"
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

    // The sixteen transport commands, then, set apart, the whole-tape capture.
    QStringList captions;
    const QList<QAction*> actions = w.mnuDVCommand->actions();
    ASSERT_EQ(actions.size(), 18);
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), i == 16) << i;
        captions << (actions[i]->isSeparator() ? QStringLiteral("-") : actions[i]->text());
    }
    EXPECT_EQ(captions,
              QStringList({"Play", "Stop", "Freeze", "Thaw", "Ff", "Rew", "Record", "RecordFreeze",
                           "RecordStrobe", "StepFwd", "StepRev", "ModeShuttl", "PlayFastestFwd",
                           "PlaySlowestFwd", "PlayFastestRev", "PlaySlowestRev", "-",
                           "Capture Whole Tape"}));
}

// Each menu item drives the tape, as the item's command; the preview runs on and nothing in
// the window changes.
TEST_F(DVCommandTest, EachItemDrivesTheTapeAndNothingElseChanges) {
    TfrmMain& w = create();
    w.ActionDVCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    ASSERT_TRUE(w.VideoGrabber->IsDVCamcorder());
    const QStringList before = windowLook(w);
    // The sixteen transport commands; the whole-tape capture after them is tried on its own.
    const QList<QAction*> items = w.mnuDVCommand->actions().mid(0, 16);
    ASSERT_EQ(w.mnuDVCommand->actions().size(), 18);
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

// Capture Whole Tape on a three-scene tape, with a file at each scene named by its recording
// date: it rewinds, records and ends by itself at the tape's end; each scene's file is listed
// in the library as it completes, with a poster of its own.
TEST_F(DVCommandTest, CaptureWholeTapeListsEveryScenesFileWithItsPoster) {
    configure("Capture", "EnableNativeFormat", "1");
    configure("Capture", "SplitScenes", "1");
    configure("Capture", "NameByRecordingDate", "1");
    TfrmMain& w = create();
    w.ActionDVCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    QList<SimulatedTape::Stretch> scenes = SimulatedTape::scenesTape();
    scenes.removeLast(); // no blank tape: the tape ends after its third scene
    for (SimulatedTape::Stretch& scene : scenes)
        scene.frames = 40;
    SimulatedTape::instance()->load(scenes, 60);
    const QString prefix = w.VideoGrabber->settings().AutoFilePrefix;
    // In the preview the tape's line shows alone, without the recording mark.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return w.VideoView->statusText().startsWith(QLatin1String("Tape ")); }));
    EXPECT_FALSE(w.VideoView->statusShowsRecording());

    w.mniCaptureWholeTape->trigger();
    EXPECT_TRUE(w.mniCaptureWholeTape->isChecked());
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); },
                                     std::chrono::seconds(60)));
    // The tape's place shows over the picture while it runs.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return w.VideoView->statusText().contains(QLatin1String("Whole tape: scene")); }));
    EXPECT_TRUE(w.VideoView->statusText().contains(QLatin1String("Tape 00:00:")));
    EXPECT_TRUE(w.VideoView->statusShowsRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.mniCaptureWholeTape->isChecked(); },
                                     std::chrono::seconds(90)));
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
    EXPECT_EQ(w.FCaptureState, 0);

    const QStringList names = {prefix + "20040709_130506", prefix + "20040814_102000",
                               prefix + "20050102_164530"};
    QStringList captions;
    for (const QString& item : library->items)
        captions << item.section(u'|', 1);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(captions.contains(name + ".avi")) << captions.join(u' ').toStdString();
        const QString folder = QFileInfo(w.FLastRecording).path() + u'/';
        EXPECT_GT(discoverDurationMs(folder + name + ".avi"), 1000);
        EXPECT_TRUE(
            testsupport::waitFor([&] { return QFileInfo(folder + name + ".jpg").size() > 0; }));
    }
}
