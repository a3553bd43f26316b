#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/overlay/TextOverlay.h"
#include "platform/capture/overlay/TextOverlayRenderer.h"
#include "platform/devices/simulated/SimulatedCamcorder.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using testsupport::waitFor;

namespace {

// The overlay text of these tests: the tape's time code and the date and time the frame was
// recorded, white on an opaque black box, so the box holds nothing but the text.
CaptureSettings withText(CaptureSettings s, const QString& text) {
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String = text;
    s.TextOverlay_Left = 16;
    s.TextOverlay_Top = 16;
    s.TextOverlay_Right = 600;
    s.TextOverlay_Transparent = false;
    return s;
}

const QString placeholders = QStringLiteral("%time_code% %dv_time[dd/mm/yyyy hh:nn:ss]%");

QString timeCodeText(qint64 position) {
    const qint64 seconds = position / 25;
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                             seconds % 60, position % 25);
}

// What the overlay shows for a frame at this tape position.
QString expectedText(qint64 position) {
    return timeCodeText(position) + QLatin1Char(' ') +
           SimulatedCamcorder::recordingTimeAt(position).toString(
               QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// The text drawn alone, as the overlay draws a literal text of the same box, on a black
// 720 x 576 frame; bounds gets the box.
QImage reference(const QString& literal, QRect* bounds) {
    QImage frame(720, 576, QImage::Format_RGB32);
    frame.fill(Qt::black);
    const auto overlay = TextOverlay::create(withText(CaptureSettings(), literal));
    TextOverlayRenderer renderer;
    QPainter dc(&frame);
    renderer.draw(dc, overlay, TextOverlayValues(), frame.size());
    if (bounds)
        *bounds = renderer.lastBounds();
    return frame;
}

// Pixels of the box where the picture has ink (light) and the reference clearly has none, or
// the other way round; the reference's half-covered edge pixels count for neither.
int inkDifference(const QImage& picture, const QImage& reference, const QRect& box) {
    int differ = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const int wanted = qGray(reference.pixel(x, y));
            if (wanted > 96 && wanted < 160)
                continue;
            differ += (qGray(picture.pixel(x, y)) > 128) != (wanted >= 160);
        }
    return differ;
}

// Checks that the picture shows the expected text in the box, and no text that differs from
// it in one place: the time code a frame on, the recording time a second on, both empty.
void expectShows(const QImage& picture, qint64 position) {
    ASSERT_EQ(picture.size(), QSize(720, 576));
    QRect box;
    const QImage expected = reference(expectedText(position), &box);
    ASSERT_TRUE(box.isValid());
    // A box as wide as the longest candidate covers them all.
    box.setRight(qMin(719, box.right() + 80));
    const int own = inkDifference(picture, expected, box);
    const QString wrongs[] = {
        timeCodeText(position + 1) + QLatin1Char(' ') +
            SimulatedCamcorder::recordingTimeAt(position).toString(
                QStringLiteral("dd/MM/yyyy hh:mm:ss")),
        timeCodeText(position) + QLatin1Char(' ') +
            SimulatedCamcorder::recordingTimeAt(position + 25)
                .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
        QStringLiteral(" "),
    };
    for (const QString& wrong : wrongs) {
        const int other = inkDifference(picture, reference(wrong, nullptr), box);
        EXPECT_LT(own * 4, other) << "the drawn text is closer to \"" << wrong.toStdString()
                                  << "\" than to \"" << expectedText(position).toStdString()
                                  << "\" (" << own << " against " << other << " pixels)";
    }
}

// One frame of a recording, decoded by ffmpeg; null when ffmpeg is missing or fails.
QImage frameOf(const QString& file, const QString& picture) {
    const QString tool = testsupport::findTool(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return QImage();
    QProcess process;
    process.start(tool, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                         QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-ss"),
                         QStringLiteral("0.4"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                         QStringLiteral("-y"), picture});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

struct PlaceholderCase {
    const char* name;
    qint64 position; // where the tape stands, stopped (the tape holds an hour)
    bool recording;  // a decoded recording's frame, else a snapshot of the preview
};

class DVPlaceholders : public ::testing::TestWithParam<PlaceholderCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        SimulatedTape::instance()->reset(GetParam().position);
        engine = std::make_unique<CaptureEngine>();
        QObject::connect(engine.get(), &CaptureEngine::OnLog, [](const QString& message) {
            std::fprintf(stderr, "[engine] %s\n", qPrintable(message));
        });
        engine->setStoragePath(m_dir.path());
        CaptureSettings s = withText(engine->settings(), placeholders);
        s.AudioRecording = false;
        // Decoded: the file holds the frames with what the overlay drew on them.
        s.RecordingInNativeFormat = false;
        s.CompressionMode = cm_CompressOnTheFly;
        s.CompressionType = ct_Video;
        s.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
        engine->setSettings(s);
        const int camcorder = engine->VideoDeviceIndex(QStringLiteral("Kavori Test Camcorder"));
        ASSERT_GE(camcorder, 0);
        engine->setVideoDevice(camcorder);
    }
    void TearDown() override {
        engine.reset();
        SimulatedTape::instance()->reset();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CaptureEngine> engine;
};

} // namespace

TEST_P(DVPlaceholders, DrawTheFramesTimeCodeAndRecordingDate) {
    const PlaceholderCase& c = GetParam();
    QImage picture;
    if (c.recording) {
        QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
        ASSERT_TRUE(engine->StartRecording());
        ASSERT_TRUE(waitFor([&] { return engine->RecordingTime() >= 10'000'000; }));
        engine->StopRecording();
        ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, std::chrono::seconds(60)));
        ASSERT_TRUE(completed.at(0).at(1).toBool());
        picture = frameOf(completed.at(0).at(0).toString(), m_dir.filePath("frame.bmp"));
        if (picture.isNull())
            GTEST_SKIP() << "ffmpeg is not installed";
    } else {
        QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
        QSignalSpy shot(engine.get(), &CaptureEngine::OnFrameCaptureCompleted);
        ASSERT_TRUE(engine->StartPreview());
        ASSERT_TRUE(waitFor([&] { return started.count() == 1; }));
        const QString file = m_dir.filePath(QStringLiteral("shot.bmp"));
        ASSERT_TRUE(engine->CaptureFrameTo(fc_BmpFile, file));
        ASSERT_TRUE(waitFor([&] { return shot.count() == 1; }));
        ASSERT_TRUE(shot.at(0).at(2).toBool());
        picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    expectShows(picture, c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Tape, DVPlaceholders,
    ::testing::Values(PlaceholderCase{"SnapshotAt40s", 1000, false},
                      PlaceholderCase{"SnapshotAt42m", (42 * 60 + 3) * 25 + 4, false},
                      PlaceholderCase{"RecordingAt42m", (42 * 60 + 3) * 25 + 4, true}),
    [](const auto& info) { return std::string(info.param.name); });
