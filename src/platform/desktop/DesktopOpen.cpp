#include "platform/desktop/DesktopOpen.h"
#include "platform/desktop/FileSystem.h"

#include <QDesktopServices>
#include <QFileInfo>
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
    const QByteArray uri = fileUri(nativePath);
    if (uri.isEmpty())
        return false;
    const QUrl url = QUrl::fromEncoded(uri, QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace desktop
