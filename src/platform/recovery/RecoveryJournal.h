#pragma once

#include "platform/recovery/JournalEntry.h"

#include <QList>
#include <QString>
#include <memory>

// The recovery journal: one small file per recording or second pass in progress, in a folder
// of the user's state ($XDG_STATE_HOME/kavori/). An entry is written (atomically) before its
// files are, and removed once they are finished; an entry left behind by a process that is
// gone names a recording that was never finished. Any thread; entries are files, so several
// processes may share the folder, and an entry left behind is claimed (an exclusive lock on
// its file) by whoever recovers it, so that two instances started together never work on the
// same files.
class RecoveryJournal {
    class Claim;

public:
    // $XDG_STATE_HOME/kavori, or ~/.local/state/kavori when that is unset or not absolute.
    static QString defaultFolder();

    explicit RecoveryJournal(QString folder = QString());

    QString folder() const { return m_folder; }
    bool isEnabled() const { return !m_folder.isEmpty(); }

    // Writes entry (stamped as this process's) and returns the entry's own file name, or an
    // empty string (with a reason) when the journal is off or cannot be written. With
    // replacing, the entry of that name is replaced in one step.
    QString write(JournalEntry entry, QString* error = nullptr,
                  const QString& replacing = QString()) const;
    // Removes an entry by the name write returned; an empty name is ignored.
    void remove(const QString& entryFile) const;

    // An entry read back: damaged when its file is not an entry this program wrote (then only
    // its name is known).
    struct Found {
        QString entryFile;
        JournalEntry entry;
        bool damaged = false;
        QString error;
        // Held until the last copy of this Found goes: the entry is the caller's meanwhile.
        std::shared_ptr<const Claim> claim;
    };
    // Entries whose process is gone (ended, killed, or from an earlier boot), each claimed
    // for the caller; a process that still runs is still writing its files. An entry that
    // another caller holds (another instance recovering at the same time, or another thread)
    // is left out, as is one that was finished meanwhile. A claim goes with the process
    // that held it: a crashed instance holds nothing.
    QList<Found> abandoned() const;
    // Puts a damaged entry aside (as "<name>.damaged"), so that it is looked at only once and
    // kept for whoever wants to read it.
    void setAside(const QString& entryFile) const;

    // Whether the process an entry names is still running (the same process, not a later
    // one with the same number).
    static bool isRunning(const JournalEntry& entry);

private:
    QString m_folder;
};
