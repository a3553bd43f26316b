/*
 * Prepares a hidden file beside a recording for a repair, and later swaps that file over the
 * original. The constructor only derives the copy's name. create() makes the empty file and arms
 * the destructor, which removes the copy while m_created is set. replaceOriginal() copies the
 * original's permissions and modification time onto the copy, syncs it, renames it over the
 * original and disarms the destructor.
 */
#include "platform/recovery/RepairCopy.h"

#include "platform/recovery/RecoveryFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

using RecoveryFiles::existsAtAll;
using RecoveryFiles::isRegularFile;
using RecoveryFiles::syncToDisk;

RepairCopy::RepairCopy(const QString& original) : m_original(original) {
    const QFileInfo info(original);
    // For "/videos/clip.mp4" the copy is "/videos/.clip.mp4.repair"; being in the same folder
    // keeps the later rename on one file system.
    m_copy = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".repair");
}

RepairCopy::~RepairCopy() {
    if (m_created)
        QFile::remove(m_copy);
}

bool RepairCopy::create(QString* error) {
    if (existsAtAll(m_copy) && !isRegularFile(m_copy)) {
        *error = QStringLiteral("%1 is in the way").arg(m_copy);
        return false;
    }
    // A stale regular copy is removed first, and O_EXCL then fails rather than reuse anything
    // created at that name in between.
    QFile::remove(m_copy);
    const int fd = ::open(QFile::encodeName(m_copy).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(m_copy, QString::fromLocal8Bit(g_strerror(errno)));
        return false;
    }
    ::close(fd);
    m_created = true;
    return true;
}

bool RepairCopy::replaceOriginal(QString* error) {
    QFile copied(m_copy);
    copied.setPermissions(QFile::permissions(m_original));
    // setFileTime needs an open file; if the open fails, the copy keeps its own time.
    if (copied.open(QIODevice::ReadWrite)) {
        copied.setFileTime(QFileInfo(m_original).lastModified(), QFileDevice::FileModificationTime);
        copied.close();
    }
    if (!syncToDisk(m_copy) || ::rename(QFile::encodeName(m_copy).constData(),
                                        QFile::encodeName(m_original).constData()) != 0) {
        *error = QStringLiteral("cannot replace %1").arg(m_original);
        // m_created stays set here, so the destructor removes the copy and the original is left as
        // it was.
        return false;
    }
    m_created = false;
    return true;
}
