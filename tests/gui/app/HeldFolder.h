#pragma once
// Holds the looks at one folder on their way, on the thread that makes them and before
// they touch the folder, as a share that hangs would, until released or 20 s have
// passed; counts them and tells which thread came. Looks at other folders pass.
// Installed through the gate setter given for its lifetime; what it shares with the
// looking thread outlives it, since that thread may leave the gate after the test.

#include <QDir>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class HeldFolder
{
public:
    using GateSetter = std::function<void(std::function<void(const QString&)>)>;

    HeldFolder(GateSetter setGate, const QString& folder)
        : m_setGate(std::move(setGate))
        , m_gate(std::make_shared<Gate>())
    {
        const QString held = QDir::cleanPath(folder);
        const std::shared_ptr<Gate> gate = m_gate;
        m_setGate([gate, held](const QString& looked) {
            if (QDir::cleanPath(looked) != held) {
                return;
            }
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->looks;
            gate->looker = std::this_thread::get_id();
            gate->changed.notify_all();
            gate->changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->released; });
        });
    }

    ~HeldFolder()
    {
        release();
        m_setGate(nullptr);
    }

    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    void release()
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->released = true;
        m_gate->changed.notify_all();
    }

    // True once at least that many looks have come to the gate (waits up to a minute).
    bool waitForLooks(int count)
    {
        std::unique_lock<std::mutex> lock(m_gate->mutex);
        return m_gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_gate->looks >= count; });
    }

    // The thread of the last look that came.
    std::thread::id looker() const
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        return m_gate->looker;
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int looks = 0;
        std::thread::id looker;
    };
    GateSetter m_setGate;
    std::shared_ptr<Gate> m_gate;
};
