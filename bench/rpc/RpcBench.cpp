// Round trips per second through RpcClientSessionAbstract::SendRequest, a replying server
// and the callback, and notification codes per second from a publisher to the session,
// each beside the bare cppzmq loop over the same sockets and bytes.
//
//   bench_rpc --benchmark_counters_tabular=true
//
// On a shared machine the closed loops vary much from run to run (a thread woken on an
// idle processor costs far more than one woken on a busy one). InterleavedRoundTrips and
// InterleavedCodes therefore run the session's loop and the bare one batch by batch in
// turns and print `ratio`, the session's rate over the bare loop's:
//
//   bench_rpc --benchmark_filter=Interleaved --benchmark_counters_tabular=true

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

// A publisher with a context and a thread of its own that sends codes as soon as they are
// asked for; the session's loop and the bare one both get their codes from one, so that
// they differ only on the subscriber's side.
class CodePublisher
{
public:
    CodePublisher() : m_publisher(m_context, zmq::socket_type::xpub)
    {
        m_publisher.set(zmq::sockopt::linger, 0);
        m_publisher.set(zmq::sockopt::sndhwm, 0);
        m_publisher.bind("tcp://127.0.0.1:*");
        m_port = BoundPort(m_publisher);
        m_thread = std::thread([this] { Publish(); });
    }
    ~CodePublisher()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wanted.notify_all();
        m_thread.join();
    }
    int Port() const { return m_port; }

    // Sends count codes as fast as the socket takes them, once a subscriber is there.
    void PublishCodes(long count)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_toPublish += count;
        }
        m_wanted.notify_one();
    }
    bool WaitForSubscriber()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_subscribed.wait_for(lock, std::chrono::seconds(5), [this] { return m_subscriptions > 0; });
    }

private:
    void Publish()
    {
        // Until the subscriber is there: its subscription, read within a millisecond.
        while (!m_stop) {
            zmq_pollitem_t item = {m_publisher.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq::poll(&item, 1, milliseconds(1)) <= 0)
                continue;
            zmq::message_t subscription;
            (void)m_publisher.recv(subscription, zmq::recv_flags::none);
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_subscriptions;
            m_subscribed.notify_all();
            break;
        }
        for (;;) {
            long toPublish = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wanted.wait(lock, [this] { return m_toPublish > 0 || m_stop; });
                if (m_stop)
                    return;
                std::swap(toPublish, m_toPublish);
            }
            for (long i = 0; i < toPublish; ++i) {
                const std::uint32_t code = 2;
                m_publisher.send(zmq::const_buffer(&code, sizeof code), zmq::send_flags::none);
            }
        }
    }

    zmq::context_t m_context{1};
    zmq::socket_t m_publisher;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_subscribed;
    std::condition_variable m_wanted;
    long m_toPublish = 0;
    int m_subscriptions = 0;
    std::thread m_thread;
};

// A server that answers with ready-made envelopes: the session's own requests as a server
// does, everything else with the server information. It replies on a REP socket, like the
// bare loop's server (REP echoes the request id frame the client correlates with), so that
// the two loops differ only on the client's side. Its publisher exists only for the
// notification loop.
class Responder
{
public:
    explicit Responder(bool publish) : m_replier(m_context, zmq::socket_type::rep)
    {
        m_replier.set(zmq::sockopt::linger, 0);
        m_replier.bind("tcp://127.0.0.1:*");
        m_port = BoundPort(m_replier);
        if (publish)
            m_publisher = std::make_unique<CodePublisher>();
        rpc::session::AuthSuccessResponse success;
        success.set_notification_port(static_cast<std::uint32_t>(m_publisher ? m_publisher->Port() : 0));
        m_authReply = EnvelopeOf(success);
        m_keepAliveReply = EnvelopeOf(rpc::session::KeepAliveResponse());
        m_infoReply = EnvelopeOf(ServerInfo());
        // Blocking receives, like the bare server.
        m_replier.set(zmq::sockopt::rcvtimeo, 10);
        m_thread = std::thread([this] { Answer(); });
    }
    ~Responder()
    {
        m_stop = true;
        m_thread.join();
    }
    std::string Address() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }
    CodePublisher* Publisher() { return m_publisher.get(); }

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

    zmq::context_t m_context{1};
    zmq::socket_t m_replier;
    int m_port = 0;
    std::unique_ptr<CodePublisher> m_publisher;
    std::string m_authReply, m_keepAliveReply, m_infoReply;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A count the benchmark waits on: the thread that reaches the target wakes it, no other.
class Tally
{
public:
    // Before the work that counts starts, so that no count before the target wakes anyone.
    void Expect(long target) { m_target = target; }
    void Add(long count = 1)
    {
        if ((m_count += count) >= m_target.load()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changed.notify_all();
        }
    }
    bool WaitFor(long target)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_count.load() >= target; });
    }
    long Count() const { return m_count.load(); }

private:
    std::atomic<long> m_count{0};
    std::atomic<long> m_target{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// A session that counts its replies, and the codes its listener hands it: the owner hears
// a code once however often it comes while it waits, so the codes handed on are fewer.
class CountingSession : public RpcClientSession
{
public:
    using RpcClientSession::RpcClientSession;
    ~CountingSession() override { Shutdown(); }

    void OnNotificationsReceived(const std::uint32_t* received, std::size_t count) override
    {
        RpcClientSession::OnNotificationsReceived(received, count);
        codes.Add(static_cast<long>(count));
    }

    Tally replies;
    Tally codes;

protected:
    void OnAuthenticated() override { replies.Add(); }
    void OnConnected() override { replies.Add(); }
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
    session->replies.Expect(1);
    session->KeepAlive();
    session->replies.WaitFor(1);
    if (login) {
        session->replies.Expect(2);
        session->Login("bench", "bench");
        session->replies.WaitFor(2);
    }
    return session;
}

// The session's closed loop: each callback sends the next request; window requests are
// on their way.
class SessionRoundTripLoop
{
public:
    explicit SessionRoundTripLoop(int window) : m_window(window), m_session(Connect(m_responder, false))
    {
        m_next = [this](const RpcClientSessionAbstract::ReplyPtr&) {
            if (m_left.fetch_sub(1) > 0)
                m_session->SendRequest(m_request, m_next);
            m_done.Add();
        };
    }
    ~SessionRoundTripLoop() { m_session.reset(); }

    bool Run(long count)
    {
        m_target += count;
        m_done.Expect(m_target);
        m_left = count - m_window;
        for (int i = 0; i < m_window; ++i)
            m_session->SendRequest(m_request, m_next);
        return m_done.WaitFor(m_target);
    }

private:
    const int m_window;
    Responder m_responder{false};
    boost::shared_ptr<CountingSession> m_session;
    const rpc::quorel::ServerInfoRequest m_request;
    RpcClientSessionAbstract::Callback m_next;
    std::atomic<long> m_left{0};
    Tally m_done;
    long m_target = 0;
};

// The bare loop: a request socket against a replying socket of its own context, over the
// same bytes.
class BareRoundTripLoop
{
public:
    BareRoundTripLoop() : m_server(m_serverContext, zmq::socket_type::rep), m_client(*Context(), zmq::socket_type::req)
    {
        m_server.set(zmq::sockopt::linger, 0);
        m_server.set(zmq::sockopt::rcvtimeo, 10);
        m_server.bind("tcp://127.0.0.1:*");
        m_thread = std::thread([this] {
            zmq::message_t message;
            while (!m_stop) {
                if (m_server.recv(message, zmq::recv_flags::none))
                    m_server.send(zmq::buffer(m_reply), zmq::send_flags::none);
            }
        });
        m_client.set(zmq::sockopt::linger, 0);
        m_client.connect("tcp://127.0.0.1:" + std::to_string(BoundPort(m_server)));
        rpc::transport::RpcCall call;
        call.set_message_name("rpc.quorel.ServerInfoRequest");
        call.set_message_data("");
        m_request = call.SerializeAsString();
    }
    ~BareRoundTripLoop()
    {
        m_stop = true;
        m_thread.join();
    }

    bool Run(long count)
    {
        for (long i = 0; i < count; ++i) {
            m_client.send(zmq::buffer(m_request), zmq::send_flags::none);
            (void)m_client.recv(m_message, zmq::recv_flags::none);
        }
        return true;
    }

private:
    // The server has a context of its own, as the responder of the session loop has.
    zmq::context_t m_serverContext{1};
    zmq::socket_t m_server;
    zmq::socket_t m_client;
    const std::string m_reply = EnvelopeOf(ServerInfo());
    std::string m_request;
    zmq::message_t m_message;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Codes from the responder's publisher to the logged-in session.
class SessionCodeLoop
{
public:
    SessionCodeLoop() : m_session(Connect(m_responder, true)) {}
    ~SessionCodeLoop() { m_session.reset(); }
    bool Ready() { return m_responder.Publisher()->WaitForSubscriber(); }

    bool Run(long count)
    {
        m_target += count;
        m_session->codes.Expect(m_target);
        m_responder.Publisher()->PublishCodes(count);
        return m_session->codes.WaitFor(m_target);
    }

private:
    Responder m_responder{true};
    boost::shared_ptr<CountingSession> m_session;
    long m_target = 0;
};

// Codes from a publisher like the session's to a subscriber read by a thread of its own.
class BareCodeLoop
{
public:
    BareCodeLoop() : m_subscriber(*Context(), zmq::socket_type::sub)
    {
        m_subscriber.set(zmq::sockopt::linger, 0);
        m_subscriber.set(zmq::sockopt::subscribe, "");
        m_subscriber.connect("tcp://127.0.0.1:" + std::to_string(m_publisher.Port()));
        m_subscriber.set(zmq::sockopt::rcvtimeo, 10);
        m_reader = std::thread([this] {
            zmq::message_t message;
            while (!m_stop) {
                if (m_subscriber.recv(message, zmq::recv_flags::none))
                    m_received.Add();
            }
        });
    }
    ~BareCodeLoop()
    {
        m_stop = true;
        m_reader.join();
    }
    bool Ready() { return m_publisher.WaitForSubscriber(); }

    bool Run(long count)
    {
        m_target += count;
        m_received.Expect(m_target);
        m_publisher.PublishCodes(count);
        // Waited for as the session's codes are.
        return m_received.WaitFor(m_target);
    }

private:
    CodePublisher m_publisher;
    zmq::socket_t m_subscriber;
    Tally m_received;
    std::atomic<bool> m_stop{false};
    long m_target = 0;
    std::thread m_reader;
};

const long kRoundTripBatch = 2000;
const long kCodeBatch = 20000;
// Shorter batches in turns: more turns in the same time, so a change of load meets both loops.
const long kInterleavedRoundTripBatch = 200;
const long kInterleavedCodeBatch = 5000;

template <typename Loop>
void RunLoop(benchmark::State& state, Loop& loop, long batch)
{
    for (auto _ : state) {
        if (!loop.Run(batch))
            state.SkipWithError("replies missing");
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void SessionRoundTrips(benchmark::State& state)
{
    QuietLog();
    SessionRoundTripLoop loop(static_cast<int>(state.range(0)));
    RunLoop(state, loop, kRoundTripBatch);
}

void BareRoundTrips(benchmark::State& state)
{
    BareRoundTripLoop loop;
    RunLoop(state, loop, kRoundTripBatch);
}

void SessionCodes(benchmark::State& state)
{
    QuietLog();
    SessionCodeLoop loop;
    if (!loop.Ready()) {
        state.SkipWithError("no subscriber");
        return;
    }
    RunLoop(state, loop, kCodeBatch);
}

void BareCodes(benchmark::State& state)
{
    BareCodeLoop loop;
    if (!loop.Ready()) {
        state.SkipWithError("no subscriber");
        return;
    }
    RunLoop(state, loop, kCodeBatch);
}

// The session's loop and the bare one batch by batch in turns, each timed on its own, so
// that both meet the same load on a shared machine. Counters: each loop's rate and
// `ratio`, the session's rate over the bare one's.
template <typename SessionLoop, typename BareLoop>
void Interleaved(benchmark::State& state, SessionLoop& session, BareLoop& bare, long batch)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration sessionTime{};
    Clock::duration bareTime{};
    bool sessionFirst = false;
    for (auto _ : state) {
        sessionFirst = !sessionFirst;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isSession = (turn == 0) == sessionFirst;
            const auto start = Clock::now();
            const bool done = isSession ? session.Run(batch) : bare.Run(batch);
            (isSession ? sessionTime : bareTime) += Clock::now() - start;
            if (!done)
                state.SkipWithError("replies missing");
        }
    }
    const double count = double(state.iterations()) * double(batch);
    const double sessionSeconds = std::chrono::duration<double>(sessionTime).count();
    const double bareSeconds = std::chrono::duration<double>(bareTime).count();
    if (sessionSeconds > 0 && bareSeconds > 0) {
        state.counters["session_per_s"] = count / sessionSeconds;
        state.counters["bare_per_s"] = count / bareSeconds;
        state.counters["ratio"] = bareSeconds / sessionSeconds;
    }
    state.SetItemsProcessed(state.iterations() * batch * 2);
}

void InterleavedRoundTrips(benchmark::State& state)
{
    QuietLog();
    SessionRoundTripLoop session(static_cast<int>(state.range(0)));
    BareRoundTripLoop bare;
    Interleaved(state, session, bare, kInterleavedRoundTripBatch);
}

void InterleavedCodes(benchmark::State& state)
{
    QuietLog();
    SessionCodeLoop session;
    if (!session.Ready()) {
        state.SkipWithError("no subscriber");
        return;
    }
    BareCodeLoop bare;
    if (!bare.Ready()) {
        state.SkipWithError("no subscriber");
        return;
    }
    Interleaved(state, session, bare, kInterleavedCodeBatch);
}

}  // namespace

BENCHMARK(BareRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SessionRoundTrips)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareCodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SessionCodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InterleavedRoundTrips)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);
BENCHMARK(InterleavedCodes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);

BENCHMARK_MAIN();
