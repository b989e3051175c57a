#pragma once
// The threads that pace, decode and draw for every player of the process: as
// many as the machine has processors, however many players there are. A
// thread per player left dozens of threads switching on a few processors, each
// picture decoded with cold caches; a few threads that go from one player's
// turn to the next keep their decoder and caches warm.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace rsplay {

class RsRenderPool {
public:
    class Client {
    public:
        // Runs on a pool thread, never on two at once for one client: one step
        // of the client's work. Answers when the next turn is wanted: 0 at
        // once, a number of microseconds from now, or -1 only when woken.
        virtual int64_t Turn() = 0;

    protected:
        ~Client() = default;
    };

    static RsRenderPool& Instance();

    // Takes the client in and gives it a first turn.
    void Add(Client* client);
    // Takes the client out: once this returns no turn of it runs or starts,
    // except the one that called this, if any. The threads end with the last
    // client (when not taken out from a turn).
    void Remove(Client* client);
    // A turn as soon as a thread is free (after the running one, if any).
    void Wake(Client* client);
    // Whether this thread runs the client's turn now.
    bool InTurn(const Client* client) const;
    // The number of threads the pool runs while it has clients.
    static int ThreadCount();
    // Processor time of this thread so far, in nanoseconds.
    static uint64_t ThreadCpuNs();
    // Whether turns and decodes are timed: from the first look at the
    // statistics on. Each time taken reads the thread's processor clock, a
    // system call; pictures pay for that only once someone reads the times.
    bool IsTimed() const { return m_timed.load(std::memory_order_relaxed); }
    // Counts a decode of a turn and its processor time (0 when not timed).
    void CountDecode(uint64_t ns);
    // The counts so far; times only of what ran since the first call.
    void Stats(uint64_t& turns, uint64_t& turnNs, uint64_t& decodes, uint64_t& decodeNs) const;

private:
    RsRenderPool() = default;
    using Key = std::tuple<int64_t, uint64_t, Client*>;  // due, order of scheduling, client
    struct Entry {
        bool scheduled = false;
        Key key;
        bool running = false;
        bool woken = false;  // while running: another turn at once after it
        // Being taken out while its turn runs: the turn gets no successor, or a
        // client that always wants another would hold its remover off for ever.
        bool leaving = false;
        std::thread::id thread;
    };

    void Work(uint64_t generation);
    enum class Nudge { None, Worker, Timer };
    // Answers which thread to wake, once the lock is free (woken under it, a
    // thread would only block on the lock again). `byWorker`: from the thread
    // that ran the client's turn, which looks for work again right after.
    Nudge ScheduleLocked(Client* client, Entry& entry, int64_t due, bool byWorker = false);
    void Wake(Nudge nudge);
    static bool IsWorker();

    mutable std::mutex m_mutex;
    std::condition_variable m_work;   // threads without work
    std::condition_variable m_timer;  // the one idle thread waiting for the next due turn
    std::condition_variable m_turnEnded;
    std::unordered_map<Client*, Entry> m_entries;
    std::set<Key> m_schedule;
    uint64_t m_order = 0;
    std::vector<std::thread> m_threads;
    uint64_t m_generation = 0;  // moves when the threads are told to end
    bool m_timerWaiting = false;
    int m_sleepers = 0;  // idle threads waiting until woken
    int m_removing = 0;  // callers of Remove waiting for a turn to end
    std::atomic<uint64_t> m_turns{0};
    std::atomic<uint64_t> m_turnNs{0};
    std::atomic<uint64_t> m_decodes{0};
    std::atomic<uint64_t> m_decodeNs{0};
    mutable std::atomic<bool> m_timed{false};
};

}  // namespace rsplay
