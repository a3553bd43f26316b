/*
 * Checks EncoderRegistry's video and audio encoder lists against the GStreamer elements installed
 * on the machine. The tests cover which factories are offered and in which list, that each list is
 * sorted by display name without duplicate factories, that each listed video encoder really links
 * to avimux or avmux_asf, and that calls from several threads get one shared list. Cases whose
 * factory is not installed are skipped, so the results depend on the installed plugins.
 */
#include "platform/capture/EncoderRegistry.h"

#include <QSet>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Looks the factory up in the GStreamer registry and drops the reference the lookup returned; only
// whether it was found matters.
bool installed(const char* factory) {
    GstElementFactory* f = gst_element_factory_find(factory);
    if (f)
        gst_object_unref(f);
    return f != nullptr;
}

TEST(EncoderRegistryTest, OffersTheEncodersTheMuxersTake) {
    struct Case {
        const char* factory;
        bool video;   // which list it belongs to, when offered
        bool offered; // avimux or avmux_asf takes its output
    };
    const Case cases[] = {
        {"jpegenc", true, true}, // image/jpeg into AVI (MJPEG)
        {"avenc_mjpeg", true, true},
        {"avenc_wmv2", true, true}, // into ASF
        {"avenc_msmpeg4", true, true},
        {"x264enc", true, true},
        {"avenc_wmav2", false, true},
        {"lamemp3enc", false, true},
        {"alawenc", false, true},
        {"avenc_ac3", false, true},
        {"pngenc", true, true}, // image/png and VP8 go into AVI too
        {"vp8enc", true, true},
        {"theoraenc", true, false}, // neither muxer takes Theora, VP9 or BMP
        {"vp9enc", true, false},
        {"avenc_bmp", true, false},
        {"flacenc", false, false},
        {"opusenc", false, false},
        {"vorbisenc", false, false},
        {"videoconvert", true, false}, // not an encoder
        {"jpegdec", true, false},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factory);
        if (!installed(c.factory))
            continue;
        // Counts only installed factories, so a machine lacking most plugins fails the final check
        // instead of passing with nothing tested.
        ++checked;
        const QString name = QString::fromLatin1(c.factory);
        const int video = EncoderRegistry::indexOfVideo(name);
        const int audio = EncoderRegistry::indexOfAudio(name);
        // A factory must appear in exactly the list its case names, and only when offered: x264enc
        // only among video, lamemp3enc only among audio, vp9enc in neither.
        EXPECT_EQ(video >= 0, c.offered && c.video);
        EXPECT_EQ(audio >= 0, c.offered && !c.video);
        if (video >= 0) {
            EXPECT_EQ(EncoderRegistry::videoEncoders()[video].factoryName, name);
            EXPECT_FALSE(EncoderRegistry::videoEncoders()[video].displayName.isEmpty());
        }
    }
    // The packages the project installs provide these; without them there is nothing to test.
    EXPECT_GE(checked, 10);
}

TEST(EncoderRegistryTest, ListsAreSortedByNameAndFreeOfDuplicates) {
    for (const QList<EncoderInfo>* list :
         {&EncoderRegistry::videoEncoders(), &EncoderRegistry::audioEncoders()}) {
        ASSERT_FALSE(list->isEmpty());
        QSet<QString> seen;
        for (int i = 0; i < list->size(); ++i) {
            EXPECT_FALSE(seen.contains((*list)[i].factoryName));
            seen.insert((*list)[i].factoryName);
            if (i > 0) {
                // Neighbours are compared case-insensitively by displayName; a result of at most
                // zero means the order never goes down.
                EXPECT_LE(
                    (*list)[i - 1].displayName.compare((*list)[i].displayName, Qt::CaseInsensitive),
                    0);
            }
        }
    }
    // Both an unknown name and an empty one give -1.
    EXPECT_EQ(EncoderRegistry::indexOfVideo(QStringLiteral("no-such-encoder")), -1);
    EXPECT_EQ(EncoderRegistry::indexOfAudio(QString()), -1);
}

TEST(EncoderRegistryTest, EveryVideoEncoderFeedsAMuxer) {
    // Checked by linking real elements, not by the registry's own caps test: a listed
    // encoder must link to avimux or avmux_asf.
    for (const EncoderInfo& info : EncoderRegistry::videoEncoders()) {
        SCOPED_TRACE(info.factoryName.toStdString());
        bool linked = false;
        for (const char* muxer : {"avimux", "avmux_asf"}) {
            GstElement* pipeline = gst_pipeline_new(nullptr);
            GstElement* enc =
                gst_element_factory_make(info.factoryName.toUtf8().constData(), nullptr);
            GstElement* mux = gst_element_factory_make(muxer, nullptr);
            // Once added to the bin, both elements belong to the pipeline and are freed with it;
            // otherwise each element that was made is released on its own.
            if (enc && mux) {
                gst_bin_add_many(GST_BIN(pipeline), enc, mux, nullptr);
                linked = gst_element_link(enc, mux);
            } else {
                if (enc)
                    gst_object_unref(enc);
                if (mux)
                    gst_object_unref(mux);
            }
            gst_object_unref(pipeline);
            // Stops at the first muxer that accepts the encoder.
            if (linked)
                break;
        }
        EXPECT_TRUE(linked);
    }
}

TEST(EncoderRegistryTest, FirstUseFromManyThreadsBuildsOneList) {
    // Eight threads each store the address that audioEncoders returns; every stored address must
    // equal the one a later call returns, so all threads share one list.
    std::vector<const QList<EncoderInfo>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &EncoderRegistry::audioEncoders(); });
    for (std::thread& t : threads)
        t.join();
    for (const auto* list : seen)
        EXPECT_EQ(list, &EncoderRegistry::audioEncoders());
}

} // namespace
