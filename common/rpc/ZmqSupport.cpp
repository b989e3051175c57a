/*
 * Turns microseconds into whole milliseconds for a poll, clamped to 0 through INT_MAX: 1999 gives
 * 1, -5000 gives 0.
 */
#include "ZmqSupport.h"

#include <algorithm>
#include <climits>

namespace rpcsupport {

int WaitMs(std::chrono::microseconds timeout)
{
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    return static_cast<int>(std::min<long long>(std::max<long long>(ms, 0), INT_MAX));
}

}  // namespace rpcsupport
