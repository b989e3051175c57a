#pragma once

// Leaves a crash report when the process crashes: a text file in the folder "dump" under the
// given path, named "<executable> (<prefix>) <UTC time>.dmp", stating the signal, its code,
// the fault address, the thread, the time, the version and a backtrace. It holds none of the
// process's memory, so no secret the process held reaches the disk.
//
//   MiniDumper dumper(settingsDirectory, versionText, true, false);
//
// The writer is attached once per process. Its handlers take SIGSEGV, SIGBUS, SIGILL, SIGFPE
// and SIGABRT (an abort after a failed internal check leaves a report too), and while the
// object lives no library, loaded now or later, can replace them through signal or sigaction.
// Destroying the object lifts that guard; the handlers stay until the process ends.
//
// Linux forms:
// - The handler cannot use the logger (the crashed thread may hold its lock): its lines are
//   written directly, in the logger's line form, to the log file (when the logger takes their
//   level) and to standard error. Their local time follows daylight-saving changes that come
//   after the attach: the changes of the next years are looked up when the writer attaches.
// - crashDialog true lets the process end by its signal (the system's own crash handling,
//   a core file where the system's limit allows one), once the handler that was in place
//   before the attach (a sanitizer's, the embedding program's) has had the signal after the
//   report; false ends it at once with status 128 + the signal number.
// - No question is asked from a crashing process: askForDump is only logged, and a report is
//   always written.
// - At most 50 reports are kept: the oldest report (by the time in its name) goes until 49
//   remain, and once more when the volume has less than 1 GiB free. No other file is removed;
//   with no report left to remove the new one is still written.

#include <boost/noncopyable.hpp>

#include <memory>
#include <string>

class CAPIHook;

class MiniDumper : private boost::noncopyable
{
public:
    // A second attach in the same process fails the internal check "m_prefix.empty ()".
    MiniDumper(const std::string& path, const std::string& prefix, bool crashDialog, bool askForDump);
    ~MiniDumper();

    // Removes the oldest report of the folder. False only when that removal failed (logged);
    // a folder without reports is no failure. Safe inside a signal handler.
    static bool RemoveOldDump(const char* folder);

private:
    static bool m_crashDialog;
    static bool m_askForDump;
    static std::string m_path;
    static std::string m_prefix;

    std::unique_ptr<CAPIHook> m_sigactionHook;
    std::unique_ptr<CAPIHook> m_signalHook;
};
