#include "platform/desktop/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>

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

} // namespace desktop
