#include "platform/gst/Pipeline.h"
#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/settings/CaptureSettings.h"
#include "platform/gst/ElementChain.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <future>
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

// Waiting for a preroll ends with it, at once with the error of an element that keeps it from
// ever completing, or with the bound; the reason says which.
TEST(Pipeline, SettleEndsWithThePrerollAnErrorOrTheBound) {
    const QTemporaryDir dir;
    const QString garbage = dir.path() + QStringLiteral("/garbage.avi");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'k'));
    file.close();
    struct Case {
        QByteArray description;
        bool settled;
        const char* reason; // how lastError() starts when it did not settle
    };
    const Case cases[] = {
        {"videotestsrc num-buffers=1 ! fakesink", true, nullptr},
        // The demuxer finds it is no AVI on its streaming thread, so the preroll hangs on it.
        {"filesrc location=\"" + garbage.toUtf8() + "\" ! avidemux name=demux ! fakesink", false,
         "demux: "},
        {"videotestsrc ! valve drop=true ! fakesink", false, "the state change did not complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.constData());
        Pipeline pipeline;
        pipeline.reset(parse(c.description));
        ASSERT_TRUE(pipeline);
        ASSERT_TRUE(pipeline.start(GST_STATE_PAUSED)) << pipeline.lastError().toStdString();
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(pipeline.settle(std::chrono::seconds(2)), c.settled);
        if (c.settled) {
            EXPECT_TRUE(pipeline.lastError().isEmpty()) << pipeline.lastError().toStdString();
        } else {
            EXPECT_TRUE(pipeline.lastError().startsWith(QLatin1String(c.reason)))
                << pipeline.lastError().toStdString();
        }
        // An error ends the wait at once, not with the bound.
        if (!c.settled && QByteArray(c.reason).endsWith(": ")) {
            EXPECT_LT(waited.elapsed(), 1500);
        }
        pipeline.teardown();
    }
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

// A run to the end on a worker thread ends with the stream, or with the first error, a refused
// start or the bound, and says which.
TEST(Pipeline, RunToEndEndsWithTheStreamAnErrorOrTheBound) {
    using std::chrono::milliseconds;
    // Read only once the stream runs: the demuxer finds it is no AVI on its streaming thread.
    const QTemporaryDir dir;
    const QString garbage = dir.path() + QStringLiteral("/garbage.avi");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x'));
    file.close();
    struct Case {
        const char* name;
        QByteArray description;
        Pipeline::RunEnd end;
        const char* reason; // what lastError() starts with; null when it stays empty
    };
    const Case cases[] = {
        {"ends", "videotestsrc num-buffers=10 ! fakesink", Pipeline::RunEnd::Ended, nullptr},
        {"refused start", "filesrc name=reader location=/kavori/absent.avi ! fakesink",
         Pipeline::RunEnd::Failed, "reader: "},
        {"error while streaming",
         "filesrc location=\"" + garbage.toUtf8() + "\" ! avidemux name=reader ! fakesink",
         Pipeline::RunEnd::Failed, "reader: "},
        {"never ends", "videotestsrc is-live=true ! fakesink", Pipeline::RunEnd::TimedOut,
         "the stream did not end within 500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline pipeline;
        pipeline.reset(parse(c.description));
        ASSERT_TRUE(pipeline);
        QElapsedTimer clock;
        clock.start();
        auto run =
            std::async(std::launch::async, [&] { return pipeline.runToEnd({milliseconds(500)}); });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(run.get(), c.end) << pipeline.lastError().toStdString();
        EXPECT_EQ(pipeline.lastError().isEmpty(), c.reason == nullptr)
            << pipeline.lastError().toStdString();
        if (c.reason) {
            EXPECT_TRUE(pipeline.lastError().startsWith(QLatin1String(c.reason)))
                << pipeline.lastError().toStdString();
        }
        if (c.end == Pipeline::RunEnd::TimedOut) {
            EXPECT_GE(clock.elapsed(), 500);
        }
        // Torn down either way: no streaming thread of it is left.
        GstState state = GST_STATE_VOID_PENDING;
        gst_element_get_state(pipeline.get(), &state, nullptr, 0);
        EXPECT_EQ(state, GST_STATE_NULL);
    }
}

// The bound counts from the last progress: a stream that keeps moving runs past it, one that
// stops moving ends one bound later.
TEST(Pipeline, RunToEndBoundCountsFromTheLastProgress) {
    Pipeline pipeline;
    pipeline.reset(parse("videotestsrc is-live=true ! fakesink"));
    ASSERT_TRUE(pipeline);
    QElapsedTimer clock;
    clock.start();
    // Moves for the first two seconds, then stands still.
    const auto progress = [&clock] { return qMin<qint64>(clock.elapsed(), 2000) / 50; };
    auto run = std::async(std::launch::async, [&] {
        return pipeline.runToEnd({std::chrono::milliseconds(500), {}, progress});
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(run.get(), Pipeline::RunEnd::TimedOut);
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_EQ(pipeline.lastError(), QStringLiteral("no progress for 500 ms"));
}

// A cancel from another thread ends a run that would not end by itself, long before its bound.
TEST(Pipeline, RunToEndStopsWhenCancelled) {
    Pipeline pipeline;
    pipeline.reset(parse("videotestsrc is-live=true ! fakesink"));
    ASSERT_TRUE(pipeline);
    std::atomic<bool> cancel{false};
    std::atomic<int> asked{0};
    auto run = std::async(std::launch::async, [&] {
        return pipeline.runToEnd({std::chrono::hours(1), [&] {
                                      ++asked;
                                      return cancel.load();
                                  }});
    });
    // Running and asking before the cancel comes.
    ASSERT_TRUE(testsupport::waitFor([&] { return asked > 2; }));
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    cancel = true;
    ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(run.get(), Pipeline::RunEnd::Cancelled);
    EXPECT_EQ(pipeline.lastError(), QStringLiteral("cancelled"));
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline.get(), &state, nullptr, 0);
    EXPECT_EQ(state, GST_STATE_NULL);
}
