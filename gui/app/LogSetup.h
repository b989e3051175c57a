#pragma once

// The program's log: one file in the settings folder, the level switches and the
// class filter of the settings file, and standard error kept when nothing goes to
// the console.

#include "Logging.h"

#include <QString>

#include <set>
#include <string>

struct DebugSettings;

// The base name of the program's log files ("<base>.log", "<base>.stderr.log").
extern const char* const LOG_FILE_BASE_NAME;

// The level mask of the five switches: DEBUG 1, INFO 2, WARN 4, ERROR 8, FATAL 16.
int logLevelMask(const DebugSettings& settings);

// The names of a "facilityclasses" text: split at blanks, trimmed, empty ones dropped.
std::set<std::string> facilityClassSet(const QString& text);

// Creates the process-wide logger "<folder>/<exeName>.log" with the settings' mask and
// class filter and copies lines to the console when console is set. A held logger
// touches neither the folder nor the file until openLogFile.
void initLogFiles(const QString& folder, const QString& exeName, bool console, const DebugSettings& settings,
                  LogFileStart start = LogFileStart::Open);

// Standard error to "<folder>/<exeName>.stderr.log", owner-only, emptied first.
void redirectStandardError(const QString& folder, const QString& exeName);

// Without a console copy of the log, standard error goes to the settings folder's
// "<base>.stderr.log". Called only once this copy knows it runs: a second start that
// ends at the single-instance check must not empty the running copy's file.
void initStandardError(const DebugSettings& settings);

// Qt's warnings about a call, connection or property that misses its target
// (QtMessageCheck.h) go to the log as errors and to standard error, with the prefix
// QUOREL_MISSING_TARGET_PREFIX; every Qt message still reaches Qt's handler.
void installQtMessageLog();

// initLogFiles in the settings folder with the program's base name, the Qt message
// log, then the first line.
void initLogging(const DebugSettings& settings, LogFileStart start = LogFileStart::Open);

// The held log file opened, with the lines kept so far at its start; once this copy
// knows it runs. Nothing when the file is open already.
void openLogFile();

// A held log file is given up: its kept lines go to standard error where the console
// did not show them, and so does everything logged later. For a copy that ends before
// it knows it runs: the file may be a running copy's.
void dropHeldLog();
