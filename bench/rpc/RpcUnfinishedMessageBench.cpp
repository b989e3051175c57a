// What a management server that starts a message and never ends it costs the client: an
// idle session (its request connection) and a notification subscription, each against a
// peer on 127.0.0.1 that writes the frames of one endless message as fast as the
// connection takes them, in frames of 64 KiB, a kilobyte or 8 bytes. And a publisher that
// ends its junk message every 9.9 s, just before the subscription's silence, and starts
// the next (on its first three connections). The client's default timing applies (a
// session's request timeout is its owner's choice: 5 s here). A run ends when the client
// closes the peer's first connection (the junk run: never), after WINDOW_S seconds, or
// when the resident memory passes a guard, whichever comes first.
//
// Counters: peak_rss_MB (VmHWM of the process), grown_MB (the peak above the resident
// memory before the run), sent_MB (what the peer wrote on its first connection), seconds
// (until the client closed that connection, or the run's end), closed (1: the client
// closed it by itself).

#include "RpcBenchMemory.h"
#include "RpcClientNotificator.h"
#include "RpcClientSession.h"
#include "ZmtpRawPeer.h"

#include <benchmark/benchmark.h>

#include <zmq.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace {

using rpcbench::ResetPeak;
using rpcbench::StatusKb;

constexpr int WINDOW_S = 30;
constexpr long GUARD_KB = 3L * 1024 * 1024;
constexpr std::uint64_t PEER_LIMIT = std::uint64_t(16) << 30;

class NoListener : public RpcClientNotificatorListener
{
public:
    void OnNotificationReceived(std::uint32_t) override {}
    void OnNotificationsReceived(const std::uint32_t*, std::size_t) override {}
};

// Watches the run until the client closes the peer's first connection (when untilClosed),
// the window ends or the guard is passed.
void Watch(benchmark::State& state, ZmtpRawPeer& peer, long before, const std::chrono::steady_clock::time_point start,
           bool untilClosed = true)
{
    long peak = before;
    bool closed = false;
    double seconds = 0;
    for (;;) {
        // Past the first close a run that goes on samples every 50 ms all the same.
        closed = peer.WaitForClosedByClient(closed && !untilClosed ? std::numeric_limits<std::size_t>::max() : 1,
                                            std::chrono::milliseconds(50)) ||
                 closed;
        peak = std::max(peak, StatusKb("VmRSS"));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if ((closed && untilClosed) || seconds >= WINDOW_S || peak > GUARD_KB)
            break;
    }
    const std::vector<ZmtpRawPeer::Connection> connections = peer.Connections();
    peak = std::max(peak, StatusKb("VmHWM"));
    state.counters["peak_rss_MB"] = peak / 1024.0;
    state.counters["grown_MB"] = (peak - before) / 1024.0;
    state.counters["sent_MB"] = connections.empty() ? 0.0 : connections.front().bytesSent / 1048576.0;
    state.counters["seconds"] = seconds;
    state.counters["closed"] = closed ? 1 : 0;
}

void UnfinishedReplyToAnIdleSession(benchmark::State& state, std::size_t frameSize)
{
    for (auto _ : state) {
        zmq::context_t context(1);
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Router, PEER_LIMIT, std::chrono::seconds(WINDOW_S + 5), frameSize);
        ResetPeak();
        const long before = StatusKb("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        auto session = boost::make_shared<RpcClientSession>(peer.GetAddress(), std::chrono::seconds(5), 0, &context,
                                                          nullptr);
        session->KeepAlive();
        Watch(state, peer, before, start);
        session->Shutdown();
    }
}

void BM_UnfinishedReplyToAnIdleSession(benchmark::State& state)
{
    UnfinishedReplyToAnIdleSession(state, 64 * 1024);
}
BENCHMARK(BM_UnfinishedReplyToAnIdleSession)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnfinishedReplyInFramesOf8Bytes(benchmark::State& state)
{
    UnfinishedReplyToAnIdleSession(state, 8);
}
BENCHMARK(BM_UnfinishedReplyInFramesOf8Bytes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Notification(benchmark::State& state, std::size_t frameSize, std::size_t hostileConnections,
                  std::chrono::milliseconds endEvery)
{
    for (auto _ : state) {
        zmq::context_t context(1);
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Publisher, PEER_LIMIT, std::chrono::seconds(WINDOW_S + 5), frameSize,
                         hostileConnections, endEvery);
        NoListener listener;
        ResetPeak();
        const long before = StatusKb("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<RpcClientNotificator> notificator(
            new RpcClientNotificator(peer.GetAddress(), &listener, &context));
        Watch(state, peer, before, start, endEvery.count() == 0);
        notificator.reset();
    }
}

void BM_UnfinishedNotification(benchmark::State& state)
{
    // Frames of a kilobyte: the old subscription took frames that size at most.
    Notification(state, 1000, std::numeric_limits<std::size_t>::max(), std::chrono::milliseconds(0));
}
BENCHMARK(BM_UnfinishedNotification)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnfinishedNotificationInFramesOf8Bytes(benchmark::State& state)
{
    Notification(state, 8, std::numeric_limits<std::size_t>::max(), std::chrono::milliseconds(0));
}
BENCHMARK(BM_UnfinishedNotificationInFramesOf8Bytes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JunkNotificationEvery9900Ms(benchmark::State& state)
{
    Notification(state, 1000, 3, std::chrono::milliseconds(9900));
}
BENCHMARK(BM_JunkNotificationEvery9900Ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
