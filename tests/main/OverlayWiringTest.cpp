#include "MainFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QImage>

// The overlay picture named in Capture.ini reaches the frames: a snapshot taken in OD mode
// carries it at its place, and switching the overlay off takes it away.
TEST_F(MainWindowTest, OverlayPictureFromCaptureIniIsDrawnIntoSnapshots) {
    QImage red(40, 30, QImage::Format_RGB888);
    red.fill(QColor(255, 0, 0));
    const QString bitmap = root.path() + "/logo.bmp";
    ASSERT_TRUE(red.save(bitmap, "BMP"));
    configure("Overlay", "BitmapFileName", bitmap);
    configure("Overlay", "BitmapOverlayLeft", "8");
    configure("Overlay", "BitmapOverlayTop", "6");
    configure("Overlay", "BitmapOverlaySize", "100");
    configure("Overlay", "BitmapOverlayTransparent", "0");
    configure("Capture", "EnableOverlay", "1");
    configure("Shot", "ShotImageType", "0"); // BMP: exact pixels
    configure("Shot", "BurstCount", "1");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());

    QString shot;
    QObject::connect(w.VideoGrabber, &CaptureEngine::OnFrameCaptureCompleted,
                     [&](const QString& file) { shot = file; });
    const auto takeShot = [&] {
        shot.clear();
        w.actShotFrame->trigger();
        return testsupport::waitFor([&] { return !shot.isEmpty(); });
    };
    ASSERT_TRUE(takeShot());
    QImage frame(shot);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(QColor(frame.pixel(8 + 20, 6 + 15)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(frame.pixel(8 + 39, 6 + 29)), QColor(255, 0, 0));

    // Off (as the capture setting dialog switches it): the frames that reach the stage from
    // then on are clean. A frame or two drawn before the switch may still be on its way to
    // the snapshot, so the first clean shot may take a few tries; after it, all are clean.
    GlobalVars.EnableOverlay = false;
    w.UpdateOverlayPicture();
    const auto cleanShot = [&] {
        if (!takeShot())
            return false;
        frame = QImage(shot);
        return !frame.isNull() && QColor(frame.pixel(8 + 20, 6 + 15)) != QColor(255, 0, 0);
    };
    bool clean = false;
    for (int attempt = 0; attempt < 10 && !clean; ++attempt)
        clean = cleanShot();
    ASSERT_TRUE(clean) << "the picture is still drawn ten shots after it was switched off";
    EXPECT_TRUE(cleanShot());
    EXPECT_TRUE(cleanShot());
}
