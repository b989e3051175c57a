#include "MessageQueue.h"

#include <gtest/gtest.h>

#include <boost/function.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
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

    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, TIMEOUT, [&] { return m_items.size() >= count; });
    }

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
        MessageQueue<int> queue([&](int item) { workerId = System::GetCurrentThreadId(); sink.Add(item); },
                                "ordered queue");
        for (int i = 0; i < 1000; ++i)
            queue.Push(i);
        ASSERT_TRUE(sink.WaitFor(1000));
    }
    std::vector<int> expected(1000);
    for (int i = 0; i < 1000; ++i)
        expected[i] = i;
    EXPECT_EQ(expected, sink.Items());
    EXPECT_NE(System::GetCurrentThreadId(), workerId);
    EXPECT_EQ("ordered queue", System::GetThreadName(workerId));
}

TEST(MessageQueueTest, FunctionObjectQueue)
{
    Sink sink;
    MessageQueue<boost::function0<void>> events([](boost::function0<void> f) { f(); }, "events");
    events.Push([&] { sink.Add(1); });
    events.Push([&] { sink.Add(2); });
    ASSERT_TRUE(sink.WaitFor(2));
    events.StopAndJoin();
    EXPECT_EQ((std::vector<int>{1, 2}), sink.Items());
}

}  // namespace
