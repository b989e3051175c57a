// The render pool shared by all players: one client's turns never overlap and
// none is lost to a wake during a turn, taking a client out waits for its turn
// and ends its turns, more clients than threads all get theirs, and the
// threads end with the last client.

#include "RsRenderPool.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using rsplay::RsRenderPool;
using namespace std::chrono_literals;

namespace {

// Counts its turns; each asks for another until it has `wanted`.
class CountingClient : public RsRenderPool::Client {
public:
    explicit CountingClient(int wanted = 0, std::chrono::microseconds hold = 0us)
        : m_wanted(wanted), m_hold(hold)
    {
    }

    int64_t Turn() override
    {
        if (inTurn.exchange(true)) {
            overlapped = true;
        }
        if (m_hold.count() > 0) {
            std::this_thread::sleep_for(m_hold);
        }
        if (onTurn) {
            onTurn();
        }
        const int done = ++turns;
        inTurn = false;
        return done < m_wanted ? 0 : -1;
    }

    std::atomic<int> turns{0};
    std::atomic<bool> inTurn{false};
    std::atomic<bool> overlapped{false};
    std::function<void()> onTurn;

private:
    const int m_wanted;
    const std::chrono::microseconds m_hold;
};

template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = 60s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

int RenderThreads()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    while (dirent* e = readdir(dir)) {
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(in, name);
        count += name == "rsplay-render" ? 1 : 0;
    }
    closedir(dir);
    return count;
}

}  // namespace

TEST(RenderPool, ManyClientsOnFewThreadsEachGetEveryTurnOneAtATime)
{
    RsRenderPool& pool = RsRenderPool::Instance();
    const int clients = 4 * RsRenderPool::ThreadCount() + 3;
    const int wanted = 50;
    std::vector<std::unique_ptr<CountingClient>> all;
    for (int n = 0; n < clients; ++n) {
        all.emplace_back(new CountingClient(wanted, 20us));
        pool.Add(all.back().get());
    }
    // Wakes from outside while turns run are never lost: each ends with one more turn.
    for (int round = 0; round < 20; ++round) {
        for (auto& client : all) {
            pool.Wake(client.get());
        }
    }
    EXPECT_TRUE(WaitUntil([&] {
        for (auto& client : all) {
            if (client->turns < wanted) {
                return false;
            }
        }
        return true;
    }));
    // A thread names itself when it first runs, which on a busy machine may come
    // after the others have done all the turns.
    EXPECT_TRUE(WaitUntil([&] { return RenderThreads() == RsRenderPool::ThreadCount(); }))
        << RenderThreads() << " of " << RsRenderPool::ThreadCount() << " render threads";
    for (auto& client : all) {
        const int before = client->turns;
        pool.Wake(client.get());
        EXPECT_TRUE(WaitUntil([&] { return client->turns > before; })) << "a wake after the last turn";
        pool.Remove(client.get());
        EXPECT_FALSE(client->overlapped);
    }
    EXPECT_EQ(0, RenderThreads()) << "the threads end with the last client";
}

TEST(RenderPool, RemoveWaitsForTheRunningTurnAndNoneStartsAfter)
{
    RsRenderPool& pool = RsRenderPool::Instance();
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    CountingClient client(1000000);  // asks for turns as long as it is in
    client.onTurn = [&] {
        entered = true;
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
    };
    pool.Add(&client);
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        pool.Remove(&client);
        removed = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(removed) << "Remove returned while the turn still ran";
    release = true;
    remover.join();
    EXPECT_FALSE(client.inTurn);
    const int turns = client.turns;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(turns, client.turns) << "a turn after Remove";
}

TEST(RenderPool, AClientThatAlwaysWantsAnotherTurnIsTakenOutWithoutWaitingForAGap)
{
    // Its thread ends one turn and would start the next under the same lock:
    // the remover must not depend on catching it between the two.
    RsRenderPool& pool = RsRenderPool::Instance();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CountingClient busy(1000000);
        pool.Add(&busy);
        ASSERT_TRUE(WaitUntil([&] { return busy.turns > 10; }));
        std::atomic<bool> removed{false};
        std::thread remover([&] {
            pool.Remove(&busy);
            removed = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return removed.load(); }, 5s));
        remover.join();
        const int turns = busy.turns;
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(turns, busy.turns) << "a turn after Remove";
    }
    EXPECT_EQ(0, RenderThreads());
}

TEST(RenderPool, AClientTakenOutFromItsOwnTurnOrAnothersHasNoFurtherTurn)
{
    RsRenderPool& pool = RsRenderPool::Instance();
    CountingClient self(1000000);
    CountingClient other(1000000);
    CountingClient remover(1);
    std::atomic<bool> selfInTurn{false};
    self.onTurn = [&] {
        selfInTurn = pool.InTurn(&self) && !pool.InTurn(&other);
        pool.Remove(&self);  // from its own turn: no wait for itself
    };
    remover.onTurn = [&] { pool.Remove(&other); };  // from another client's turn
    pool.Add(&other);
    pool.Add(&self);
    ASSERT_TRUE(WaitUntil([&] { return self.turns == 1 && other.turns > 0; }));
    EXPECT_TRUE(selfInTurn);
    EXPECT_FALSE(pool.InTurn(&self)) << "not on this thread";
    pool.Add(&remover);
    ASSERT_TRUE(WaitUntil([&] { return remover.turns == 1; }));
    const int otherTurns = other.turns;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(1, self.turns);
    EXPECT_EQ(otherTurns, other.turns);
    pool.Remove(&remover);
    EXPECT_EQ(0, RenderThreads());
}

TEST(RenderPool, ATimedTurnComesNoEarlierThanAsked)
{
    struct Timed : RsRenderPool::Client {
        int64_t Turn() override
        {
            const int n = count;
            times[n] = std::chrono::steady_clock::now();
            count = n + 1;
            return n + 1 < 3 ? 30000 : -1;  // 30 ms
        }
        std::chrono::steady_clock::time_point times[3];
        std::atomic<int> count{0};
    } timed;
    RsRenderPool& pool = RsRenderPool::Instance();
    pool.Add(&timed);
    pool.Wake(nullptr);  // unknown: nothing happens
    ASSERT_TRUE(WaitUntil([&] { return timed.count == 3; }));
    pool.Remove(&timed);
    EXPECT_GE(timed.times[1] - timed.times[0], 30ms);
    EXPECT_GE(timed.times[2] - timed.times[1], 30ms);
}
