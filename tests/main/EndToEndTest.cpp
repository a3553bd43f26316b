#include "MainFixture.h"
#include "dialogs/FormWaiting.h"
#include "lang/ResStr.h"
#include "library/CapturedFiles.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>

// The whole road of one recording and one burst through the window's own controls, with the
// simulated camera, the default second pass and a real engine.
TEST_F(MainWindowTest, RecordTwoSecondsAndABurstInOtherDevices) {
    configure("Shot", "BurstCount", "3");
    configure("Shot", "ShotImageType", "1");
    TfrmMain& w = create();
    ASSERT_EQ(w.VideoGrabber->settings().CompressionMode, cm_CompressAfterRecording);

    QTest::mouseClick(w.btnOD, Qt::LeftButton);
    ASSERT_EQ(GlobalVars.Mode, Mode::OD);
    ASSERT_TRUE(waitPreviewing());
    EXPECT_EQ(w.VideoGrabber->VideoDeviceName(w.VideoGrabber->VideoDevice()),
              QStringLiteral("Kavori Test Camera"));
    const QString folder = GlobalVars.State(Mode::OD).Path;
    ASSERT_EQ(w.VideoGrabber->StoragePath(), folder);

    bool disabledDuringSecondPass = false;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnReencodingProgress,
                     [&] { disabledDuringSecondPass = !w.isEnabled(); });

    QTest::mouseClick(w.btnODStart, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    const QString recording = w.FLastRecording;
    EXPECT_EQ(w.btnODStart->text(), IDS_MAIN_BUTTON_STOPRECORDING);
    QElapsedTimer recorded;
    recorded.start();
    testsupport::waitFor([&] { return recorded.elapsed() >= 2000; }, std::chrono::seconds(5));
    QTest::mouseClick(w.btnODStart, Qt::LeftButton);

    // The second pass ends: window enabled, waiting window hidden, preview back.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return w.frmWaiting && !w.frmWaiting->isVisible() && w.isEnabled() &&
                   w.VideoGrabber->IsPreviewing();
        },
        std::chrono::seconds(120)));
    EXPECT_TRUE(disabledDuringSecondPass);
    EXPECT_TRUE(w.frmWaiting->text().endsWith(MSG_MAIN_COMPELETEDPERCENT));
    EXPECT_EQ(w.btnODStart->text(), IDS_MAIN_BUTTON_STARTRECORDING);

    // The recording, readable and about two seconds long, with its poster beside it.
    ASSERT_TRUE(QFileInfo::exists(recording)) << recording.toStdString();
    EXPECT_EQ(QFileInfo(recording).absolutePath() + u'/', folder);
    const qint64 duration = discoverDurationMs(recording);
    EXPECT_GE(duration, 1500);
    EXPECT_LE(duration, 6000);
    const QString poster = PosterFileFor(recording);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(poster); }));
    EXPECT_FALSE(QImage(poster).isNull());
    // The view got the recording (through its poster), and never the poster as a picture.
    EXPECT_TRUE(library->items.contains(poster + u'|' + QFileInfo(recording).fileName()));
    EXPECT_FALSE(library->items.contains(poster + u'|' + QFileInfo(poster).fileName()));

    // A burst of three through F2's action.
    const QStringList before = QDir(folder).entryList({"*.jpg"}, QDir::Files);
    library->items.clear();
    w.actShotFrame->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] {
        return QDir(folder).entryList({"*.jpg"}, QDir::Files).size() == before.size() + 3 &&
               library->items.size() == 3;
    }));
    QStringList burst = QDir(folder).entryList({"*.jpg"}, QDir::Files);
    for (const QString& old : before)
        burst.removeAll(old);
    ASSERT_EQ(burst.size(), 3);
    for (const QString& name : burst) {
        EXPECT_FALSE(QImage(folder + name).isNull()) << name.toStdString();
        EXPECT_TRUE(library->items.contains(folder + name + u'|' + name)) << name.toStdString();
    }
    EXPECT_FALSE(w.VideoGrabber->BurstMode());
}
