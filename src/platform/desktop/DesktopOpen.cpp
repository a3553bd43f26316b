/*
 * Three checked routes to QDesktopServices::openUrl: an address must be valid, a program file must
 * exist as a file, and a user's native path must be a regular file and is turned into a
 * percent-encoded file URI through GLib.
 */
#include "platform/desktop/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <glib.h>
#include <sys/stat.h>

namespace desktop {

bool openUrl(const QUrl& url) {
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool openLocalFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openUserFile(const QByteArray& nativePath) {
    struct stat info {};
    if (::stat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    gchar* uri = g_filename_to_uri(nativePath.constData(), nullptr, nullptr);
    if (!uri)
        return false;
    // StrictMode takes GLib's escaped bytes as they are, so a URI Qt finds malformed leaves the
    // url invalid and nothing opens.
    const QUrl url = QUrl::fromEncoded(QByteArray(uri), QUrl::StrictMode);
    g_free(uri);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace desktop
