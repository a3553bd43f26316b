#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

// Turns the signals that end a desktop session or a terminal run (SIGTERM, SIGHUP, SIGINT)
// into a Qt signal delivered by the event loop of the thread that made the object (the UI
// thread), so the program can finish its work in order instead of dying mid-write. The
// handler itself only writes the signal's number into a socket pair; a QSocketNotifier
// reads it. One instance at a time; the handlers in place before come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previous[3] = {};
};
