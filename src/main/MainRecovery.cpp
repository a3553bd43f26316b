#include "main/MainUnit.h"

#include "lang/ResStr.h"
#include "library/MediaLibrary.h"
#include "platform/recovery/CrashRecovery.h"
#include "platform/recovery/RecoveryJournal.h"

#include <QDir>
#include <QThread>
#include <memory>

void TfrmMain::RecoverUnfinishedRecordings() {
    if (FRecoveryStarted || FShutDown)
        return;
    FRecoveryStarted = true;
    const QString folder = RecoveryJournal::defaultFolder();
    const CaptureSettings settings = VideoGrabber->settings();
    const QString root = GlobalVars.StoragePath;
    auto results = std::make_shared<QList<RecoveredRecording>>();
    // Worker thread: repairs and second passes take seconds to minutes; the window stays
    // usable meanwhile. Its own event loop runs a second pass; a shutdown interrupts it,
    // leaving what is not finished for the next start.
    FRecovery = QThread::create([folder, settings, root, results] {
        CrashRecovery recovery(folder, settings, root);
        QObject::connect(&recovery, &CrashRecovery::log,
                         [](const QString& message) { qInfo("%s", qPrintable(message)); });
        *results = recovery.run([] { return QThread::currentThread()->isInterruptionRequested(); });
    });
    FRecovery->setObjectName(QStringLiteral("kavori-recovery"));
    connect(FRecovery, &QThread::finished, this, [this, results] {
        FinishRecovery();
        if (!FShutDown)
            ShowRecoveryMessage(*results);
    });
    FRecovery->start(QThread::LowPriority);
}

void TfrmMain::FinishRecovery() {
    // UI thread, at the end of the run or at shutdown (which interrupts it first).
    if (!FRecovery)
        return;
    FRecovery->requestInterruption();
    FRecovery->wait();
    delete FRecovery;
    FRecovery = nullptr;
}

void TfrmMain::ShowRecoveryMessage(const QList<RecoveredRecording>& recovered) {
    QStringList repaired, kept;
    for (const RecoveredRecording& item : recovered)
        (item.outcome == RecoveredRecording::Outcome::Recovered ? repaired : kept)
            << QDir::toNativeSeparators(item.file);
    if (repaired.isEmpty() && kept.isEmpty())
        return;
    QStringList parts;
    if (!repaired.isEmpty())
        parts << MSG_MAIN_RECOVERED + u'\n' + repaired.join(u'\n');
    if (!kept.isEmpty())
        parts << MSG_MAIN_NOTRECOVERED + u'\n' + kept.join(u'\n');
    // Like the capture messages: it does not wait to be closed, so the window goes on.
    FMessageBoxes.post(this,
                       MessageBoxes::Message::with(
                           kept.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                           kept.isEmpty() ? MSG_APPLICATION_INFORMATION : MSG_APPLICATION_WARNING,
                           parts.join(QStringLiteral("\n\n")), QStringLiteral("recoveryMessage")),
                       Qt::WindowModal);
    if (FLibrary && !repaired.isEmpty())
        FLibrary->RefreshView();
}
