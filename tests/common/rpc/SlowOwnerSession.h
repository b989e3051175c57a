#pragma once
// A session whose owner takes its time over notifications: the first waits at a gate
// until the test opens it, and the event thread with it. It counts the codes its listener
// hands it and those it hands on, and how many it had handed on when its messenger last
// became busy (on the event thread, in the step that sends a request).

#include "RecordingSession.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SlowOwnerSession : public RecordingSession
{
public:
    using RecordingSession::RecordingSession;
    ~SlowOwnerSession() override
    {
        OpenGate();
        Shutdown();
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Codes the listener handed to the session, and those the session handed on.
    std::size_t Arrived() const { return m_arrived.load(); }
    std::size_t Handed() const { return m_handed.load(); }
    void OnNotificationsReceived(const std::uint32_t* codes, std::size_t count) override
    {
        m_arrived += count;
        RecordingSession::OnNotificationsReceived(codes, count);
    }
    std::size_t HandedAtBusy() const { return m_handedAtBusy.load(); }
    // The restart codes (bit 0 set) handed on, in order.
    std::vector<std::uint32_t> Restarts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_restarts;
    }
    void OnMessengerBusy() override
    {
        m_handedAtBusy = m_handed.load();
        RecordingSession::OnMessengerBusy();
    }

protected:
    void OnNotification(std::uint32_t code) override
    {
        ++m_handed;
        std::unique_lock<std::mutex> lock(m_mutex);
        if ((code & 1) != 0)
            m_restarts.push_back(code);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::atomic<std::size_t> m_arrived{0};
    std::atomic<std::size_t> m_handed{0};
    std::atomic<std::size_t> m_handedAtBusy{0};
    std::vector<std::uint32_t> m_restarts;
};
