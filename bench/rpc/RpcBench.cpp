// Round trips per second through RpcClientSessionAbstract::SendRequest, a replying server
// and the callback, and notification codes per second from a publisher to OnNotification,
// each beside the bare cppzmq loop over the same sockets and bytes.
//
//   bench_rpc --benchmark_counters_tabular=true
//
// On a shared machine the closed loops vary much from run to run (a thread woken on an
// idle processor costs far more than one woken on a busy one); repetitions interleaved in
// one process compare the loops under the same conditions:
//
//   bench_rpc --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//             --benchmark_report_aggregates_only=true   (one command line)

#include "Logging.h"
#include "RpcBenchServer.h"
#include "RpcClientSession.h"

#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"
#include "Transport.pb.h"

#include <benchmark/benchmark.h>

#include <zmq.hpp>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

using std::chrono::milliseconds;

using rpcbench::EnvelopeOf;
using rpcbench::ServerInfo;

int BoundPort(zmq::socket_t& socket)
{
    const std::string endpoint = socket.get(zmq::sockopt::last_endpoint);
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

// A server that answers with ready-made envelopes: the session's own requests as a server
// does, everything else with the server information. It replies on a REP socket, like the
// bare loop's server (REP echoes the request id frame the client correlates with), so that
// the two loops differ only on the client's side. Its publisher and the thread that serves
// it exist only for the notification loop.
class Responder
{
public:
    explicit Responder(bool publish)
        : m_replier(m_context, zmq::socket_type::rep), m_publisher(m_context, zmq::socket_type::xpub)
    {
        m_replier.set(zmq::sockopt::linger, 0);
        m_publisher.set(zmq::sockopt::linger, 0);
        m_publisher.set(zmq::sockopt::sndhwm, 0);
        m_replier.bind("tcp://127.0.0.1:*");
        m_publisher.bind("tcp://127.0.0.1:*");
        m_port = BoundPort(m_replier);
        m_publisherPort = BoundPort(m_publisher);
        rpc::session::AuthSuccessResponse success;
        success.set_notification_port(static_cast<std::uint32_t>(m_publisherPort));
        m_authReply = EnvelopeOf(success);
        m_keepAliveReply = EnvelopeOf(rpc::session::KeepAliveResponse());
        m_infoReply = EnvelopeOf(ServerInfo());
        // Blocking receives, like the bare server.
        m_replier.set(zmq::sockopt::rcvtimeo, 10);
        m_thread = std::thread([this] { Answer(); });
        if (publish)
            m_publisherThread = std::thread([this] { Publish(); });
    }
    ~Responder()
    {
        m_stop = true;
        m_thread.join();
        if (m_publisherThread.joinable())
            m_publisherThread.join();
    }
    std::string Address() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

    // Waits for a subscriber, then sends count codes as fast as the socket takes them.
    void PublishCodes(int count)
    {
        std::lock_guard<std::mutex> lock(m_publishMutex);
        m_toPublish += count;
    }
    bool WaitForSubscriber()
    {
        std::unique_lock<std::mutex> lock(m_publishMutex);
        return m_subscribed.wait_for(lock, std::chrono::seconds(5), [this] { return m_subscriptions > 0; });
    }

private:
    void Answer()
    {
        zmq::message_t request;
        while (!m_stop) {
            if (!m_replier.recv(request, zmq::recv_flags::none))
                continue;
            const std::string_view payload(static_cast<const char*>(request.data()), request.size());
            const std::string* reply = &m_infoReply;
            if (payload.find("rpc.session.AuthRequest") != std::string_view::npos)
                reply = &m_authReply;
            else if (payload.find("rpc.session.KeepAliveRequest") != std::string_view::npos)
                reply = &m_keepAliveReply;
            m_replier.send(zmq::buffer(*reply), zmq::send_flags::none);
        }
    }

    void Publish()
    {
        while (!m_stop) {
            int toPublish = 0;
            {
                std::lock_guard<std::mutex> lock(m_publishMutex);
                std::swap(toPublish, m_toPublish);
            }
            for (int i = 0; i < toPublish; ++i) {
                const std::uint32_t code = 2;
                m_publisher.send(zmq::const_buffer(&code, sizeof code), zmq::send_flags::none);
            }
            zmq_pollitem_t item = {m_publisher.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq::poll(&item, 1, milliseconds(1)) <= 0)
                continue;
            zmq::message_t subscription;
            (void)m_publisher.recv(subscription, zmq::recv_flags::none);
            std::lock_guard<std::mutex> lock(m_publishMutex);
            ++m_subscriptions;
            m_subscribed.notify_all();
        }
    }

    zmq::context_t m_context{1};
    zmq::socket_t m_replier;
    zmq::socket_t m_publisher;
    int m_port = 0;
    int m_publisherPort = 0;
    std::string m_authReply, m_keepAliveReply, m_infoReply;
    std::atomic<bool> m_stop{false};
    std::mutex m_publishMutex;
    std::condition_variable m_subscribed;
    int m_toPublish = 0;
    int m_subscriptions = 0;
    std::thread m_thread;
    std::thread m_publisherThread;
};

// A session that counts its replies and codes and lets the benchmark wait for a number.
class CountingSession : public RpcClientSession
{
public:
    using RpcClientSession::RpcClientSession;
    ~CountingSession() override { Shutdown(); }

    void Add(std::atomic<long>& counter)
    {
        const long value = ++counter;
        if (value >= m_target.load()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changed.notify_all();
        }
    }
    bool WaitFor(std::atomic<long>& counter, long target)
    {
        m_target = target;
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return counter.load() >= target; });
    }

    std::atomic<long> replies{0};
    std::atomic<long> codes{0};
    std::atomic<bool> authenticated{false};

protected:
    void OnAuthenticated() override
    {
        authenticated = true;
        Add(replies);
    }
    void OnConnected() override { Add(replies); }
    void OnNotification(std::uint32_t) override { Add(codes); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<long> m_target{0};
};

// The process logs only warnings and errors to a scratch file, as a quiet client would.
void QuietLog()
{
    static bool done = false;
    if (!done) {
        SetLogger(std::make_unique<Logger>("/tmp/bench_rpc.log", LOG_WARN | LOG_ERROR | LOG_FATAL, false));
        done = true;
    }
}

std::shared_ptr<zmq::context_t> Context()
{
    static std::shared_ptr<zmq::context_t> context = std::make_shared<zmq::context_t>(1);
    return context;
}

boost::shared_ptr<CountingSession> Connect(Responder& responder, bool login)
{
    auto session = boost::make_shared<CountingSession>(responder.Address(), std::chrono::seconds(5), 0,
                                                       Context().get(), nullptr);
    session->KeepAlive();
    session->WaitFor(session->replies, 1);
    if (login) {
        session->Login("bench", "bench");
        session->WaitFor(session->replies, 2);
    }
    return session;
}

// Closed loop: each callback sends the next request; window requests are on their way.
void SessionRoundTrips(benchmark::State& state)
{
    QuietLog();
    Responder responder(false);
    auto session = Connect(responder, false);
    const int window = static_cast<int>(state.range(0));
    const long perIteration = 2000;
    std::atomic<long> left{0};
    std::atomic<long> done{0};
    const rpc::quorel::ServerInfoRequest request;
    RpcClientSessionAbstract::Callback next;
    next = [&](const RpcClientSessionAbstract::ReplyPtr&) {
        if (left.fetch_sub(1) > 0)
            session->SendRequest(request, next);
        session->Add(done);
    };
    long target = 0;
    for (auto _ : state) {
        target += perIteration;
        left = perIteration - window;
        for (int i = 0; i < window; ++i)
            session->SendRequest(request, next);
        if (!session->WaitFor(done, target))
            state.SkipWithError("replies missing");
    }
    state.SetItemsProcessed(state.iterations() * perIteration);
    session.reset();
}

void BareRoundTrips(benchmark::State& state)
{
    // The server has a context of its own, as the responder of the session loop has.
    zmq::context_t serverContext(1);
    zmq::context_t& context = *Context();
    zmq::socket_t server(serverContext, zmq::socket_type::rep);
    server.set(zmq::sockopt::linger, 0);
    server.set(zmq::sockopt::rcvtimeo, 10);
    server.bind("tcp://127.0.0.1:*");
    const int port = BoundPort(server);
    std::atomic<bool> stop{false};
    const std::string reply = EnvelopeOf(ServerInfo());
    std::thread serverThread([&] {
        zmq::message_t message;
        while (!stop) {
            if (server.recv(message, zmq::recv_flags::none))
                server.send(zmq::buffer(reply), zmq::send_flags::none);
        }
    });
    zmq::socket_t client(context, zmq::socket_type::req);
    client.set(zmq::sockopt::linger, 0);
    client.connect("tcp://127.0.0.1:" + std::to_string(port));
    rpc::transport::RpcCall call;
    call.set_message_name("rpc.quorel.ServerInfoRequest");
    call.set_message_data("");
    const std::string request = call.SerializeAsString();
    const long perIteration = 2000;
    zmq::message_t message;
    for (auto _ : state) {
        for (long i = 0; i < perIteration; ++i) {
            client.send(zmq::buffer(request), zmq::send_flags::none);
            (void)client.recv(message, zmq::recv_flags::none);
        }
    }
    state.SetItemsProcessed(state.iterations() * perIteration);
    stop = true;
    serverThread.join();
}

void SessionCodes(benchmark::State& state)
{
    QuietLog();
    Responder responder(true);
    auto session = Connect(responder, true);
    if (!responder.WaitForSubscriber()) {
        state.SkipWithError("no subscriber");
        return;
    }
    const long perIteration = 20000;
    long target = 0;
    for (auto _ : state) {
        target += perIteration;
        responder.PublishCodes(static_cast<int>(perIteration));
        if (!session->WaitFor(session->codes, target))
            state.SkipWithError("codes missing");
    }
    state.SetItemsProcessed(state.iterations() * perIteration);
    session.reset();
}

void BareCodes(benchmark::State& state)
{
    zmq::context_t publisherContext(1);
    zmq::context_t& context = *Context();
    zmq::socket_t publisher(publisherContext, zmq::socket_type::xpub);
    publisher.set(zmq::sockopt::linger, 0);
    publisher.set(zmq::sockopt::sndhwm, 0);
    publisher.bind("tcp://127.0.0.1:*");
    zmq::socket_t subscriber(context, zmq::socket_type::sub);
    subscriber.set(zmq::sockopt::linger, 0);
    subscriber.set(zmq::sockopt::subscribe, "");
    subscriber.connect("tcp://127.0.0.1:" + std::to_string(BoundPort(publisher)));
    zmq::message_t subscription;
    (void)publisher.recv(subscription, zmq::recv_flags::none);  // the subscriber is there
    const long perIteration = 20000;
    std::atomic<long> received{0};
    std::atomic<bool> stop{false};
    subscriber.set(zmq::sockopt::rcvtimeo, 10);
    std::thread reader([&] {
        zmq::message_t message;
        while (!stop) {
            if (subscriber.recv(message, zmq::recv_flags::none))
                ++received;
        }
    });
    long target = 0;
    for (auto _ : state) {
        target += perIteration;
        for (long i = 0; i < perIteration; ++i) {
            const std::uint32_t code = 2;
            publisher.send(zmq::const_buffer(&code, sizeof code), zmq::send_flags::none);
        }
        while (received.load() < target)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * perIteration);
    stop = true;
    reader.join();
}

}  // namespace

BENCHMARK(BareRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SessionRoundTrips)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareCodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SessionCodes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
