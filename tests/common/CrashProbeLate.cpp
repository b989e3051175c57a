/*
 * Installs a SIGSEGV handler that ends the process with the same status as the probe's, so only
 * the line on standard error tells the two apart.
 */
#include "CrashProbe.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

void LateHandler(int)
{
    static const char text[] = "late handler ran\n";
    ::write(2, text, sizeof text - 1);
    ::_exit(kProbeHandlerStatus);
}

}  // namespace

extern "C" {

int late_install_segv_sigaction()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &LateHandler;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGSEGV, &action, nullptr);
}

pid_t late_getppid()
{
    return ::getppid();
}
}
