/*
 * Writes a text crash report when the process gets a crash signal, and keeps other code from
 * replacing the handler that does it. The constructor copies names and settings into fixed
 * buffers, prepares the time offsets and the backtrace, installs TopLevelFilter and then hooks
 * sigaction and signal. On a crash, the first thread to enter TopLevelFilter runs WriteReport,
 * which prunes old reports, creates a file named by UTC time and fills it with signal details and
 * a backtrace. That path works from g_prepared and stack buffers, and logs through WriteLine
 * instead of Logger.
 */
#include "MiniDumper.h"

#include "CAPIHook.h"
#include "CrashSignals.h"
#include "Logging.h"
#include "OsServices.h"
#include "System.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#ifndef QUOREL_VERSION_TEXT
// Used when the build defines no version text; it must be a string, since the report streams it as
// one.
#define QUOREL_VERSION_TEXT "unknown"
#endif

bool MiniDumper::m_crashDialog = false;
bool MiniDumper::m_askForDump = false;
std::string MiniDumper::m_path;
// Not empty once a MiniDumper has been constructed, so it also marks that the one permitted
// construction has happened.
std::string MiniDumper::m_prefix;

namespace {

// The folder is pruned below this count before a new report is added, so with removable reports it
// ends at 50 at most.
constexpr int kMaxDumps = 50;
constexpr std::uint64_t kLowFreeSpace = 0x40000000;  // 1 GiB
constexpr std::size_t kTimeLength = 15;              // YYYYMMDDTHHMMSS

// Text built inside the handler: a fixed buffer, cut rather than overrun.
class Text
{
public:
    // Appends up to the terminating null; a null pointer appends nothing. One byte stays reserved
    // for the terminator, so the text holds at most 8191 characters and the rest is dropped.
    Text& operator<<(const char* text)
    {
        while (text && *text && m_length + 1 < sizeof m_data)
            m_data[m_length++] = *text++;
        m_data[m_length] = '\0';
        return *this;
    }
    Text& operator<<(char c)
    {
        const char text[2] = {c, '\0'};
        return *this << text;
    }
    // Appends the value in decimal, padded on the left with zeros to the given width: Number(7, 2)
    // gives "07". A value wider than the width is written in full.
    Text& Number(std::uint64_t value, unsigned width = 0)
    {
        char digits[24];
        unsigned count = 0;
        // Digits come out lowest first and are emitted backwards below. The do loop makes 0 give
        // one digit, and 24 places hold the 20 digits of the largest 64-bit value.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && count < sizeof digits);
        while (count < width && count < sizeof digits)
            digits[count++] = '0';
        while (count > 0)
            *this << digits[--count];
        return *this;
    }
    Text& Signed(long long value)
    {
        if (value < 0) {
            *this << '-';
            // Adding 1 before negating keeps the smallest long long from overflowing. For -6: -5,
            // negated 5, plus 1 gives 6.
            return Number(static_cast<std::uint64_t>(-(value + 1)) + 1);
        }
        return Number(static_cast<std::uint64_t>(value));
    }
    Text& Hex(std::uintptr_t value)
    {
        *this << "0x";
        // Takes four bits at a time from the top, so leading zeros are kept: a 64-bit value starts
        // at shift 60 and always gives 16 digits.
        for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4)
            *this << "0123456789abcdef"[(value >> shift) & 0xf];
        return *this;
    }
    // A path the way the logger's other lines quote one: in double quotes, with "&" before
    // any double quote or "&".
    Text& QuotedPath(const char* path)
    {
        *this << '"';
        // The path a&b comes out as "a&&b", so a reader can tell an escaped character from the
        // closing quote.
        for (; path && *path; ++path) {
            if (*path == '"' || *path == '&')
                *this << '&';
            *this << *path;
        }
        return *this << '"';
    }
    const char* Data() const { return m_data; }
    std::size_t Length() const { return m_length; }

private:
    // Each Text takes over 8 KiB of stack, and nested calls such as WriteReport and WriteLine hold
    // several at once.
    char m_data[8192] = {};
    std::size_t m_length = 0;
};

struct CivilTime
{
    long long year;
    unsigned month, day, hour, minute, second;
};

// Turns seconds since 1970 into a UTC date and time by integer arithmetic alone, so the handler
// needs no C library time function, which could take locks or allocate.
CivilTime ToCivil(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a correction: -1 gives day 0 and
    // rest -1, which becomes day -1 and rest 86399, that is 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a proleptic Gregorian date.
    days += 719468;
    // Days now count from 1 March of year 0, and years start in March so that a leap day falls at
    // the end. An era is 400 years, or 146097 days. Second 0 gives day 719468, era 4, day of era
    // 135080, year of era 369 and day of year 306.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month index 0 is March. Day of year 306 gives index 10, which maps to January, day 1.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    CivilTime civil;
    civil.day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    civil.month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the March-based year before, hence the added 1: 369 + 1600 +
    // 1 = 1970.
    civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
    civil.hour = static_cast<unsigned>(rest / 3600);
    civil.minute = static_cast<unsigned>(rest / 60 % 60);
    civil.second = static_cast<unsigned>(rest % 60);
    return civil;
}

void AppendBasicTime(Text& text, std::int64_t seconds)
{
    const CivilTime civil = ToCivil(seconds);
    text.Number(static_cast<std::uint64_t>(civil.year), 4).Number(civil.month, 2).Number(civil.day, 2);
    text << 'T';
    text.Number(civil.hour, 2).Number(civil.minute, 2).Number(civil.second, 2);
}

// What the handler needs, prepared at attach: it must not allocate, and it must not read
// strings that the exit of the process may be destroying.
struct Prepared
{
    char folder[PATH_MAX];
    char nameHead[PATH_MAX];  // "<executable> (<prefix>) ", through SanitizeFileName
    char executable[NAME_MAX + 1];
    char prefix[256];
    bool crashDialog;
};

Prepared g_prepared;
// 0 means that no thread is handling a crash. It is set once and not reset, so a process writes at
// most one report.
std::atomic<std::uint32_t> g_handlingThread{0};

// Cuts the source to size - 1 bytes and always terminates the target; size must not be 0.
void CopyText(char* target, std::size_t size, const std::string& source)
{
    const std::size_t length = source.size() < size - 1 ? source.size() : size - 1;
    std::memcpy(target, source.data(), length);
    target[length] = '\0';
}

// One line in the logger's form, written directly: to the log file when the logger takes
// lines of that level, and to standard error. The logger itself is out of reach here, since
// the crashed thread may hold its lock.
void WriteLine(int level, const char* className, const Text& message)
{
    std::int64_t seconds = 0;
    long microseconds = 0;
    os::CurrentTime(seconds, microseconds);
    Text line;
    // Log lines carry local time, while the report and its file name carry UTC. The offset comes
    // from what the constructor prepared with PrepareLocalTimeOffsets.
    AppendBasicTime(line, seconds + os::LocalTimeOffsetAt(seconds));
    if (microseconds != 0) {
        line << '.';
        line.Number(static_cast<std::uint64_t>(microseconds), 6);
    }
    line << " [" << GetLevelName(level) << "] " << className << ": " << message.Data() << '\n';
    if (const CrashLogTarget* target = GetCrashLogTarget()) {
        if (target->levelMask & level) {
            // The file is opened and closed for each line, so no descriptor has to be kept ready
            // for a crash. If it cannot be opened, the line still reaches standard error.
            const int fd = os::OpenForAppend(target->path);
            if (fd >= 0) {
                os::WriteAll(fd, line.Data(), line.Length());
                os::CloseFile(fd);
            }
        }
    }
    os::WriteAll(2, line.Data(), line.Length());
}

void WriteLine(int level, const char* className, const char* message)
{
    Text text;
    text << message;
    WriteLine(level, className, text);
}

// Tells whether a name ends in a space, a time stamp and ".dmp", as WriteReport names its files.
// Only such files may be deleted.
bool IsReportName(const char* name, std::size_t length)
{
    // "... YYYYMMDDTHHMMSS.dmp"
    if (length < kTimeLength + 5 || std::strcmp(name + length - 4, ".dmp") != 0)
        return false;
    const char* time = name + length - 4 - kTimeLength;
    if (time[-1] != ' ' || time[8] != 'T')
        return false;
    for (std::size_t i = 0; i < kTimeLength; ++i)
        if (i != 8 && (time[i] < '0' || time[i] > '9'))
            return false;
    return true;
}

// oldest and oldestTime hold meaningful text only while found is true.
struct FolderScan
{
    int dumps = 0;
    bool found = false;
    char oldest[NAME_MAX + 1];
    char oldestTime[kTimeLength + 1];
};

// Called by ListDirectory for each entry, with a FolderScan as context. Every regular ".dmp" file
// raises the count, but only one named like a report can become the oldest, so foreign files use
// up the limit without being deleted.
void ScanEntry(void* context, const char* name, bool regular)
{
    FolderScan& scan = *static_cast<FolderScan*>(context);
    const std::size_t length = std::strlen(name);
    if (!regular || length < 4 || std::strcmp(name + length - 4, ".dmp") != 0)
        return;
    ++scan.dumps;
    if (!IsReportName(name, length) || length > NAME_MAX)
        return;
    const char* time = name + length - 4 - kTimeLength;
    // The stamps have a fixed width with the year first, so text order is time order:
    // "20260102T030405" sorts before "20260102T030406". On equal stamps the first one seen stays.
    if (scan.found && std::strncmp(time, scan.oldestTime, kTimeLength) >= 0)
        return;
    scan.found = true;
    std::memcpy(scan.oldest, name, length + 1);
    std::memcpy(scan.oldestTime, time, kTimeLength);
    scan.oldestTime[kTimeLength] = '\0';
}

// NONE_LEFT also covers a folder that cannot be listed. Callers carry on after it; only
// REMOVE_FAILED makes them give up.
enum RemoveResult
{
    REMOVED,
    NONE_LEFT,
    REMOVE_FAILED,
};

// Scans the folder afresh and deletes the report with the earliest stamp. After a successful scan,
// dumps holds the number of ".dmp" files left; if listing fails it is unchanged.
RemoveResult RemoveOldest(int directory, const char* folder, int& dumps)
{
    FolderScan scan;
    if (!os::ListDirectory(directory, &ScanEntry, &scan))
        return NONE_LEFT;
    dumps = scan.dumps;
    if (!scan.found)
        return NONE_LEFT;
    if (os::RemoveFile(directory, scan.oldest) != 0) {
        Text path;
        path << folder << '/' << scan.oldest;
        Text message;
        message << "Failed to remove old dump: '";
        message.QuotedPath(path.Data()) << "'";
        WriteLine(LOG_FATAL, "MINIDUMPER", message);
        return REMOVE_FAILED;
    }
    --dumps;
    return REMOVED;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Names the reason code of a signal, or gives an empty string for an unknown one. The general
// codes come first because they mean the same for every signal; the others are numbered from 1 per
// signal, so SIGSEGV with code 2 reads names[1], "SEGV_ACCERR".
const char* CodeName(int signal, int code)
{
    switch (code) {
    case SI_USER:
        return "SI_USER";
    case SI_KERNEL:
        return "SI_KERNEL";
    case SI_QUEUE:
        return "SI_QUEUE";
    case SI_TKILL:
        return "SI_TKILL";
    default:
        break;
    }
    if (signal == SIGSEGV) {
        static const char* const names[] = {"SEGV_MAPERR", "SEGV_ACCERR", "SEGV_BNDERR", "SEGV_PKUERR"};
        if (code >= 1 && code <= 4)
            return names[code - 1];
    } else if (signal == SIGBUS) {
        static const char* const names[] = {"BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR"};
        if (code >= 1 && code <= 3)
            return names[code - 1];
    } else if (signal == SIGILL) {
        static const char* const names[] = {"ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP",
                                            "ILL_PRVOPC", "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
        if (code >= 1 && code <= 8)
            return names[code - 1];
    } else if (signal == SIGFPE) {
        static const char* const names[] = {"FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF",
                                            "FPE_FLTUND", "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};
        if (code >= 1 && code <= 8)
            return names[code - 1];
    }
    return "";
}

// Builds the header in memory and writes it in one go, then lets WriteBacktrace write straight to
// the file. The result covers the header only. Without info, the code and origin lines are left
// out.
bool WriteReportBody(int fd, int signal, const siginfo_t* info, std::int64_t seconds)
{
    Text text;
    text << "Crash report of " << g_prepared.executable << '\n';
    text << "Version: " << QUOREL_VERSION_TEXT << " (" << g_prepared.prefix << ")\n";
    text << "Signal: ";
    text.Number(static_cast<std::uint64_t>(signal)) << ' ' << SignalName(signal) << '\n';
    if (info) {
        text << "Code: ";
        text.Signed(info->si_code) << ' ' << CodeName(signal, info->si_code) << '\n';
        // A positive code means that the kernel raised the signal, so si_addr applies; otherwise a
        // process sent it and si_pid does. The two share storage in siginfo_t, so reading the
        // wrong one gives a meaningless value.
        if (info->si_code > 0 && signal != SIGABRT) {
            text << "Fault address: ";
            text.Hex(reinterpret_cast<std::uintptr_t>(info->si_addr)) << '\n';
        } else {
            text << "Sent by process: ";
            text.Number(static_cast<std::uint64_t>(info->si_pid)) << '\n';
        }
    }
    text << "Process: ";
    text.Number(os::CurrentProcess()) << '\n';
    char threadName[32];
    os::CurrentThreadName(threadName, sizeof threadName);
    text << "Thread: ";
    text.Number(os::CurrentThread()) << " (" << threadName << ")\n";
    text << "Time: ";
    AppendBasicTime(text, seconds);
    text << " UTC\n";
    text << "Backtrace:\n";
    if (!os::WriteAll(fd, text.Data(), text.Length()))
        return false;
    os::WriteBacktrace(fd);
    return true;
}

// Writes the report; false on a failure, which has been written to standard error.
bool WriteReport(int signal, const siginfo_t* info)
{
    WriteLine(LOG_INFO, "MINIDUMPER", "TopLevelFilter");
    const char* folder = g_prepared.folder;
    if (os::MakeDirectory(folder) != 0) {
        Text message;
        message << "Failed to create directory'";
        message.QuotedPath(folder) << "'";
        WriteLine(LOG_FATAL, "MINIDUMPER", message);
        return false;
    }
    const int directory = os::OpenDirectory(folder);
    // A folder that cannot be opened only skips the pruning; the report is still attempted.
    if (directory >= 0) {
        int dumps = 0;
        FolderScan scan;
        if (os::ListDirectory(directory, &ScanEntry, &scan))
            dumps = scan.dumps;
        // Makes room for the new report: with 52 removable reports, three go and 49 remain.
        while (dumps >= kMaxDumps) {
            const RemoveResult result = RemoveOldest(directory, folder, dumps);
            if (result == REMOVE_FAILED) {
                os::CloseFile(directory);
                return false;
            }
            // Needed to end the loop when the remaining ".dmp" files are not reports and the count
            // cannot fall.
            if (result == NONE_LEFT)
                break;
        }
        std::uint64_t freeBytes = 0;
        // Low disk space costs at most one further report, even if space is still short
        // afterwards.
        if (os::FreeBytes(directory, freeBytes) && freeBytes < kLowFreeSpace &&
            RemoveOldest(directory, folder, dumps) == REMOVE_FAILED) {
            os::CloseFile(directory);
            return false;
        }
        os::CloseFile(directory);
    }

    std::int64_t seconds = 0;
    long microseconds = 0;
    os::CurrentTime(seconds, microseconds);
    Text path;
    path << folder << '/' << g_prepared.nameHead;
    AppendBasicTime(path, seconds);
    path << ".dmp";

    int error = 0;
    const int fd = os::CreateFile(path.Data(), error);
    if (fd < 0) {
        Text message;
        message << "Failed to create dump file '";
        message.QuotedPath(path.Data()) << "' (error ";
        message.Signed(error) << ")";
        WriteLine(LOG_FATAL, "MiniDumper", message);
        return false;
    }
    const bool written = WriteReportBody(fd, signal, info, seconds);
    // Read before CloseFile, which may overwrite the error number.
    const int writeError = written ? 0 : os::LastError();
    os::CloseFile(fd);
    Text message;
    if (!written) {
        message << "Failed to save dump file to '";
        message.QuotedPath(path.Data()) << "' (error ";
        message.Signed(writeError) << ")";
        WriteLine(LOG_FATAL, "MINIDUMPER", message);
        return false;
    }
    message << "Saved dump file to '";
    message.QuotedPath(path.Data()) << "'";
    WriteLine(LOG_INFO, "MINIDUMPER", message);
    return true;
}

// Runs on the crashed thread. After a saved report without crashDialog the process exits at once;
// in the other cases the previous handler runs, followed by the signal's default action.
void TopLevelFilter(int signal, siginfo_t* info, void* context)
{
    const std::uint32_t thread = os::CurrentThread();
    std::uint32_t idle = 0;
    // Succeeds only while the value is still 0, so exactly one thread goes on to write. The others
    // wait 300 times 100 ms, about 30 seconds.
    if (!g_handlingThread.compare_exchange_strong(idle, thread)) {
        // Another thread crashed first and is writing its report; it ends the process. Should
        // it not, end it by this signal after a while.
        for (int i = 0; i < 300; ++i)
            os::SleepMilliseconds(100);
        os::ReraiseWithDefaultAction(signal);
        return;
    }
    // The exit status follows the shell convention for death by signal: SIGSEGV, 11 on Linux,
    // gives 139.
    if (WriteReport(signal, info) && !g_prepared.crashDialog)
        os::ExitImmediately(128 + signal);
    // The handler this one replaced has its turn: under a sanitizer it prints where the
    // fault was, which the report's plain backtrace cannot tell as well.
    os::PassToPreviousHandler(signal, info, context);
    os::ReraiseWithDefaultAction(signal);
}

// The guards put in place of sigaction and signal: a crash signal's handler stays ours.
int GuardSigaction(int signal, const struct sigaction* action, struct sigaction* previous)
{
    if (!os::IsCrashSignal(signal))
        return os::RealSigaction(signal, action, previous);
    // The caller is told that the call succeeded and that the default action was in place before,
    // though nothing was changed and its handler will not be called.
    if (previous) {
        std::memset(previous, 0, sizeof *previous);
        previous->sa_handler = SIG_DFL;
    }
    return 0;
}

// The same rule for signal(): SIG_DFL instead of SIG_ERR, so the caller sees success while its
// handler is ignored.
os::SignalHandler GuardSignal(int signal, os::SignalHandler handler)
{
    if (!os::IsCrashSignal(signal))
        return os::RealSignal(signal, handler);
    return SIG_DFL;
}

}  // namespace

MiniDumper::MiniDumper(const std::string& path, const std::string& prefix, bool crashDialog, bool askForDump)
{
    LOG_ASSERT(m_prefix.empty ());
    Logger::Log(LOG_INFO, "MINIDUMPER", "INIT: path=%s | prefix=%s | crashDialog=%d | askForDump=%d", path, prefix,
                crashDialog ? 1 : 0, askForDump ? 1 : 0);
    m_path = path;
    // The fallback keeps m_prefix from staying empty, which the assertion above relies on to catch
    // a second construction.
    m_prefix = prefix.empty() ? std::string("Application") : prefix;
    m_crashDialog = crashDialog;
    m_askForDump = askForDump;

    const std::string executable = boost::filesystem::path(System::GetModulePath()).filename().string();
    // Reports go to the "dump" folder below the given path; WriteReport creates it at crash time.
    CopyText(g_prepared.folder, sizeof g_prepared.folder, (boost::filesystem::path(m_path) / "dump").string());
    CopyText(g_prepared.nameHead, sizeof g_prepared.nameHead,
             System::SanitizeFileName(executable + " (" + m_prefix + ") "));
    CopyText(g_prepared.executable, sizeof g_prepared.executable, executable);
    CopyText(g_prepared.prefix, sizeof g_prepared.prefix, m_prefix);
    std::int64_t now = 0;
    long microseconds = 0;
    os::CurrentTime(now, microseconds);
    os::PrepareLocalTimeOffsets(now);
    g_prepared.crashDialog = m_crashDialog;
    os::PrepareBacktrace();

    // Comes after g_prepared, the time offsets and the backtrace are ready, since a crash may call
    // the handler as soon as it is installed. A failure is only logged, and construction
    // continues.
    if (!os::InstallCrashHandlers(&TopLevelFilter))
        Logger::Log(LOG_WARN, "MINIDUMPER", "Cannot install the crash handlers: %s",
                    System::FormatErrorMessage(errno));
    Logger::Log(LOG_INFO, "MiniDumper", "Attached to process: path = %s", path);

    // This program's own slots too: the guard holds for every caller.
    m_sigactionHook.reset(new CAPIHook("libc.so.6", "sigaction", reinterpret_cast<void*>(&GuardSigaction), true));
    m_signalHook.reset(new CAPIHook("libc.so.6", "signal", reinterpret_cast<void*>(&GuardSignal), true));
}

// Removes the guards in reverse order of their creation. Nothing here takes TopLevelFilter down,
// and g_prepared stays filled for a crash later in the exit.
MiniDumper::~MiniDumper()
{
    Logger::Log(LOG_INFO, "MINIDUMPER", "Detached from process");
    m_signalHook.reset();
    m_sigactionHook.reset();
}

// Deletes one report, the oldest, whatever the count. False means only that a deletion failed; a
// folder that cannot be opened or holds no report gives true.
bool MiniDumper::RemoveOldDump(const char* folder)
{
    const int directory = os::OpenDirectory(folder);
    if (directory < 0)
        return true;
    int dumps = 0;
    const RemoveResult result = RemoveOldest(directory, folder, dumps);
    os::CloseFile(directory);
    return result != REMOVE_FAILED;
}
