#pragma once
// The library's date-time fields from seconds since 1970 (UTC) and back, as the
// simulated recorder reads and writes them, for the library's tests and the
// benchmarks that call it, which have no test framework.

#include "RSNet.h"
#include "RecorderSimClient.h"

#include <cstdint>

namespace rsnettest {

inline RSNetDateTime SdkTime(int64_t seconds)
{
    return recsim::RecorderSimClient::ToSdkTime(seconds);
}

inline int64_t Seconds(const RSNetDateTime& t)
{
    return recsim::RecorderSimClient::FromSdkTime(t);
}

}  // namespace rsnettest
