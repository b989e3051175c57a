/*
 * Carries termination signals from the handler to the event loop through a pipe. The handler may
 * use only async-signal-safe calls, so logging and the action wait for readSignal. The pipe is
 * global because a handler has no object; -1 means none is open.
 */
#include "TerminationSignals.h"

#include "Logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int HANDLED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to end; nothing more is needed.
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(Action action, QObject* parent)
    : QObject(parent), m_action(std::move(action))
{
    LOG_ASSERT(g_pipe[0] < 0);
    // Non-blocking, so the handler cannot hang on a full pipe and readSignal's loop ends on an
    // empty one.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Logger::Log(LOG_WARN, "MAIN", "No signal pipe: %s", std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action_ {};
    action_.sa_handler = onSignal;
    sigemptyset(&action_.sa_mask);
    action_.sa_flags = SA_RESTART;
    for (int number : HANDLED_SIGNALS) {
        ::sigaction(number, &action_, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (g_pipe[0] < 0) {
        return;
    }
    // Handlers go first, so none writes to a closed pipe.
    for (int number : HANDLED_SIGNALS) {
        ::signal(number, SIG_DFL);
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        last = byte;
    }
    if (last != 0) {
        Logger::Log(LOG_INFO, "MAIN", "Signal %d: ending", last);
        m_action(last);
    }
}
