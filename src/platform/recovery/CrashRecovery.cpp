#include "platform/recovery/CrashRecovery.h"

#include "platform/capture/output/Containers.h"
#include "platform/capture/output/Reencoder.h"
#include "platform/recovery/RecordingRepair.h"
#include "platform/recovery/RecoveryFiles.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using RecoveryFiles::existsAtAll;
using RecoveryFiles::isRegularFile;
using RecoveryFiles::syncToDisk;

// Renames without replacing: link() fails on an existing name, where rename() would replace it.
bool renameToFree(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    return ::unlink(QFile::encodeName(from).constData()) == 0;
}

} // namespace

CrashRecovery::CrashRecovery(const QString& journalFolder, const CaptureSettings& settings,
                             const QString& storageRoot)
    : m_journal(journalFolder), m_settings(settings) {
    const QString root = QDir::cleanPath(storageRoot);
    if (QDir::isAbsolutePath(root) && root != QLatin1String("/"))
        m_storageRoot = root;
}

CrashRecovery::Place CrashRecovery::placeOf(const JournalEntry& entry) const {
    // An entry of an earlier version noted no root: it was written under the root of now or
    // it is of no use.
    const QString root = entry.root.isEmpty() ? m_storageRoot : entry.root;
    if (m_storageRoot.isEmpty() || root != m_storageRoot)
        return Place::OtherRoot;
    const QString folder = QFileInfo(entry.finalName).path();
    if (!JournalEntry::isBelow(folder, root))
        return Place::Outside;
    // A folder on the way may have become a link since: the names must lead below the root
    // as the links stand now. A folder that is gone holds nothing to touch.
    if (!existsAtAll(folder))
        return Place::Inside;
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realRoot.isEmpty() || realFolder.isEmpty() || !JournalEntry::isBelow(realFolder, realRoot))
        return Place::Outside;
    return Place::Inside;
}

QList<RecoveredRecording> CrashRecovery::run(const std::function<bool()>& cancelled) {
    m_cancelled = cancelled;
    QList<RecoveredRecording> results;
    for (const RecoveryJournal::Found& found : m_journal.abandoned()) {
        if (m_cancelled && m_cancelled())
            break;
        if (found.damaged) {
            // Nothing in it can be trusted to name a file: it is only put aside.
            emit log(QStringLiteral("recovery: journal entry %1 is damaged (%2); set aside")
                         .arg(found.entryFile, found.error));
            m_journal.setAside(found.entryFile);
            continue;
        }
        switch (placeOf(found.entry)) {
        case Place::OtherRoot:
            emit log(QStringLiteral("recovery: journal entry %1 was written under another "
                                    "storage root (%2); left for a start with that root")
                         .arg(found.entryFile, found.entry.root));
            continue;
        case Place::Outside:
            emit log(QStringLiteral("recovery: journal entry %1 names files outside its storage "
                                    "root; set aside")
                         .arg(found.entryFile));
            m_journal.setAside(found.entryFile);
            continue;
        case Place::Inside:
            break;
        }
        if (handle(found.entry, &results))
            m_journal.remove(found.entryFile);
    }
    return results;
}

bool CrashRecovery::handle(const JournalEntry& entry, QList<RecoveredRecording>* results) {
    const QString& raw = entry.file;
    const QString& finalName = entry.finalName;
    if (!entry.needsSecondPass())
        return recoverFile(finalName, results);
    if (existsAtAll(raw)) {
        // The first pass, cut off or finished: repaired when need be, then compressed.
        QString error;
        const RecordingRepair::Outcome outcome =
            isRegularFile(raw) ? RecordingRepair::repair(raw, &error, m_cancelled)
                               : RecordingRepair::Outcome::Failed;
        if (m_cancelled && m_cancelled())
            return false;
        if (outcome == RecordingRepair::Outcome::Failed) {
            emit log(QStringLiteral("recovery: %1 cannot be repaired: %2").arg(raw, error));
            results->append({RecoveredRecording::Outcome::NotRepaired, raw, error});
            return true;
        }
        return compress(entry, results);
    }
    // No first pass: a second pass that had finished (and removed it) just before the end,
    // or a recording whose files are gone.
    return recoverFile(finalName, results);
}

bool CrashRecovery::recoverFile(const QString& file, QList<RecoveredRecording>* results) {
    if (!existsAtAll(file)) {
        emit log(QStringLiteral("recovery: %1 no longer exists").arg(file));
        return true;
    }
    QString error;
    const RecordingRepair::Outcome outcome =
        isRegularFile(file) ? RecordingRepair::repair(file, &error, m_cancelled)
                            : RecordingRepair::Outcome::Failed;
    if (m_cancelled && m_cancelled())
        return false;
    switch (outcome) {
    case RecordingRepair::Outcome::Complete:
        // Finished just before the end: nothing was lost, and there is nothing to tell.
        break;
    case RecordingRepair::Outcome::Repaired:
        emit log(QStringLiteral("recovery: %1 repaired").arg(file));
        results->append({RecoveredRecording::Outcome::Recovered, file, QString()});
        break;
    case RecordingRepair::Outcome::Failed:
        if (error.isEmpty())
            error = QStringLiteral("not a regular file");
        emit log(QStringLiteral("recovery: %1 cannot be repaired: %2").arg(file, error));
        results->append({RecoveredRecording::Outcome::NotRepaired, file, error});
        break;
    }
    return true;
}

bool CrashRecovery::compress(const JournalEntry& entry, QList<RecoveredRecording>* results) {
    const QString& raw = entry.file;
    const QString& finalName = entry.finalName;
    // Written beside the final name and put in its place once complete: a partial file of the
    // interrupted pass there is replaced only by a finished one.
    const QFileInfo target(finalName);
    const QString copy =
        target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".recovering");
    QString error;
    if (existsAtAll(copy) && !isRegularFile(copy))
        error = QStringLiteral("%1 is in the way").arg(copy);
    else if (existsAtAll(finalName) && !isRegularFile(finalName))
        error = QStringLiteral("%1 is not a regular file").arg(finalName);
    bool done = false;
    if (error.isEmpty()) {
        QFile::remove(copy); // our own, left by a recovery that was itself cut off
        done = runSecondPass(entry, copy, &error);
    }
    if (m_cancelled && m_cancelled()) {
        QFile::remove(copy);
        return false;
    }
    if (done) {
        // The compressed file must hold all of the first pass before the first pass goes.
        QString reason;
        const qint64 source = RecordingRepair::statedDuration(raw, &reason);
        const qint64 result = RecordingRepair::statedDuration(copy, &reason);
        done = source > 0 && result + 200 * GST_MSECOND >= source && syncToDisk(copy) &&
               ::rename(QFile::encodeName(copy).constData(),
                        QFile::encodeName(finalName).constData()) == 0;
        if (!done)
            error = reason.isEmpty() ? QStringLiteral("the compressed file is incomplete") : reason;
    }
    if (done) {
        QFile::remove(raw);
        emit log(QStringLiteral("recovery: %1 compressed into %2").arg(raw, finalName));
        results->append({RecoveredRecording::Outcome::Recovered, finalName, QString()});
        return true;
    }
    QFile::remove(copy);
    emit log(QStringLiteral("recovery: second pass of %1 failed: %2").arg(raw, error));
    // The first pass is complete and plays: it takes the final name (in its own container's
    // extension) when that is free, as after a second pass that fails while the program runs.
    const QString kept =
        target.path() + u'/' + target.completeBaseName() + u'.' + QFileInfo(raw).suffix();
    if (kept != raw && !existsAtAll(kept) && renameToFree(raw, kept)) {
        results->append({RecoveredRecording::Outcome::Recovered, kept, QString()});
        return true;
    }
    results->append({RecoveredRecording::Outcome::Recovered, raw, QString()});
    return true;
}

bool CrashRecovery::runSecondPass(const JournalEntry& entry, const QString& destination,
                                  QString* error) {
    // As the recording was started, whatever was changed since; an entry of an earlier
    // version did not note it, and the settings of now stand in.
    CaptureSettings settings =
        entry.compression ? entry.compression->appliedTo(m_settings) : m_settings;
    settings.RecordingMethod = Containers::fromExtension(
        QFileInfo(destination.chopped(QStringLiteral(".recovering").size())).suffix());
    Reencoder reencoder;
    reencoder.setKeepSource(true);
    connect(&reencoder, &Reencoder::log, this, &CrashRecovery::log);
    QEventLoop loop;
    bool success = false;
    connect(&reencoder, &Reencoder::completed, &loop, [&](const QString&, const QString&, bool ok) {
        success = ok;
        loop.quit();
    });
    if (!reencoder.start(entry.file, destination, RecordingFormat::secondPass(settings), settings,
                         error))
        return false;
    QTimer cancel;
    cancel.setInterval(200);
    connect(&cancel, &QTimer::timeout, &reencoder, [&] {
        if (m_cancelled && m_cancelled())
            reencoder.cancel();
    });
    cancel.start();
    loop.exec();
    if (!success && error && error->isEmpty())
        *error = QStringLiteral("the second pass failed");
    return success;
}
