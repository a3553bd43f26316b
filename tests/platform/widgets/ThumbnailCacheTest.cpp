/*
 * Checks that ThumbnailLoader::makeThumbnail shares decoded pictures through the desktop thumbnail
 * cache. SetUp points XDG_CACHE_HOME into a temporary directory, so each run starts with an empty
 * cache of its own. A decoded picture is stored as a 128 x 96 PNG, named by the MD5 of its file
 * URI and tagged with the URI and modification time. A stored thumbnail is reused only while that
 * time matches the file. Pictures that fail to decode give a null image and are recorded with
 * thumbcache.
 */
#include "platform/widgets/ThumbnailCache.h"
#include "platform/desktop/FileSystem.h"
#include "platform/widgets/ThumbnailLoader.h"
#include "support/SampleFiles.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

class ThumbnailCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // qputenv changes the whole process's environment, and it must happen before any
        // makeThumbnail call so the cache lands under the temporary directory.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    }
    QTemporaryDir dir;
};

TEST_F(ThumbnailCacheTest, DecodedPicturesAreSharedThroughTheDesktopCache) {
    const QString picture = dir.path() + "/shot 1.jpg";
    writeJpeg(picture, 640, 480, Qt::blue);
    const QByteArray native = QFile::encodeName(picture);

    const QImage thumb = ThumbnailLoader::makeThumbnail(native, QSize(80, 60));
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.size(), QSize(80, 60));

    // freedesktop.org naming: md5 of the URI, Thumb::URI and Thumb::MTime in the PNG.
    const QByteArray uri = "file://" + QUrl::toPercentEncoding(picture, "/");
    // The space in "shot 1.jpg" is percent-encoded while "/" is left as it is, so the hash matches
    // the URI stored in the PNG.
    const QString cached = dir.path() + "/cache/thumbnails/normal/" +
                           QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
    QImageReader reader(cached);
    const QImage stored = reader.read();
    ASSERT_FALSE(stored.isNull()) << qPrintable(cached);
    // 640 x 480 scaled into the 128-pixel normal size gives 128 x 96, keeping the 4:3 shape.
    EXPECT_EQ(stored.size(), QSize(128, 96));
    EXPECT_EQ(stored.text("Thumb::URI").toUtf8(), uri);
    EXPECT_EQ(stored.text("Thumb::MTime").toLongLong(),
              QFileInfo(picture).lastModified().toSecsSinceEpoch());
    // The cached file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(cached).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // A thumbnail another program left there is taken as it is...
    QImage green(128, 96, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.setText("Thumb::URI", QString::fromUtf8(uri));
    // Copying the stored time makes the planted green thumbnail current, so its pixel (40, 30)
    // shows through the 80 x 60 result.
    green.setText("Thumb::MTime", stored.text("Thumb::MTime"));
    ASSERT_TRUE(green.save(cached, "PNG"));
    EXPECT_EQ(ThumbnailLoader::makeThumbnail(native, QSize(80, 60)).pixelColor(40, 30),
              QColor(Qt::green));
    // ...until the picture changes.
    green.setText("Thumb::MTime", "12345");
    // A time of 12345 no longer matches the file, so the picture is decoded again and the result
    // is not green.
    ASSERT_TRUE(green.save(cached, "PNG"));
    EXPECT_NE(ThumbnailLoader::makeThumbnail(native, QSize(80, 60)).pixelColor(40, 30),
              QColor(Qt::green));
}

TEST_F(ThumbnailCacheTest, DamagedPicturesGiveNoThumbnailAndAreRemembered) {
    const QString garbage = dir.path() + "/garbage.jpg";
    // Five thousand copies of one byte value under a .jpg name.
    writeFile(garbage, QByteArray(5000, '\x5a'));
    EXPECT_TRUE(ThumbnailLoader::makeThumbnail(QFile::encodeName(garbage), QSize(80, 60)).isNull());
    const QByteArray uri = desktop::fileUri(QFile::encodeName(garbage));
    // The failure is kept under the file's URI together with its modification time in seconds.
    EXPECT_TRUE(
        thumbcache::knownFailure(uri, QFileInfo(garbage).lastModified().toSecsSinceEpoch()));

    // A truncated picture and a missing one neither crash nor hang.
    const QString whole = dir.path() + "/whole.jpg";
    writeJpeg(whole, 640, 480);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the first third of a whole JPEG; the result is not checked, the call merely has to
    // return.
    writeFile(dir.path() + "/cut.jpg", file.read(file.size() / 3));
    ThumbnailLoader::makeThumbnail(QFile::encodeName(dir.path() + "/cut.jpg"), QSize(80, 60));
    EXPECT_TRUE(
        ThumbnailLoader::makeThumbnail(QFile::encodeName(dir.path() + "/gone.jpg"), QSize(80, 60))
            .isNull());
}
