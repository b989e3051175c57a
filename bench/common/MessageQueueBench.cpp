// Items per second through one worker: MessageQueue (batch exchange) against a plain
// mutex-and-condition-variable deque whose worker takes one item per lock.

#include "MessageQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Times rounds of items passed from one or more producer threads to a single worker, with the same
// driver for both queue types. Drive() arms a Counter, starts the producers, joins them and then
// waits until the round's last item is handled, so the time covers handling as well as pushing. A
// queue type needs only a constructor taking the handler and a Push(int).
constexpr int ITEMS_PER_ROUND = 200000;

// A handler's own work per item: 0 (counting only) or a short computation, so that the
// worker, not the producers, sets the pace.
long Work(int item, int rounds)
{
    unsigned long value = static_cast<unsigned long>(item);
    for (int i = 0; i < rounds; ++i)
        value = value * 6364136223846793005UL + 1442695040888963407UL;
    benchmark::DoNotOptimize(value);
    return static_cast<long>(value);
}

// Counts handled items and wakes the driver when a round is complete.
class Counter
{
public:
    void Handle(int)
    {
        // m_handled is never reset, so targets accumulate: 200000 in the first round, 400000 in
        // the second. fetch_add returns the old count, so exactly one item meets the target.
        if (m_handled.fetch_add(1, std::memory_order_relaxed) + 1 == m_target) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_condition.notify_all();
        }
    }

    // Must run before the round's first Push: items handled earlier would fall into the base count
    // and put the target out of reach.
    void Arm(long target)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = false;
        m_target = m_handled.load() + target;
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [&] { return m_done; });
    }

private:
    std::atomic<long> m_handled{0};
    std::atomic<long> m_target{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
};

class PlainQueue
{
public:
    explicit PlainQueue(std::function<void(int)> handler) : m_handler(std::move(handler)), m_thread([this] { Run(); }) {}

    ~PlainQueue()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_condition.notify_all();
        m_thread.join();
    }

    void Push(int item)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(item);
        }
        m_condition.notify_one();
    }

private:
    void Run()
    {
        for (;;) {
            int item;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [&] { return m_stopped || !m_items.empty(); });
                // Stopping alone doesn't end the worker; items still queued are handled first.
                if (m_items.empty())
                    return;
                item = m_items.front();
                m_items.pop_front();
            }
            // Runs unlocked, so producers can push meanwhile.
            m_handler(item);
        }
    }

    std::function<void(int)> m_handler;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<int> m_items;
    bool m_stopped = false;
    // Declared last, so that the members Run() uses exist before the thread starts.
    std::thread m_thread;
};

template <typename Queue>
void Drive(benchmark::State& state)
{
    const int producers = static_cast<int>(state.range(0));
    const int work = static_cast<int>(state.range(1));
    // Declared before the queue and so destroyed after it, as the handler holds a reference to it.
    Counter counter;
    Queue queue([&counter, work](int item) {
        Work(item, work);
        counter.Handle(item);
    });
    for (auto _ : state) {
        counter.Arm(ITEMS_PER_ROUND);
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&queue, producers] {
                // The producer count must divide ITEMS_PER_ROUND: 4 push 50000 each, but 3 would
                // push 199998 in all and Wait() would never return.
                for (int i = 0; i < ITEMS_PER_ROUND / producers; ++i)
                    queue.Push(i);
            });
        for (std::thread& t : threads)
            t.join();
        counter.Wait();
    }
    state.SetItemsProcessed(state.iterations() * ITEMS_PER_ROUND);
}

struct BatchQueue : MessageQueue<int>
{
    explicit BatchQueue(std::function<void(int)> handler) : MessageQueue<int>(std::move(handler), "bench") {}
};

void BM_MessageQueue(benchmark::State& state)
{
    Drive<BatchQueue>(state);
}

void BM_PlainDeque(benchmark::State& state)
{
    Drive<PlainQueue>(state);
}

// Arguments: producers, handler work rounds.
BENCHMARK(BM_MessageQueue)->ArgsProduct({{1, 4}, {0, 100}})->UseRealTime()->Unit(benchmark::kMillisecond);
// Wall time sets the rate, since the driving thread mostly sleeps in join() and Wait() while
// others work.
BENCHMARK(BM_PlainDeque)->ArgsProduct({{1, 4}, {0, 100}})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
