#pragma once

// Small operating-system services: thread names, endpoints and addresses, processes and
// users, paths. All are free functions in namespace System and may be called from any
// thread. The Linux forms of the services live in platform/os (OsServices.h), which says
// where they behave differently from the original platform. Beyond those:
// - Narrow strings are UTF-8; ToWide decodes UTF-8 and GetModulePath needs no round trip.
// - GetProcessCount and IsProcessRunning look at every process, with no cap on their number.
// - FormatErrorMessage gives strerror's text, without a trailing line break.
// - GetMachineID is the birth time of the root directory (the installation), in seconds.
// - GetOsVersionInfo gives the uname text ("Linux <release> <version>"); IsVistaOrLater
//   is always true.
// - OpenUrl hands its text as one argument to xdg-open; RunCommand splits its text into
//   words at blanks (double quotes group words) and starts the first word with the rest
//   as arguments. Neither goes through a shell.
// - SetConsoleSize asks the terminal to resize and returns false when there is none;
//   DisableConsoleClose does nothing, a terminal's window belongs to its emulator.

#include <cstdint>
#include <string>

enum AddressClass
{
    ADDRESS_NONE = 0,      // no host in the text
    ADDRESS_LOOPBACK = 1,  // exactly "localhost" or "127.0.0.1"
    ADDRESS_PRIVATE = 2,   // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16
    ADDRESS_OTHER = 3,     // any other IPv4 address, or a host name
};

namespace System {

// Thread names. The name is kept whole in a process-wide registry; the kernel's own copy
// (seen by debuggers and ps) holds only its first 15 bytes.
void SetThreadName(const std::string& name);
std::string GetThreadName(std::uint32_t threadId);  // "N/A" when the thread never named itself
std::uint32_t GetCurrentThreadId();

// Endpoints and addresses. An endpoint is scheme "://" host ":" port, the port numeric.
// ResolveEndpoint puts the host's first IPv4 address in place of the host; it returns false
// (result untouched) for a malformed endpoint, with a WARN line, or an unknown host.
bool ResolveEndpoint(const std::string& endpoint, std::string& result);
AddressClass ClassifyAddress(const std::string& text);
std::string ExtractIpHost(const std::string& text);
bool HasIpHost(const std::string& text);
bool IsHostName(const std::string& text);
bool IsIpv4Address(const std::string& text);

// Processes and users.
int GetProcessCount(const std::string& userName);  // other copies of this program run by the user
bool IsProcessRunning();                           // any other copy of this program, whoever runs it
std::uint32_t SetDebugPrivilege(std::uint32_t attributes);
std::string GetProcessName(std::uint32_t processId);  // "<unknown>" when it cannot be read
std::string GetProcessUser(std::uint32_t processId);  // "" when it cannot be read
std::string GetUserName();
std::string FormatErrorMessage(int errorCode);

// Paths and text.
std::string GetModulePath();
std::string GetModuleDirectory();
std::string GetModuleName();
std::wstring ToWide(const std::string& text);
std::string SanitizeFileName(const std::string& text);

// Offered operations.
std::string GetMachineID();
std::string GetNetworkName();
std::string GetMacAddress(const std::string& sourceAddress, const std::string& destinationAddress);
double GetThreadCpuShare();
long GetTimeZoneOffset();  // seconds to add to local time to get UTC
std::string GetOsVersionInfo();
bool IsVistaOrLater();
std::int64_t FileTimeToUnixTime(std::uint64_t fileTime);
bool OpenUrl(const char* parameters);
bool RunCommand(const char* text);
void WaitForDebugger();
void WaitForConsoleCtrl();
bool SetConsoleSize(std::uint16_t columns, std::uint16_t rows);
void DisableConsoleClose();

}  // namespace System
