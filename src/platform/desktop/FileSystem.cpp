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
QByteArray homeTrash() {
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    for (const char* sub : {"/files", "/info"})
        if (QDir().mkpath(trash + QLatin1String(sub)))
            QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFile::encodeName(trash);
}

// A trash folder of ours: a real folder (no link) owned by us, with its two sub-folders.
bool isOwnTrash(const QByteArray& trash) {
    struct stat info {};
    if (::lstat(trash.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return false;
    for (const char* sub : {"/files", "/info"}) {
        const QByteArray path = trash + sub;
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
    }
    return true;
}

// The top directory (mount point) of the file system an entry is on: the last folder
// upwards that is still on its device.
QByteArray topDirOf(const QByteArray& nativePath, dev_t device) {
    QByteArray top = folderOf(nativePath);
    while (top.size() > 1 && top.endsWith('/'))
        top.chop(1);
    for (;;) {
        if (top == "/")
            return top;
        QByteArray parent = folderOf(top);
        while (parent.size() > 1 && parent.endsWith('/'))
            parent.chop(1);
        struct stat info {};
        if (parent.isEmpty() || ::stat(parent.constData(), &info) != 0 || info.st_dev != device)
            return top;
        top = parent;
    }
}

// The trash of the top directory: the shared $topdir/.Trash/$uid when the administrator
// made .Trash (a real folder with the sticky bit), else our own $topdir/.Trash-$uid.
QByteArray topDirTrash(const QByteArray& topDir) {
    const QByteArray base = topDir == "/" ? QByteArray() : topDir;
    const QByteArray uid = QByteArray::number(::getuid());
    struct stat info {};
    const QByteArray shared = base + "/.Trash";
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + '/' + uid;
        if ((::mkdir(mine.constData(), 0700) == 0 || errno == EEXIST) && isOwnTrash(mine))
            return mine;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if ((::mkdir(own.constData(), 0700) == 0 || errno == EEXIST) && isOwnTrash(own))
        return own;
    return QByteArray();
}

// Moves an entry into a trash folder as the freedesktop.org trash asks: the info file is
// written first under a free name (O_EXCL reserves it), then the entry moves under the same
// name. Path holds the original bytes percent-encoded, so every name (a "%", a line break,
// bytes that are not UTF-8) is restored as it was; in a top-directory trash it is relative
// to that directory.
bool moveIntoTrash(const QByteArray& nativePath, const QByteArray& trash,
                   const QByteArray& recordedPath) {
    const QByteArray base = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    g_autofree gchar* escaped = g_uri_escape_bytes(
        reinterpret_cast<const guint8*>(recordedPath.constData()), gsize(recordedPath.size()), "/");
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

// QFile::moveToTrash (Qt 6.4) writes Path unescaped, so a "%" or a line break in a name
// gives a record that restores elsewhere or cannot be read; the trash is written here.
bool moveToTrash(const QByteArray& nativePath) {
    if (nativePath.isEmpty() || !nativePath.startsWith('/'))
        return false;
    struct stat item {};
    if (::lstat(nativePath.constData(), &item) != 0)
        return false;
    const QByteArray home = homeTrash();
    struct stat homeInfo {};
    if (::stat(home.constData(), &homeInfo) == 0 && homeInfo.st_dev == item.st_dev)
        return moveIntoTrash(nativePath, home, nativePath);
    // Another file system (a second disk, a card): its own trash, so nothing is copied.
    const QByteArray topDir = topDirOf(nativePath, item.st_dev);
    const QByteArray trash = topDirTrash(topDir);
    if (trash.isEmpty())
        return false;
    const QByteArray relative =
        topDir == "/" ? nativePath.mid(1) : nativePath.mid(topDir.size() + 1);
    return moveIntoTrash(nativePath, trash, relative);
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
