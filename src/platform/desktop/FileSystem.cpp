#include "platform/desktop/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

bool isPlainEntryName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(u'/') && !name.contains(QChar(0));
}

bool renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing target, so
    // files move without a window; folders are checked first.
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        if (::link(from.constData(), to.constData()) != 0)
            return false;
        return ::unlink(from.constData()) == 0;
    }
    if (exists(to))
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

bool moveToTrash(const QByteArray& nativePath) {
    const QString path = QFile::decodeName(nativePath);
    // A name that does not survive the way through QString is not touched: the trash
    // would look for another file.
    if (QFile::encodeName(path) != nativePath || !exists(nativePath))
        return false;
    // Without the user's data folder QFile::moveToTrash puts a "files" folder into the
    // working directory; the home trash is made first, private, as the desktop makes it.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    for (const char* sub : {"/files", "/info"})
        if (QDir().mkpath(trash + QLatin1String(sub)))
            QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFile::moveToTrash(path);
}

bool removeFolderForGood(const QByteArray& nativePath) {
    struct stat info {};
    if (::lstat(nativePath.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return ::unlink(nativePath.constData()) == 0;
    if (!S_ISDIR(info.st_mode))
        return false;
    const QString path = QFile::decodeName(nativePath);
    if (QFile::encodeName(path) != nativePath)
        return false;
    return QDir(path).removeRecursively();
}

bool exists(const QByteArray& nativePath) {
    struct stat info {};
    return ::lstat(nativePath.constData(), &info) == 0;
}

bool isRegularFile(const QByteArray& nativePath) {
    struct stat info {};
    return ::stat(nativePath.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const QByteArray& nativePath) {
    struct stat info {};
    return ::stat(nativePath.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QByteArray folderOf(const QByteArray& nativePath) {
    const int slash = nativePath.lastIndexOf('/');
    return slash < 0 ? QByteArray() : nativePath.left(slash + 1);
}

} // namespace desktop
