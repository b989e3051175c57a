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
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <typename T>
class MessageQueue : private boost::noncopyable
{
public:
    typedef std::function<void(T)> Handler;

    // maxLength 0 means unbounded; beyond the bound, pushed items are dropped without notice.
    // countPosts makes every Push (accepted or dropped) count in GetPostCount().
    // Throws boost::thread_resource_error when the worker cannot be started.
    MessageQueue(Handler handler, const std::string& name, unsigned int maxLength = 0, bool countPosts = false);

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
        State(Handler handler, const std::string& name, unsigned int maxLength, bool countPosts)
            : m_maxLength(maxLength), m_countPosts(countPosts), m_name(name), m_handler(std::move(handler))
        {
        }

        // The worker's body.
        void Run();

        const unsigned int m_maxLength;  // 0: unbounded
        const bool m_countPosts;
        std::mutex m_queueMutex;
        const std::string m_name;
        bool m_stopped = false;
        bool m_drain = false;
        bool m_abandoned = false;  // the owner is gone; hand over nothing more (worker thread only)
        Handler m_handler;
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
        // The worker waits only on an empty queue, so only the first item needs to wake it.
        wake = s.m_items.empty();
        if (!EnqueueLocked(s, std::move(item)))
            return;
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
        wake = s.m_items.empty();
        for (T& item : items)
            EnqueueLocked(s, std::move(item));
        wake = wake && !s.m_items.empty();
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
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_condition.wait(lock, [this] { return !m_items.empty() || m_stopped; });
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
