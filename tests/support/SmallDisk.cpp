/*
 * Mounts a tmpfs over a folder for the object's life, reads its free bytes through statvfs, and
 * fills it down to a chosen remainder by writing 64 KiB blocks.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <sys/mount.h>
#include <sys/statvfs.h>

SmallDisk::SmallDisk(const QString& folder, const char* options)
    : m_folder(QFile::encodeName(folder)) {
    QDir().mkpath(folder);
    m_ok = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
}

SmallDisk::~SmallDisk() {
    if (m_ok)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

qint64 SmallDisk::room() const {
    struct statvfs stats {};
    if (::statvfs(m_folder.constData(), &stats) != 0)
        return -1;
    return qint64(stats.f_bfree) * qint64(stats.f_frsize);
}

bool SmallDisk::fill(const QString& file, qint64 room) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'x');
    // With room 0 the loop runs until a write or flush fails and then returns true. Otherwise it
    // writes free minus room bytes: with 16 MiB free and room 1 MiB, that is 240 full blocks.
    for (qint64 left = this->room() - room; left > 0 || room == 0; left -= block.size()) {
        const qint64 size = room == 0 ? block.size() : qMin<qint64>(left, block.size());
        if (out.write(block.constData(), size) != size || !out.flush())
            return room == 0;
    }
    return true;
}
