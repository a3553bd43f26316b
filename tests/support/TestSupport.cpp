/*
 * Gives tests the build's folders, a predicate wait that keeps the Qt event loop running, a PATH
 * lookup and a file's SHA-256.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace testsupport {

QString sourceDir() {
    return QStringLiteral(KAVORI_SOURCE_DIR);
}
QString binDir() {
    return QStringLiteral(KAVORI_BIN_DIR);
}

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        // Once the deadline passes, pred is asked one last time, so a condition that came true
        // during the final pass still counts.
        if (deadline.hasExpired())
            return pred();
        // Events are handled for up to 20 ms, then a 5 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString findTool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

QByteArray fileChecksum(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return hash.result();
}

} // namespace testsupport
