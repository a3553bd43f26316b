#include "platform/desktop/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <glib.h>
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

namespace {

// The home trash folder ($XDG_DATA_HOME/Trash), made private as the desktop makes it.
QString homeTrash() {
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    for (const char* sub : {"/files", "/info"})
        if (QDir().mkpath(trash + QLatin1String(sub)))
            QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return trash;
}

// Writes the info file under a free name (O_EXCL reserves it) and then moves the item, as
// the freedesktop.org trash asks: Path holds the original bytes percent-encoded, so a name
// that is not UTF-8 is restored as it was. Only the home trash: an item on another file
// system fails (EXDEV) and stays where it is.
bool moveBytesToHomeTrash(const QByteArray& nativePath) {
    const QByteArray trash = QFile::encodeName(homeTrash());
    const QByteArray base = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    g_autofree gchar* escaped = g_uri_escape_bytes(
        reinterpret_cast<const guint8*>(nativePath.constData()), gsize(nativePath.size()), "/");
    const QByteArray info = QByteArray("[Trash Info]\nPath=") + escaped + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() +
                            '\n';
    for (int n = 1; n < 1000; ++n) {
        const QByteArray name = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray infoPath = trash + "/info/" + name + ".trashinfo";
        if (exists(trash + "/files/" + name))
            continue;
        const int fd = ::open(infoPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        const bool closed = ::close(fd) == 0;
        if (written && closed && renameNoReplace(nativePath, trash + "/files/" + name))
            return true;
        ::unlink(infoPath.constData());
        return false;
    }
    return false;
}

} // namespace

bool moveToTrash(const QByteArray& nativePath) {
    if (nativePath.isEmpty() || !exists(nativePath))
        return false;
    const QString path = QFile::decodeName(nativePath);
    // QFile carries only names that survive the way through QString; the others would make
    // it look for another file.
    if (QFile::encodeName(path) != nativePath)
        return moveBytesToHomeTrash(nativePath);
    // Without the user's data folder QFile::moveToTrash puts a "files" folder into the
    // working directory; the home trash is made first.
    homeTrash();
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

QByteArray fileUri(const QByteArray& nativePath) {
    g_autofree gchar* uri = g_filename_to_uri(nativePath.constData(), nullptr, nullptr);
    return uri ? QByteArray(uri) : QByteArray();
}

} // namespace desktop
