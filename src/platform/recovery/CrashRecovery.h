#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/recovery/RecoveryJournal.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// What became of one recording left unfinished.
struct RecoveredRecording {
    enum class Outcome {
        Recovered,   // `file` is complete (repaired, or compressed as it was meant to be)
        NotRepaired, // `file` could not be repaired and is kept as it was
    };
    Outcome outcome = Outcome::Recovered;
    QString file;   // where the recording is now
    QString detail; // why it could not be repaired
};

// At start-up: finishes every recording and second pass that the journal shows was cut off
// (the process killed, the power gone). A recording gets its index back; a first pass is
// repaired and then compressed into its final name as its second pass would have done (or,
// when that fails, takes the final name itself); an interrupted second pass is run again from
// its intact first pass. Nothing recorded is deleted: a partial file is replaced only by a
// complete copy that was read back, a first pass goes only once its compressed file was read
// back whole, and a file that cannot be repaired stays as it is. Posters are left alone.
// Entries naming files that are gone, or that are damaged, are handled without touching any
// other file. Only files below the program's storage root are ever touched: an entry written
// under another root is left for a start with that root, and one whose folder lies (or, through
// links, leads) outside its root is put aside. An entry that another instance started at the
// same moment is recovering is left to it and not mentioned. Blocking: run() goes on a worker
// thread with an event loop (a second pass runs under it), never on the UI thread.
class CrashRecovery : public QObject {
    Q_OBJECT
public:
    // settings decide how a second pass compresses when its entry does not say (an entry of
    // an earlier version); its container follows the final name. storageRoot is the folder
    // that holds every storage folder of the program (absolute); without one nothing is
    // touched.
    CrashRecovery(const QString& journalFolder, const CaptureSettings& settings,
                  const QString& storageRoot);

    // cancelled is asked now and then; when it holds, run() returns soon, leaving what is
    // not done for the next start.
    QList<RecoveredRecording> run(const std::function<bool()>& cancelled = {});

signals:
    void log(const QString& message); // on the thread of run()

private:
    enum class Place { Inside, OtherRoot, Outside };
    Place placeOf(const JournalEntry& entry) const;
    bool handle(const JournalEntry& entry, QList<RecoveredRecording>* results);
    bool recoverFile(const QString& file, QList<RecoveredRecording>* results);
    bool compress(const JournalEntry& entry, QList<RecoveredRecording>* results);
    bool runSecondPass(const JournalEntry& entry, const QString& destination, QString* error);

    RecoveryJournal m_journal;
    CaptureSettings m_settings;
    QString m_storageRoot; // clean, without a trailing "/"; empty when there is none
    std::function<bool()> m_cancelled;
};
