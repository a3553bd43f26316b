#include "platform/recovery/RecoveryJournal.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <unistd.h>

namespace {

const QString entrySuffix = QStringLiteral(".journal");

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
        QFile file(item.entryFile);
        // An entry is a few hundred bytes; anything far larger is not one.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
            item.damaged = true;
            item.error = QStringLiteral("unreadable");
        } else if (!JournalEntry::fromJson(file.readAll(), &item.entry, &item.error)) {
            item.damaged = true;
        } else if (isRunning(item.entry)) {
            continue;
        }
        found << item;
    }
    return found;
}

void RecoveryJournal::setAside(const QString& entryFile) const {
    const QString aside = entryFile + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(entryFile, aside))
        QFile::remove(entryFile);
}
