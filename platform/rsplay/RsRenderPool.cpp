/*
 * Runs the turns of many clients on a shared set of threads, ordered by due time. Add and Wake put
 * a client into the schedule; a thread in Work takes the earliest due one, calls its Turn without
 * the lock, and uses the returned wait to schedule the next turn. One mutex guards the entries,
 * the schedule and the counts of waiting threads, while the statistics are atomics. Threads start
 * with the first client and are joined when the last is removed, unless a pool thread removes it.
 */
#include "RsRenderPool.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>

namespace rsplay {

namespace {

thread_local bool t_worker = false;

// Monotonic, so setting the system's clock neither hurries nor delays a scheduled turn.
int64_t SteadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

RsRenderPool& RsRenderPool::Instance()
{
    // Never destroyed: players left at exit may still hand it their turns.
    static RsRenderPool* pool = new RsRenderPool;
    return *pool;
}

// hardware_concurrency() may return 0 when the count is unknown; the pool still needs one thread
// to run turns.
int RsRenderPool::ThreadCount()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// CPU time of the calling thread, so time spent blocked doesn't count. Two readings can be
// subtracted only if the same thread took both.
uint64_t RsRenderPool::ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void RsRenderPool::CountDecode(uint64_t ns)
{
    m_decodes.fetch_add(1, std::memory_order_relaxed);
    m_decodeNs.fetch_add(ns, std::memory_order_relaxed);
}

// Sets m_timed as a side effect of asking. The turn count takes in every finished turn, but turnNs
// only those that were timed, so dividing one by the other can give too low an average. The four
// values are read one by one and may be slightly out of step.
void RsRenderPool::Stats(uint64_t& turns, uint64_t& turnNs, uint64_t& decodes, uint64_t& decodeNs) const
{
    m_timed.store(true, std::memory_order_relaxed);
    turns = m_turns.load(std::memory_order_relaxed);
    turnNs = m_turnNs.load(std::memory_order_relaxed);
    decodes = m_decodes.load(std::memory_order_relaxed);
    decodeNs = m_decodeNs.load(std::memory_order_relaxed);
}

bool RsRenderPool::IsWorker()
{
    return t_worker;
}

void RsRenderPool::Add(Client* client)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_threads.empty()) {
        // Handed over by value: a thread that gets going only after Remove has raised m_generation
        // sees the difference and ends at once.
        const uint64_t generation = m_generation;
        for (int n = ThreadCount(); n > 0; --n) {
            m_threads.emplace_back([this, generation] { Work(generation); });
        }
    }
    Entry& entry = m_entries[client];
    const Nudge nudge = ScheduleLocked(client, entry, SteadyNowUs());
    lock.unlock();
    Wake(nudge);
}

// Once this returns, the pool makes no further call on the client, so it may be destroyed. Called
// from another thread, it blocks until a turn in progress ends; called from within the client's
// own turn, it can't wait for itself and takes the entry out at once.
void RsRenderPool::Remove(Client* client)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_entries.find(client);
    if (it == m_entries.end()) {
        return;
    }
    if (it->second.running && it->second.thread != std::this_thread::get_id()) {
        // Keeps Wake and the end of the turn from scheduling the client again while the lock is
        // released in the wait.
        it->second.leaving = true;
        ++m_removing;
        m_turnEnded.wait(lock, [&] {
            auto found = m_entries.find(client);
            return found == m_entries.end() || !found->second.running;
        });
        --m_removing;
        it = m_entries.find(client);
        if (it == m_entries.end()) {
            return;
        }
    }
    // A key left behind would make Work create a new entry for the removed client and call it.
    if (it->second.scheduled) {
        m_schedule.erase(it->second.key);
    }
    m_entries.erase(it);
    // Threads a pool thread cannot join itself stay for the next player.
    if (!m_entries.empty() || IsWorker() || m_threads.empty()) {
        return;
    }
    // The old threads leave their loop on the new generation. Swapping them out under the lock
    // lets an Add that comes during the joins start a fresh set, and the lock must be released
    // first because the ending threads need it.
    ++m_generation;
    std::vector<std::thread> threads;
    threads.swap(m_threads);
    lock.unlock();
    m_work.notify_all();
    m_timer.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void RsRenderPool::Wake(Client* client)
{
    Nudge nudge = Nudge::None;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(client);
        if (it == m_entries.end()) {
            return;
        }
        Entry& entry = it->second;
        if (entry.leaving) {
            return;
        }
        if (entry.running) {
            // The turn may already have looked at the state that changed, so Work runs another one
            // right after it, whatever wait it returns.
            entry.woken = true;
            return;
        }
        const int64_t now = SteadyNowUs();
        // A turn already due keeps its place; scheduling it anew would put it behind others due at
        // the same time.
        if (!entry.scheduled || std::get<0>(entry.key) > now) {
            nudge = ScheduleLocked(client, entry, now);
        }
    }
    Wake(nudge);
}

void RsRenderPool::Wake(Nudge nudge)
{
    if (nudge == Nudge::Worker) {
        m_work.notify_one();
    } else if (nudge == Nudge::Timer) {
        m_timer.notify_one();
    }
}

bool RsRenderPool::InTurn(const Client* client) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(const_cast<Client*>(client));
    return it != m_entries.end() && it->second.running && it->second.thread == std::this_thread::get_id();
}

// Replaces the client's scheduled turn, if any, and returns which thread to notify. With byWorker
// the caller is a pool thread about to look at the schedule itself, so no sleeper is woken for it.
RsRenderPool::Nudge RsRenderPool::ScheduleLocked(Client* client, Entry& entry, int64_t due, bool byWorker)
{
    if (entry.scheduled) {
        m_schedule.erase(entry.key);
    }
    // The running number breaks ties, so turns with the same due time run in the order they were
    // scheduled.
    entry.key = Key(due, m_order++, client);
    entry.scheduled = true;
    m_schedule.insert(entry.key);
    if (std::get<0>(entry.key) <= SteadyNowUs()) {
        if (byWorker) {
            return Nudge::None;
        }
        // Due now: a sleeping thread takes it, or else the one keeping time.
        return m_sleepers > 0 ? Nudge::Worker : m_timerWaiting ? Nudge::Timer : Nudge::None;
    }
    if (*m_schedule.begin() == entry.key) {
        // A new earliest time: the thread keeping time waits for it, or a
        // sleeping one starts keeping time.
        return m_timerWaiting ? Nudge::Timer : m_sleepers > 0 && !byWorker ? Nudge::Worker : Nudge::None;
    }
    return Nudge::None;
}

void RsRenderPool::Work(uint64_t generation)
{
    t_worker = true;
    pthread_setname_np(pthread_self(), "rsplay-render");
    std::unique_lock<std::mutex> lock(m_mutex);
    while (generation == m_generation) {
        int64_t now = SteadyNowUs();
        if (m_schedule.empty() || std::get<0>(*m_schedule.begin()) > now) {
            // One idle thread waits for the next due turn, the others until
            // woken: timed waits of them all would wake them all each time.
            if (!m_schedule.empty() && !m_timerWaiting) {
                m_timerWaiting = true;
                m_timer.wait_for(lock, std::chrono::microseconds(std::get<0>(*m_schedule.begin()) - now));
                m_timerWaiting = false;
            } else {
                ++m_sleepers;
                m_work.wait(lock);
                --m_sleepers;
            }
            // Whatever ended the wait, the generation and the schedule are checked afresh; a
            // wakeup alone doesn't mean a turn is due.
            continue;
        }
        Client* client = std::get<2>(*m_schedule.begin());
        m_schedule.erase(m_schedule.begin());
        Entry& entry = m_entries[client];
        entry.scheduled = false;
        // While this is set, Wake only marks the client instead of scheduling a second turn beside
        // this one.
        entry.running = true;
        entry.woken = false;
        entry.thread = std::this_thread::get_id();
        // More due already: another thread shares it. A later turn waits for
        // the thread keeping time, or for a thread to come back from its turn
        // (a little late at worst), rather than for one more thread woken.
        const bool share = !m_schedule.empty() && std::get<0>(*m_schedule.begin()) <= now && m_sleepers > 0;
        lock.unlock();
        if (share) {
            m_work.notify_one();
        }
        // Read once per turn, so that timing switched on midway doesn't subtract a start that was
        // never taken.
        const bool timed = IsTimed();
        const uint64_t turnStart = timed ? ThreadCpuNs() : 0;
        const int64_t wait = client->Turn();
        m_turns.fetch_add(1, std::memory_order_relaxed);
        if (timed) {
            m_turnNs.fetch_add(ThreadCpuNs() - turnStart, std::memory_order_relaxed);
        }
        lock.lock();
        // Looked up again because the turn may have removed its own client; from here on the
        // pointer serves only as a key.
        auto it = m_entries.find(client);
        if (it != m_entries.end()) {
            Entry& ended = it->second;
            ended.running = false;
            ended.thread = std::thread::id();
            now = SteadyNowUs();
            Nudge nudge = Nudge::None;
            if (ended.leaving) {
                // Its remover takes it out once told the turn ended.
            } else if (ended.woken || wait == 0) {
                nudge = ScheduleLocked(client, ended, now, true);
            } else if (wait > 0) {
                nudge = ScheduleLocked(client, ended, now + wait, true);
            }
            ended.woken = false;
            if (nudge != Nudge::None) {
                lock.unlock();
                Wake(nudge);
                lock.lock();
            }
        }
        // Removers of different clients share this condition, so all are woken and each checks its
        // own entry.
        if (m_removing > 0) {
            m_turnEnded.notify_all();
        }
    }
}

}  // namespace rsplay
