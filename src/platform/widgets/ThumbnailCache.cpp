/*
 * Reads and writes the desktop's shared thumbnail folder. Every entry's path comes from
 * cacheFile(): the MD5 hex of the URI, under a size folder of cacheRoot(). lookUp() and
 * knownFailure() read entries through readIfValid(), which keeps a PNG only when its stored URI
 * and modification time match. store() and storeFailure() write entries through writePng().
 * Nothing is kept between calls.
 */
#include "platform/widgets/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>
#include <glib.h>

namespace thumbcache {

namespace {

// The edge of the "normal" size folder; store() scales larger pictures down to fit it.
constexpr int kNormalSize = 128;

bool ensurePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    // The cache holds pictures of the user's files: the folders are the user's alone.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QImage readIfValid(const QString& file, const QByteArray& uri, qint64 mtime) {
    // Only a regular file: a FIFO planted in the cache would block the loader thread for good.
    if (!QFileInfo(file).isFile())
        return QImage();
    QImageReader reader(file, "png");
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // A file whose URI text differs or is missing is not used.
    if (image.text(QStringLiteral("Thumb::URI")).toUtf8() != uri)
        return QImage();
    bool ok = false;
    const qint64 stored = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
    // A missing or unparsable MTime counts as a mismatch; a changed file has a new mtime, which
    // makes its old entry stale.
    if (!ok || stored != mtime)
        return QImage();
    return image;
}

bool writePng(const QImage& image, const QString& sizeFolder, const QByteArray& uri) {
    const QString folder = cacheRoot() + u'/' + sizeFolder;
    if (!ensurePrivateFolder(folder))
        return false;
    // Written beside its place and renamed over it, so a reader never sees half a file; no
    // sync to disk: a cache entry lost in a crash is only made again.
    const QString target = cacheFile(uri, sizeFolder);
    // QTemporaryFile replaces the six X's with a unique suffix, in the same folder, so the rename
    // stays within one file system.
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QImageWriter writer(&file, "png");
    // The image's texts are handed to the writer so they are stored in the PNG, where
    // readIfValid() reads them back.
    for (const QString& key : image.textKeys())
        writer.setText(key, image.text(key));
    // Each failure returns with auto-removal still on, so the temporary file is deleted.
    if (!writer.write(image) || !file.flush())
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(),
                 QFile::encodeName(target).constData()) != 0)
        return false;
    // After the rename the temporary name no longer exists; auto-removal is switched off so
    // nothing is deleted at that name.
    file.setAutoRemove(false);
    return true;
}

} // namespace

QByteArray fileUri(const QByteArray& nativePath) {
    gchar* uri = g_filename_to_uri(nativePath.constData(), nullptr, nullptr);
    if (!uri)
        return QByteArray();
    QByteArray result(uri);
    g_free(uri);
    return result;
}

QString cacheRoot() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME such as "cache" is ignored, which gives ~/.cache/thumbnails.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

QString cacheFile(const QByteArray& uri, const QString& sizeFolder) {
    // The hex digest is 32 characters, so an entry is "normal/<32 hex digits>.png".
    const QByteArray md5 = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex();
    return cacheRoot() + u'/' + sizeFolder + u'/' + QString::fromLatin1(md5) +
           QStringLiteral(".png");
}

QImage lookUp(const QByteArray& uri, qint64 mtime) {
    for (const char* size : {"normal", "large"}) {
        QImage image = readIfValid(cacheFile(uri, QLatin1String(size)), uri, mtime);
        if (!image.isNull())
            return image;
    }
    return QImage();
}

bool knownFailure(const QByteArray& uri, qint64 mtime) {
    return !readIfValid(cacheFile(uri, QStringLiteral("fail/kavori")), uri, mtime).isNull();
}

bool store(const QImage& image, const QByteArray& uri, qint64 mtime, qint64 size) {
    if (image.isNull() || uri.isEmpty())
        return false;
    QImage thumb = image;
    // 640 x 480 becomes 128 x 96; a picture already within 128 x 128 keeps its size.
    if (thumb.width() > kNormalSize || thumb.height() > kNormalSize)
        thumb =
            thumb.scaled(kNormalSize, kNormalSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    thumb.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    thumb.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    thumb.setText(QStringLiteral("Thumb::Size"), QString::number(size));
    thumb.setText(QStringLiteral("Software"), QStringLiteral("Kavori"));
    return writePng(thumb, QStringLiteral("normal"), uri);
}

bool storeFailure(const QByteArray& uri, qint64 mtime) {
    if (uri.isEmpty())
        return false;
    // A 1 x 1 transparent image only carries the texts that readIfValid() checks.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    mark.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    mark.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    mark.setText(QStringLiteral("Software"), QStringLiteral("Kavori"));
    return writePng(mark, QStringLiteral("fail/kavori"), uri);
}

bool isInsideCache(const QByteArray& nativePath) {
    // The trailing slash keeps a sibling folder such as "thumbnails-old" from counting as inside.
    const QByteArray root = QFile::encodeName(cacheRoot()) + '/';
    return nativePath.startsWith(root);
}

} // namespace thumbcache
