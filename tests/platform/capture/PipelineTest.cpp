#include "platform/gst/Pipeline.h"
#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/settings/CaptureSettings.h"
#include "platform/gst/ElementChain.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr const char* kMissing = "kavorinosuchelement";

GstElementPtr parse(const QByteArray& description) {
    GError* parseError = nullptr;
    GstElementPtr pipeline = gstRef(gst_parse_launch(description.constData(), &parseError));
    const GErrorPtr failure(parseError);
    EXPECT_FALSE(failure) << (failure ? failure->message : "");
    return pipeline;
}

} // namespace

// Every builder makes all its elements first: a missing one is named, nothing is returned.
TEST(ElementChain, NamesTheMissingElement) {
    struct Case {
        QList<QByteArray> factories;
        bool made;
    };
    const Case cases[] = {
        {{"queue", "identity"}, true},
        {{kMissing, "queue"}, false},
        {{"queue", "identity", kMissing}, false},
    };
    for (const Case& c : cases) {
        QString error;
        const ElementChain chain = ElementChain::make(c.factories, &error);
        EXPECT_EQ(!chain.isEmpty(), c.made) << c.factories.join(' ').constData();
        if (c.made) {
            EXPECT_EQ(chain.size(), c.factories.size());
            const GstElementPtr bin = chain.intoBin(&error);
            ASSERT_TRUE(bin) << error.toStdString();
            EXPECT_TRUE(GstPadPtr(gst_element_get_static_pad(bin.get(), "sink")));
            EXPECT_TRUE(GstPadPtr(gst_element_get_static_pad(bin.get(), "src")));
        } else {
            EXPECT_TRUE(error.contains(QLatin1String(kMissing))) << error.toStdString();
        }
    }

    // An encoder that is not installed stops the file branch with its name.
    QString error;
    EXPECT_FALSE(
        EncoderChain::videoEncoder(QString::fromLatin1(kMissing), CaptureSettings(), &error));
    EXPECT_TRUE(error.contains(QLatin1String(kMissing))) << error.toStdString();
}

// A refused start leaves the refusing element's reason, taken off the bus.
TEST(Pipeline, StartTakesTheReasonOffTheBus) {
    const QTemporaryDir dir;
    Pipeline pipeline;
    pipeline.reset(parse("filesrc name=reader location=\"" +
                         (dir.path() + QStringLiteral("/absent.avi")).toUtf8() + "\" ! fakesink"));
    ASSERT_TRUE(pipeline);
    EXPECT_FALSE(pipeline.start(GST_STATE_PAUSED));
    EXPECT_TRUE(pipeline.lastError().startsWith(QLatin1String("reader: ")))
        << pipeline.lastError().toStdString();
}

// Finishing sends the end of the stream and waits for it: the muxer writes its index and the
// file is whole for an independent reader.
TEST(Pipeline, FinishEndsTheFileInOrder) {
    const QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/finished.avi");
    Pipeline pipeline;
    pipeline.reset(parse("videotestsrc is-live=true ! video/x-raw,width=101,height=61 ! "
                         "jpegenc ! avimux ! filesink location=\"" +
                         file.toUtf8() + "\""));
    ASSERT_TRUE(pipeline.start()) << pipeline.lastError().toStdString();
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo(file).size() > 4096; }));
    EXPECT_TRUE(pipeline.finish(std::chrono::seconds(20))) << pipeline.lastError().toStdString();
    EXPECT_TRUE(pipeline.lastError().isEmpty());
    const MediaInfo info = discover(file);
    ASSERT_TRUE(info.ok) << info.error.toStdString();
    EXPECT_EQ(info.videoStreams, 1);
    EXPECT_GT(info.duration, 0);
}
