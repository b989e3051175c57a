#pragma once

// A queue with one named worker thread. Producers push from any thread; the worker hands
// every item, in push order, to the handler given at construction. The worker takes the
// queued items in whole batches, so producers never wait for a handler. An exception that
// escapes the handler is logged at ERROR under "MessageQueue" and the worker goes on with
// the next item.
//
//   MessageQueue<boost::function0<void>> events(
//       [](boost::function0<void> f) { f(); }, "client event queue");
//   events.Push([] { ... });
//   events.StopAndJoin();

#include "Logging.h"
#include "System.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

template <typename T>
class MessageQueue : private boost::noncopyable
{
public:
    typedef std::function<void(T)> Handler;
    typedef std::function<bool()> Condition;

    // maxLength 0 means unbounded; beyond the bound, pushed items are dropped without notice.
    // countPosts makes every Push (accepted or dropped) count in GetPostCount().
    // Throws boost::thread_resource_error when the worker cannot be started.
    MessageQueue(Handler handler, const std::string& name, unsigned int maxLength = 0, bool countPosts = false);

    // Unbounded. After each batch, while lingerWhile() holds (asked on the worker, between
    // handlers), the worker stays awake for up to linger, looking for the next item, before
    // it sleeps (yielding the processor meanwhile): an item that comes within that time
    // costs neither the producer a wake-up call nor the worker a wake-up. For an owner that
    // knows an item is due soon (a reply to a request in flight); lingerWhile is asked only
    // after the first item.
    MessageQueue(Handler handler, const std::string& name, std::chrono::microseconds linger,
                 Condition lingerWhile);

    // Stops without draining (if not yet stopped) and waits for the worker; the items still
    // queued are destroyed unhandled. Called from the worker itself (a handler destroying
    // its own queue), it does not wait, and the worker hands over no further item.
    virtual ~MessageQueue();

    // Appends the item, or drops it when the queue is stopped or full. Any thread, the
    // worker included.
    void Push(T item);

    // Push for each item in its order, under one lock and with one wake-up of the worker;
    // the items are moved from.
    void PushAll(std::vector<T>& items);

    // Marks the queue stopped and wakes the worker; does not wait. With drain the worker
    // first handles every item queued before the stop. A later call overwrites drain.
    void Stop(bool drain);

    // Stops without draining (if not yet stopped) and waits for the worker to end; on the
    // worker itself it only stops.
    void StopAndJoin();

    unsigned int GetPostCount() const { return m_state->m_postCount.load(); }
    unsigned int GetMaxQueueLength() const { return m_state->m_maxQueueLength.load(); }

private:
    // Everything the worker touches lives here, shared with the worker, so that a handler
    // may destroy its own queue without the worker reading freed memory afterwards.
    struct State
    {
        State(Handler handler, const std::string& name, unsigned int maxLength, bool countPosts,
              std::chrono::microseconds linger = std::chrono::microseconds(0), Condition lingerWhile = Condition())
            : m_maxLength(maxLength),
              m_countPosts(countPosts),
              m_name(name),
              m_handler(std::move(handler)),
              m_linger(linger),
              m_lingerWhile(std::move(lingerWhile))
        {
        }

        // The worker's body.
        void Run();
        // Waits awake, up to m_linger, for an item or the stop (worker thread only).
        void Linger();
        // Whether a producer whose items were the first in an empty queue must wake the
        // worker; under m_queueMutex. Later items find it woken already.
        bool NeedsWakeLocked(bool wasEmpty) const { return wasEmpty && m_sleeping; }

        const unsigned int m_maxLength;  // 0: unbounded
        const bool m_countPosts;
        std::mutex m_queueMutex;
        const std::string m_name;
        std::atomic<bool> m_stopped{false};  // changed under m_queueMutex; read without it while lingering
        bool m_drain = false;
        // The worker is in (or about to enter) its wait, under m_queueMutex: only then does a
        // push notify it. While it works or lingers, it finds the item by itself.
        bool m_sleeping = false;
        bool m_abandoned = false;  // the owner is gone; hand over nothing more (worker thread only)
        Handler m_handler;
        const std::chrono::microseconds m_linger;
        const Condition m_lingerWhile;
        // Pushed and not yet handed to the handler, the batch in hand included. Changed by
        // producers under m_queueMutex and by the worker alone; an atomic, so the worker needs
        // no lock per item. A producer that reads it just before the worker decrements it
        // acts as if it had pushed just before that hand-over.
        alignas(64) std::atomic<unsigned int> m_queueLength{0};
        std::deque<T> m_items;
        std::condition_variable m_condition;
        alignas(64) std::atomic<unsigned int> m_postCount{0};
        std::atomic<unsigned int> m_maxQueueLength{0};
    };

    static void Run(std::shared_ptr<State> state, std::string name);
    // Appends the item unless the queue is at its length limit; under m_queueMutex.
    static bool EnqueueLocked(State& s, T&& item);
    bool OnWorkerThread() const { return boost::this_thread::get_id() == m_thread.get_id(); }

    std::shared_ptr<State> m_state;
    boost::thread m_thread;
};

template <typename T>
MessageQueue<T>::MessageQueue(Handler handler, const std::string& name, unsigned int maxLength, bool countPosts)
    : m_state(std::make_shared<State>(std::move(handler), name, maxLength, countPosts)),
      m_thread(&MessageQueue<T>::Run, m_state, name)
{
}

template <typename T>
MessageQueue<T>::MessageQueue(Handler handler, const std::string& name, std::chrono::microseconds linger,
                              Condition lingerWhile)
    : m_state(std::make_shared<State>(std::move(handler), name, 0, false, linger, std::move(lingerWhile))),
      m_thread(&MessageQueue<T>::Run, m_state, name)
{
}

template <typename T>
MessageQueue<T>::~MessageQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_state->m_queueMutex);
        if (!m_state->m_stopped) {
            m_state->m_stopped = true;
            m_state->m_drain = false;
        }
        if (OnWorkerThread())
            m_state->m_abandoned = true;
    }
    m_state->m_condition.notify_all();
    if (OnWorkerThread())
        m_thread.detach();
    else if (m_thread.joinable())
        m_thread.join();
}

template <typename T>
bool MessageQueue<T>::EnqueueLocked(State& s, T&& item)
{
    if (s.m_maxLength != 0 && s.m_queueLength.load() >= s.m_maxLength)
        return false;
    const unsigned int length = ++s.m_queueLength;
    if (length > s.m_maxQueueLength.load(std::memory_order_relaxed))
        s.m_maxQueueLength.store(length);
    s.m_items.push_back(std::move(item));
    return true;
}

template <typename T>
void MessageQueue<T>::Push(T item)
{
    State& s = *m_state;
    if (s.m_countPosts)
        ++s.m_postCount;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(s.m_queueMutex);
        if (s.m_stopped)
            return;
        if (!EnqueueLocked(s, std::move(item)))
            return;
        wake = s.NeedsWakeLocked(s.m_items.size() == 1);
    }
    if (wake)
        s.m_condition.notify_one();
}

template <typename T>
void MessageQueue<T>::PushAll(std::vector<T>& items)
{
    State& s = *m_state;
    if (s.m_countPosts)
        s.m_postCount += static_cast<unsigned int>(items.size());
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(s.m_queueMutex);
        if (s.m_stopped)
            return;
        const bool first = s.m_items.empty();
        for (T& item : items)
            EnqueueLocked(s, std::move(item));
        wake = !s.m_items.empty() && s.NeedsWakeLocked(first);
    }
    if (wake)
        s.m_condition.notify_one();
}

template <typename T>
void MessageQueue<T>::Stop(bool drain)
{
    {
        std::lock_guard<std::mutex> lock(m_state->m_queueMutex);
        m_state->m_stopped = true;
        m_state->m_drain = drain;
    }
    m_state->m_condition.notify_all();
}

template <typename T>
void MessageQueue<T>::StopAndJoin()
{
    {
        std::lock_guard<std::mutex> lock(m_state->m_queueMutex);
        if (!m_state->m_stopped) {
            m_state->m_stopped = true;
            m_state->m_drain = false;
        }
    }
    m_state->m_condition.notify_all();
    if (!OnWorkerThread() && m_thread.joinable())
        m_thread.join();
}

template <typename T>
void MessageQueue<T>::Run(std::shared_ptr<State> state, std::string name)
{
    System::SetThreadName(name);
    state->Run();
}

template <typename T>
void MessageQueue<T>::State::Run()
{
    // Kept across batches so that the two containers swap without allocating each time.
    std::deque<T> batch;
    bool handled = false;
    for (;;) {
        // Not after the handler destroyed its queue: the condition may read what went with it.
        if (handled && m_linger.count() > 0 && m_lingerWhile && !m_abandoned && m_lingerWhile())
            Linger();
        handled = true;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            while (m_items.empty() && !m_stopped) {
                m_sleeping = true;
                m_condition.wait(lock);
                m_sleeping = false;
            }
            if (m_stopped && (m_items.empty() || !m_drain || m_abandoned))
                return;
            batch.swap(m_items);
        }
        for (T& item : batch) {
            // Only the worker decrements, so the count cannot change between test and decrement.
            LOG_ASSERT(m_queueLength > 0);
            --m_queueLength;
            // Only this thread sets m_abandoned (from a handler that destroyed the queue).
            if (m_abandoned)
                return;
            try {
                m_handler(std::move(item));
            } catch (const std::exception& e) {
                Logger::Log(LOG_ERROR, "MessageQueue", "%s: handler failed: %s", m_name, e.what());
            } catch (...) {
                Logger::Log(LOG_ERROR, "MessageQueue", "%s: handler failed with an unknown exception", m_name);
            }
        }
        batch.clear();
    }
}

template <typename T>
void MessageQueue<T>::State::Linger()
{
    const auto end = std::chrono::steady_clock::now() + m_linger;
    // Yielding, not spinning: a thread this worker woke last (the producer's own producer,
    // say) is often queued on this very processor and runs only when it gets it.
    while (m_queueLength.load(std::memory_order_acquire) == 0 && !m_stopped.load(std::memory_order_relaxed) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}
