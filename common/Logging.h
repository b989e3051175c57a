#pragma once

// The process-wide leveled log and its front-ends.
//
//   Logger::Log(LOG_INFO, "MAIN", "started %s on port %d", name, port);
//   Logger::Log(LOG_WARN, LOG_CLASS, "lost %u frames", count);   // inside a member function
//   LOG_ASSERT(index < size);
//
// Logger::Log may be called from any thread and from any library, also before the
// application has created the logger: until then the line goes to standard error.

#include <boost/format.hpp>
#include <boost/noncopyable.hpp>

#include <cstdint>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

enum LogLevel
{
    LOG_DEBUG = 1,
    LOG_INFO = 2,
    LOG_WARN = 4,
    LOG_ERROR = 8,
    LOG_FATAL = 16,
};

// Every level bit set.
constexpr int LOG_ALL_LEVELS = LOG_DEBUG | LOG_INFO | LOG_WARN | LOG_ERROR | LOG_FATAL;

// When a logger opens its file: at once, or only once OpenFile is called.
enum class LogFileStart
{
    Open,
    Held,
};

class Logger : private boost::noncopyable
{
public:
    // A file that cannot be opened is no error: the logger then writes to the console only.
    // A held logger touches no file until OpenFile: it keeps its lines in memory (at most
    // MAX_HELD_BYTES of them; of those beyond, only their number) and copies them to the
    // console as usual.
    Logger(const std::string& path, int levelMask, bool console, LogFileStart start = LogFileStart::Open);
    ~Logger();

    // A held logger opens its file and writes the lines it kept first, and a note of the
    // lines it left out. Nothing on a logger whose file is open or whose lines were dropped.
    void OpenFile();
    // A held logger gives up its file for good: the kept lines that did not reach the
    // console go to standard error, and so does every later line. Nothing otherwise.
    void DropHeldLines();
    bool IsHeld() const;

    // What a held logger keeps of the lines written before its file is opened.
    static constexpr std::size_t MAX_HELD_BYTES = 1048576;

    // Writes one whole line; lines of concurrent callers never interleave.
    void Write(int level, const std::string& className, const std::string& text);

    // Class fields whose DEBUG and INFO lines stay off the console (they still reach the file).
    void SetFacilityClasses(const std::set<std::string>& classes);

    // Formats a printf-style message (Boost.Format) and writes it through the process-wide
    // logger. Without arguments the format is written as it stands. A format that does not
    // fit its arguments gives one ERROR line under "Logger" that quotes the format.
    template <typename... Args>
    static void Log(int level, const std::string& className, const char* format, Args&&... args);

    // Whether a line of this level would be written anywhere: callers whose arguments are
    // costly to build ask first. True while no logger exists (the line goes to standard
    // error).
    static bool IsEnabled(int level);

    // Roll-over threshold in characters; the file rolls over once its count exceeds it.
    static constexpr std::uint64_t MAX_FILE_SIZE = 104857600;

private:
    static void Deliver(int level, const std::string& className, const std::string& text);
    static std::string Format(const char* format);
    template <typename... Args>
    static std::string Format(const char* format, Args&&... args);

    enum class FileState
    {
        Open,
        Held,
        Dropped,
    };
    struct HeldLine
    {
        std::string text;
        bool onConsole;
    };

    void OpenStream();
    void ReleaseHeldLines(FileState next);
    void RollOver();
    void Retire();
    friend void SetLogger(std::unique_ptr<Logger> logger);

    mutable std::mutex m_mutex;
    std::unique_ptr<std::ofstream> m_stream;
    int m_levelMask;
    std::set<std::string> m_facilityClasses;
    bool m_console;
    std::uint64_t m_size;
    std::string m_path;
    int m_consoleLevelMask;
    bool m_retired = false;
    FileState m_fileState;
    std::vector<HeldLine> m_heldLines;
    std::size_t m_heldBytes = 0;
    std::uint64_t m_heldLeftOut = 0;
};

// The process-wide logger, or null while the application has not created one.
Logger* GetLogger();

// Installs a new process-wide logger; null removes it. The previous one closes its file
// but stays alive: a thread that fetched it just before the swap may still be writing,
// and its lines go on to whatever logger is installed then.
void SetLogger(std::unique_ptr<Logger> logger);

// Where a crash handler writes its log lines: the installed logger's file and level mask,
// kept in fixed storage whenever a logger is installed, so that a signal handler reads them
// without allocating or taking the logger's lock (the crashed thread may hold it). Null
// while no logger with a file is installed.
struct CrashLogTarget
{
    char path[4096];
    int levelMask;
};
const CrashLogTarget* GetCrashLogTarget();

// The time stamp of a line: local time in ISO 8601 basic form, as
// boost::posix_time::to_iso_string writes it ("20261212T101500.000250"; no fraction when
// the microseconds are zero).
std::string FormatLogTime(const std::tm& local, long microseconds);

// The level name written into a line. A value that is not exactly one level bit fails a
// debug assertion; without assertions it gives "?".
const char* GetLevelName(int level);

// The class field for a run-time type name: demangled and cut before any template
// arguments ("ns::Foo<int>" gives "ns::Foo").
std::string GetClassName(const char* typeName);

// Writes the FATAL line of a failed internal check and ends the process with abort().
[[noreturn]] void FailAssertion(const char* detail);

// Class field of the object whose member function is running.
#define LOG_CLASS (::GetClassName(typeid(*this).name()))

#define LOG_ASSERT_STRINGIFY2(x) #x
#define LOG_ASSERT_STRINGIFY(x) LOG_ASSERT_STRINGIFY2(x)

// The internal check: a false condition writes "Assertion failed: <condition>, file <f>,
// line <n>" at FATAL and aborts. LOG_ASSERT_MSG appends ": " and a fixed explanation.
#define LOG_ASSERT(condition)                                                                     \
    do {                                                                                          \
        if (!(condition))                                                                         \
            ::FailAssertion(#condition ", file " __FILE__ ", line " LOG_ASSERT_STRINGIFY(__LINE__)); \
    } while (false)

#define LOG_ASSERT_MSG(condition, explanation)                                                    \
    do {                                                                                          \
        if (!(condition))                                                                         \
            ::FailAssertion(#condition ", file " __FILE__ ", line " LOG_ASSERT_STRINGIFY(__LINE__) \
                            ": " explanation);                                                    \
    } while (false)

template <typename... Args>
std::string Logger::Format(const char* format, Args&&... args)
{
    boost::format formatter(format);
    (void)std::initializer_list<int>{((void)(formatter % std::forward<Args>(args)), 0)...};
    return formatter.str();
}

template <typename... Args>
void Logger::Log(int level, const std::string& className, const char* format, Args&&... args)
{
    // A line nobody writes is not formatted: Boost.Format builds a stream and a locale.
    if (!IsEnabled(level))
        return;
    try {
        Deliver(level, className, Format(format, std::forward<Args>(args)...));
    } catch (const std::exception& e) {
        Deliver(LOG_ERROR, "Logger",
                std::string("Exception: ") + e.what() + " (" + (format ? format : "") + ")");
    }
}
