/*
 * Passes the protobuf library's log lines to the program's logger, with a throttle shared by all
 * callers to hold back floods. Once RouteProtobufLog has installed the handler, each line asks the
 * throttle for admission, and an admitted line is preceded by the count of those left out before
 * it. ReportProtobufLinesLeftOut writes a count still pending when no further line comes to carry
 * it.
 */
#include "ProtobufLog.h"

#include "LogThrottle.h"
#include "Logging.h"

#include <google/protobuf/stubs/logging.h>

#include <chrono>
#include <mutex>

namespace rpcsupport {
namespace {

const char* const CLASS_NAME = "protobuf";

LogThrottle& Throttle()
{
    // Never destroyed: the library may log while the process exits.
    static LogThrottle* throttle = new LogThrottle(10, std::chrono::seconds(1));
    return *throttle;
}

int LevelOf(google::protobuf::LogLevel level)
{
    switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
        return LOG_INFO;
    case google::protobuf::LOGLEVEL_WARNING:
        return LOG_WARN;
    case google::protobuf::LOGLEVEL_ERROR:
        return LOG_ERROR;
    // Covers the fatal level and any value not listed, so an unknown level is logged as the
    // gravest.
    default:
        return LOG_FATAL;
    }
}

void WriteLeftOut(int count)
{
    // Zero writes nothing, so callers can pass the count without checking it.
    if (count != 0)
        Logger::Log(LOG_WARN, CLASS_NAME, "%d lines of the protocol library left out", count);
}

void Route(google::protobuf::LogLevel level, const char* file, int line, const std::string& message)
{
    // Stays 0 for a fatal line, which bypasses the throttle and so reports no count.
    int leftOut = 0;
    // A fatal line comes just before the library ends the process: never left out.
    if (level != google::protobuf::LOGLEVEL_FATAL && !Throttle().Admit(leftOut))
        return;
    WriteLeftOut(leftOut);
    Logger::Log(LevelOf(level), CLASS_NAME, "%s:%d: %s", file ? file : "?", line, message);
}

}  // namespace

void RouteProtobufLog()
{
    // Later or simultaneous calls do not install the handler again.
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(&Route); });
}

void ReportProtobufLinesLeftOut()
{
    WriteLeftOut(Throttle().TakeLeftOut());
}

}  // namespace rpcsupport
