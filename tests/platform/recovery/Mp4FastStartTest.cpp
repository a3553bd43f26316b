#include "support/MediaProbe.h"
#include "support/TestSupport.h"

#include "platform/capture/output/Containers.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/Pipeline.h"
#include "platform/recovery/Mp4FastStart.h"
#include "platform/recovery/RecordingRepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <gtest/gtest.h>

// A finished MP4 file gets its index right behind the file type, its media data untouched;
// whatever cannot be done so, or in time, leaves the file exactly as it was.

namespace {

using Outcome = Mp4FastStart::Outcome;

enum class Layout {
    Reserved,   // as a recording is written: room for the index at the front
    IndexAtEnd, // the muxer's ordinary file: media data, then the index
    Fragments,  // fragments of a second, each with its own index
};

// Writes a second of H.264 picture (and AAC sound, with sound) laid out as asked.
bool writeMp4(const QString& file, Layout layout, bool sound) {
    QString muxer = QStringLiteral("mp4mux name=mux");
    if (layout == Layout::Reserved)
        muxer += QStringLiteral(" reserved-max-duration=%1 reserved-moov-update-period=%2")
                     .arg(qulonglong(600) * GST_SECOND)
                     .arg(qulonglong(Containers::IndexUpdateMs) * GST_MSECOND);
    else if (layout == Layout::Fragments)
        muxer += QStringLiteral(" fragment-duration=500");
    QString description =
        QStringLiteral("videotestsrc num-buffers=30 ! video/x-raw,width=160,height=120,"
                       "framerate=30/1 ! x264enc speed-preset=superfast tune=zerolatency ! "
                       "h264parse ! %1 ! filesink location=\"%2\"")
            .arg(muxer, file);
    if (sound)
        description += QStringLiteral(" audiotestsrc num-buffers=44 ! audioconvert ! avenc_aac ! "
                                      "mux.");
    GError* parsed = nullptr;
    GstElementPtr element = gstRef(gst_parse_launch(description.toUtf8().constData(), &parsed));
    const GErrorPtr error(parsed);
    if (error || !element)
        return false;
    Pipeline pipeline;
    pipeline.reset(std::move(element));
    return pipeline.runToEnd({std::chrono::seconds(60)}) == Pipeline::RunEnd::Ended;
}

struct FastStartCase {
    const char* name;
    Layout layout;
    bool sound;
    Outcome outcome;
};

const FastStartCase fastStartCases[] = {
    {"ReservedRoomWithSound", Layout::Reserved, true, Outcome::Rewritten},
    {"ReservedRoomPictureOnly", Layout::Reserved, false, Outcome::Rewritten},
    {"IndexAtTheEnd", Layout::IndexAtEnd, true, Outcome::Rewritten},
    {"Fragments", Layout::Fragments, true, Outcome::NotApplicable},
};

[[maybe_unused]] void PrintTo(const FastStartCase& c, std::ostream* os) {
    *os << c.name;
}

class Mp4FastStartLayouts : public ::testing::TestWithParam<FastStartCase> {
protected:
    void SetUp() override {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

} // namespace

TEST_P(Mp4FastStartLayouts, IndexFirstAndEveryPacketKept) {
    const FastStartCase& c = GetParam();
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(writeMp4(file, c.layout, c.sound));
    const QList<QByteArray> packets = videoPacketChecksums(file);
    const MediaInfo before = ffprobe(file);
    const qint64 sizeBefore = QFileInfo(file).size();
    const QByteArray sumBefore = testsupport::fileChecksum(file);
    const QDateTime modified = QFileInfo(file).lastModified();

    QString error;
    EXPECT_EQ(Mp4FastStart::rewrite(file, std::chrono::seconds(30), &error), c.outcome)
        << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"clip.mp4"})
        << "nothing left beside it";
    if (c.outcome != Outcome::Rewritten) {
        EXPECT_EQ(testsupport::fileChecksum(file), sumBefore) << "left as it was";
        return;
    }
    EXPECT_EQ(mp4TopLevelBoxes(file), (QStringList{"ftyp", "moov", "mdat"}));
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    if (c.layout == Layout::Reserved) {
        EXPECT_LE(QFileInfo(file).size(),
                  sizeBefore - Containers::indexReserveBytes(600, c.sound ? 2 : 1) / 2)
            << "the room kept for the index is gone";
    } else {
        // The 8 bytes the muxer keeps free before its media data, for a 64-bit size, go too.
        EXPECT_GE(QFileInfo(file).size(), sizeBefore - 8);
        EXPECT_LE(QFileInfo(file).size(), sizeBefore);
    }
    // The samples are found where the index says: the same packets, read and decoded alike.
    if (!packets.isEmpty()) {
        EXPECT_EQ(videoPacketChecksums(file), packets);
    }
    const MediaInfo after = ffprobe(file);
    if (after.available) {
        ASSERT_TRUE(after.ok) << after.error.toStdString();
        EXPECT_EQ(after.videoFrames, 30);
        EXPECT_EQ(after.audioStreams, c.sound ? 1 : 0);
        EXPECT_DOUBLE_EQ(after.statedDuration, before.statedDuration);
        EXPECT_EQ(channelPeaks(file).size(), c.sound ? 1 : 0) << "the sound decodes";
    }
    const MediaInfo gst = discover(file);
    ASSERT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_NEAR(gst.duration, 1.0, 0.05);

    // Once done, there is nothing left to do.
    const QByteArray sumAfter = testsupport::fileChecksum(file);
    EXPECT_EQ(Mp4FastStart::rewrite(file, std::chrono::seconds(30)), Outcome::AlreadyTight);
    EXPECT_EQ(testsupport::fileChecksum(file), sumAfter);
}

INSTANTIATE_TEST_SUITE_P(Recovery, Mp4FastStartLayouts, ::testing::ValuesIn(fastStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp4FastStart, OutOfTimeOrNoMp4LeavesTheFileAsItWas) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(writeMp4(file, Layout::Reserved, false));
    const QByteArray sum = testsupport::fileChecksum(file);
    EXPECT_EQ(Mp4FastStart::rewrite(file, std::chrono::milliseconds(-1)), Outcome::OutOfTime);
    EXPECT_EQ(testsupport::fileChecksum(file), sum);
    // More media data than the caller lets be copied.
    EXPECT_EQ(Mp4FastStart::rewrite(file, std::chrono::seconds(30), nullptr, 16),
              Outcome::OutOfTime);
    EXPECT_EQ(testsupport::fileChecksum(file), sum);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"clip.mp4"});

    // As a kill leaves it, before the stop: the media data box runs to the end of the file.
    {
        QFile cut(file);
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        const qint64 mdat = cut.readAll().indexOf("mdat");
        ASSERT_GT(mdat, 4);
        cut.seek(mdat - 4);
        cut.write(QByteArray(4, '\0'));
    }
    EXPECT_EQ(mp4TopLevelBoxes(file).last(), QStringLiteral("mdat+"));
    const QByteArray cutSum = testsupport::fileChecksum(file);
    EXPECT_EQ(Mp4FastStart::rewrite(file, std::chrono::seconds(30)), Outcome::NotApplicable);
    EXPECT_EQ(testsupport::fileChecksum(file), cutSum);

    const QString other = dir.filePath(QStringLiteral("other.mp4"));
    {
        QFile avi(other);
        ASSERT_TRUE(avi.open(QIODevice::WriteOnly));
        avi.write(QByteArray("RIFF\x10\0\0\0AVI LIST", 16));
    }
    EXPECT_EQ(Mp4FastStart::rewrite(other, std::chrono::seconds(30)), Outcome::NotApplicable);
}

// Start-up recovery takes every MP4 file of the program as complete and leaves it as it is:
// one cut off while its index was written every second, one stopped normally, and the
// fragments an earlier version wrote.
TEST(Mp4FastStart, RecoveryTakesEveryMp4LayoutAsComplete) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Layout layout : {Layout::Reserved, Layout::IndexAtEnd, Layout::Fragments}) {
        for (const bool cutOff : {false, true}) {
            if (cutOff && layout != Layout::Reserved)
                continue;
            const QString file = dir.filePath(
                QStringLiteral("clip%1%2.mp4").arg(int(layout)).arg(cutOff ? "cut" : ""));
            ASSERT_TRUE(writeMp4(file, layout, true));
            if (cutOff) {
                QFile cut(file);
                ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
                const qint64 mdat = cut.readAll().indexOf("mdat");
                ASSERT_GT(mdat, 4);
                cut.seek(mdat - 4);
                cut.write(QByteArray(4, '\0'));
            }
            const QByteArray sum = testsupport::fileChecksum(file);
            EXPECT_TRUE(RecordingRepair::isFinished(file)) << file.toStdString();
            QString error;
            EXPECT_EQ(RecordingRepair::repair(file, &error), RecordingRepair::Outcome::Complete)
                << file.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(testsupport::fileChecksum(file), sum) << file.toStdString();
        }
    }
}
