/*
 * Checks names with lstat, so a link is judged as itself and never followed, and flushes a file's
 * data through fsync on a descriptor opened only for that.
 */
#include "platform/recovery/RecoveryFiles.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecoveryFiles {

bool isRegularFile(const QString& file) {
    struct stat info;
    return ::lstat(QFile::encodeName(file).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool existsAtAll(const QString& file) {
    struct stat info;
    return ::lstat(QFile::encodeName(file).constData(), &info) == 0;
}

bool syncToDisk(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only fsync's result decides the answer; the descriptor is closed either way.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace RecoveryFiles
