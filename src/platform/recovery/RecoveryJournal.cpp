#include "platform/recovery/RecoveryJournal.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString entrySuffix = QStringLiteral(".journal");
// An entry is a few hundred bytes; anything far larger is not one.
constexpr qint64 maxEntrySize = 64 * 1024;

// The start time of a process in clock ticks since boot, field 22 of /proc/<pid>/stat (after
// the command name, which is in parentheses and may hold spaces).
QByteArray processStartOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields after the name start at field 3.
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

QByteArray bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

} // namespace

// An open entry file with an exclusive flock on it. flock, unlike a POSIX record lock, is
// held by the open file, so two threads of one process exclude each other as two processes
// do; the kernel drops it when the process ends, however it ends.
class RecoveryJournal::Claim {
public:
    explicit Claim(int fd) : m_fd(fd) {}
    ~Claim() { ::close(m_fd); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    int m_fd;
};

QString RecoveryJournal::defaultFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/kavori"));
}

RecoveryJournal::RecoveryJournal(QString folder) : m_folder(std::move(folder)) {}

QString RecoveryJournal::write(JournalEntry entry, QString* error, const QString& replacing) const {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QString();
    };
    if (!isEnabled())
        return fail(QStringLiteral("no journal"));
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("cannot create %1").arg(m_folder));
    QFile::setPermissions(m_folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    entry.pid = ::getpid();
    entry.processStart = processStartOf(entry.pid);
    entry.bootId = bootId();
    QString name = replacing;
    if (name.isEmpty()) {
        static QAtomicInteger<quint32> serial;
        name = QStringLiteral("%1/%2-%3-%4%5")
                   .arg(m_folder)
                   .arg(entry.pid)
                   .arg(QDateTime::currentMSecsSinceEpoch())
                   .arg(serial.fetchAndAddRelaxed(1))
                   .arg(entrySuffix);
    }
    // Written beside its name and renamed onto it: a power cut leaves the old entry or the
    // new one, never half of one.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toJson()) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(name, file.errorString()));
    return name;
}

void RecoveryJournal::remove(const QString& entryFile) const {
    if (!entryFile.isEmpty())
        QFile::remove(entryFile);
}

bool RecoveryJournal::isRunning(const JournalEntry& entry) {
    if (entry.bootId != bootId())
        return false; // every process of an earlier boot is gone
    const QByteArray start = processStartOf(entry.pid);
    return !start.isEmpty() && start == entry.processStart;
}

QList<RecoveryJournal::Found> RecoveryJournal::abandoned() const {
    QList<Found> found;
    if (!isEnabled())
        return found;
    const QDir dir(m_folder);
    const QStringList names = dir.entryList({QStringLiteral("*") + entrySuffix},
                                            QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        Found item;
        item.entryFile = dir.filePath(name);
        const QByteArray path = QFile::encodeName(item.entryFile);
        // Non-blocking: a name that became a pipe meanwhile must not hang the open.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT)
                continue; // finished meanwhile
            item.damaged = true;
            item.error = QStringLiteral("unreadable");
            found << item;
            continue;
        }
        item.claim = std::make_shared<const Claim>(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue; // another caller's
        // The lock holds the file that was opened; the name must still be that file, not
        // gone (the other caller finished it and let go) nor put aside.
        struct stat opened, named;
        if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
            continue;
        QFile file;
        if (!S_ISREG(opened.st_mode) || opened.st_size > maxEntrySize ||
            !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            item.damaged = true;
            item.error = QStringLiteral("unreadable");
        } else if (!JournalEntry::fromJson(file.read(maxEntrySize + 1), &item.entry, &item.error)) {
            item.damaged = true;
        } else if (isRunning(item.entry)) {
            continue;
        }
        found << item;
    }
    return found;
}

void RecoveryJournal::setAside(const QString& entryFile) const {
    // rename() replaces an older entry put aside under that name in one step; an entry that
    // is gone already (put aside by another instance) stays gone.
    const QByteArray from = QFile::encodeName(entryFile);
    const QByteArray aside = QFile::encodeName(entryFile + QStringLiteral(".damaged"));
    if (::rename(from.constData(), aside.constData()) != 0 && errno != ENOENT)
        ::unlink(from.constData());
}
