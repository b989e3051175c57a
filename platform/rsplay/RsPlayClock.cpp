/*
 * Gives the players' time in microseconds from one of two sources, chosen by an atomic flag at
 * each call: the steady clock, or a stored value that Advance steps forward.
 */
#include "RsPlayClock.h"

#include <atomic>
#include <chrono>

namespace rsplay {
namespace {

std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_manualNowUs{0};

int64_t SteadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int64_t RsPlayClock::NowUs()
{
    return g_manual.load() ? g_manualNowUs.load() : SteadyNowUs();
}

bool RsPlayClock::IsManual()
{
    return g_manual.load();
}

void RsPlayClock::SetManual(bool manual)
{
    if (manual && !g_manual.load()) {
        // Stored before the flag is raised, so a reader that sees manual mode finds the frozen
        // time; a repeated switch keeps the steps already made.
        g_manualNowUs.store(SteadyNowUs());
    }
    g_manual.store(manual);
}

void RsPlayClock::Advance(int64_t us)
{
    if (us > 0) {
        g_manualNowUs.fetch_add(us);
    }
}

}  // namespace rsplay
