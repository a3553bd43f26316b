#pragma once

#include "platform/capture/settings/CaptureSettings.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <functional>

// The automatic names of recordings and snapshots:
//   fn_DateTime:   folder + prefix + "yymmdd_hhmmss_zzz" + "." + extension
//   fn_Sequential: folder + prefix + counter of at least six digits + "." + extension, the
//                  first of a run one above the highest such counter of a file in the folder
//                  that begins with the prefix, each later one the next.
// A name is free only when no capture file of its base name (a video, its poster, a picture)
// exists or was handed out and not yet written: a recording's poster must never replace a
// picture, and a picture beside a video of the same base name would pass for its poster. A
// date and time name that is not free moves on by a millisecond, a counter to the next
// number. Names are made only in an absolute folder. Thread-safe (snapshots are named on the
// writer thread).
class AutoFileNamer {
public:
    using Clock = std::function<QDateTime()>;
    explicit AutoFileNamer(Clock clock = {});

    // folder ends in "/". A "/" in the prefix would leave the folder; it becomes "_". Empty
    // when the folder is not absolute.
    QString next(const QString& folder, const QString& prefix, TAutoFileName mode,
                 const QString& extension);

    // A name by when a tape's scene was recorded: folder + prefix + "yyyyMMdd_HHmmss" + "." +
    // extension; a name that is not free takes "_2", "_3" ... before its extension, since
    // moving the time on would misstate it. Empty when the folder is not absolute.
    QString nextByRecordingDate(const QString& folder, const QString& prefix,
                                const QDateTime& recorded, const QString& extension);

    // wanted when it is free, else wanted with "_2", "_3" ... before its extension; reserved.
    QString reserveFree(const QString& wanted);

    // A name handed out was written (or given up): it no longer needs reserving.
    void release(const QString& fileName);

    // Starts a new run of sequential counters (tests; a program run is one).
    void resetCounters();

    static QString safePrefix(const QString& prefix);

    // Capture files go only into an absolute folder: an empty or relative one would put them
    // wherever the process happened to be started.
    static bool isAbsoluteFolder(const QString& folder);

private:
    bool taken(const QString& fileName) const;
    qint64 highestCounter(const QString& folder, const QString& prefix) const;

    Clock m_clock;
    QMutex m_mutex;
    QHash<QString, qint64> m_nextCounter; // folder + prefix + extension -> next number
    QSet<QString> m_reserved;
};
