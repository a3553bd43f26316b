#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString findTool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

} // namespace testsupport
