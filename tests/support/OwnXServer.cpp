/*
 * A private Xvfb server runs for the life of the object, and environment() makes child Qt programs
 * use it over xcb rather than any Wayland session. The display name is set only once Xvfb writes a
 * numeric display number; otherwise it is left as constructed.
 */
#include "support/OwnXServer.h"

#include "support/TestSupport.h"

OwnXServer::OwnXServer() {
    const QString xvfb = testsupport::findTool(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return;
    // -displayfd: the server picks a free display and writes its number once it takes
    // connections.
    m_process.start(xvfb,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_process.waitForStarted(30000))
        return;
    // Waiting ends once a line arrives or Xvfb has exited, after at most 60 s.
    testsupport::waitFor(
        [&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; },
        std::chrono::seconds(60));
    const QString number = QString::fromLatin1(m_process.readLine()).trimmed();
    bool ok = false;
    number.toInt(&ok);
    if (ok)
        m_display = u':' + number;
}

OwnXServer::~OwnXServer() {
    // Xvfb is first asked to end and is killed only if it has not finished within 10 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
}

QProcessEnvironment OwnXServer::environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("DISPLAY"), m_display);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

void OwnXServer::kill() {
    m_process.kill();
    m_process.waitForFinished(30000);
}
