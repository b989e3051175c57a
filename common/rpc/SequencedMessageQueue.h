#pragma once
// A queue whose one worker hands items to the handler strictly one at a time, in push
// order. Unlike MessageQueue it gives up items it could not take (full, stopped, cleared)
// back to the caller, so that their owner can account for them.

#include "System.h"

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

template <typename T>
class SequencedMessageQueue : private boost::noncopyable
{
public:
    typedef boost::function<void(const T&)> Handler;
    // Returns how long the queue is to stay empty before the next call; 0: until an item
    // has come and gone.
    typedef boost::function<std::chrono::microseconds()> IdleHandler;

    // After each item the worker stays awake for up to `linger`, looking for the next
    // one, before it sleeps: an item that follows within that time costs no wake-up.
    // With an idle handler, the worker runs it once the queue has stayed empty for
    // idlePeriod after an item, and again after each period the handler asks for (the
    // handler's own time and items that come meanwhile wait for it).
    // Throws boost::thread_resource_error when the worker cannot be started.
    SequencedMessageQueue(Handler handler, const std::string& name,
                          std::chrono::microseconds linger = std::chrono::microseconds(0),
                          IdleHandler idleHandler = IdleHandler(),
                          std::chrono::microseconds idlePeriod = std::chrono::microseconds(0))
        : m_handler(std::move(handler)),
          m_name(name),
          m_linger(linger),
          m_idleHandler(std::move(idleHandler)),
          m_idlePeriod(idlePeriod)
    {
        m_thread = boost::thread(&SequencedMessageQueue::Run, this);
    }

    virtual ~SequencedMessageQueue() { StopAndJoin(); }

    // Appends the item unless the queue is stopped or limit (0: none) items already wait;
    // false when the item was not taken. The item in the handler does not count.
    bool Push(const T& item, unsigned int limit)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped || (limit != 0 && m_items.size() >= limit))
                return false;
            // The worker waits only on an empty queue, so only the first item wakes it.
            wake = m_items.empty();
            m_items.push_back(item);
            m_count.store(m_items.size(), std::memory_order_release);
        }
        if (wake)
            m_condition.notify_one();
        return true;
    }

    // Whether an item waits (not the one in the handler); any thread, no lock.
    bool HasWaiting() const { return m_count.load(std::memory_order_acquire) != 0; }

    // Takes every waiting item out of the queue; the one in the handler goes on.
    std::deque<T> Clear()
    {
        std::deque<T> dropped;
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_items);
        m_count.store(0, std::memory_order_release);
        return dropped;
    }

    // Stops the queue, interrupts the handler at its next interruption point and waits for
    // the worker (not from the worker itself). Returns the items that were never handled.
    std::deque<T> StopAndJoin()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_condition.notify_all();
        if (m_thread.joinable() && m_thread.get_id() != boost::this_thread::get_id()) {
            m_thread.interrupt();
            m_thread.join();
        }
        return Clear();
    }

private:
    void Run()
    {
        System::SetThreadName(m_name);
        std::chrono::microseconds idle = m_idlePeriod;
        for (;;) {
            boost::this_thread::interruption_point();
            T item;
            {
                // Not an interruption point: the stop flag wakes this wait.
                std::unique_lock<std::mutex> lock(m_mutex);
                if (!WaitForItem(lock, idle)) {
                    lock.unlock();
                    idle = m_idleHandler();
                    continue;
                }
                idle = m_idlePeriod;
                if (m_stopped)
                    return;
                item = m_items.front();
                m_items.pop_front();
                m_count.store(m_items.size(), std::memory_order_release);
            }
            m_handler(item);
            Linger();
        }
    }

    // Waits until an item comes or the queue stops (true), or until the idle period has
    // passed without either (false, only with an idle handler).
    bool WaitForItem(std::unique_lock<std::mutex>& lock, std::chrono::microseconds idle)
    {
        if (!m_idleHandler || idle.count() <= 0) {
            while (m_items.empty() && !m_stopped)
                m_condition.wait(lock);
            return true;
        }
        const auto idleEnd = std::chrono::steady_clock::now() + idle;
        while (m_items.empty() && !m_stopped) {
            if (m_condition.wait_until(lock, idleEnd) == std::cv_status::timeout && m_items.empty() && !m_stopped)
                return false;
        }
        return true;
    }

    void Linger()
    {
        if (m_linger.count() <= 0)
            return;
        const auto end = std::chrono::steady_clock::now() + m_linger;
        // Yielding, not spinning: the thread the handler just woke (the one that sends the
        // next item) is often queued on this very processor, and a spin would keep it
        // waiting there for the whole linger.
        while (m_count.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }

    std::deque<T> m_items;
    std::atomic<std::size_t> m_count{0};  // m_items.size(), read without the lock while lingering
    std::mutex m_mutex;
    std::condition_variable m_condition;
    Handler m_handler;
    bool m_stopped = false;
    const std::string m_name;
    const std::chrono::microseconds m_linger;
    const IdleHandler m_idleHandler;
    const std::chrono::microseconds m_idlePeriod;
    boost::thread m_thread;  // last: started once everything it reads exists
};
