#pragma once

#include <QByteArray>
#include <QString>

// One recording or second pass in progress, as the recovery journal keeps it: which files it
// writes, and which process writes them. Plain values; any thread.
struct JournalEntry {
    enum class Stage {
        Recording,  // `file` is being recorded; it becomes `finalName` (itself, or through a
                    // second pass when the two differ)
        SecondPass, // `file` is a finished first pass being compressed into `finalName`
    };

    Stage stage = Stage::Recording;
    QString file;            // absolute
    QString finalName;       // absolute; the name the program announced
    QString poster;          // absolute; the picture that stands for finalName (it may not exist)
    qint64 pid = 0;          // the writing process, with the marks that tell it from a later one
    QByteArray processStart; // /proc/<pid>/stat start time
    QByteArray bootId;       // /proc/sys/kernel/random/boot_id

    bool needsSecondPass() const { return file != finalName; }

    QByteArray toJson() const;
    // False with a reason for anything that is not an entry this program wrote: bad syntax,
    // an unknown stage, a name that is not absolute and clean, files in different folders,
    // or names of another kind than a recording and its poster.
    static bool fromJson(const QByteArray& data, JournalEntry* entry, QString* error);

    // The poster beside a recording: the name's last four characters replaced by ".jpg", as
    // the main window names it.
    static QString posterFor(const QString& recording);
};
