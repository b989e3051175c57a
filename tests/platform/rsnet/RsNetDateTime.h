#pragma once
// The library's date-time fields from seconds since 1970 (UTC) and back, for the
// library's tests and the benchmarks that call it, which have no test framework.

#include "RSNet.h"

#include <cstdint>
#include <ctime>

namespace rsnettest {

inline RSNetDateTime SdkTime(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    RSNetDateTime out{};
    out.year = static_cast<uint16_t>(tm.tm_year + 1900);
    out.month = static_cast<uint8_t>(tm.tm_mon + 1);
    out.day = static_cast<uint8_t>(tm.tm_mday);
    out.hour = static_cast<uint8_t>(tm.tm_hour);
    out.minute = static_cast<uint8_t>(tm.tm_min);
    out.second = static_cast<uint8_t>(tm.tm_sec);
    return out;
}

inline int64_t Seconds(const RSNetDateTime& t)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return static_cast<int64_t>(timegm(&tm));
}

}  // namespace rsnettest
