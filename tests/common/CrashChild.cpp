// Crashes on request with the crash writer attached, for the crash-report tests:
//   crash_child <mode> <folder> <prefix> <crashDialog 0|1> <marker> [<late library>]
// Modes: segv, abort, guard (libraries try to take SIGSEGV over, then segv), detach (the
// writer is detached, then a library takes SIGSEGV over, then segv), twice (a second attach),
// own-then-segv (the program's own SIGSEGV handler is in place before the attach, then segv).
// The child logs to "<folder>/crash_child.log", with the console on, taking the levels of
// CRASH_CHILD_LOG_MASK (all when unset).

#include "CrashProbe.h"
#include "Logging.h"
#include "MiniDumper.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Kept where the compiler cannot drop it: a report holding memory would hold this.
volatile char* g_secret = nullptr;

[[noreturn]] void Fault()
{
    // Not null: the undefined-behaviour checks would catch a null store before the fault.
    volatile int* address = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(64));
    *address = 1;
    std::abort();
}

int Fail(const char* what)
{
    std::fprintf(stderr, "crash_child: %s\n", what);
    return 3;
}

void OwnHandler(int)
{
    std::_Exit(kProbeHandlerStatus + 1);
}

// The handler a program (or a sanitizer) had in place before the writer attached.
void EarlierHandler(int signal, siginfo_t* info, void* context)
{
    static const char text[] = "crash_child: the earlier handler has the signal\n";
    const bool whole = info && info->si_signo == signal && context;
    if (whole)
        (void)!::write(2, text, sizeof text - 1);
    std::_Exit(whole ? kProbeHandlerStatus + 2 : 3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return Fail("usage: crash_child <mode> <folder> <prefix> <crashDialog> <marker> [<late library>]");
    const std::string mode = argv[1];
    const std::string marker = argv[5];
    char* secret = static_cast<char*>(std::malloc(marker.size() + 1));
    std::memcpy(secret, marker.c_str(), marker.size() + 1);
    g_secret = secret;

    const char* mask = std::getenv("CRASH_CHILD_LOG_MASK");
    SetLogger(std::unique_ptr<Logger>(new Logger(std::string(argv[2]) + "/crash_child.log",
                                                 mask ? std::atoi(mask) : LOG_ALL_LEVELS, true)));

    if (mode == "own-then-segv") {
        struct sigaction earlier;
        std::memset(&earlier, 0, sizeof earlier);
        earlier.sa_sigaction = &EarlierHandler;
        earlier.sa_flags = SA_SIGINFO;
        if (sigaction(SIGSEGV, &earlier, nullptr) != 0)
            return Fail("the earlier handler could not be installed");
    }

    std::unique_ptr<MiniDumper> dumper(new MiniDumper(argv[2], argv[3], std::atoi(argv[4]) != 0, false));

    if (mode == "segv" || mode == "own-then-segv")
        Fault();
    if (mode == "abort")
        std::abort();
    if (mode == "twice") {
        MiniDumper second(argv[2], argv[3], true, false);
        return Fail("second attach went through");
    }
    if (mode == "guard") {
        if (probe_install_segv_sigaction() != 0 || probe_install_segv_signal() != 0 || probe_install_segv_dlsym() != 0)
            return Fail("a refused call reported failure");
        if (argc < 7)
            return Fail("no late library");
        void* late = probe_load(argv[6]);
        if (!late)
            return Fail(dlerror());
        const auto lateInstall = reinterpret_cast<int (*)()>(dlsym(late, "late_install_segv_sigaction"));
        if (!lateInstall || lateInstall() != 0)
            return Fail("late library could not call");
        // This program's own calls are guarded as well.
        struct sigaction own;
        std::memset(&own, 0, sizeof own);
        own.sa_handler = &OwnHandler;
        struct sigaction previous;
        if (sigaction(SIGSEGV, &own, &previous) != 0 || previous.sa_handler != SIG_DFL)
            return Fail("own sigaction was not answered with the default action");
        if (signal(SIGSEGV, &OwnHandler) != SIG_DFL)
            return Fail("own signal was not answered with the default action");
        if (probe_usr1_round_trip() != 1)
            return Fail("SIGUSR1 handler did not run");
        Fault();
    }
    if (mode == "detach") {
        dumper.reset();
        if (probe_install_segv_sigaction() != 0)
            return Fail("sigaction failed after detach");
        Fault();
    }
    return Fail("unknown mode");
}
