#pragma once
// The players' clock: the steady clock, or a manual one that tests step.

#include <cstdint>

namespace rsplay {

class RsPlayClock {
public:
    static int64_t NowUs();
    static bool IsManual();
    // Switching to manual freezes the clock at the current time.
    static void SetManual(bool manual);
    static void Advance(int64_t us);
};

}  // namespace rsplay
