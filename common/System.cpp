/*
 * Wraps operating-system queries and small text conversions in free functions, many of them thin
 * layers over the os:: calls. The address functions share HostPart and IsIpv4Address, so a full
 * endpoint and a bare host are judged by the same rules. The process functions compare executable
 * names with the calling process's own and leave that process out. The state that changes between
 * calls is the thread-name registry, guarded by its mutex, and the version text, filled on first
 * use. Many failures show only in the return value, as empty text, false or a placeholder; the
 * version query and the console wait go through the assertion macros instead.
 */
#include "System.h"

#include "Logging.h"
#include "OsServices.h"

#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Maps a thread id to the whole name that thread gave itself. Hold the mutex for every access to
// the map, because one thread may look up a name while another adds its own.
struct ThreadNameRegistry
{
    std::mutex mutex;
    std::map<std::uint32_t, std::string> names;
};

// Never destroyed, so that threads still running at exit can name themselves.
ThreadNameRegistry& Registry()
{
    // The language runs this initialisation once even when several threads arrive first together,
    // so they all share one registry.
    static ThreadNameRegistry* registry = new ThreadNameRegistry;
    return *registry;
}

// The host of an endpoint text, or the whole text when it has no "://".
std::string HostPart(const std::string& text)
{
    const std::string::size_type separator = text.find("://");
    if (separator == std::string::npos)
        return text;
    const std::string::size_type start = separator + 3;
    const std::string::size_type colon = text.find(':', start);
    return text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
}

// Both addresses are in host byte order, so the network part is in the high bits.
bool InRange(std::uint32_t address, std::uint32_t network, int prefixLength)
{
    const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t(0) << (32 - prefixLength);
    return (address & mask) == (network & mask);
}

// Splits at blanks, keeping blanks inside double quotes; the quotes themselves are dropped.
std::vector<std::string> SplitCommandLine(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tells an empty quoted word from no word at all: a "b c" "" gives three words, the last one
    // empty, while a run of blanks adds none.
    bool inWord = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to store it; an unclosed quote also ends here, with its
    // blanks kept.
    if (inWord)
        words.push_back(word);
    return words;
}

}  // namespace

namespace System {

void SetThreadName(const std::string& name)
{
    {
        // The inner block releases the registry before the kernel call, so the lock covers the map
        // update alone.
        ThreadNameRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.names[os::CurrentThreadId()] = name;
    }
    os::SetKernelThreadName(name);
}

std::string GetThreadName(std::uint32_t threadId)
{
    ThreadNameRegistry& registry = Registry();
    // The lock is held until the returned copy is made, so a thread renaming itself cannot change
    // the string while it is being read.
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.names.find(threadId);
    return found == registry.names.end() ? std::string("N/A") : found->second;
}

std::uint32_t GetCurrentThreadId()
{
    return os::CurrentThreadId();
}

bool ResolveEndpoint(const std::string& endpoint, std::string& result)
{
    const std::string::size_type separator = endpoint.find("://");
    const std::string scheme = separator == std::string::npos ? std::string() : endpoint.substr(0, separator);
    const std::string rest = separator == std::string::npos ? std::string() : endpoint.substr(separator + 3);
    const std::string::size_type colon = rest.find(':');
    // Refuses a missing scheme, host or port: colon == 0 means an empty host, and a colon as the
    // last character an empty port. The first colon ends the host, so an IPv6 literal does not fit
    // this form.
    if (scheme.empty() || rest.empty() || colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) {
        Logger::Log(LOG_WARN, "ResolveEndpoint", "Malformed endpoint: \"%s\"", endpoint);
        return false;
    }
    const std::string host = rest.substr(0, colon);
    const std::string port = rest.substr(colon + 1);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // The port must be a number; a service name such as "http" makes the lookup fail.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because the hints ask for AF_INET results only. The address is copied into
    // text before the list is freed.
    const bool converted =
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    if (!converted)
        return false;
    // Written only after every step has succeeded, which keeps the caller's result unchanged on
    // failure.
    result = scheme + "://" + text + ":" + port;
    return true;
}

AddressClass ClassifyAddress(const std::string& text)
{
    const std::string host = HostPart(text);
    if (host.empty())
        return ADDRESS_NONE;
    if (host == "localhost" || host == "127.0.0.1")
        return ADDRESS_LOOPBACK;
    if (!IsIpv4Address(host))
        return ADDRESS_OTHER;
    // inet_addr returns network byte order, while the range constants below are in host order.
    const std::uint32_t address = ntohl(::inet_addr(host.c_str()));
    if (InRange(address, 0x0A000000, 8) || InRange(address, 0xAC100000, 12) || InRange(address, 0xC0A80000, 16))
        return ADDRESS_PRIVATE;
    return ADDRESS_OTHER;
}

std::string ExtractIpHost(const std::string& text)
{
    const std::string host = HostPart(text);
    return !host.empty() && IsIpv4Address(host) ? host : std::string();
}

bool HasIpHost(const std::string& text)
{
    return !text.empty() && !ExtractIpHost(text).empty();
}

// True for any non-empty text without an IPv4 host; the spelling of the name is not checked.
bool IsHostName(const std::string& text)
{
    return !text.empty() && !HasIpHost(text);
}

bool IsIpv4Address(const std::string& text)
{
    if (text.empty())
        return false;
    // The parser alone would also take hexadecimal parts such as 0x7f.0.0.1, so other characters
    // are turned away first.
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    // The broadcast address is rejected too: the parser's error value is its value.
    return ::inet_addr(text.c_str()) != INADDR_NONE;
}

int GetProcessCount(const std::string& userName)
{
    const std::uint32_t previous = SetDebugPrivilege(2);
    const std::uint32_t self = os::CurrentProcessId();
    const std::string ownName = GetProcessName(self);
    std::vector<std::uint32_t> ids;
    if (!os::ListProcessIds(ids))
        return 0;
    int count = 0;
    for (std::uint32_t id : ids) {
        // The name is compared first, so the owner is looked up only for other processes running
        // this executable.
        if (id == 0 || id == self || GetProcessName(id) != ownName)
            continue;
        if (GetProcessUser(id) == userName)
            ++count;
    }
    SetDebugPrivilege(previous);
    return count;
}

bool IsProcessRunning()
{
    // Same matching as in GetProcessCount, but without regard to the owner.
    const std::uint32_t previous = SetDebugPrivilege(2);
    const std::uint32_t self = os::CurrentProcessId();
    const std::string ownName = GetProcessName(self);
    std::vector<std::uint32_t> ids;
    if (!os::ListProcessIds(ids))
        return false;
    bool running = false;
    for (std::uint32_t id : ids)
        if (id != 0 && id != self && GetProcessName(id) == ownName)
            running = true;
    SetDebugPrivilege(previous);
    return running;
}

// Hands its argument back as the previous state, so the paired calls in the process functions pass
// 2 both times and change nothing.
std::uint32_t SetDebugPrivilege(std::uint32_t attributes)
{
    // Linux has no such privilege: reading other processes' owners needs none.
    return attributes;
}

std::string GetProcessName(std::uint32_t processId)
{
    const std::string name = os::ProcessExecutableName(processId);
    return name.empty() ? std::string("<unknown>") : name;
}

std::string GetProcessUser(std::uint32_t processId)
{
    uid_t uid = 0;
    if (!os::ProcessOwner(processId, uid))
        return std::string();
    std::string name;
    if (!os::AccountName(uid, name)) {
        // The owner is known but has no account here: nobody to compare with.
        Logger::Log(LOG_INFO, "", "Owner is %s", std::string());
        return std::string();
    }
    return name;
}

std::string GetUserName()
{
    return os::CurrentUserName();
}

std::string FormatErrorMessage(int errorCode)
{
    return os::ErrorText(errorCode);
}

std::string GetModulePath()
{
    return os::ExecutablePath();
}

std::string GetModuleDirectory()
{
    return boost::filesystem::path(GetModulePath()).parent_path().string();
}

// Drops the directory and the last extension only: "/opt/app.1.2" gives "app.1".
std::string GetModuleName()
{
    return boost::filesystem::path(GetModulePath()).stem().string();
}

std::wstring ToWide(const std::string& text)
{
    // Narrow text is UTF-8 here; a byte that starts no valid sequence becomes U+FFFD.
    std::wstring wide;
    // Each step consumes at least one byte and adds one character, so this size is enough.
    wide.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        }
        // Length 0 marks a byte that cannot start a sequence, such as a stray continuation byte. A
        // sequence cut off by the end of the text is invalid too.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest code that needs that many bytes. C0 80 decodes
        // to 0, below 0x80, and is refused as overlong; surrogates and codes above 0x10FFFF are
        // refused as well.
        static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        // Skips one byte, not the whole claimed length, so valid text after a broken sequence
        // survives: E2 82 41 gives two U+FFFD and then "A".
        if (!valid) {
            wide += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        // wchar_t has 32 bits on Linux, so codes above 0xFFFF need no surrogate pair.
        wide += static_cast<wchar_t>(code);
        i += length;
    }
    return wide;
}

std::string SanitizeFileName(const std::string& text)
{
    // These are all single-byte ASCII characters, so replacing them keeps the length and cannot
    // break a UTF-8 sequence: "a/b#1" becomes "a_b_1".
    static const std::string unwanted = "~!@/#$%^&*=|`";
    std::string result = text;
    for (char& c : result)
        if (unwanted.find(c) != std::string::npos)
            c = '_';
    return result;
}

std::string GetMachineID()
{
    std::int64_t seconds = 0;
    if (!os::InstallationTime(seconds)) {
        Logger::Log(LOG_WARN, "GetMachineID", "_stat failed with: %d", errno);
        return std::string();
    }
    return std::to_string(seconds);
}

std::string GetNetworkName()
{
    return os::HostName();
}

std::string GetMacAddress(const std::string& sourceAddress, const std::string& destinationAddress)
{
    unsigned char mac[6];
    if (!os::LookupNeighbour(sourceAddress, destinationAddress, mac))
        return std::string();
    // Six pairs of digits, five hyphens and the terminating zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

double GetThreadCpuShare()
{
    // A system time of zero gives 0.0 instead of a division by zero.
    const double system = os::SystemCpuSeconds();
    return system > 0.0 ? os::ThreadCpuSeconds() / system : 0.0;
}

long GetTimeZoneOffset()
{
    return os::TimeZoneOffset();
}

std::string GetOsVersionInfo()
{
    // Filled once; the first call must not race another.
    static const std::string text = [] {
        os::OsVersion version;
        // The query runs inside the macro's argument, so the macro must evaluate it in every build
        // or the fields stay unfilled.
        LOG_ASSERT_MSG(os::QueryOsVersion(version), "Cannot read the operating system version");
        return version.systemName + " " + version.release + " " + version.version;
    }();
    return text;
}

bool IsVistaOrLater()
{
    // Every Linux system this runs on has what the question asks for.
    return true;
}

std::int64_t FileTimeToUnixTime(std::uint64_t fileTime)
{
    // A time before the offset wraps in the unsigned subtraction, and the cast turns it into a
    // negative number. 116444736010000000 leaves 10000000, which is 1 second.
    return static_cast<std::int64_t>(fileTime - 116444736000000000ULL) / 10000000;
}

bool OpenUrl(const char* parameters)
{
    if (!parameters)
        return false;
    return os::StartProcess({"xdg-open", parameters});
}

bool RunCommand(const char* text)
{
    if (!text)
        return false;
    return os::StartProcess(SplitCommandLine(text));
}

void WaitForDebugger()
{
    // Polls ten times a second with no time limit, so the caller blocks until a debugger attaches.
    while (!os::DebuggerAttached())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void WaitForConsoleCtrl()
{
    LOG_ASSERT(os::WaitForConsoleSignal());
}

bool SetConsoleSize(std::uint16_t columns, std::uint16_t rows)
{
    // A terminal emulator may honour the resize request; without a terminal there is
    // nothing to resize, which is no reason to end the process.
    if (!::isatty(STDOUT_FILENO))
        return false;
    // The longest request, with two five-digit numbers, has 16 characters and fits.
    char request[32];
    // The sequence takes the rows before the columns, the reverse of the parameter order.
    const int length = std::snprintf(request, sizeof request, "\033[8;%u;%ut", unsigned(rows), unsigned(columns));
    // A partial write counts as failure. True means only that the request was written, not that
    // the terminal obeyed.
    return ::write(STDOUT_FILENO, request, static_cast<std::size_t>(length)) == length;
}

void DisableConsoleClose()
{
    // A terminal's window belongs to the terminal emulator; there is nothing to disable.
}

}  // namespace System
