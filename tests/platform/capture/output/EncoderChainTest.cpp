#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/output/EncoderProperties.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// The encoder at the end of a chain the engine made.
GstElement* encoderIn(GstElement* chain, const char* factory) {
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(chain));
    GValue item = G_VALUE_INIT;
    GstElement* found = nullptr;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* f = gst_element_get_factory(element);
        if (f && g_str_equal(GST_OBJECT_NAME(f), factory))
            found = element;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

} // namespace

// MP4 and Matroska record at the rate factor the settings hold, and the user's own encoder
// values go over the engine's: the encoder gets just what the property editor shows
// (EncoderChain::engineValues with the user's values over them).
TEST(EncoderChain, X264TakesTheRateFactorAndTheUsersValuesOverTheEngines) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    for (const TRecordingMethod method : {rm_MP4, rm_MKV}) {
        for (const int rateFactor : {DefaultH264RateFactor, 12, 35}) {
            CaptureSettings settings;
            settings.RecordingMethod = method;
            settings.FrameRate = 25;
            settings.H264RateFactor = rateFactor;
            settings.EncoderProperties[QStringLiteral("x264enc")] = {{"speed-preset", "veryfast"}};
            const QMap<QString, QString> engine =
                EncoderChain::engineValues(QStringLiteral("x264enc"), settings);
            if (engine.isEmpty())
                GTEST_SKIP() << "x264enc is not installed";
            EXPECT_EQ(engine.value(QStringLiteral("speed-preset")), QStringLiteral("superfast"));
            EXPECT_EQ(engine.value(QStringLiteral("pass")), QStringLiteral("qual"));
            EXPECT_EQ(engine.value(QStringLiteral("quantizer")), QString::number(rateFactor));
            EXPECT_EQ(engine.value(QStringLiteral("key-int-max")), QStringLiteral("50"));

            QString error;
            GstElementPtr chain =
                EncoderChain::videoEncoder(QStringLiteral("x264enc"), settings, &error);
            ASSERT_TRUE(chain) << error.toStdString();
            GstElement* x264 = encoderIn(chain.get(), "x264enc");
            ASSERT_TRUE(x264);
            QMap<QString, QString> expected = engine;
            expected.insert(QStringLiteral("speed-preset"), QStringLiteral("veryfast"));
            const QMap<QString, QString> set = EncoderProperties::current(x264);
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                EXPECT_EQ(set.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

// Encoders the engine sets nothing on show their own defaults; an encoder that does not exist
// has no values.
TEST(EncoderChain, EngineValuesOfOtherEncoders) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    CaptureSettings settings;
    EXPECT_TRUE(EncoderChain::engineValues(QStringLiteral("jpegenc"), settings).isEmpty());
    EXPECT_TRUE(EncoderChain::engineValues(QStringLiteral("no-such-encoder"), settings).isEmpty());
    // In an AVI, x264enc is tuned for live recording but keeps its own rate control.
    const QMap<QString, QString> avi =
        EncoderChain::engineValues(QStringLiteral("x264enc"), settings);
    if (avi.isEmpty())
        GTEST_SKIP() << "x264enc is not installed";
    EXPECT_EQ(avi.value(QStringLiteral("speed-preset")), QStringLiteral("superfast"));
    EXPECT_FALSE(avi.contains(QStringLiteral("quantizer")));
    EXPECT_FALSE(avi.contains(QStringLiteral("pass")));
}
