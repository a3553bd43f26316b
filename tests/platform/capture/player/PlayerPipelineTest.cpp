/*
 * Drives PlayerPipeline through a VideoDisplay on a clip that makeClip encodes into a temporary
 * directory, on corrupt files and on still pictures. The tests watch its signals with QSignalSpy,
 * read state() and position(), and use SegmentWatch to read the rate of the segments leaving its
 * stage. Transport commands are therefore checked by what reaches the stream as well as by the
 * reported state. The second argument of open decides whether the clip starts Playing or stays
 * Stopped.
 */
#include "platform/capture/player/PlayerPipeline.h"
#include "platform/capture/pipeline/VideoDisplay.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <mutex>

using testsupport::waitFor;

namespace {

// Positions and durations from the player are compared in these units; kSecond * 3 / 2 is 15 000
// 000, or 1.5 s.
constexpr qint64 kSecond = 10000000; // 100 ns units

// A 2 s clip, 320 x 240 MJPEG at 25 frames per second with a sound track, in AVI.
QString makeClip(const QTemporaryDir& dir) {
    // 50 video frames at 25 fps last 2 s. 86 audio buffers of 1024 samples make 88 064 samples,
    // about 1.997 s at 44 100 Hz, so both tracks end together.
    const QString file = dir.filePath(QStringLiteral("clip.avi"));
    const QString launch =
        QStringLiteral(
            "videotestsrc num-buffers=50 pattern=ball ! "
            "video/x-raw,width=320,height=240,framerate=25/1 ! jpegenc ! mux. "
            "audiotestsrc num-buffers=86 samplesperbuffer=1024 ! "
            "audio/x-raw,rate=44100,channels=1 ! mux. avimux name=mux ! filesink location=\"%1\"")
            .arg(file);
    GstElement* p = gst_parse_launch(launch.toUtf8().constData(), nullptr);
    if (!p)
        return QString();
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    // The path is returned only if EOS arrives within 30 s. A parse failure, an error or a timeout
    // gives an empty string, which each test asserts against.
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    return ok ? file : QString();
}

// The rate of the newest segment that passed the player's stage.
class SegmentWatch {
public:
    // The probe on the stage bin's src pad sees every downstream event, so rate() follows the
    // segments that reached the stage's output.
    explicit SegmentWatch(PlayerPipeline& player) {
        m_pad = gst_element_get_static_pad(player.stage()->bin(), "src");
        m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                                    &SegmentWatch::onEvent, this, nullptr);
    }
    // The probe is removed before the pad reference taken in the constructor is released.
    ~SegmentWatch() {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }
    // Returns 0 until the first segment has passed.
    double rate() const {
        std::lock_guard lock(m_mutex);
        return m_rate;
    }

private:
    // Runs on a streaming thread while the test reads rate() from its own thread, hence the mutex.
    // The product of rate and applied_rate gives the effective speed: a reverse segment with rate
    // −1 and applied rate 1 reads −1, and a 4× fast-forward reads 4.
    static GstPadProbeReturn onEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            auto* self = static_cast<SegmentWatch*>(data);
            std::lock_guard lock(self->m_mutex);
            self->m_rate = segment->rate * segment->applied_rate;
        }
        return GST_PAD_PROBE_OK;
    }
    GstPad* m_pad;
    gulong m_probe;
    mutable std::mutex m_mutex;
    double m_rate = 0;
};

} // namespace

TEST(PlayerPipeline, RefusesWithoutAFile) {
    VideoDisplay display;
    PlayerPipeline player(&display);
    EXPECT_FALSE(player.open(QByteArray(), true));
    // Both an empty path and a path that does not exist are refused, and play() then fails too.
    EXPECT_FALSE(player.open("/nonexistent/clip.avi", true));
    EXPECT_FALSE(player.isOpened());
    EXPECT_FALSE(player.play());
    EXPECT_EQ(player.state(), PlayerPipeline::State::Closed);
}

// A file the player cannot take to PAUSED (no stream GStreamer recognises, or a clip cut off
// inside its header) is refused with the reason the refusing element gave, the player is left
// closed with nothing of that file to report later, and a good clip plays afterwards.
TEST(PlayerPipeline, AFileThatCannotPlayIsRefusedWithItsReason) {
    QTemporaryDir dir;
    const QString clip = makeClip(dir);
    ASSERT_FALSE(clip.isEmpty());
    QFile good(clip);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    // Filled from the byte index, so every run writes the same content.
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + i / 13) & 0xff);
    struct Case {
        const char* name;
        QByteArray content;
        // The element whose error is the reason. avidemux's error at the cut may come while
        // decodebin is still trying the demuxer, which then drops it (GStreamer 1.22), and the
        // preroll never completes: such a file is refused, with no element's reason, once the
        // bound passes.
        const char* refusedBy;
        bool orNoReason;
    };
    // whole.left(200) keeps only the first 200 bytes of a valid clip, which cuts it inside its
    // header.
    const Case cases[] = {
        {"garbage.avi", garbage, "typefind", false},
        {"header-only.avi", whole.left(200), "avidemux", true},
    };
    VideoDisplay display;
    PlayerPipeline player(&display);
    // Both spies exist before the refused files are opened, so they count any signal those opens
    // emit; opened must stay at 0 through the loop.
    QSignalSpy failures(&player, &PlayerPipeline::failed);
    QSignalSpy opened(&player, &PlayerPipeline::opened);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad file is written under its case name in the temporary directory before the
        // player opens it.
        QFile bad(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        ASSERT_EQ(bad.write(c.content), c.content.size());
        bad.close();
        EXPECT_FALSE(player.open(QFile::encodeName(bad.fileName()), true));
        EXPECT_TRUE(player.error().startsWith(QLatin1String(c.refusedBy)) ||
                    (c.orNoReason && player.error().contains(QLatin1String("did not complete"))))
            << player.error().toStdString();
        EXPECT_FALSE(player.isOpened());
        EXPECT_EQ(player.state(), PlayerPipeline::State::Closed);
        EXPECT_FALSE(player.play());
        EXPECT_EQ(opened.count(), 0);
    }

    QSignalSpy eos(&player, &PlayerPipeline::endOfStream);
    ASSERT_TRUE(player.open(QFile::encodeName(clip), true));
    // A successful open leaves no error from the earlier refusals.
    EXPECT_TRUE(player.error().isEmpty());
    EXPECT_EQ(player.state(), PlayerPipeline::State::Playing);
    ASSERT_TRUE(waitFor([&] { return eos.count() > 0; }, std::chrono::seconds(30)));
    // No failure of the refused files arrives late, as if the good clip had failed.
    EXPECT_EQ(failures.count(), 0);
}

TEST(PlayerPipeline, ClipPlaysToEndOfStream) {
    QTemporaryDir dir;
    const QString clip = makeClip(dir);
    ASSERT_FALSE(clip.isEmpty());
    VideoDisplay display;
    // The display shows frames at 160 x 120, half the clip's size, while the tap below receives
    // the full 320-pixel width.
    display.setTargetSize(QSize(160, 120));
    int shown = 0;
    QSize shownSize;
    QObject::connect(&display, &VideoDisplay::frameAvailable, [&] {
        const QImage f = display.takeFrame();
        if (!f.isNull()) {
            ++shown;
            shownSize = f.size();
        }
    });
    PlayerPipeline player(&display);
    QSignalSpy eos(&player, &PlayerPipeline::endOfStream);
    QSignalSpy positions(&player, &PlayerPipeline::positionChanged);
    // Atomics, because the tap may be called from a streaming thread while the test reads the
    // values.
    std::atomic<int> tapped{0};
    std::atomic<int> tapWidth{0};
    ASSERT_TRUE(player.open(QFile::encodeName(clip), true));
    // Frame capture from the playing file: full-size frames at the stage's tap.
    player.stage()->setFrameTap([&](const QImage& frame, const TFrameInfo&) {
        tapWidth = frame.width();
        ++tapped;
    });
    EXPECT_EQ(player.state(), PlayerPipeline::State::Playing);
    // The duration of the 2 s clip must come out as 2.0 ± 0.1 s.
    EXPECT_NEAR(double(player.duration()) / kSecond, 2.0, 0.1);
    ASSERT_TRUE(waitFor([&] { return eos.count() > 0; }, std::chrono::seconds(30)));
    EXPECT_GT(shown, 10);
    EXPECT_EQ(shownSize, QSize(160, 120));
    EXPECT_GT(tapped.load(), 5);
    EXPECT_EQ(tapWidth.load(), 320);
    ASSERT_GT(positions.count(), 2);
    // The last reported position must be the end of the clip, about 2 s.
    EXPECT_NEAR(double(positions.last().at(0).toLongLong()) / kSecond, 2.0, 0.1);
}

TEST(PlayerPipeline, TransportReportsTheRightState) {
    QTemporaryDir dir;
    const QString clip = makeClip(dir);
    ASSERT_FALSE(clip.isEmpty());
    VideoDisplay display;
    PlayerPipeline player(&display);
    // With a ratio of 4, fast-forward is expected to show as segment rate 4 and rewind as −4.
    player.setFastSeekSpeedRatio(4);
    QSignalSpy eos(&player, &PlayerPipeline::endOfStream);
    // Passing false opens the clip without starting it, so the state is Stopped at position 0.
    ASSERT_TRUE(player.open(QFile::encodeName(clip), false));
    SegmentWatch segments(player);
    EXPECT_EQ(player.state(), PlayerPipeline::State::Stopped);
    EXPECT_EQ(player.position(), 0);

    ASSERT_TRUE(player.play());
    EXPECT_EQ(player.state(), PlayerPipeline::State::Playing);
    ASSERT_TRUE(waitFor([&] { return player.position() > kSecond / 4; }));

    ASSERT_TRUE(player.pause());
    EXPECT_EQ(player.state(), PlayerPipeline::State::Paused);
    const qint64 paused = player.position();
    QSignalSpy tick(&player, &PlayerPipeline::positionChanged);
    // A predicate that never holds turns waitFor into a 300 ms wait, after which the paused
    // position must be unchanged.
    waitFor([&] { return false; }, std::chrono::milliseconds(300)); // a paused clip stands
    EXPECT_EQ(player.position(), paused);

    ASSERT_TRUE(player.setPosition(kSecond * 3 / 2));
    EXPECT_NEAR(double(player.position()) / kSecond, 1.5, 0.05);

    ASSERT_TRUE(player.playBackwards());
    EXPECT_EQ(player.state(), PlayerPipeline::State::PlayingBackwards);
    // Waiting on the segment rate checks that the reversal reached the stream; the position then
    // falls from 1.5 s to below 1 s.
    ASSERT_TRUE(waitFor([&] { return segments.rate() == -1.0; }));
    ASSERT_TRUE(waitFor([&] { return player.position() < kSecond; }));

    ASSERT_TRUE(player.fastForward());
    EXPECT_EQ(player.state(), PlayerPipeline::State::FastForwarding);
    ASSERT_TRUE(waitFor([&] { return segments.rate() == 4.0; }));
    // Fast-forward runs until the clip ends.
    ASSERT_TRUE(waitFor([&] { return eos.count() > 0; }));

    // A clip at its end starts again from the beginning.
    ASSERT_TRUE(player.play());
    EXPECT_EQ(player.state(), PlayerPipeline::State::Playing);
    ASSERT_TRUE(waitFor([&] { return segments.rate() == 1.0; }));
    EXPECT_LT(player.position(), kSecond);

    ASSERT_TRUE(player.rewind());
    EXPECT_EQ(player.state(), PlayerPipeline::State::Rewinding);
    ASSERT_TRUE(waitFor([&] { return segments.rate() == -4.0; }));

    ASSERT_TRUE(player.stop());
    EXPECT_EQ(player.state(), PlayerPipeline::State::Stopped);
    EXPECT_EQ(player.position(), 0);
}

TEST(PlayerPipeline, PictureOpensAsAStill) {
    QTemporaryDir dir;
    // A 101 x 61 picture, whose frames are expected to come out as 100 x 60.
    QImage picture(101, 61, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 40));
    const QString bmp = dir.filePath(QStringLiteral("still.bmp"));
    const QString jpg = dir.filePath(QStringLiteral("still.jpg"));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    ASSERT_TRUE(picture.save(jpg, "JPG", 100));
    for (const QString& file : {bmp, jpg}) {
        VideoDisplay display;
        PlayerPipeline player(&display);
        QImage last;
        int frames = 0;
        QObject::connect(&display, &VideoDisplay::frameAvailable, [&] {
            const QImage f = display.takeFrame();
            if (!f.isNull()) {
                // copy() gives a deep copy, so the kept image does not depend on the frame handed
                // out by takeFrame.
                last = f.copy();
                ++frames;
            }
        });
        ASSERT_TRUE(player.open(QFile::encodeName(file), true)) << file.toStdString();
        EXPECT_TRUE(player.isStill());
        // The still keeps coming, so the display and the frame tap always have it.
        ASSERT_TRUE(waitFor([&] { return frames >= 3; })) << file.toStdString();
        EXPECT_EQ(last.size(), QSize(100, 60));
        const QRgb centre = last.pixel(50, 30);
        // A tolerance of 8 per channel allows for JPEG compression and colour conversion.
        EXPECT_NEAR(qRed(centre), 200, 8);
        EXPECT_NEAR(qGreen(centre), 30, 8);
        EXPECT_NEAR(qBlue(centre), 40, 8);
        // Reverse playback is refused for a still.
        EXPECT_FALSE(player.playBackwards());
    }
}
