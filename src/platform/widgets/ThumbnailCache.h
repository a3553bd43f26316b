#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails, freedesktop.org
// naming): a thumbnail of a file is the PNG "<md5 of the file's URI>.png" in "normal"
// (at most 128 x 128) or "large" (256 x 256), valid while its Thumb::URI and Thumb::MTime
// texts match the file. File managers and Kavori reuse each other's thumbnails this way.
// Pictures that cannot be decoded are remembered under "fail/kavori", so they are not
// decoded again until they change.
//
// Paths are native file-name bytes, so names that are not valid UTF-8 work too. Any
// thread: nothing here keeps state.
namespace thumbcache {

// The file's URI as the desktop spells it (GLib's g_filename_to_uri, percent-encoded);
// empty for a relative path.
QByteArray fileUri(const QByteArray& nativePath);

// The cache folder ($XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails).
QString cacheRoot();

// The cache file of an URI in a size folder ("normal", "large", "fail/kavori").
QString cacheFile(const QByteArray& uri, const QString& sizeFolder);

// A valid cached thumbnail of the file (normal first, then large); null when none.
QImage lookUp(const QByteArray& uri, qint64 mtime);

// True when a failure entry of this file and modification time exists.
bool knownFailure(const QByteArray& uri, qint64 mtime);

// Stores a thumbnail (scaled to fit 128 x 128 when larger) with its Thumb:: texts, written
// to a temporary file and renamed, readable by the user only. False when it cannot.
bool store(const QImage& image, const QByteArray& uri, qint64 mtime, qint64 size);

// Remembers that the file cannot be decoded.
bool storeFailure(const QByteArray& uri, qint64 mtime);

// Files inside the cache are never thumbnailed into it.
bool isInsideCache(const QByteArray& nativePath);

} // namespace thumbcache
