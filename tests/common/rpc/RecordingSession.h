#pragma once
// A client session that records its hooks, in order, with the thread each ran on, and
// lets a test wait for them within a bound.

#include "RpcClientSession.h"
#include "System.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class RecordingSession : public RpcClientSession
{
public:
    using RpcClientSession::RpcClientSession;
    ~RecordingSession() override { Shutdown(); }

    // The state hooks in order ("Connected", "Resolved:<endpoint>", "Notification:3", ...);
    // busy and idle are counted apart, their order against the others being free.
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    bool WaitForEvent(const std::string& event, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            for (const std::string& e : m_events) {
                if (e == event)
                    return true;
            }
            return false;
        });
    }
    // Waits until the messenger has gone idle as often as it went busy.
    bool WaitForIdle(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_busy > 0 && m_busy == m_idle; });
    }
    int BusyCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_busy;
    }
    // Names of the threads the hooks ran on, one entry per distinct name.
    std::vector<std::string> HookThreads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

protected:
    void OnBusy() override { Count(m_busy); }
    void OnIdle() override { Count(m_idle); }
    void OnConnected() override { Record("Connected"); }
    void OnAuthenticated() override { Record("Authenticated"); }
    void OnResolved(const std::string& endpoint) override { Record("Resolved:" + endpoint); }
    void OnAuthRejected(bool failed) override { Record(failed ? "AuthRejected:1" : "AuthRejected:0"); }
    void OnLoggedOut() override { Record("LoggedOut"); }
    void OnDisconnected() override { Record("Disconnected"); }
    void OnNotification(std::uint32_t code) override { Record("Notification:" + std::to_string(code)); }

private:
    void NoteThread()
    {
        const std::string name = System::GetThreadName(System::GetCurrentThreadId());
        for (const std::string& known : m_threads) {
            if (known == name)
                return;
        }
        m_threads.push_back(name);
    }
    void Record(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        NoteThread();
        m_events.push_back(event);
        m_changed.notify_all();
    }
    void Count(int& counter)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        NoteThread();
        ++counter;
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<std::string> m_threads;
    int m_busy = 0;
    int m_idle = 0;
};
