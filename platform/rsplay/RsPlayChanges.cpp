#include "RsPlayChanges.h"

namespace rsplay {

RsPlayChanges& RsPlayChanges::Instance()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static RsPlayChanges& instance = *new RsPlayChanges;
    return instance;
}

void RsPlayChanges::Notify()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
    }
    m_cv.notify_all();
}

uint64_t RsPlayChanges::Generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

void RsPlayChanges::WaitPast(uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_until(lock, deadline, [&] { return m_generation != seen; });
}

}  // namespace rsplay
