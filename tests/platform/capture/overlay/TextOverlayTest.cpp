/*
 * Tests the text overlay. TextOverlayDateFormat turns date patterns into text, TextOverlay splits
 * its text into lines and replaces %name% placeholders from a TextOverlayValues, and
 * TextOverlay::create returns null when there is nothing to draw. TextOverlayRenderer must survive
 * hostile texts and positions, and OverlayStage must place text and handler drawing in frames of
 * many formats. The pipeline tests pull one frame from a FramePipeline and look for changed
 * pixels, comparing with a uniform test pattern or with a frame from a second pipeline that draws
 * nothing. inkWidthOver builds its own pipeline from a launch line to check that the time code and
 * date are taken from the stream.
 */
#include "platform/capture/overlay/TextOverlay.h"
#include "FramePipeline.h"
#include "platform/capture/overlay/TextOverlayDateFormat.h"
#include "platform/capture/overlay/TextOverlayRenderer.h"

#include <QPainter>
#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

namespace {

// Every value source is filled. 3723 s plus 0.456 s in 100 ns units is 37,234,560,000, which
// %time_100ns% prints; 3723 s is 1 h 2 min 3 s, so %time_full% gives 01:02:03.456 and %time_sec%
// gives 3723.
TextOverlayValues sampleValues() {
    TextOverlayValues v;
    v.frameCount = 1234;
    v.frameTime100ns = qint64(3723) * 10000000 + 4560000; // 1:02:03.456
    v.timeCode = QStringLiteral("00:01:02:03");
    // The DV and system dates differ, so a result shows which source a placeholder read.
    v.dvTime = QDateTime(QDate(2004, 7, 9), QTime(13, 5, 6, 7));
    v.systemTime = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58, 42));
    return v;
}

// Builds enabled text settings; the box is transparent unless the caller says otherwise.
CaptureSettings textSettings(const QString& text, int left, int top, int right,
                             TTextOverlayAlign align, bool transparent = true) {
    CaptureSettings s;
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String = text;
    s.TextOverlay_Left = left;
    s.TextOverlay_Top = top;
    s.TextOverlay_Right = right;
    s.TextOverlay_Align = align;
    s.TextOverlay_Transparent = transparent;
    return s;
}

} // namespace

// The cases show how the tokens read. nn is minutes. mm is minutes right after hh, and months
// otherwise: in "mm/dd hh:mm:ss mm", the outer two give 07 and the middle one 05. z is unpadded
// milliseconds and zzz is padded. am/pm makes 13:05 read 01 pm and 0:09 read 12 AM. Quoted text is
// copied literally, and an unterminated quote takes the rest of the pattern. t, tt and c give
// short time, long time and date with time. Seven d's read as a long date followed by a single d.
TEST(TextOverlayDateFormat, DelphiPatterns) {
    const QDateTime t(QDate(2004, 7, 9), QTime(13, 5, 6, 7));
    const QDateTime morning(QDate(2004, 12, 25), QTime(0, 9, 8, 123));
    const struct {
        const char* pattern;
        QDateTime when;
        const char* expected;
    } cases[] = {
        {"dd/mm/yy hh:nn:ss", t, "09/07/04 13:05:06"},
        {"dd/mm/yyyy hh:mm:ss", t, "09/07/2004 13:05:06"},
        {"hh:mm", t, "13:05"},
        {"mm/dd hh:mm:ss mm", t, "07/09 13:05:06 07"},
        {"d.m.yy h:n:s.z", t, "9.7.04 13:5:6.7"},
        {"zzz", morning, "123"},
        {"hh:nn am/pm", t, "01:05 pm"},
        {"h:nn AM/PM", morning, "12:09 AM"},
        {"h a/p", t, "1 p"},
        {"ddd dddd mmm mmmm", t, "Fri Friday Jul July"},
        {"'hh' \"mm\" yyyy", t, "hh mm 2004"},
        {"t", t, "13:05"},
        {"tt", t, "13:05:06"},
        {"c", t, "09/07/2004 13:05:06"},
        {"yyyy-mm-dd", morning, "2004-12-25"},
        {"", t, ""},
        {"x", t, "x"},
        {"'unterminated", t, "unterminated"},
        {"ddddddd", t, "Friday, July 9, 20049"},
    };
    // Each pattern is parsed once into a TextOverlayDateFormat, then applied to its time.
    for (const auto& c : cases)
        EXPECT_EQ(TextOverlayDateFormat(QString::fromUtf8(c.pattern)).format(c.when),
                  QString::fromUtf8(c.expected))
            << c.pattern;
}

// Placeholder names are case-sensitive. An unknown or unterminated placeholder is left as written,
// and a lone % stays, so "%%frame_count%%" gives "%1234%". %custom3% with no value set gives empty
// text, while %custom10% is left as written. Empty brackets format to nothing, and two
// placeholders can sit back to back.
TEST(TextOverlay, Placeholders) {
    const TextOverlayValues v = sampleValues();
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain", "plain"},
        {"%frame_count%", "1234"},
        {"F %frame_count% T %time_sec%", "F 1234 T 3723"},
        {"%time_full%", "01:02:03.456"},
        {"%time_100ns%", "37234560000"},
        {"%time_code%", "00:01:02:03"},
        {"%sys_time[dd/mm/yy hh:nn:ss]%", "31/12/26 23:59:58"},
        {"%dv_time[yyyy-mm-dd hh:nn]%", "2004-07-09 13:05"},
        {"%custom3%", ""},
        {"%unknown%", "%unknown%"},
        {"100%", "100%"},
        {"%%frame_count%%", "%1234%"},
        {"%frame_count", "%frame_count"},
        {"%sys_time[dd/mm", "%sys_time[dd/mm"},
        {"%sys_time[]%", ""},
        {"%sys_time[hh]%%dv_time[yy]%", "2304"},
        {"%FRAME_COUNT%", "%FRAME_COUNT%"},
        {"%custom10%", "%custom10%"},
    };
    for (const auto& c : cases) {
        // Every case here is a single line, which is checked before the text.
        const TextOverlay overlay{QString::fromUtf8(c.text)};
        ASSERT_EQ(overlay.lineCount(), 1) << c.text;
        EXPECT_EQ(overlay.lineText(0, v), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(TextOverlay, LinesAndMissingSources) {
    // \r\n, a lone \n and a lone \r each end a line, which makes four lines. A missing time code
    // or DV date gives empty text, not the placeholder.
    const TextOverlay overlay(QStringLiteral("a %time_code%\r\nb %dv_time[yyyy]%\nc\rd"));
    ASSERT_EQ(overlay.lineCount(), 4);
    TextOverlayValues none; // no time code, no DV date
    EXPECT_EQ(overlay.lineText(0, none), QStringLiteral("a "));
    EXPECT_EQ(overlay.lineText(1, none), QStringLiteral("b "));
    EXPECT_EQ(overlay.lineText(3, none), QStringLiteral("d"));
    // A line with no placeholders ("c") is constant; one with a placeholder is not.
    EXPECT_TRUE(overlay.lineIsConstant(2));
    EXPECT_FALSE(overlay.lineIsConstant(0));
    // An index past the last line gives a null QString.
    EXPECT_EQ(overlay.lineText(7, none), QString());
}

// create gives an overlay only when the text is enabled and its string is non-empty.
TEST(TextOverlay, CreateIsNullWhenNothingToDraw) {
    CaptureSettings s = textSettings(QStringLiteral("x"), 0, 0, 100, tf_Left);
    EXPECT_NE(TextOverlay::create(s), nullptr);
    s.TextOverlay_Enabled = false;
    EXPECT_EQ(TextOverlay::create(s), nullptr);
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String.clear();
    EXPECT_EQ(TextOverlay::create(s), nullptr);
}

// The only check is that drawing finishes. The texts include 2000 unterminated brackets, a lone
// surrogate, 100000 characters and 5000 newlines. The positions include int extremes, where right
// is below left and sums overflow. Align value 7 lies outside the three named alignments, and each
// combination is drawn with full values and with empty ones.
TEST(TextOverlay, NastyTextsNeverCrashTheDrawing) {
    QString huge;
    for (int i = 0; i < 2000; ++i)
        huge += QStringLiteral("%sys_time[");
    const QString texts[] = {
        QStringLiteral("%"),
        QStringLiteral("%%"),
        QStringLiteral("%%%"),
        QStringLiteral("%s%n%x%p"),
        QStringLiteral("%sys_time[%]%"),
        QStringLiteral("%sys_time[[]]%"),
        QStringLiteral("%dv_time[dddddddddddddddddddddddddddd]%"),
        QStringLiteral("%sys_time['''''\"\"\"]%"),
        QStringLiteral("%sys_time[am/pa/pampm]%"),
        QStringLiteral("\n\n\n\r\r\n"),
        QString(QChar(0)),
        QStringLiteral("\xd800 lone surrogate"),
        QString::fromUtf8("\xe2\x80\xae right-to-left \xf0\x9f\x98\x80 %frame_count%"),
        QString(100000, QLatin1Char('W')),
        QString(5000, QLatin1Char('\n')),
        huge,
        QStringLiteral("%time_code%%time_code%%time_code%"),
        QStringLiteral("]%[%]"),
    };
    const int positions[][3] = {{0, 0, 100},
                                {-50000, -50000, 50000},
                                {2147483647, 2147483647, -2147483647 - 1},
                                {-2147483647 - 1, 10, 2147483647},
                                {100, 100, 0}};
    QImage frame(160, 120, QImage::Format_RGB32);
    for (const QString& text : texts) {
        for (const auto& p : positions) {
            for (auto align : {tf_Left, tf_Center, tf_Right, TTextOverlayAlign(7)}) {
                for (bool transparent : {true, false}) {
                    auto overlay = TextOverlay::create(
                        textSettings(text, p[0], p[1], p[2], align, transparent));
                    TextOverlayRenderer renderer;
                    QPainter dc(&frame);
                    renderer.draw(dc, overlay, sampleValues(), frame.size());
                    renderer.draw(dc, overlay, TextOverlayValues(), frame.size());
                }
            }
        }
    }
    SUCCEED();
}

// The white text of a black frame, through the pipeline, lands where its alignment puts it.
TEST(TextOverlay, AlignmentInThePipeline) {
    // The text box runs from x 40 to 280, with its top at 30.
    const int left = 40, right = 280, top = 30;
    QRect boxes[3];
    for (auto align : {tf_Left, tf_Center, tf_Right}) {
        // Default options give a black 320 × 240 pattern and a single stage, so only the text's
        // ink is non-black.
        FramePipeline pipe(FramePipeline::Options{});
        pipe.stage()->apply(
            textSettings(QStringLiteral("Kavori %frame_count%"), left, top, right, align));
        ASSERT_TRUE(pipe.start());
        const QImage frame = pipe.pull();
        ASSERT_FALSE(frame.isNull());
        const QRect ink = boundsOfPixelsNot(frame, qRgb(0, 0, 0));
        ASSERT_FALSE(ink.isEmpty()) << int(align);
        EXPECT_GE(ink.top(), top);
        EXPECT_LT(ink.bottom(), top + 30);
        // The align values serve as indexes into the three boxes.
        boxes[align] = ink;
    }
    // Three pixels of slack allow for glyph side bearings. right() is inclusive, hence the + 1
    // before comparing with the exclusive right edge.
    EXPECT_LE(qAbs(boxes[tf_Left].left() - left), 3);
    EXPECT_LE(qAbs(boxes[tf_Right].right() + 1 - right), 3);
    // The centre of the ink should sit near (40 + 280) / 2 = 160.
    const int centre = (boxes[tf_Center].left() + boxes[tf_Center].right() + 1) / 2;
    EXPECT_LE(qAbs(centre - (left + right) / 2), 3);
    // Same text, same width, whatever the alignment.
    EXPECT_EQ(boxes[tf_Left].width(), boxes[tf_Right].width());
}

// On a white frame, the opaque box shows as the non-white bounds. It starts at (10, 20), and its
// right edge 200 is exclusive, so right() is 199. Two lines make it taller than 20 pixels.
TEST(TextOverlay, OpaqueDrawsTheBackgroundBox) {
    FramePipeline::Options o;
    o.pattern = QStringLiteral("white");
    FramePipeline pipe(o);
    pipe.stage()->apply(textSettings(QStringLiteral("a\nb"), 10, 20, 200, tf_Left, false));
    ASSERT_TRUE(pipe.start());
    const QImage frame = pipe.pull();
    ASSERT_FALSE(frame.isNull());
    const QRect box = boundsOfPixelsNot(frame, qRgb(255, 255, 255));
    EXPECT_EQ(box.left(), 10);
    EXPECT_EQ(box.top(), 20);
    EXPECT_EQ(box.right(), 199);
    EXPECT_GT(box.height(), 20); // two lines
    // (150, 22) lies inside the box but past the one-letter lines, so it is the box's black
    // background.
    EXPECT_EQ(frame.pixel(150, 22) & 0xffffff, 0u);
}

// The frame counter runs on while the overlay is off, so the text shows frames since the
// stream started.
TEST(TextOverlay, FrameCounterCountsEveryFrame) {
    // With no text and no handler, the stage passes frames through. Frames are still counted, so
    // the first FrameNumber the handler sees is above the five pulled first.
    FramePipeline pipe(FramePipeline::Options{});
    // Atomic because the handler writes it on the streaming thread.
    std::atomic<qint64> lastSeen{-1};
    ASSERT_TRUE(pipe.start());
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE(pipe.pull().isNull());
    EXPECT_TRUE(pipe.stage()->isPassthrough());
    pipe.stage()->setFrameOverlayHandler(
        [&lastSeen](QPainter&, const TFrameInfo& info) { lastSeen = info.FrameNumber; });
    EXPECT_FALSE(pipe.stage()->isPassthrough());
    QImage frame;
    // At most 20 pulls are made while waiting for the handler's first call.
    for (int i = 0; i < 20 && lastSeen < 0; ++i)
        frame = pipe.pull();
    EXPECT_GT(lastSeen.load(), 5);
}

// Frames that are not RGB keep their format: the drawing lands on them through a copy.
TEST(OverlayStage, DrawsOnFramesOfOtherFormats) {
    // The handler and colour inversion run together. Red stays red at (30, 30) while the black
    // frame turns white at (120, 100), which shows the drawing lands after the inversion;
    // otherwise the red would come out cyan.
    for (const char* format : {"I420", "YUY2", "NV12", "RGB"}) {
        FramePipeline::Options o;
        o.format = QString::fromLatin1(format);
        FramePipeline pipe(o);
        pipe.stage()->setFrameOverlayHandler([](QPainter& dc, const TFrameInfo&) {
            dc.fillRect(20, 20, 40, 20, QColor(255, 0, 0));
        });
        CaptureSettings s;
        s.VideoProcessing_InvertColors = true;
        pipe.stage()->apply(s);
        ASSERT_TRUE(pipe.start());
        const QImage frame = pipe.pull();
        ASSERT_FALSE(frame.isNull()) << format;
        const QRgb red = frame.pixel(30, 30), white = frame.pixel(120, 100);
        EXPECT_GT(qRed(red), 230) << format;
        EXPECT_LT(qGreen(red), 30) << format;
        EXPECT_LT(qBlue(red), 30) << format;
        EXPECT_GT(qGray(white), 240) << format; // the black frame, inverted
    }
}

// Drawing on frames of other formats touches only the rectangle drawn on: the rest of the
// frame stays exactly as it came.
TEST(OverlayStage, DrawingOnOtherFormatsChangesOnlyWhereItDraws) {
    // The reference pipeline has the same non-live options but no handler, so its first frame is
    // the undrawn version of pipe's first frame. smpte gives a non-uniform picture to compare
    // against.
    for (const char* format : {"I420", "YUY2", "NV12", "Y41B", "UYVY"}) {
        FramePipeline::Options o;
        o.format = QString::fromLatin1(format);
        o.pattern = QStringLiteral("smpte");
        FramePipeline reference(o);
        ASSERT_TRUE(reference.start());
        const QImage plain = reference.pull();
        FramePipeline pipe(o);
        pipe.stage()->setFrameOverlayHandler([](QPainter& dc, const TFrameInfo&) {
            dc.fillRect(101, 71, 40, 20, QColor(255, 0, 0));
        });
        ASSERT_TRUE(pipe.start());
        const QImage frame = pipe.pull();
        ASSERT_FALSE(frame.isNull()) << format;
        ASSERT_EQ(frame.size(), plain.size());
        // (120, 80) lies inside the drawn rectangle, 101..140 by 71..90.
        const QRgb red = frame.pixel(120, 80);
        EXPECT_GT(qRed(red), 230) << format;
        EXPECT_LT(qGreen(red), 30) << format;
        // The converted rectangle starts at a multiple of 4 and spans at most 64 more; the
        // conversion to BGRx for the comparison spreads chroma by a few pixels around it.
        const QRect touched(96, 64, 112, 92);
        int changedOutside = 0;
        // Every pixel outside the touched rectangle must match the reference exactly.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (!touched.contains(x, y) && frame.pixel(x, y) != plain.pixel(x, y))
                    ++changedOutside;
        EXPECT_EQ(changedOutside, 0) << format;
    }
}

// A handler that says where it draws is clipped there, on every frame and in every format,
// and its drawing and the text still land; the rest of the frame stays as it came (frames in
// other formats are searched for ink only in those two places).
TEST(OverlayStage, HandlerAreaClipsTheDrawingOnEveryFrame) {
    // The area 10, 10, 60 × 100 spans x 10..69 and y 10..109. The first rectangle lies inside it
    // and the second wholly outside. The blue bar spans x 50..89, so (55, 104) is clipped blue and
    // (80, 104) is left unchanged.
    for (const char* format : {"I420", "NV12", "YUY2", "BGRx"}) {
        FramePipeline::Options o;
        o.format = QString::fromLatin1(format);
        FramePipeline reference(o);
        ASSERT_TRUE(reference.start());
        const QImage plain = reference.pull();
        ASSERT_FALSE(plain.isNull()) << format;
        FramePipeline pipe(o);
        pipe.stage()->setFrameOverlayHandler(
            [](QPainter& dc, const TFrameInfo&) {
                dc.fillRect(20, 20, 40, 40, QColor(255, 0, 0));  // inside the area
                dc.fillRect(200, 40, 30, 30, QColor(255, 0, 0)); // outside it
                dc.fillRect(50, 100, 40, 10, QColor(0, 0, 255)); // half in, half out
            },
            QRect(10, 10, 60, 100));
        // Opaque text sits outside the handler's area, to show the clip does not cut the text.
        pipe.stage()->apply(textSettings(QStringLiteral("Hi"), 120, 180, 300, tf_Left, false));
        ASSERT_TRUE(pipe.start());
        // Four frames are checked, so the clip holds on later frames too and no drawing carries
        // over from an earlier one.
        for (int i = 0; i < 4; ++i) {
            const QImage frame = pipe.pull();
            ASSERT_FALSE(frame.isNull()) << format;
            EXPECT_GT(qRed(frame.pixel(40, 40)), 230) << format;
            EXPECT_GT(qBlue(frame.pixel(55, 104)), 200) << format;
            EXPECT_EQ(frame.pixel(215, 55), plain.pixel(215, 55)) << format;
            EXPECT_EQ(frame.pixel(80, 104), plain.pixel(80, 104)) << format;
            // The text's white glyphs (its opaque box is as black as the frame).
            EXPECT_GT(countPixelsNot(frame, QRect(120, 180, 180, 20), plain.pixel(5, 5)), 30)
                << format;
            // Nothing anywhere else: not outside the area, not left over from a frame before.
            int changed = 0;
            // The two allowed regions are the area, widened for chroma spread, and a margin around
            // the text box.
            const QRect drawn(18, 18, 74, 94), text(110, 170, 200, 40);
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if (!drawn.contains(x, y) && !text.contains(x, y) &&
                        frame.pixel(x, y) != plain.pixel(x, y))
                        ++changed;
            EXPECT_EQ(changed, 0) << format << " frame " << i;
        }
    }
}

namespace {

// The width of the text drawn for "%time_code%|%dv_time[yyyy]%" over a source described
// by the launch line (frames end in the stage, then an appsink).
int inkWidthOver(const char* source) {
    // Parsing with ghost pads (TRUE) lets the whole source description link as one element. The
    // function returns -1 if parsing fails or if no sample arrives within 10 seconds.
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_parse_bin_from_description(source, TRUE, nullptr);
    if (!src)
        return -1;
    // The stage's bin goes into the pipeline below. The pipeline is stopped and released before
    // the stage goes out of scope at return.
    OverlayStage stage;
    CaptureSettings s;
    s.TextOverlay_Enabled = true;
    s.TextOverlay_String = QStringLiteral("%time_code%|%dv_time[yyyy]%");
    s.TextOverlay_Left = 10;
    s.TextOverlay_Top = 10;
    s.TextOverlay_Right = 300;
    stage.apply(s);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, stage.bin(), sink, nullptr);
    gst_element_link_many(src, stage.bin(), sink, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    int width = -1;
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Read with the default stride of 320 × 4 = 1280 bytes, matching packed BGRx at 320
            // wide.
            const QImage frame(map.data, 320, 240, QImage::Format_RGB32);
            width = boundsOfPixelsNot(frame, qRgb(0, 0, 0)).width();
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return width;
}

} // namespace

// The time code and the recording date show when the source has them, and are empty when
// it has not.
TEST(TextOverlay, TimeCodeAndRecordingDateFromTheSource) {
    // num-buffers=3 makes the source end after three frames.
    const char* frames =
        "videotestsrc num-buffers=3 pattern=black ! "
        "capsfilter caps=video/x-raw,format=BGRx,width=320,height=240,framerate=25/1";
    const QByteArray none = QByteArray(frames);
    // timecodestamper adds a time code to each frame; taginject then adds a datetime tag, which
    // supplies the DV date.
    const QByteArray timeCode = none + " ! timecodestamper";
    const QByteArray both =
        timeCode + " ! taginject tags=\"datetime=(datetime)2004-07-09T13:05:06Z\"";
    const int bare = inkWidthOver(none.constData());
    const int withCode = inkWidthOver(timeCode.constData());
    const int withDate = inkWidthOver(both.constData());
    // With neither source, both placeholders are empty and only the "|" is drawn. The time code
    // then adds at least 40 pixels and the year at least 20 more.
    ASSERT_GT(bare, 0); // the bar alone
    EXPECT_GT(withCode, bare + 40);
    EXPECT_GT(withDate, withCode + 20);
}
