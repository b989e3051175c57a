/*
 * Offers one fault handler through three ways of installing it, next to small calls into the C
 * library and the loader. The installers share ProbeHandler, so the exit status shows that it ran
 * but not which route put it there. The SIGUSR1 round trip uses a handler that returns, and its
 * counter is the only state kept between calls.
 */
#include "CrashProbe.h"

#include <csignal>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

void ProbeHandler(int)
{
    // write and _exit may be called from a signal handler, unlike stdio and exit.
    static const char text[] = "probe handler ran\n";
    ::write(2, text, sizeof text - 1);
    ::_exit(kProbeHandlerStatus);
}

volatile sig_atomic_t g_usr1Count = 0;

void CountUsr1(int)
{
    ++g_usr1Count;
}

struct sigaction HandlerAction(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    return action;
}

}  // namespace

extern "C" {

int probe_install_segv_sigaction()
{
    const struct sigaction action = HandlerAction(&ProbeHandler);
    return ::sigaction(SIGSEGV, &action, nullptr);
}

int probe_install_segv_signal()
{
    return ::signal(SIGSEGV, &ProbeHandler) == SIG_ERR ? -1 : 0;
}

int probe_install_segv_dlsym()
{
    using Sigaction = int (*)(int, const struct sigaction*, struct sigaction*);
    const auto function = reinterpret_cast<Sigaction>(::dlsym(RTLD_DEFAULT, "sigaction"));
    if (!function)
        return -1;
    const struct sigaction action = HandlerAction(&ProbeHandler);
    return function(SIGSEGV, &action, nullptr);
}

int probe_usr1_round_trip()
{
    g_usr1Count = 0;
    const struct sigaction action = HandlerAction(&CountUsr1);
    if (::sigaction(SIGUSR1, &action, nullptr) != 0)
        return -1;
    ::raise(SIGUSR1);
    // raise returns only after an unblocked signal's handler has run, so the count is already 1
    // here.
    return g_usr1Count;
}

void* probe_load(const char* path)
{
    return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* probe_lookup(void* handle, const char* name)
{
    // Not a tail call: a next-object look-up starts after the object of the return address,
    // which must be this library's.
    void* volatile result = ::dlsym(handle, name);
    return result;
}

pid_t probe_getppid()
{
    return ::getppid();
}

void* probe_getppid_address()
{
    return reinterpret_cast<void*>(&::getppid);
}

int probe_answer()
{
    return 42;
}
}
