#pragma once
// For a test of a window action that must not wait for a peer: should the action wait
// after all, the watchdog lets the peer answer after a while, so that the test ends and
// says the action waited instead of hanging.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

class ReturnWatchdog
{
public:
    // `letGo` makes the peer answer; it runs on the watchdog's thread, ten seconds on.
    explicit ReturnWatchdog(std::function<void()> letGo)
        : m_returnedSeen(m_returned.get_future())
        , m_letGo(std::move(letGo))
        , m_thread([this] { watch(); })
    {
    }
    ReturnWatchdog(const ReturnWatchdog&) = delete;
    ReturnWatchdog& operator=(const ReturnWatchdog&) = delete;
    ~ReturnWatchdog() { returned(); }

    // Called once the action has returned: whether the watchdog had to let the peer go.
    bool returned()
    {
        if (m_thread.joinable()) {
            m_returned.set_value();
            m_thread.join();
        }
        return m_waited;
    }

private:
    void watch()
    {
        if (m_returnedSeen.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            m_waited = true;
            m_letGo();
        }
    }

    std::promise<void> m_returned;
    std::future<void> m_returnedSeen;
    std::function<void()> m_letGo;
    std::atomic<bool> m_waited{false};
    std::thread m_thread;
};
