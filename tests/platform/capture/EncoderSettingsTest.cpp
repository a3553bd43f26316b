#include "support/CaptureFixture.h"
#include "support/MediaProbe.h"

#include "platform/capture/output/EncoderRegistry.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs with the working folder changed, for the encoders that write beside the program.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& path) : m_old(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    ~WorkingFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

// Settings stored for an encoder that would have it write a file of its own (statistics of
// a first pass, a file named in an option string) or wait for a second pass: none of them
// reaches the encoder, the named file keeps every byte, and the recording is a whole one.
TEST_F(CaptureTest, EncoderSettingsThatNameFilesOrPassesAreNotApplied) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString victim = elsewhere.path() + QStringLiteral("/precious.txt");
    const QByteArray original("the user's own file, which no recording may touch\n");
    const WorkingFolder cwd(elsewhere.path());

    struct Case {
        const char* factory;
        QMap<QString, QString> properties;
    };
    const QString v = victim;
    const Case cases[] = {
        {"avenc_mpeg4", {{"pass", "pass1"}, {"multipass-cache-file", v}}},
        {"avenc_mpeg4", {{"pass", "pass1"}}},
        {"avenc_mpeg4", {{"pass", "pass2"}, {"multipass-cache-file", v}}},
        {"x264enc", {{"pass", "pass1"}, {"multipass-cache-file", v}}},
        {"x264enc", {{"option-string", "stats=" + v + ":pass=1"}}},
    };
    int ran = 0;
    for (const Case& c : cases) {
        const QString factory = QLatin1String(c.factory);
        SCOPED_TRACE(factory.toStdString() + " " +
                     QStringList(c.properties.keys()).join(u',').toStdString());
        CaptureSettings settings = engine->settings();
        settings.CompressionMode = cm_CompressOnTheFly;
        settings.CompressionType = ct_Video;
        settings.VideoCompressor = EncoderRegistry::indexOfVideo(factory);
        if (settings.VideoCompressor < 0)
            continue; // not installed here
        settings.EncoderProperties.clear();
        settings.EncoderProperties[factory] = c.properties;
        engine->setSettings(settings);
        QFile::remove(victim);
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        ++ran;

        const Recorded r = record(1.0);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(contents(victim), original);
        // Nothing lands beside the program either (a first pass without a file name writes
        // its statistics into the working folder).
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"precious.txt"});
        const MediaInfo info = discover(r.fileName);
        ASSERT_TRUE(info.ok) << info.error.toStdString();
        EXPECT_GT(info.duration, 0.7);
        const MediaInfo ff = ffprobe(r.fileName);
        if (ff.available) {
            EXPECT_GT(ff.videoFrames, 15);
        }
        QFile::remove(r.fileName);
    }
    EXPECT_GT(ran, 0) << "no encoder with multi-pass settings is installed";
}

// A value the encoder takes as a property but refuses when it opens (a coarsest quantiser
// finer than the finest) is the chosen format's fault, said so.
TEST_F(CaptureTest, AnEncoderRefusingItsSettingsIsTheFormatNotTheFile) {
    const QString factory = QStringLiteral("avenc_mpeg4");
    CaptureSettings settings = engine->settings();
    settings.CompressionMode = cm_CompressOnTheFly;
    settings.CompressionType = ct_Video;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(factory);
    if (settings.VideoCompressor < 0)
        GTEST_SKIP() << "avenc_mpeg4 is not installed";
    settings.EncoderProperties[factory] = {{"qmin", "31"}, {"qmax", "2"}};
    engine->setSettings(settings);

    EXPECT_EQ(startAndAwaitFault(), RecordingFault::FormatRefused);
    EXPECT_FALSE(engine->IsRecording());
}
