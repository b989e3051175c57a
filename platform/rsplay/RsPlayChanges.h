#pragma once
// A generation count that moves whenever any player's state changes, so that
// watchers can wait for a condition instead of polling.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rsplay {

class RsPlayChanges {
public:
    static RsPlayChanges& Instance();

    void Notify();
    uint64_t Generation() const;
    // Waits until the generation differs from seen or the deadline passes.
    void WaitPast(uint64_t seen, std::chrono::steady_clock::time_point deadline);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    uint64_t m_generation = 0;
};

}  // namespace rsplay
