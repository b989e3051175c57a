/*
 * Answers questions about processes, users, time, host and network from /proc and C library calls,
 * starts programs, and waits for console signals. Most functions stand alone and read the system
 * afresh on each call, reporting failure through false, an empty string or zero. The exception is
 * the signal wait: its handler and the waiting thread share a global pipe, which exists only while
 * WaitForConsoleSignal runs.
 */
#include "OsServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {

namespace {

std::string ReadLink(const std::string& path)
{
    // readlink adds no terminator, so the string is built from the returned length. A target
    // longer than 4095 bytes is cut there.
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The target of a /proc executable link. The kernel marks a program whose file has been
// removed or replaced since it started with " (deleted)"; the program is still the same one.
std::string ReadExecutableLink(const std::string& path)
{
    std::string target = ReadLink(path);
    static const std::string deleted = " (deleted)";
    // "/usr/bin/app (deleted)" becomes "/usr/bin/app". The strict comparison leaves a target
    // consisting of nothing but the suffix as it is.
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.erase(target.size() - deleted.size());
    return target;
}

bool AllDigits(const char* text)
{
    // Without this test an empty name would pass the loop and count as a number.
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// Names of the interface that carries the IPv4 address; empty when none does.
std::string InterfaceOfAddress(const std::string& address)
{
    in_addr wanted;
    if (::inet_pton(AF_INET, address.c_str(), &wanted) != 1)
        return std::string();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::string();
    std::string name;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address at all, hence the null test. Both addresses are in
        // network byte order, so they compare without conversion.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == wanted.s_addr) {
            name = entry->ifa_name;
            break;
        }
    }
    ::freeifaddrs(list);
    return name;
}

// Read end, then write end; both are -1 while nobody waits. It is global because a signal handler
// receives no user data.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnConsoleSignal(int)
{
    // The handler may interrupt code between a failed call and its look at errno, so the value is
    // put back. Only async-signal-safe calls such as write are allowed in here.
    const int saved = errno;
    const char byte = 1;
    if (::write(g_signalPipe[1], &byte, 1) < 0) {
        // Nothing to do inside a signal handler; the waiter stays blocked.
    }
    errno = saved;
}

}  // namespace

std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(::getpid());
}

void SetKernelThreadName(const std::string& name)
{
    // The kernel takes at most 15 bytes; do not cut a UTF-8 sequence in half.
    std::string shortName = name.substr(0, 15);
    if (name.size() > 15) {
        // Steps back while the first byte to be cut off is a UTF-8 continuation byte (10xxxxxx).
        // With 14 ASCII letters followed by a two-byte character, byte 15 is a continuation, so
        // end becomes 14 and the whole character is dropped.
        std::size_t end = 15;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        shortName = name.substr(0, end);
    }
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
}

bool ListProcessIds(std::vector<std::uint32_t>& ids)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    // Numeric directory names in /proc are process ids. They are appended to whatever ids already
    // holds, and a process may be gone by the time its id is used.
    while (dirent* entry = ::readdir(proc)) {
        if (AllDigits(entry->d_name))
            ids.push_back(static_cast<std::uint32_t>(std::strtoul(entry->d_name, nullptr, 10)));
    }
    ::closedir(proc);
    return true;
}

std::string ProcessExecutableName(std::uint32_t processId)
{
    const std::string path = ReadExecutableLink("/proc/" + std::to_string(processId) + "/exe");
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ProcessOwner(std::uint32_t processId, uid_t& uid)
{
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 4, "Uid:") == 0) {
            // The line lists the real id first and the effective one second, so both are read to
            // reach the second. uid stays untouched on failure.
            std::istringstream fields(line.substr(4));
            unsigned long real = 0, effective = 0;
            if (fields >> real >> effective) {
                uid = static_cast<uid_t>(effective);
                return true;
            }
            return false;
        }
    }
    return false;
}

bool AccountName(uid_t uid, std::string& name)
{
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // A missing account is no error for getpwuid_r: it returns 0 and leaves found null. The
    // strings of entry live in buffer, so the name is copied out before returning.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return false;
    name = found->pw_name;
    return true;
}

std::string UserName(uid_t uid)
{
    std::string name;
    if (AccountName(uid, name))
        return name;
    return std::to_string(uid);
}

std::string CurrentUserName()
{
    return UserName(::geteuid());
}

std::string ExecutablePath()
{
    return ReadExecutableLink("/proc/self/exe");
}

std::string ErrorText(int errorCode)
{
    char buffer[256];
    // The GNU form of strerror_r returns the text, which may be a static string rather than
    // buffer; the return value must be used.
    return ::strerror_r(errorCode, buffer, sizeof buffer);
}

long TimeZoneOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local;
    if (!::localtime_r(&now, &local))
        return 0;
    // tm_gmtoff counts seconds east of UTC, daylight saving included. At UTC+1 it is 3600, so the
    // result is -3600.
    return -local.tm_gmtoff;
}

bool QueryOsVersion(OsVersion& version)
{
    utsname name;
    if (::uname(&name) != 0)
        return false;
    version.systemName = name.sysname;
    version.release = name.release;
    version.version = name.version;
    // sscanf leaves fields it cannot match untouched, so both start from 0. A release of
    // "6.8.0-generic" gives 6 and 8.
    version.major = 0;
    version.minor = 0;
    std::sscanf(name.release, "%d.%d", &version.major, &version.minor);
    return true;
}

std::string HostName()
{
    char buffer[256] = {};
    // The last byte is withheld from gethostname and stays zero, which terminates even a truncated
    // name.
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return std::string();
    return buffer;
}

bool InstallationTime(std::int64_t& seconds)
{
    struct statx info;
    if (::statx(AT_FDCWD, "/", 0, STATX_BTIME | STATX_CTIME, &info) == 0) {
        // statx can succeed without supplying every requested field; stx_mask tells which ones are
        // valid. A birth time of 0 is treated as unknown, and the change time is used instead.
        if ((info.stx_mask & STATX_BTIME) && info.stx_btime.tv_sec != 0) {
            seconds = info.stx_btime.tv_sec;
            return true;
        }
        if (info.stx_mask & STATX_CTIME) {
            seconds = info.stx_ctime.tv_sec;
            return true;
        }
    }
    struct stat plain;
    if (::stat("/", &plain) != 0)
        return false;
    seconds = plain.st_ctime;
    return true;
}

bool LookupNeighbour(const std::string& sourceAddress, const std::string& destinationAddress,
                     unsigned char mac[6])
{
    std::string device;
    if (!sourceAddress.empty()) {
        // An empty source address accepts a neighbour on any interface. A given one restricts the
        // search to its interface, and fails if no interface carries it.
        device = InterfaceOfAddress(sourceAddress);
        if (device.empty())
            return false;
    }
    std::ifstream table("/proc/net/arp");
    std::string line;
    std::getline(table, line);  // column titles
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string ip, type, flags, hardware, mask, dev;
        if (!(fields >> ip >> type >> flags >> hardware >> mask >> dev))
            continue;
        if (ip != destinationAddress || (!device.empty() && dev != device))
            continue;
        if (std::strtoul(flags.c_str(), nullptr, 16) == 0)  // incomplete entry
            continue;
        unsigned int bytes[6];
        // Parsed into a local array first, so mac is written only when all six bytes were read.
        if (std::sscanf(hardware.c_str(), "%x:%x:%x:%x:%x:%x", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                        &bytes[4], &bytes[5]) != 6)
            continue;
        for (int i = 0; i < 6; ++i)
            mac[i] = static_cast<unsigned char>(bytes[i]);
        return true;
    }
    return false;
}

double ThreadCpuSeconds()
{
    timespec time;
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) != 0)
        return 0.0;
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double SystemCpuSeconds()
{
    std::ifstream stat("/proc/stat");
    std::string label;
    // The first line of /proc/stat, labelled "cpu", sums all processors, so on several cores the
    // result grows faster than the clock on the wall.
    if (!(stat >> label) || label != "cpu")
        return 0.0;
    double ticks = 0.0;
    // user nice system idle iowait irq softirq steal (guest times are already in user).
    for (int i = 0; i < 8; ++i) {
        unsigned long long value = 0;
        // A kernel that reports fewer columns ends the loop early, and the sum covers those
        // present.
        if (!(stat >> value))
            break;
        ticks += static_cast<double>(value);
    }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    // The counters are in clock ticks: at 100 per second, 250000 ticks make 2500 seconds.
    return perSecond > 0 ? ticks / static_cast<double>(perSecond) : 0.0;
}

bool DebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel writes the id of the tracing process here, or 0 when there is none; strtol
        // skips the tab before it.
        if (line.compare(0, 10, "TracerPid:") == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

bool StartProcess(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0].empty())
        return false;
    std::vector<char*> argv;
    // The pointers borrow from arguments, which outlives the spawn call. The const_cast only
    // satisfies the argv signature.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // A child nobody waits for would stay a zombie after it exits. The detached thread captures
    // the id by value because this function returns first.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool WaitForConsoleSignal()
{
    static std::mutex waitMutex;
    // The pipe and the signal actions belong to the whole process, so a second caller blocks here
    // until the first wait is over.
    std::lock_guard<std::mutex> lock(waitMutex);
    // The pipe must exist before the handlers are installed, as a signal may arrive at once; its
    // byte then stays in the pipe until the read below. O_CLOEXEC keeps both ends out of started
    // programs.
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnConsoleSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInterrupt, oldHangUp;
    const bool installed = ::sigaction(SIGINT, &action, &oldInterrupt) == 0 &&
                           ::sigaction(SIGHUP, &action, &oldHangUp) == 0;
    if (installed) {
        char byte = 0;
        // The signal itself can interrupt this read with EINTR; the retry then picks up the byte
        // the handler wrote. The old actions are restored before the pipe is closed, so that the
        // handler does not write to a closed descriptor.
        while (::read(g_signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::sigaction(SIGINT, &oldInterrupt, nullptr);
        ::sigaction(SIGHUP, &oldHangUp, nullptr);
    }
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
    return installed;
}

}  // namespace os
