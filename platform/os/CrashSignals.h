#pragma once

// The operating-system side of crash reports: the handlers of the signals a crash raises,
// and the few calls a report writer may make inside such a handler. Everything but
// InstallCrashHandlers and PrepareBacktrace is async-signal-safe: no allocation, no lock,
// no buffered stdio, only system calls.

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace os {

// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT.
constexpr int kCrashSignalCount = 5;
extern const int kCrashSignals[kCrashSignalCount];
bool IsCrashSignal(int signal);

using CrashHandler = void (*)(int signal, siginfo_t* info, void* context);

// Installs the handler for the crash signals, on an alternate stack (the calling thread's
// present one when it has one big enough), through the C library's own sigaction: neither an
// interposer in front of it nor a redirection placed on it later is in the way. The crash
// signals are blocked while the handler runs. False when any could not be installed.
// The actions they replace are kept for PassToPreviousHandler.
bool InstallCrashHandlers(CrashHandler handler);

// Hands the signal to the handler that was installed for it before InstallCrashHandlers
// (a sanitizer's, which prints where the fault was, or the embedding program's own).
// False, doing nothing, when there was none: the default action or ignoring.
bool PassToPreviousHandler(int signal, siginfo_t* info, void* context);

// The C library's own sigaction and signal, for code that must pass by a redirection.
int RealSigaction(int signal, const struct sigaction* action, struct sigaction* previous);
using SignalHandler = void (*)(int);
SignalHandler RealSignal(int signal, SignalHandler handler);

// Loads what the first backtrace needs, so that none is loaded inside a handler.
void PrepareBacktrace();

// Restores the default action of the signal, unblocks it and sends it to the calling thread
// again: the process ends by it at once, or when the handler returns.
void ReraiseWithDefaultAction(int signal);
[[noreturn]] void ExitImmediately(int status);
void SleepMilliseconds(unsigned milliseconds);

// Writes all bytes; false on an error other than an interruption.
bool WriteAll(int fd, const char* data, std::size_t length);
bool WriteText(int fd, const char* text);
// The return addresses of the calling thread, one symbolised line each.
void WriteBacktrace(int fd);

// Creates the directory (one level) unless it exists as one: 0, else the error number.
int MakeDirectory(const char* path);
int OpenDirectory(const char* path);  // -1 on failure
// Visits the entries of an open directory from its start ("." and ".." left out); regular
// tells a regular file. False when it could not be read.
bool ListDirectory(int directory, void (*visit)(void* context, const char* name, bool regular), void* context);
int RemoveFile(int directory, const char* name);  // 0, else the error number
// Free bytes of the volume holding the open file, all of them (not only the caller's).
bool FreeBytes(int fd, std::uint64_t& bytes);
// Creates or replaces a file readable by its owner only: the descriptor, or -1 with error set.
int CreateFile(const char* path, int& error);
void CloseFile(int fd);
int LastError();

// Opens a log file to append one line to it: never creates it and never follows a link at
// its name. The descriptor, or -1.
int OpenForAppend(const char* path);

void CurrentTime(std::int64_t& seconds, long& microseconds);

// The local time inside a handler, where the C library's time-zone code may not run: the
// offsets of the local time from UTC from a day before `from` to some years after it, with
// the moments they change (daylight saving), are looked up with localtime_r in advance.
// Prepare is not async-signal-safe; the lookup is. Before any preparation the lookup says 0.
void PrepareLocalTimeOffsets(std::int64_t from);
// Seconds to add to a UTC time (seconds since 1970) to get the local time then.
long LocalTimeOffsetAt(std::int64_t seconds);
std::uint32_t CurrentThread();
std::uint32_t CurrentProcess();
// The kernel's name of the calling thread; the length written (0 when unknown).
std::size_t CurrentThreadName(char* buffer, std::size_t size);

}  // namespace os
