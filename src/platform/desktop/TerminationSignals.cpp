#include "platform/desktop/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGINT};

// [0] is written by the handler, [1] read by the notifier. Only one TerminationSignals
// exists at a time, so a plain static is enough.
int pipeEnds[2] = {-1, -1};

// Signal context: only async-signal-safe calls. A full pipe (hundreds of pending signals)
// loses the extra ones, which say nothing new.
extern "C" void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (pipeEnds[0] >= 0)
        return; // another instance owns the signals
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    struct sigaction action = {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume, so no code of the program or its libraries sees EINTR.
    action.sa_flags = SA_RESTART;
    for (int index = 0; index < 3; ++index)
        ::sigaction(handledSignals[index], &action, &m_previous[index]);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    for (int index = 0; index < 3; ++index)
        ::sigaction(handledSignals[index], &m_previous[index], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readPending() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(pipeEnds[1], numbers, sizeof numbers);
        if (count <= 0)
            break;
        for (ssize_t index = 0; index < count; ++index)
            emit received(numbers[index]);
    }
}
