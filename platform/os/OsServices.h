#pragma once

// Linux forms of the operating-system services the common library was designed around.
// Where they behave differently from the original platform:
// - Thread names: the kernel keeps only the first 15 bytes; the full name lives in the
//   common library's registry.
// - Processes are enumerated and their owners read through /proc. A process whose
//   executable link cannot be read (another user's, without privileges) has no name.
// - A user id without a passwd entry is named by its number.
// - There is no debug privilege to adjust; doing so is a no-op that reports success.
// - Error texts come from strerror and carry no trailing line break.
// - The neighbour (ARP) look-up reads the kernel's neighbour table; it sends no request,
//   so an address that is not in the table yet is not found.
// - Console control events are the signals SIGINT (Ctrl+C) and SIGHUP (terminal closed);
//   SIGTERM and SIGQUIT keep their default action.
// - Programs are started from an argument vector, never through a shell.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace os {

std::uint32_t CurrentThreadId();
std::uint32_t CurrentProcessId();
void SetKernelThreadName(const std::string& name);

// Ids of the running processes; false when /proc cannot be read.
bool ListProcessIds(std::vector<std::uint32_t>& ids);
// File name of the process's executable; empty when it cannot be read.
std::string ProcessExecutableName(std::uint32_t processId);
// Effective user id of the process; false when it cannot be read.
bool ProcessOwner(std::uint32_t processId, uid_t& uid);
// Account name of the user id, or the id in decimal when it has no passwd entry.
// The account name of the user id: false when the system has no account for it.
bool AccountName(uid_t uid, std::string& name);
// The account name, or the id in decimal when there is no account.
std::string UserName(uid_t uid);
std::string CurrentUserName();

std::string ExecutablePath();
std::string ErrorText(int errorCode);
// Seconds to add to local time to get UTC, at the current time.
long TimeZoneOffset();

struct OsVersion
{
    std::string systemName;
    std::string release;
    std::string version;
    int major = 0;
    int minor = 0;
};
bool QueryOsVersion(OsVersion& version);

std::string HostName();
// Birth time (or, where the file system keeps none, status-change time) of the root
// directory in seconds since 1970; false when it cannot be read.
bool InstallationTime(std::int64_t& seconds);
// Hardware address of the neighbour, as six bytes; false when it is not in the table.
bool LookupNeighbour(const std::string& sourceAddress, const std::string& destinationAddress,
                     unsigned char mac[6]);
// CPU time of the calling thread, and of the whole system (all states, idle included),
// both in seconds.
double ThreadCpuSeconds();
double SystemCpuSeconds();
bool DebuggerAttached();

// Starts the program found through PATH with the given arguments (argv[0] first), without a
// shell; the child is reaped in the background. False when it could not be started.
bool StartProcess(const std::vector<std::string>& arguments);

// Blocks until SIGINT or SIGHUP arrives; the handlers are installed for the wait only.
// False when the handlers could not be installed.
bool WaitForConsoleSignal();

}  // namespace os
