#include "Logging.h"

#include "FileSystem.h"

#include <cxxabi.h>

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The holder is a function-local static so that it exists before any static initialiser
// of any unit can log, and it is never destroyed: the logger lives until the process ends.
struct LoggerHolder
{
    std::atomic<Logger*> logger{nullptr};
};

LoggerHolder& Holder()
{
    static LoggerHolder* holder = new LoggerHolder;
    return *holder;
}

// Lines written before a logger exists go to standard error, one whole line at a time.
std::mutex& FallbackMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Two slots, so that an installation never writes the slot a crash handler may be reading:
// the new target goes to the idle slot, then the index flips.
struct CrashTargets
{
    CrashLogTarget slots[2];
    std::atomic<int> current{-1};
};

CrashTargets& CrashTargetStore()
{
    static CrashTargets* store = new CrashTargets;
    return *store;
}

void PublishCrashTarget(const Logger* logger, const std::string& path, int levelMask)
{
    CrashTargets& store = CrashTargetStore();
    if (!logger || path.empty() || path.size() >= sizeof store.slots[0].path) {
        store.current.store(-1);
        return;
    }
    const int next = store.current.load() == 0 ? 1 : 0;
    CrashLogTarget& slot = store.slots[next];
    path.copy(slot.path, path.size());
    slot.path[path.size()] = '\0';
    slot.levelMask = levelMask;
    store.current.store(next);
}

constexpr int CONSOLE_ALWAYS_LEVELS = LOG_WARN | LOG_ERROR | LOG_FATAL;

std::string BuildLine(int level, const std::string& className, const std::string& text)
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local;
    const std::time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    std::string line = FormatLogTime(local, now.tv_nsec / 1000);
    line.reserve(line.size() + className.size() + text.size() + 16);
    line += " [";
    line += GetLevelName(level);
    line += "] ";
    line += className;
    line += ": ";
    line += text;
    line += '\n';
    return line;
}

void WriteStderr(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

Logger::Logger(const std::string& path, int levelMask, bool console, LogFileStart start)
    : m_stream(new std::ofstream),
      m_levelMask(levelMask),
      m_console(console),
      m_size(0),
      m_path(path),
      m_consoleLevelMask(levelMask),
      m_fileState(start == LogFileStart::Held ? FileState::Held : FileState::Open)
{
    if (m_fileState == FileState::Open)
        OpenStream();
}

// Called with m_mutex held, or from the constructor.
void Logger::OpenStream()
{
    // The log names recorders, addresses, users and what the operator watched.
    FileSystem::Instance().MakeOwnerOnly(m_path);
    m_stream->open(m_path, std::ios::out | std::ios::app);
    m_size = FileSystem::Instance().GetSize(m_path);
}

Logger::~Logger() = default;

void Logger::SetFacilityClasses(const std::set<std::string>& classes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facilityClasses = classes;
}

void Logger::Write(int level, const std::string& className, const std::string& text)
{
    if ((level & m_levelMask) == 0)
        return;

    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_retired) {
        lock.unlock();
        Deliver(level, className, text);
        return;
    }
    const std::string line = BuildLine(level, className, text);
    const bool toConsole = m_console && (level & m_consoleLevelMask) != 0 &&
        ((level & CONSOLE_ALWAYS_LEVELS) != 0 || m_facilityClasses.count(className) == 0);

    switch (m_fileState) {
    case FileState::Held:
        if (m_heldBytes + line.size() <= MAX_HELD_BYTES) {
            m_heldLines.push_back(HeldLine{line, toConsole});
            m_heldBytes += line.size();
        } else {
            ++m_heldLeftOut;
        }
        break;
    case FileState::Dropped:
        WriteStderr(line);
        return;
    case FileState::Open:
        if (m_stream && m_stream->is_open()) {
            m_stream->write(line.data(), static_cast<std::streamsize>(line.size()));
            m_stream->flush();
            m_size += line.size();
            if (m_size > MAX_FILE_SIZE)
                RollOver();
        }
        break;
    }

    if (toConsole)
        WriteStderr(line);
}

void Logger::OpenFile()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_retired || m_fileState != FileState::Held)
            return;
        ReleaseHeldLines(FileState::Open);
    }
    if (GetLogger() == this)
        PublishCrashTarget(this, m_path, m_levelMask);
}

void Logger::DropHeldLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fileState == FileState::Held)
        ReleaseHeldLines(FileState::Dropped);
}

bool Logger::IsHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileState == FileState::Held;
}

// Called with m_mutex held, on a held logger: its kept lines go to the file it opens
// now, or to standard error when they did not reach the console.
void Logger::ReleaseHeldLines(FileState next)
{
    m_fileState = next;
    std::string leftOut;
    if (m_heldLeftOut != 0)
        leftOut = BuildLine(LOG_WARN, "Logger",
                            std::to_string(m_heldLeftOut) + " lines written before the log file was opened are left out (more than " +
                                std::to_string(MAX_HELD_BYTES) + " bytes)");
    if (next == FileState::Open) {
        OpenStream();
        for (const HeldLine& held : m_heldLines)
            m_stream->write(held.text.data(), static_cast<std::streamsize>(held.text.size()));
        m_stream->write(leftOut.data(), static_cast<std::streamsize>(leftOut.size()));
        m_stream->flush();
        if (m_stream->is_open())
            m_size += m_heldBytes + leftOut.size();
        if (m_size > MAX_FILE_SIZE)
            RollOver();
    } else {
        for (const HeldLine& held : m_heldLines)
            if (!held.onConsole)
                WriteStderr(held.text);
        if (!leftOut.empty())
            WriteStderr(leftOut);
    }
    std::vector<HeldLine>().swap(m_heldLines);
    m_heldBytes = 0;
    m_heldLeftOut = 0;
}

// Called with m_mutex held.
void Logger::RollOver()
{
    m_stream.reset();
    const std::string backup = m_path + ".bak";
    FileSystem& fs = FileSystem::Instance();
    fs.Delete(backup);
    m_stream.reset(new std::ofstream);
    if (fs.Move(m_path, backup)) {
        // The backup keeps the log's owner-only mode; the new file gets it before its first line.
        fs.MakeOwnerOnly(m_path);
        m_stream->open(m_path, std::ios::out | std::ios::trunc);
    } else {
        // The log could not be moved aside: truncating it now would lose it. Keep appending
        // to it and try again once another threshold's worth has been written.
        m_stream->open(m_path, std::ios::out | std::ios::app);
    }
    m_size = 0;
}

bool Logger::IsEnabled(int level)
{
    const Logger* logger = GetLogger();
    return !logger || (level & logger->m_levelMask) != 0;
}

void Logger::Deliver(int level, const std::string& className, const std::string& text)
{
    if (Logger* logger = GetLogger()) {
        logger->Write(level, className, text);
        return;
    }
    const std::string line = BuildLine(level, className, text);
    std::lock_guard<std::mutex> lock(FallbackMutex());
    WriteStderr(line);
}

std::string Logger::Format(const char* format)
{
    return format ? std::string(format) : std::string();
}

Logger* GetLogger()
{
    return Holder().logger;
}

void Logger::Retire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Lines kept for a file that will never be opened are not lost with it.
    if (m_fileState == FileState::Held)
        ReleaseHeldLines(FileState::Dropped);
    m_retired = true;
    m_stream.reset();
}

void SetLogger(std::unique_ptr<Logger> logger)
{
    // Retired loggers are kept for the life of the process (a few hundred bytes each,
    // their files closed) because nothing tells when the last writer has left one.
    static std::mutex* retiredMutex = new std::mutex;
    static std::vector<std::unique_ptr<Logger>>* retired = new std::vector<std::unique_ptr<Logger>>;
    Logger* installed = logger.get();
    // A held logger has no file yet for a crash handler to write to.
    if (installed && !installed->IsHeld())
        PublishCrashTarget(installed, installed->m_path, installed->m_levelMask);
    else
        PublishCrashTarget(nullptr, std::string(), 0);
    Logger* previous = Holder().logger.exchange(logger.release());
    if (!previous)
        return;
    previous->Retire();
    std::lock_guard<std::mutex> lock(*retiredMutex);
    retired->emplace_back(previous);
}

const CrashLogTarget* GetCrashLogTarget()
{
    CrashTargets& store = CrashTargetStore();
    const int current = store.current.load();
    return current < 0 ? nullptr : &store.slots[current];
}

std::string FormatLogTime(const std::tm& local, long microseconds)
{
    // The form boost::posix_time::to_iso_string gives, written directly: it is much cheaper
    // than going through Boost's stream formatting for every line.
    char text[32];
    int length = std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", local.tm_year + 1900,
                               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (microseconds != 0 && length > 0)
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%06ld", microseconds);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

const char* GetLevelName(int level)
{
    switch (level) {
    case LOG_DEBUG:
        return "DEBUG";
    case LOG_INFO:
        return "INFO";
    case LOG_WARN:
        return "WARN";
    case LOG_ERROR:
        return "ERROR";
    case LOG_FATAL:
        return "FATAL";
    default:
        // Every call passes exactly one level bit; anything else is a defect of the caller.
        assert(0);
        return "?";
    }
}

std::string GetClassName(const char* typeName)
{
    if (!typeName)
        return std::string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : typeName;
    std::free(demangled);
    // Names written in the other compilers' style carry the kind of type first.
    for (const char* keyword : {"class ", "struct ", "union ", "enum "}) {
        const std::string prefix(keyword);
        if (name.compare(0, prefix.size(), prefix) == 0) {
            name.erase(0, prefix.size());
            break;
        }
    }
    const std::string::size_type angle = name.find('<');
    if (angle != std::string::npos)
        name.erase(angle);
    return name;
}

void FailAssertion(const char* detail)
{
    Logger::Log(LOG_FATAL, "Assertion failed", detail);
    std::abort();
}
