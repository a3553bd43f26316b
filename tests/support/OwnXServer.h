#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// An X server of the test's own (Xvfb, on a display it picks free), for a child process that
// must run on a real X connection: one the test can take away, or one that carries the
// window manager's requests. Gone with the object.
class OwnXServer {
public:
    OwnXServer();
    ~OwnXServer();

    // Xvfb is installed and took connections (within a generous bound).
    bool isRunning() const {
        return !m_display.isEmpty() && m_process.state() == QProcess::Running;
    }
    QString display() const { return m_display; } // ":N"
    // base with DISPLAY set to this server and Qt on its X connection.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // The server dies at once, as a crashed or vanished X server does.
    void kill();

private:
    QProcess m_process;
    QString m_display;
};
