#include "ProtobufLog.h"

#include "Logging.h"

#include <google/protobuf/stubs/logging.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

namespace rpcsupport {
namespace {

constexpr int LINES_PER_PERIOD = 10;
constexpr std::chrono::seconds PERIOD{1};
const char* const CLASS_NAME = "protobuf";

struct Limit
{
    std::mutex mutex;
    std::chrono::steady_clock::time_point periodEnd;
    int lines = 0;
    std::uint64_t leftOut = 0;
};

Limit& TheLimit()
{
    // Never destroyed: the library may log while the process exits.
    static Limit* limit = new Limit;
    return *limit;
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
    default:
        return LOG_FATAL;
    }
}

void WriteLeftOut(std::uint64_t count)
{
    if (count != 0)
        Logger::Log(LOG_WARN, CLASS_NAME, "%d lines of the protocol library left out", count);
}

void Route(google::protobuf::LogLevel level, const char* file, int line, const std::string& message)
{
    std::uint64_t leftOut = 0;
    // A fatal line comes just before the library ends the process: never left out.
    if (level != google::protobuf::LOGLEVEL_FATAL) {
        Limit& limit = TheLimit();
        std::lock_guard<std::mutex> lock(limit.mutex);
        const auto now = std::chrono::steady_clock::now();
        if (now >= limit.periodEnd) {
            limit.periodEnd = now + PERIOD;
            limit.lines = 0;
        }
        if (limit.lines >= LINES_PER_PERIOD) {
            ++limit.leftOut;
            return;
        }
        ++limit.lines;
        leftOut = std::exchange(limit.leftOut, 0);
    }
    WriteLeftOut(leftOut);
    Logger::Log(LevelOf(level), CLASS_NAME, "%s:%d: %s", file ? file : "?", line, message);
}

}  // namespace

void RouteProtobufLog()
{
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(&Route); });
}

void ReportProtobufLinesLeftOut()
{
    Limit& limit = TheLimit();
    std::uint64_t leftOut = 0;
    {
        std::lock_guard<std::mutex> lock(limit.mutex);
        leftOut = std::exchange(limit.leftOut, 0);
    }
    WriteLeftOut(leftOut);
}

}  // namespace rpcsupport
