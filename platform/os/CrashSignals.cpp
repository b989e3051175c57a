/*
 * Does the system work of crash reporting: one handler is installed for five crash signals, the
 * actions it displaces are remembered, and thin wrappers over system calls serve the code that
 * runs inside it. Whatever may lock or allocate has to happen beforehand: InstallCrashHandlers
 * resolves the C library's entry points and sets up a stack, while PrepareBacktrace and
 * PrepareLocalTimeOffsets ready what a handler later uses. Setup and handler share
 * g_previousActions, g_installedHandler and the table of time offsets. After its report a handler
 * can end through PassToPreviousHandler or ReraiseWithDefaultAction.
 */
#include "CrashSignals.h"

#include "ElfHooks.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os {

const int kCrashSignals[kCrashSignalCount] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

namespace {

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);

// The look-up runs on the first call only and later calls just read the stored pointer, which is
// why InstallCrashHandlers calls this once before any handler exists. If the look-up yields
// nothing, the sigaction this program is linked to takes its place, so the result is never null.
SigactionFunction RealSigactionFunction()
{
    static const SigactionFunction function = [] {
        auto found = reinterpret_cast<SigactionFunction>(FindFunction("libc.so.6", "sigaction"));
        return found ? found : &::sigaction;
    }();
    return function;
}

SignalHandler (*RealSignalFunction())(int, SignalHandler)
{
    using Function = SignalHandler (*)(int, SignalHandler);
    static const Function function = [] {
        auto found = reinterpret_cast<Function>(FindFunction("libc.so.6", "signal"));
        return found ? found : &::signal;
    }();
    return function;
}

// Enough for the handler's own frames and the backtrace machinery, whatever MINSIGSTKSZ
// says on this machine.
constexpr std::size_t kAlternateStackSize = 256 * 1024;

// A handler for a stack overflow cannot run on the exhausted stack, so the calling thread needs a
// second one. The setting belongs to the thread: other threads do not get this stack.
bool EnsureAlternateStack()
{
    stack_t present;
    // A stack that is already set is kept from a quarter of our size upwards, that is 256 KiB / 4
    // = 64 KiB; a smaller one is replaced.
    if (::sigaltstack(nullptr, &present) == 0 && !(present.ss_flags & SS_DISABLE) &&
        present.ss_size >= kAlternateStackSize / 4)
        return true;
    // Kept for the life of the process: a handler may run on it at any time.
    void* memory = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack;
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    stack.ss_flags = 0;
    return ::sigaltstack(&stack, nullptr) == 0;
}

// The actions the crash handlers replaced, one per crash signal; written before the
// handlers are in place, only read by them.
struct sigaction g_previousActions[kCrashSignalCount];
// PassToPreviousHandler compares with this so that it never calls our own handler as if it were
// the earlier one.
CrashHandler g_installedHandler = nullptr;

}  // namespace

bool IsCrashSignal(int signal)
{
    for (int crash : kCrashSignals)
        if (crash == signal)
            return true;
    return false;
}

int RealSigaction(int signal, const struct sigaction* action, struct sigaction* previous)
{
    return RealSigactionFunction()(signal, action, previous);
}

SignalHandler RealSignal(int signal, SignalHandler handler)
{
    return RealSignalFunction()(signal, handler);
}

bool InstallCrashHandlers(CrashHandler handler)
{
    // Resolve now: a look-up inside the handler could take the loader's lock.
    RealSigactionFunction();
    RealSignalFunction();
    // Failure here does not stop the installation: SA_ONSTACK is then left out and the handler
    // runs on the stack of the thread that crashed.
    const bool stack = EnsureAlternateStack();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | (stack ? SA_ONSTACK : 0);
    sigemptyset(&action.sa_mask);
    // All five signals go into the mask, so a second crash signal cannot start the handler again
    // on top of itself.
    for (int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    bool ok = true;
    // The old actions are all saved before the first handler is placed, because a crash may arrive
    // as soon as one is in place.
    for (int i = 0; i < kCrashSignalCount; ++i) {
        struct sigaction previous;
        std::memset(&previous, 0, sizeof previous);
        if (RealSigaction(kCrashSignals[i], nullptr, &previous) != 0)
            previous.sa_handler = SIG_DFL;
        // A second install keeps what was there before the first.
        if (!(previous.sa_flags & SA_SIGINFO) || previous.sa_sigaction != handler)
            g_previousActions[i] = previous;
    }
    g_installedHandler = handler;
    // The call stands before "&& ok" on purpose: the other way round, one failure would
    // short-circuit the remaining signals and leave them without a handler.
    for (int signal : kCrashSignals)
        ok = RealSigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

// Looks up the saved action by the signal's position in kCrashSignals, which is also its index in
// g_previousActions. A signal outside that list gives false.
bool PassToPreviousHandler(int signal, siginfo_t* info, void* context)
{
    for (int i = 0; i < kCrashSignalCount; ++i) {
        if (kCrashSignals[i] != signal)
            continue;
        const struct sigaction& previous = g_previousActions[i];
        // The two handler members of struct sigaction may share storage, so this flag decides
        // which one is valid and how many arguments the handler takes.
        if (previous.sa_flags & SA_SIGINFO) {
            if (!previous.sa_sigaction || previous.sa_sigaction == g_installedHandler)
                return false;
            previous.sa_sigaction(signal, info, context);
            return true;
        }
        if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN || !previous.sa_handler)
            return false;
        previous.sa_handler(signal);
        return true;
    }
    return false;
}

void PrepareBacktrace()
{
    // The frames are thrown away; the call is made for its side effect, since a first backtrace
    // may load a library and allocate.
    void* frames[4];
    ::backtrace(frames, 4);
}

void ReraiseWithDefaultAction(int signal)
{
    // The default action must be in place before the signal is sent, or the crash handler would be
    // entered again. Inside the handler the signal is blocked, so the one sent stays pending until
    // it is unblocked.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    RealSigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void ExitImmediately(int status)
{
    ::_exit(status);
}

void SleepMilliseconds(unsigned milliseconds)
{
    // The nanosecond part has to stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500,000,000 ns.
    timespec pause;
    pause.tv_sec = milliseconds / 1000;
    pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    ::nanosleep(&pause, nullptr);
}

bool WriteAll(int fd, const char* data, std::size_t length)
{
    // One write may take only part of the data, so pointer and remaining length move on by what
    // was accepted. An interrupted call is repeated with the same range.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteText(int fd, const char* text)
{
    return WriteAll(fd, text, std::strlen(text));
}

void WriteBacktrace(int fd)
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
}

int MakeDirectory(const char* path)
{
    if (::mkdir(path, 0755) == 0)
        return 0;
    // Saved at once, because the stat below may overwrite errno. If the path exists but is not a
    // directory, the caller gets EEXIST.
    const int error = errno;
    struct stat info;
    if (error == EEXIST && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode))
        return 0;
    return error;
}

int OpenDirectory(const char* path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool ListDirectory(int directory, void (*visit)(void* context, const char* name, bool regular), void* context)
{
    // The read position belongs to the descriptor, so without the rewind a second listing would
    // begin where the last one ended.
    if (::lseek(directory, 0, SEEK_SET) != 0)
        return false;
    // getdents64 rather than readdir: readdir allocates.
    alignas(8) char buffer[4096];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, directory, buffer, sizeof buffer);
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        for (long offset = 0; offset < length;) {
            // The layout of the records the kernel writes. They vary in size: length covers the
            // whole record with its padding and leads to the next one, and name runs on past its
            // declared single byte to a terminating zero.
            struct Entry
            {
                std::uint64_t inode;
                std::int64_t next;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const Entry* entry = reinterpret_cast<const Entry*>(buffer + offset);
            offset += entry->length;
            if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0)
                continue;
            bool regular = entry->type == DT_REG;
            // Some file systems do not report a type. The file is then examined without following
            // links, so a symbolic link to a regular file does not count as regular.
            if (entry->type == DT_UNKNOWN) {
                struct stat info;
                regular = ::fstatat(directory, entry->name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
            }
            // The name points into the buffer, which the next batch overwrites, so the visitor
            // must copy it to keep it.
            visit(context, entry->name, regular);
        }
    }
}

int RemoveFile(int directory, const char* name)
{
    return ::unlinkat(directory, name, 0) == 0 ? 0 : errno;
}

bool FreeBytes(int fd, std::uint64_t& bytes)
{
    struct statvfs info;
    if (::fstatvfs(fd, &info) != 0)
        return false;
    // Widened before multiplying so that a large volume does not overflow: 1000 free blocks of
    // 4096 bytes give 4,096,000.
    bytes = static_cast<std::uint64_t>(info.f_bfree) * (info.f_frsize ? info.f_frsize : info.f_bsize);
    return true;
}

int CreateFile(const char* path, int& error)
{
    // The mode counts only when the file is created; an existing file is emptied and keeps its
    // permissions. A symbolic link as the last part of the path makes the call fail.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    error = fd < 0 ? errno : 0;
    return fd;
}

void CloseFile(int fd)
{
    ::close(fd);
}

int LastError()
{
    return errno;
}

void CurrentTime(std::int64_t& seconds, long& microseconds)
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    seconds = now.tv_sec;
    microseconds = now.tv_nsec / 1000;
}

std::uint32_t CurrentThread()
{
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

std::uint32_t CurrentProcess()
{
    return static_cast<std::uint32_t>(::getpid());
}

std::size_t CurrentThreadName(char* buffer, std::size_t size)
{
    if (size == 0)
        return 0;
    const int fd = ::open("/proc/thread-self/comm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // One byte is held back for the terminator. The kernel ends the name with a newline, which is
    // trimmed: "worker" arrives as 7 bytes and 6 is returned.
    const ssize_t length = ::read(fd, buffer, size - 1);
    ::close(fd);
    if (length <= 0)
        return 0;
    std::size_t end = static_cast<std::size_t>(length);
    while (end > 0 && (buffer[end - 1] == '\n' || buffer[end - 1] == '\0'))
        --end;
    buffer[end] = '\0';
    return end;
}

int OpenForAppend(const char* path)
{
    return ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
}

namespace {

// Entries stand in rising order of time, and each holds until the next one begins.
struct OffsetChange
{
    std::int64_t from;  // first UTC second of this offset
    long offset;        // seconds to add to UTC
};

// Two changes a year for the years looked ahead, and some room for zones that change more.
constexpr int kMaxOffsetChanges = 64;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kLookAheadDays = 366 * 10;

OffsetChange g_offsetChanges[kMaxOffsetChanges];
// Handlers read the table only up to this count, so zero hides it completely.
std::atomic<int> g_offsetChangeCount{0};

long OffsetAt(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local;
    return ::localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

}  // namespace

void PrepareLocalTimeOffsets(std::int64_t from)
{
    ::tzset();
    OffsetChange changes[kMaxOffsetChanges];
    int count = 0;
    std::int64_t day = from - kDay;
    long offset = OffsetAt(day);
    changes[count++] = {day, offset};
    // Compares the offset one day apart, for 3660 days or until the table is full.
    for (std::int64_t i = 1; i <= kLookAheadDays && count < kMaxOffsetChanges; ++i) {
        const std::int64_t next = day + kDay;
        const long nextOffset = OffsetAt(next);
        if (nextOffset != offset) {
            // The change lies in (day, next]: narrow it down to the second.
            std::int64_t low = day, high = next;
            // The old offset holds at low and no longer at high. Halving a day of 86,400 seconds
            // takes at most 17 rounds, and high ends as the first second of the new offset.
            while (high - low > 1) {
                const std::int64_t middle = low + (high - low) / 2;
                if (OffsetAt(middle) == offset)
                    low = middle;
                else
                    high = middle;
            }
            changes[count++] = {high, nextOffset};
            offset = nextOffset;
        }
        day = next;
    }
    // A handler that runs while the table is rebuilt finds it empty and writes UTC.
    g_offsetChangeCount.store(0);
    for (int i = 0; i < count; ++i)
        g_offsetChanges[i] = changes[i];
    // Stored last, so that a reader who sees the count also finds the entries filled in.
    g_offsetChangeCount.store(count);
}

// Takes the last entry that has begun. With offsets 3600 from second 0 and 7200 from second 1000,
// second 999 gives 3600 and second 1000 gives 7200. Times before the table get its first offset,
// times after it the last.
long LocalTimeOffsetAt(std::int64_t seconds)
{
    const int count = g_offsetChangeCount.load();
    if (count == 0)
        return 0;
    long offset = g_offsetChanges[0].offset;
    for (int i = 1; i < count && g_offsetChanges[i].from <= seconds; ++i)
        offset = g_offsetChanges[i].offset;
    return offset;
}

}  // namespace os
