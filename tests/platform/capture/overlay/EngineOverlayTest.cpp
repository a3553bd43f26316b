#include "main/OverlayPicture.h"
#include "platform/capture/CaptureEngine.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <gst/gst.h>
#include <gtest/gtest.h>

using testsupport::waitFor;

namespace {

// The engine on the simulated camera (320 x 240), as the main window drives it.
class EngineOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        engine = std::make_unique<CaptureEngine>();
        QObject::connect(engine.get(), &CaptureEngine::OnLog, [](const QString& message) {
            std::fprintf(stderr, "[engine] %s\n", qPrintable(message));
        });
        engine->setStoragePath(m_dir.path());
        CaptureSettings s = engine->settings();
        s.FrameRate = 30;
        s.AudioRecording = false;
        engine->setSettings(s);
        engine->setVideoSize(QSize(320, 240));
        const int camera = engine->VideoDeviceIndex(QStringLiteral("Kavori Test Camera"));
        ASSERT_GE(camera, 0);
        engine->setVideoDevice(camera);
    }
    void TearDown() override { engine.reset(); }

    // A snapshot of the running stream, as a BMP read back.
    QImage snapshot(const QString& name) {
        QSignalSpy done(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
        const QString file = m_dir.filePath(name);
        if (!engine->CaptureFrameTo(fc_BmpFile, file))
            return QImage();
        if (!waitFor([&] { return done.count() >= 1; }))
            return QImage();
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_dir;
    // The main window's picture; the streaming thread draws it until the engine is gone, so
    // it lives as long as the fixture, not the test body.
    OverlayPicture picture;
    std::unique_ptr<CaptureEngine> engine;
};

std::shared_ptr<const QImage> keyedLogo() {
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(qRgb(255, 0, 255));
    QPainter p(&logo);
    p.fillRect(10, 10, 20, 20, QColor(0, 255, 0));
    return std::make_shared<const QImage>(logo);
}

} // namespace

TEST_F(EngineOverlay, SnapshotsCarryThePictureTheTextAndTheEffects) {
    picture.update(keyedLogo(), true, 200, 20, 100, true);
    engine->setOnFrameOverlayUsingDC([this](QPainter& dc, const TFrameInfo&) { picture.draw(dc); });
    CaptureSettings s = engine->settings();
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String = QStringLiteral("%frame_count%");
    s.TextOverlay_Left = 10;
    s.TextOverlay_Top = 200;
    s.TextOverlay_Right = 100;
    s.TextOverlay_Transparent = false;
    engine->setSettings(s);
    ASSERT_TRUE(engine->StartPreview());

    const QImage shot = snapshot(QStringLiteral("overlay.bmp"));
    ASSERT_EQ(shot.size(), QSize(320, 240));
    // The picture's green square, drawn exactly.
    for (int y = 30; y < 50; ++y)
        for (int x = 210; x < 230; ++x)
            ASSERT_EQ(shot.pixel(x, y), qRgb(0, 255, 0)) << x << "," << y;
    // The opaque text box: black background with white digits in it.
    int white = 0, black = 0;
    for (int y = 200; y < 215; ++y)
        for (int x = 10; x < 100; ++x) {
            const QRgb p = shot.pixel(x, y);
            white += qGray(p) > 200;
            black += qGray(p) < 20;
        }
    EXPECT_GT(white, 10);
    EXPECT_GT(black, 400);

    // Effects change live on the running preview. A frame already between the effects when
    // they change may carry some of them and not others, so the frames are judged once the
    // turned picture has come through.
    picture.update(nullptr, false, 0, 0, 100, true);
    s.VideoProcessing_Rotation = rt_90_deg;
    s.VideoProcessing_GrayScale = true;
    s.TextOverlay_Enabled = false;
    engine->setSettings(s);
    const auto colouredPixels = [](const QImage& image) {
        int coloured = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) {
                const QRgb p = image.pixel(x, y);
                coloured += !(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            }
        return coloured;
    };
    QImage turned;
    int attempts = 0;
    ASSERT_TRUE(waitFor([&] {
        turned = snapshot(QStringLiteral("turned%1.bmp").arg(++attempts));
        return turned.size() == QSize(240, 320) && colouredPixels(turned) == 0;
    })) << "never a grey, turned frame; the last one had "
        << colouredPixels(turned) << " coloured samples";
    turned = snapshot(QStringLiteral("after.bmp"));
    EXPECT_EQ(turned.size(), QSize(240, 320));
    EXPECT_EQ(colouredPixels(turned), 0);
}

TEST_F(EngineOverlay, PlayerPlaysARecordingToItsEndAndTakesSnapshots) {
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    ASSERT_TRUE(engine->StartRecording());
    ASSERT_TRUE(waitFor([&] { return engine->RecordingTime() >= 15000000; }));
    engine->StopRecording();
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(60)));
    const QString clip = completed.at(0).at(0).toString();
    ASSERT_TRUE(completed.at(0).at(1).toBool());
    // A second pass may follow; the player takes the file once it is final.
    ASSERT_TRUE(waitFor([&] { return !engine->IsReencoding(); }, std::chrono::seconds(120)));

    engine->setPlayerFileName(QString());
    EXPECT_FALSE(engine->OpenPlayer()); // no file name
    QSignalSpy opened(engine.get(), &CaptureEngine::OnPlayerOpened);
    QSignalSpy eos(engine.get(), &CaptureEngine::OnPlayerEndOfStream);
    QSignalSpy frames(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
    engine->setPlayerFileName(clip);
    ASSERT_TRUE(engine->OpenPlayer());
    EXPECT_TRUE(engine->IsPlayerOpened());
    ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }));
    EXPECT_GT(engine->PlayerDuration(), 10000000);
    // btnBFShotFrame: a burst from the playing file.
    engine->setBurstType(fc_BmpFile);
    engine->setBurstMode(true);
    ASSERT_TRUE(waitFor([&] { return eos.count() == 1; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitFor([&] { return frames.count() >= 1; }));
    EXPECT_TRUE(frames.at(0).at(2).toBool());
    EXPECT_EQ(QImage(frames.at(0).at(0).toString()).size(), QSize(320, 240));
    // Play again from the start after the end.
    ASSERT_TRUE(engine->RunPlayer());
    ASSERT_TRUE(waitFor([&] { return engine->PlayerFramePosition() > 0; }));
    EXPECT_LT(engine->PlayerFramePosition(), engine->PlayerDuration());
    engine->StopPlayer();
    EXPECT_EQ(engine->PlayerFramePosition(), 0);
}
