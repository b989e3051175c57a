// What the transport's upkeep costs or spares the client, against peers on 127.0.0.1:
//
//   HeartbeatCodes: a ZeroMQ publisher with heartbeats (a ping a second, a second for the
//   pong) publishes a code every 10 ms for WINDOW_S seconds to a notification listener.
//   Counters: published, received, lost, subscriptions (the publisher saw).
//   ReceiveUnderPingFlood: a peer sends pings as fast as the connection takes them; one
//   receive with a deadline 200 ms ahead. Counter: overrun_ms (past the deadline).
//   StopUnderNotificationFlood: a publisher sends codes as fast as the connection takes
//   them; the listener is destroyed after a second of it. Counter: stop_ms.
//   FloodBehindASlowOwner: a logged-in session whose owner is busy with its first code
//   while a publisher floods 64 distinct codes for WINDOW_S seconds; then the owner goes
//   on and a request is sent. Counters: arrived (codes the listener handed the session),
//   grown_MB (peak resident memory above the start), reply_ms (the request's round trip
//   once the owner goes on).
//
//   bench_rpc_upkeep --benchmark_counters_tabular=true

#include "RpcBenchMemory.h"
#include "RpcBenchServer.h"
#include "RpcClientNotificator.h"
#include "RpcClientSession.h"
#include "RpcTestPeer.h"
#include "SlowOwnerSession.h"
#include "ZmtpConnection.h"
#include "ZmtpRawPeer.h"

#include "Session.pb.h"

#include <benchmark/benchmark.h>

#include <zmq.hpp>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

constexpr int WINDOW_S = 10;
const std::string COOKIE(16, '\x42');

class CodeCount : public RpcClientNotificatorListener
{
public:
    void OnNotificationReceived(std::uint32_t) override { ++count; }
    void OnNotificationsReceived(const std::uint32_t*, std::size_t n) override { count += n; }
    std::atomic<std::size_t> count{0};
};

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_HeartbeatCodes(benchmark::State& state)
{
    for (auto _ : state) {
        RpcTestPeer::Options heartbeat;
        heartbeat.heartbeatInterval = 1000;
        heartbeat.heartbeatTimeout = 1000;
        RpcTestPeer peer(0, 0, 0, heartbeat);
        zmq::context_t context(1);
        CodeCount codes;
        RpcClientNotificator notificator("tcp://127.0.0.1:" + std::to_string(peer.GetPublisherPort()), &codes,
                                         &context);
        peer.WaitForSubscriptions(1);
        const std::size_t published = WINDOW_S * 100;
        peer.PublishPaced(2, 0, published, milliseconds(10));
        peer.WaitForPaced(milliseconds((WINDOW_S + 30) * 1000));
        // What was published last is on its way still.
        const auto settle = std::chrono::steady_clock::now() + milliseconds(500);
        while (codes.count.load() < published && std::chrono::steady_clock::now() < settle)
            std::this_thread::sleep_for(milliseconds(10));
        state.counters["published"] = static_cast<double>(published);
        state.counters["received"] = static_cast<double>(codes.count.load());
        state.counters["lost"] = static_cast<double>(published) - static_cast<double>(codes.count.load());
        state.counters["subscriptions"] = static_cast<double>(peer.GetSubscriptionCount());
    }
}
BENCHMARK(BM_HeartbeatCodes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiveUnderPingFlood(benchmark::State& state)
{
    for (auto _ : state) {
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Router, ZmtpRawPeer::Script{std::string(), ZmtpRawPeer::Ping(0, "")},
                         std::uint64_t(64) << 30, std::chrono::seconds(20));
        ZmtpConnection connection(peer.GetAddress(), "DEALER", ZmtpConnection::Bounds{1024, 4096, 4});
        connection.Open(std::chrono::steady_clock::now() + std::chrono::seconds(5));
        peer.WaitForSent(64 * 1024, std::chrono::seconds(5));
        std::vector<std::string> frames;
        const auto start = std::chrono::steady_clock::now();
        connection.Receive(frames, start + milliseconds(200));
        state.counters["overrun_ms"] = MsSince(start) - 200;
    }
}
BENCHMARK(BM_ReceiveUnderPingFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StopUnderNotificationFlood(benchmark::State& state)
{
    for (auto _ : state) {
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Publisher,
                         ZmtpRawPeer::Script{std::string(), ZmtpRawPeer::ShortFrame(0, EncodeCode(2))},
                         std::uint64_t(64) << 30, std::chrono::seconds(20));
        zmq::context_t context(1);
        CodeCount codes;
        std::unique_ptr<RpcClientNotificator> notificator(
            new RpcClientNotificator(peer.GetAddress(), &codes, &context));
        peer.WaitForSent(64 * 1024, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto start = std::chrono::steady_clock::now();
        notificator.reset();
        state.counters["stop_ms"] = MsSince(start);
    }
}
BENCHMARK(BM_StopUnderNotificationFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloodBehindASlowOwner(benchmark::State& state)
{
    std::string unit;
    for (std::uint32_t code = 1; code <= 64; ++code)
        unit += ZmtpRawPeer::ShortFrame(0, EncodeCode(code * 2));
    for (auto _ : state) {
        ZmtpRawPeer publisher(ZmtpRawPeer::Role::Publisher, ZmtpRawPeer::Script{std::string(), unit},
                              std::uint64_t(64) << 30, std::chrono::seconds(WINDOW_S + 60));
        RpcTestPeer server;
        server.HandleSession(COOKIE);
        const int port = publisher.GetPort();
        server.Handle("rpc.session.AuthRequest", [port](const RpcTestPeer::Envelope&) {
            rpc::session::AuthSuccessResponse success;
            success.set_notification_port(static_cast<std::uint32_t>(port));
            return RpcTestPeer::Reply::Of(success, COOKIE);
        });
        server.Handle("rpc.quorel.ServerInfoRequest",
                      [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(rpcbench::ServerInfo()); });
        zmq::context_t context(1);
        rpcbench::ResetPeak();
        const long before = rpcbench::StatusKb("VmRSS");
        auto session = boost::make_shared<SlowOwnerSession>(server.GetAddress(), std::chrono::seconds(120), 0,
                                                            &context, nullptr);
        session->KeepAlive();
        session->WaitForEvent("Connected", std::chrono::seconds(30));
        session->Login("operator", "bench");
        session->WaitForEvent("Authenticated", std::chrono::seconds(30));
        std::this_thread::sleep_for(std::chrono::seconds(WINDOW_S));
        state.counters["arrived"] = static_cast<double>(session->Arrived());
        state.counters["grown_MB"] = (rpcbench::StatusKb("VmHWM") - before) / 1024.0;
        auto replied = std::make_shared<std::promise<void>>();
        session->OpenGate();
        const auto start = std::chrono::steady_clock::now();
        session->SendRequest(rpc::quorel::ServerInfoRequest(),
                             [replied](const RpcClientSessionAbstract::ReplyPtr&) { replied->set_value(); });
        replied->get_future().wait_for(std::chrono::seconds(120));
        state.counters["reply_ms"] = MsSince(start);
        session.reset();
    }
}
BENCHMARK(BM_FloodBehindASlowOwner)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
