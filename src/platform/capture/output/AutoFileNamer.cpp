/*
 * Picks unused file names in a folder, either from a per-folder counter, a millisecond time stamp
 * or a recording date. Each name handed out stays in m_reserved until release(), and every step
 * runs under m_mutex, so two callers never get the same name. A name also counts as taken when a
 * file with the same base name and any capture extension exists or is reserved. Counters are
 * cached per folder, prefix and extension, seeded from the highest number already on disk, and
 * dropped by resetCounters().
 */
#include "platform/capture/output/AutoFileNamer.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

AutoFileNamer::AutoFileNamer(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

QString AutoFileNamer::safePrefix(const QString& prefix) {
    QString safe = prefix;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Slashes become underscores and NULs are removed, so the prefix stays a plain part of the
    // name.
    safe.remove(QChar(0));
    return safe;
}

bool AutoFileNamer::isAbsoluteFolder(const QString& folder) {
    return !folder.isEmpty() && QDir::isAbsolutePath(folder);
}

bool AutoFileNamer::taken(const QString& fileName) const {
    // The kinds of file a capture writes, and that the thumbnail view pairs by base name.
    static const char* const captureExtensions[] = {"avi", "asf", "wmv", "mpg",
                                                    "mp4", "mkv", "jpg", "bmp"};
    if (m_reserved.contains(fileName) || QFileInfo::exists(fileName))
        return true;
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The base keeps its trailing dot. Example: "/v/a.jpg" gives "/v/a."; a dot that comes before
    // the last slash is ignored, so "/v.d/a" gives "/v.d/a.".
    const QString base = dot > slash ? fileName.left(dot + 1) : fileName + QLatin1Char('.');
    for (const char* extension : captureExtensions) {
        const QString sibling = base + QLatin1String(extension);
        if (m_reserved.contains(sibling) || QFileInfo::exists(sibling))
            return true;
    }
    return false;
}

qint64 AutoFileNamer::highestCounter(const QString& folder, const QString& prefix) const {
    qint64 highest = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(prefix))
            continue;
        // The counter is the run of ASCII digits just before the first dot after the prefix.
        const int dot = name.indexOf(QLatin1Char('.'), prefix.size());
        if (dot < 0)
            continue;
        int start = dot;
        while (start > prefix.size() && name.at(start - 1).isDigit() &&
               name.at(start - 1).unicode() < 128)
            --start;
        // Runs shorter than six digits are ignored. Example: with prefix "cap", "cap000042.jpg"
        // gives 42 while "cap42.jpg" gives nothing.
        if (dot - start < 6)
            continue;
        bool ok = false;
        const qint64 value = name.mid(start, dot - start).toLongLong(&ok);
        if (ok && value > highest)
            highest = value;
    }
    return highest;
}

QString AutoFileNamer::next(const QString& folder, const QString& prefix, TAutoFileName mode,
                            const QString& extension) {
    if (!isAbsoluteFolder(folder))
        return QString();
    QMutexLocker lock(&m_mutex);
    const QString safe = safePrefix(prefix);
    const QString suffix = QLatin1Char('.') + extension;
    QString name;
    if (mode == fn_Sequential) {
        // QChar(1) separates the three parts of the key.
        const QString key = folder + QChar(1) + safe + QChar(1) + extension;
        auto it = m_nextCounter.find(key);
        if (it == m_nextCounter.end())
            it = m_nextCounter.insert(key, highestCounter(folder, safe) + 1);
        do {
            // The folder is joined with no separator added; the counter is zero-padded to six
            // digits.
            name = folder + safe + QStringLiteral("%1").arg(it.value(), 6, 10, QLatin1Char('0')) +
                   suffix;
            // The counter moves past every name tried, taken or not.
            ++it.value();
        } while (taken(name));
    } else {
        QDateTime stamp = m_clock();
        for (;;) {
            name = folder + safe + stamp.toString(QStringLiteral("yyMMdd_HHmmss_zzz")) + suffix;
            if (!taken(name))
                break;
            // On a collision the stamp steps by 1 ms, e.g. _123 becomes _124.
            stamp = stamp.addMSecs(1);
        }
    }
    m_reserved.insert(name);
    return name;
}

QString AutoFileNamer::nextByRecordingDate(const QString& folder, const QString& prefix,
                                           const QDateTime& recorded, const QString& extension) {
    if (!isAbsoluteFolder(folder))
        return QString();
    return reserveFree(folder + safePrefix(prefix) +
                       recorded.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('.') +
                       extension);
}

QString AutoFileNamer::reserveFree(const QString& wanted) {
    QMutexLocker lock(&m_mutex);
    const QFileInfo info(wanted);
    // Example: "/v/a.b.mp4" gives stem "/v/a.b", and the next name tried is "/v/a.b_2.mp4".
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = wanted;
    for (int n = 2; taken(name); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + suffix;
    m_reserved.insert(name);
    return name;
}

void AutoFileNamer::release(const QString& fileName) {
    QMutexLocker lock(&m_mutex);
    // After release a written file still blocks the name through its presence on disk.
    m_reserved.remove(fileName);
}

void AutoFileNamer::resetCounters() {
    QMutexLocker lock(&m_mutex);
    m_nextCounter.clear();
}
