/*
 * Checks that EncoderRegistry offers just the installed encoders whose output avimux or avmux_asf
 * takes, keeps each list sorted and free of duplicates, builds each list once even when many
 * threads ask first, and that every listed encoder really links to and records through one of
 * those muxers. installed lets the cases skip factories the system lacks. encodes runs a short
 * pipeline parsed from text into a file and is the one test that pushes real buffers.
 */
#include "platform/capture/output/EncoderRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// gst_element_factory_find hands back a reference the caller owns, so it is dropped at once; only
// whether the factory exists counts.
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
    // The two flags combine into the expected lists: lamemp3enc {false, true} must have an audio
    // index and video index -1, while videoconvert {true, false} must be in neither list.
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
        {"avenc_h264_omx", true, false}, // needs an OpenMAX board
        {"videoconvert", true, false},   // not an encoder
        {"jpegdec", true, false},
    };
    // Only installed factories are counted, so a system with few plugins would skip nearly every
    // case; the check at the end makes that a failure instead of a silent pass.
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factory);
        if (!installed(c.factory))
            continue;
        ++checked;
        const QString name = QString::fromLatin1(c.factory);
        const int video = EncoderRegistry::indexOfVideo(name);
        const int audio = EncoderRegistry::indexOfAudio(name);
        EXPECT_EQ(video >= 0, c.offered && c.video);
        EXPECT_EQ(audio >= 0, c.offered && !c.video);
        if (video >= 0) {
            // indexOfVideo returns a position in videoEncoders(), so the entry there must carry
            // the same factory name.
            EXPECT_EQ(EncoderRegistry::videoEncoders()[video].factoryName, name);
            EXPECT_FALSE(EncoderRegistry::videoEncoders()[video].displayName.isEmpty());
        }
    }
    // The packages the project installs provide these; without them there is nothing to test.
    EXPECT_GE(checked, 10);
}

// Order is judged case-insensitively by display name and allows equal names next to each other
// (compare <= 0), while duplicates are judged by factory name.
TEST(EncoderRegistryTest, ListsAreSortedByNameAndFreeOfDuplicates) {
    for (const QList<EncoderInfo>* list :
         {&EncoderRegistry::videoEncoders(), &EncoderRegistry::audioEncoders()}) {
        ASSERT_FALSE(list->isEmpty());
        QSet<QString> seen;
        for (int i = 0; i < list->size(); ++i) {
            EXPECT_FALSE(seen.contains((*list)[i].factoryName));
            seen.insert((*list)[i].factoryName);
            if (i > 0) {
                EXPECT_LE(
                    (*list)[i - 1].displayName.compare((*list)[i].displayName, Qt::CaseInsensitive),
                    0);
            }
        }
    }
    // Both an unknown name and an empty name give -1.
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
            // Each attempt gets a fresh pipeline; once added, the encoder and muxer belong to it
            // and go with its unref, and elements that were made but not added are released on
            // their own.
            GstElement* pipeline = gst_pipeline_new(nullptr);
            GstElement* enc =
                gst_element_factory_make(info.factoryName.toUtf8().constData(), nullptr);
            GstElement* mux = gst_element_factory_make(muxer, nullptr);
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
            // avmux_asf is tried only when avimux refuses the encoder.
            if (linked)
                break;
        }
        EXPECT_TRUE(linked);
    }
}

TEST(EncoderRegistryTest, FirstUseFromManyThreadsBuildsOneList) {
    // Each thread stores the address it got; all eight must equal the one asked for afterwards, so
    // a second list built by a racing thread would show as a different address.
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

namespace {

// Runs src ! enc ! muxer ! filesink over a few frames; true when it reached the end without
// an error and wrote something.
bool encodes(const QString& source, const QString& encoder, const char* muxer) {
    // One folder serves every call and lives until the program ends; the output is named after the
    // encoder and removed after each run, so the same encoder can be tried again with another
    // muxer.
    static QTemporaryDir folder;
    const QString file = folder.filePath(encoder + QStringLiteral(".out"));
    const QString description = QStringLiteral("%1 ! %2 ! %3 ! filesink location=\"%4\"")
                                    .arg(source, encoder, QString::fromLatin1(muxer), file);
    GError* error = nullptr;
    // gst_parse_launch can return a pipeline together with an error; any error counts as a
    // failure.
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits at most 20 s for the end of stream or an error; on timeout msg is null and the run
    // fails.
    GstMessage* msg = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    // The size is read only after the pipeline is stopped and released, when the filesink has
    // finished writing.
    const bool written = QFileInfo(file).size() > 0;
    QFile::remove(file);
    return ok && written;
}

TEST(EncoderRegistryTest, EveryOfferedEncoderRecordsIntoAMuxer) {
    // Encoders differ in the sizes they take (DV only PAL or NTSC, H.263 only CIF and its
    // multiples), so each gets a few common formats; one must record.
    const QStringList videoSources = {
        QStringLiteral("videotestsrc num-buffers=5 ! video/x-raw,width=720,height=576,"
                       "framerate=25/1 ! videoconvert"),
        QStringLiteral("videotestsrc num-buffers=5 ! video/x-raw,width=352,height=288,"
                       "framerate=25/1 ! videoconvert"),
    };
    for (const EncoderInfo& info : EncoderRegistry::videoEncoders()) {
        SCOPED_TRACE(info.factoryName.toStdString());
        bool recorded = false;
        for (const QString& source : videoSources) {
            for (const char* muxer : {"avimux", "avmux_asf"}) {
                // The || stops further runs once one pairing has recorded, so an encoder costs
                // between one and four pipelines (two sources times two muxers).
                recorded = recorded || encodes(source, info.factoryName, muxer);
            }
        }
        EXPECT_TRUE(recorded);
    }
    const QString audioSource = QStringLiteral(
        "audiotestsrc num-buffers=20 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! "
        "audioresample");
    for (const EncoderInfo& info : EncoderRegistry::audioEncoders()) {
        SCOPED_TRACE(info.factoryName.toStdString());
        // avmux_asf is run only when avimux fails.
        EXPECT_TRUE(encodes(audioSource, info.factoryName, "avimux") ||
                    encodes(audioSource, info.factoryName, "avmux_asf"));
    }
}

} // namespace
