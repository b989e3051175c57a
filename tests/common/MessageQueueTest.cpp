/*
 * Runs a queue that hands pushed items to a handler on a worker thread, and checks order, limits,
 * stopping, destruction and lingering. Handlers record items in a Sink under its mutex while the
 * test thread waits for a count. Where a test must know what is pending, a negative item keeps the
 * worker inside the handler until the test releases it, so pushes and stops fall at a known point.
 * The recorded list is then compared as a whole, so a lost, repeated or reordered item shows up.
 * Objects that a handler refers to are declared before the queue, so that they outlive it.
 */
#include "MessageQueue.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/function.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
// An upper bound, not a delay: a wait ends as soon as its condition holds, so a passing test does
// not spend this time.
constexpr auto TIMEOUT = 20s;

// Collects handled items and lets a test wait for a count of them.
class Sink
{
public:
    void Add(int item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(item);
        m_changed.notify_all();
    }

    // True once at least count items are in, also when they came before the call, because the
    // predicate is tested before sleeping. The count runs from construction, so later waits in one
    // test ask for growing totals. False after TIMEOUT.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, TIMEOUT, [&] { return m_items.size() >= count; });
    }

    // Returns a copy made under the lock, so the caller can compare it while the worker still adds
    // items.
    std::vector<int> Items()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_items;
};

TEST(MessageQueueTest, HandlesItemsInPushOrderOnItsOwnThread)
{
    Sink sink;
    std::uint32_t workerId = 0;
    {
        // The id is stored before the item is added, so the mutex in Sink makes it visible to the
        // test thread after WaitFor; a plain integer is enough.
        MessageQueue<int> queue([&](int item) { workerId = System::GetCurrentThreadId(); sink.Add(item); },
                                "ordered queue");
        for (int i = 0; i < 1000; ++i)
            queue.Push(i);
        // Must come before the queue leaves its scope, since destruction drops what is still
        // queued.
        ASSERT_TRUE(sink.WaitFor(1000));
    }
    std::vector<int> expected(1000);
    for (int i = 0; i < 1000; ++i)
        expected[i] = i;
    EXPECT_EQ(expected, sink.Items());
    EXPECT_NE(System::GetCurrentThreadId(), workerId);
    // Looked up after the queue is gone, so the registered name has to outlive the queue.
    EXPECT_EQ("ordered queue", System::GetThreadName(workerId));
}

TEST(MessageQueueTest, FunctionObjectQueue)
{
    Sink sink;
    // The items are the work itself: the handler calls whatever it is given, so both lambdas run
    // on the worker in push order.
    MessageQueue<boost::function0<void>> events([](boost::function0<void> f) { f(); }, "events");
    events.Push([&] { sink.Add(1); });
    events.Push([&] { sink.Add(2); });
    ASSERT_TRUE(sink.WaitFor(2));
    events.StopAndJoin();
    EXPECT_EQ((std::vector<int>{1, 2}), sink.Items());
}


// A handler that records each item as it starts and holds negative items until released,
// so that a test knows exactly where the worker stands.
class Worker
{
public:
    // The item is recorded before the wait, so WaitFor(n) can return while the worker is still
    // held inside item n.
    void Handle(int item)
    {
        m_sink.Add(item);
        if (item >= 0)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        // There is no time limit here: a negative item that is not released holds the worker for
        // ever, and with it a join. A release is remembered in the set, so one that comes before
        // this wait is not lost.
        m_changed.wait(lock, [&] { return m_released.count(item) != 0; });
    }

    void Release(int item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released.insert(item);
        m_changed.notify_all();
    }

    bool WaitFor(std::size_t count) { return m_sink.WaitFor(count); }
    std::vector<int> Items() { return m_sink.Items(); }

private:
    Sink m_sink;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<int> m_released;
};

class MessageQueueFlowTest : public ::testing::Test
{
protected:
    // With a maxLength of 0 no push is dropped for length. The handler captures the fixture, so a
    // test keeps the queue in a local variable, which is destroyed before m_worker.
    std::unique_ptr<MessageQueue<int>> MakeQueue(unsigned int maxLength = 0, bool countPosts = false)
    {
        return std::unique_ptr<MessageQueue<int>>(
            new MessageQueue<int>([this](int item) { m_worker.Handle(item); }, "flow", maxLength, countPosts));
    }

    Worker m_worker;
};

// An item gives up its place when it is handed over, not when its handler returns. So -1 in the
// handler uses none of the three places, and -2, 2 and 3 all fit behind it.
TEST_F(MessageQueueFlowTest, LengthLimitCountsTheBatchInHand)
{
    auto queue = MakeQueue(3);
    queue->Push(-1);
    ASSERT_TRUE(m_worker.WaitFor(1));  // -1 handed over, nothing pending
    queue->Push(-2);
    queue->Push(2);
    queue->Push(3);
    queue->Push(4);  // three pending: dropped
    m_worker.Release(-1);
    ASSERT_TRUE(m_worker.WaitFor(2));  // batch {-2, 2, 3} in hand, -2 handed over
    queue->Push(5);                    // 2 and 3 still pending: one place left
    queue->Push(6);                    // dropped
    m_worker.Release(-2);
    ASSERT_TRUE(m_worker.WaitFor(5));
    queue->StopAndJoin();
    EXPECT_EQ((std::vector<int>{-1, -2, 2, 3, 5}), m_worker.Items());
    // The peak counts accepted items, so the dropped 4 and 6 do not raise it above 3.
    EXPECT_EQ(3u, queue->GetMaxQueueLength());
}

TEST_F(MessageQueueFlowTest, PushAllIsPushForEachItemInOrder)
{
    auto queue = MakeQueue(4, true);
    queue->Push(-1);
    ASSERT_TRUE(m_worker.WaitFor(1));  // -1 handed over, nothing pending
    queue->Push(2);
    std::vector<int> items{3, 4, 5, 6, 7};
    queue->PushAll(items);  // 3, 4 and 5 fill the four places; 6 and 7 are dropped
    queue->Push(8);         // dropped
    m_worker.Release(-1);
    // Once 5 is handed over nothing is pending, so all four places are free again for 9 and 10.
    ASSERT_TRUE(m_worker.WaitFor(5));
    std::vector<int> more{9, 10};
    queue->PushAll(more);  // to an idle worker
    ASSERT_TRUE(m_worker.WaitFor(7));
    queue->StopAndJoin();
    std::vector<int> late{11};
    queue->PushAll(late);  // stopped: dropped
    EXPECT_EQ((std::vector<int>{-1, 2, 3, 4, 5, 9, 10}), m_worker.Items());
    EXPECT_EQ(4u, queue->GetMaxQueueLength());
    // Single pushes and items of PushAll count alike, dropped or not: 1 + 1 + 5 + 1 + 2 + 1 = 11.
    // Less the dropped 6, 7, 8 and 11, that leaves the seven items handled.
    EXPECT_EQ(11u, queue->GetPostCount());
}

TEST_F(MessageQueueFlowTest, StopWithoutDrainFinishesTheBatchInHandOnly)
{
    auto queue = MakeQueue(0, true);
    queue->Push(-1);
    ASSERT_TRUE(m_worker.WaitFor(1));
    for (int item : {-2, 2, 3, 4, 5})
        queue->Push(item);
    m_worker.Release(-1);
    ASSERT_TRUE(m_worker.WaitFor(2));  // the batch of five is in hand
    queue->Push(6);
    queue->Push(7);
    // Discards 6 and 7, which are still in the queue, but not 2 to 5, which the worker took
    // together with -2. The 8 pushed next is refused because the queue has stopped.
    queue->Stop(false);
    queue->Push(8);
    // Has to come before the join, which would otherwise wait for a worker that is held in -2.
    m_worker.Release(-2);
    queue->StopAndJoin();
    EXPECT_EQ((std::vector<int>{-1, -2, 2, 3, 4, 5}), m_worker.Items());
    // One push, then five, then 6, 7 and 8 make nine.
    EXPECT_EQ(9u, queue->GetPostCount()) << "dropped pushes are counted too";
}

TEST_F(MessageQueueFlowTest, StopWithDrainHandlesEverythingPushedBefore)
{
    auto queue = MakeQueue();
    queue->Push(-1);
    ASSERT_TRUE(m_worker.WaitFor(1));
    queue->Push(1);
    queue->Push(2);
    // Returns while the worker is still held in -1, so it does not wait for the drain. From here
    // on pushes are refused, even though 1 and 2 are still pending.
    queue->Stop(true);
    queue->Push(3);
    m_worker.Release(-1);
    queue->StopAndJoin();  // already stopped: keeps the drain
    EXPECT_EQ((std::vector<int>{-1, 1, 2}), m_worker.Items());
    EXPECT_EQ(0u, queue->GetPostCount()) << "posts are counted only when asked";
}

TEST_F(MessageQueueFlowTest, ItemsPushedByTheHandlerComeAfterTheBatch)
{
    // The handler reaches the queue through this pointer. The first push comes after reset has
    // stored it, so the handler does not find it null.
    std::unique_ptr<MessageQueue<int>> queue;
    Sink sink;
    queue.reset(new MessageQueue<int>(
        [&](int item) {
            m_worker.Handle(item);
            // A push from inside the handler goes to the end: 10 is pushed during 1, but 2 was
            // queued earlier and comes first. Handling 10 then adds 20.
            if (item == 1)
                queue->Push(10);
            if (item == 10)
                queue->Push(20);
        },
        "repost"));
    queue->Push(-1);
    ASSERT_TRUE(m_worker.WaitFor(1));
    queue->Push(1);
    queue->Push(2);
    m_worker.Release(-1);
    ASSERT_TRUE(m_worker.WaitFor(5));
    // By now 20 has been handed over, and its handler no longer uses the pointer that is cleared
    // here.
    queue.reset();
    EXPECT_EQ((std::vector<int>{-1, 1, 2, 10, 20}), m_worker.Items());
}

TEST(MessageQueueTest, ThrowingHandlerIsLoggedAndTheWorkerGoesOn)
{
    namespace fs = boost::filesystem;
    const fs::path log = fs::temp_directory_path() / fs::unique_path("quorel-mq-%%%%-%%%%.log");
    SetLogger(std::unique_ptr<Logger>(new Logger(log.string(), LOG_ALL_LEVELS, false)));
    Sink sink;
    {
        MessageQueue<int> queue(
            [&](int item) {
                // Recorded before the throw, so throwing items count too. Reaching four shows that
                // the worker survived both exceptions.
                sink.Add(item);
                if (item == 2)
                    throw std::runtime_error("bad item two");
                // An int is not a std::exception, so it has no text to log and takes the path for
                // unknown exceptions.
                if (item == 3)
                    throw 3;
            },
            "throwing");
        for (int i = 1; i <= 4; ++i)
            queue.Push(i);
        ASSERT_TRUE(sink.WaitFor(4));
    }
    // The logger is removed after the queue is gone and before the file is read and deleted, so
    // nothing writes to it any more.
    SetLogger(nullptr);
    std::ifstream in(log.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(log);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), sink.Items());
    EXPECT_NE(std::string::npos, text.find("[ERROR] MessageQueue: throwing: handler failed: bad item two\n")) << text;
    EXPECT_NE(std::string::npos, text.find("[ERROR] MessageQueue: throwing: handler failed with an unknown exception"))
        << text;
}

TEST(MessageQueueTest, DestructionDropsQueuedItemsAndDoesNotWait)
{
    // The use count of this pointer shows whether the queue still holds copies of it.
    auto token = std::make_shared<int>(0);
    Worker worker;
    {
        MessageQueue<std::shared_ptr<int>> idle([](std::shared_ptr<int>) {}, "idle");
        // An idle worker waits on an empty queue; destruction must still return.
    }
    {
        MessageQueue<std::shared_ptr<int>> queue([&](std::shared_ptr<int> item) { worker.Handle(*item); }, "busy");
        queue.Push(std::make_shared<int>(-1));
        ASSERT_TRUE(worker.WaitFor(1));
        queue.Push(token);
        queue.Push(token);
        // One reference here and two in the queued items, which cannot move while the worker is
        // held in -1.
        EXPECT_EQ(3, token.use_count());
        // Must come before the release: otherwise the worker could go on from -1 to the two tokens
        // and handle them.
        queue.Stop(false);
        worker.Release(-1);
    }
    EXPECT_EQ(1, token.use_count()) << "queued items are destroyed, not leaked";
    EXPECT_EQ(std::vector<int>{-1}, worker.Items());
}

TEST(MessageQueueTest, HandlerMayStopOrDestroyItsOwnQueue)
{
    Sink sink;
    {
        std::unique_ptr<MessageQueue<int>> queue;
        queue.reset(new MessageQueue<int>(
            [&](int item) {
                if (item == 1)
                    queue->StopAndJoin();  // must not join itself
                // Reached only when StopAndJoin has returned, so the wait for one item also proves
                // that the call did not block on its own thread.
                sink.Add(item);
            },
            "stops itself"));
        queue->Push(1);
        ASSERT_TRUE(sink.WaitFor(1));
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool pushed = false;
    bool gone = false;
    MessageQueue<int>* selfDestroying = nullptr;
    selfDestroying = new MessageQueue<int>(
        [&](int item) {
            if (item == 1) {
                {
                    // The test thread must be done with the queue before it goes away.
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return pushed; });
                }
                // The lines after this still use the lambda's captures, so the handler object has
                // to stay alive until the call returns, although its queue is gone.
                delete selfDestroying;  // on the worker thread
                std::lock_guard<std::mutex> lock(mutex);
                gone = true;
                changed.notify_all();
            }
            sink.Add(item);
        },
        "destroys itself");
    selfDestroying->Push(1);
    selfDestroying->Push(2);
    std::unique_lock<std::mutex> lock(mutex);
    // Set after the last push, because the handler may delete the queue as soon as it sees this.
    pushed = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, TIMEOUT, [&] { return gone; }));
    ASSERT_TRUE(sink.WaitFor(2));
    // The first 1 comes from the queue that stopped itself, the second from the one that deleted
    // itself. Its queued 2 would show up as a third entry.
    EXPECT_EQ((std::vector<int>{1, 1}), sink.Items()) << "nothing is handed over once the queue is gone";
}

TEST(MessageQueueTest, WorkerNamesItsThreadAlsoWithAnEmptyName)
{
    for (const std::string name : {"a rather long worker thread name", ""}) {
        std::uint32_t id = 0;
        {
            MessageQueue<int> queue([&](int) { id = System::GetCurrentThreadId(); }, name);
            queue.Push(0);
            // The drain makes sure that the item is handled although the queue goes away at once;
            // id is read after that.
            queue.Stop(true);
        }
        EXPECT_EQ(name, System::GetThreadName(id));
    }
}

// The scheduler state letter of a thread of this process ('S' while it sleeps in a wait,
// 'R' while it runs or could), '?' when it cannot be read.
char ThreadState(std::uint32_t threadId)
{
    std::ifstream file("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The thread name stands in parentheses and may contain some itself, so the last one counts.
    // In "42 (a) b) S 1" it is at index 8, and the state letter follows at 10. A thread that has
    // ended gives an empty text and so '?'.
    const std::string::size_type end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// Waits until the thread sleeps, up to the deadline.
bool WaitUntilAsleep(std::uint32_t threadId)
{
    const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
    // An ended thread reads as '?', not 'S', so waiting for one runs to the deadline and returns
    // false.
    while (ThreadState(threadId) != 'S') {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(MessageQueueLingerTest, ItemsFromManyThreadsAllArriveInOrderWhetherTheWorkerLingersOrSleeps)
{
    // Short lingers that often run out: pushes meet the worker lingering, falling asleep and
    // asleep. A push that neither wakes nor is seen leaves its item waiting for ever.
    constexpr int PRODUCERS = 4;
    constexpr int ITEMS = 20000;
    std::atomic<unsigned int> asked{0};
    // Used by the handler alone, so it needs no lock; ordered is likewise left to the worker until
    // the join.
    std::vector<int> next(PRODUCERS, 0);
    bool ordered = true;
    Sink done;
    // The condition is false on every third call, so the worker sometimes sleeps at once and
    // otherwise lingers for up to 20 microseconds.
    MessageQueue<int> queue(
        [&](int item) {
            // Each item carries its producer and its place: 40003 is item 3 of producer 2. Order
            // is checked within a producer only, as the threads interleave freely.
            const int producer = item / ITEMS;
            ordered = ordered && item % ITEMS == next[producer]++;
            if (item % ITEMS == ITEMS - 1)
                done.Add(producer);
        },
        "lingering", 20us, [&] { return ++asked % 3 != 0; });
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < ITEMS; ++i) {
                queue.Push(p * ITEMS + i);
                // Pauses of 0, 10, 20 and 30 microseconds lie on both sides of the linger time.
                if (i % 64 == p)
                    std::this_thread::sleep_for(std::chrono::microseconds(10 * p));
                else if (i % 8 == 0)
                    std::this_thread::yield();
            }
        });
    }
    // Joined before the ASSERT, which can leave the function: destroying a std::thread that is
    // still joinable ends the program.
    for (std::thread& producer : producers)
        producer.join();
    ASSERT_TRUE(done.WaitFor(PRODUCERS)) << "items lost their wake-up";
    // The join also makes the plain bool ordered readable on this thread.
    queue.StopAndJoin();
    EXPECT_TRUE(ordered);
    EXPECT_GT(asked.load(), 0u);
}

TEST(MessageQueueLingerTest, WorkerLingersOnlyWhileItsOwnerExpectsAnItem)
{
    // Lingers far longer than the test waits: a worker that lingers is never seen asleep,
    // and a stop must end the linger.
    constexpr auto LONG_LINGER = 2 * TIMEOUT;
    std::atomic<bool> expecting{false};
    std::atomic<std::uint32_t> workerId{0};
    Sink sink;
    MessageQueue<int> queue(
        [&](int item) {
            workerId = System::GetCurrentThreadId();
            sink.Add(item);
        },
        "lingers", std::chrono::duration_cast<std::chrono::microseconds>(LONG_LINGER), [&] { return expecting.load(); });

    queue.Push(1);
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_TRUE(WaitUntilAsleep(workerId)) << "an owner that expects nothing leaves the worker asleep";

    // Set before the push, because the worker must find it true when it asks after handling 2.
    expecting = true;
    queue.Push(2);
    ASSERT_TRUE(sink.WaitFor(2));
    // Gives a worker that wrongly goes to sleep the time to do so; right after the item it would
    // be awake in either case.
    std::this_thread::sleep_for(20ms);
    EXPECT_NE('S', ThreadState(workerId)) << "the worker waits awake for the item expected";
    // Seen by the lingering worker, no wake-up needed.
    queue.Push(3);
    ASSERT_TRUE(sink.WaitFor(3));

    // Run on another thread so that the wait can be bounded: a join that sat out the 40 second
    // linger would miss the 20 second limit.
    auto stopped = std::async(std::launch::async, [&] { queue.StopAndJoin(); });
    EXPECT_EQ(std::future_status::ready, stopped.wait_for(TIMEOUT)) << "the stop ends the linger";
    EXPECT_EQ((std::vector<int>{1, 2, 3}), sink.Items());
}

TEST(MessageQueueLingerTest, HandlerMayDestroyItsLingeringQueueAndWhatTheConditionReads)
{
    // The condition reads the owner: once the handler destroyed both, it is asked no more.
    struct Owner
    {
        std::unique_ptr<MessageQueue<int>> queue;
        bool expecting = true;
    };
    Sink sink;
    std::promise<void> pushed;
    std::shared_future<void> pushedDone = pushed.get_future().share();
    // Not deleted by the test thread: the handler does it when it gets item 2.
    auto* owner = new Owner;
    // The owner pointer and the future are captured by value, so the handler does not depend on
    // those locals.
    owner->queue.reset(new MessageQueue<int>(
        [&sink, owner, pushedDone](int item) {
            if (item == 2) {
                pushedDone.wait();  // the test thread is done with the queue
                delete owner;       // on the worker thread
            }
            sink.Add(item);
        },
        "destroys itself", 1000us, [owner] { return owner->expecting; }));
    owner->queue->Push(1);
    ASSERT_TRUE(sink.WaitFor(1));
    owner->queue->Push(2);
    // Comes after this thread's last use of owner, which the handler may delete from now on.
    pushed.set_value();
    ASSERT_TRUE(sink.WaitFor(2));
}

}  // namespace
