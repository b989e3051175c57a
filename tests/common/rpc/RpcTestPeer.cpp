/*
 * Plays a scripted management server over ZeroMQ: a ROUTER socket answers requests through
 * handlers looked up by message name, and an XPUB socket publishes notifications. The constructor
 * binds both and starts a thread, which alone uses the sockets until the destructor has joined it,
 * because ZeroMQ sockets must not be shared between threads. Public methods therefore either touch
 * state under a mutex or queue a command for the thread's next turn. The thread raises counters
 * and signals a condition variable, on which the WaitFor calls sleep. Handlers belong in place
 * before the client sends, since a request without one gets no answer.
 */
#include "RpcTestPeer.h"

#include "Session.pb.h"
#include "Transport.pb.h"

#include <zmq.hpp>

#include <cstring>
#include <future>
#include <stdexcept>

// Before C++17 a static constexpr member needs this definition once it is odr-used, as by the
// count() call in the constructor.
constexpr std::chrono::milliseconds RpcTestPeer::DEFAULT_WAIT;

namespace {

int BoundPort(zmq::socket_t& socket)
{
    const std::string endpoint = socket.get(zmq::sockopt::last_endpoint);
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

// Port 0 turns into "*", which lets the system choose a free port. A fixed number allows a
// restarted peer to come back at the same address.
std::string BindAddress(int port)
{
    return "tcp://127.0.0.1:" + (port == 0 ? std::string("*") : std::to_string(port));
}

}  // namespace

// Least significant byte first whatever the host's byte order: 0x01020304 becomes the bytes 04 03
// 02 01. Request ids of unsolicited messages are made with it too.
std::string EncodeCode(std::uint32_t code)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return bytes;
}

// An empty cookie here means no cookie field at all; a field that is set but empty needs Envelope
// with withCookie true.
RpcTestPeer::Reply RpcTestPeer::Reply::Of(const google::protobuf::Message& message, const std::string& cookie)
{
    return Envelope(message.GetTypeName(), message.SerializeAsString(), cookie, !cookie.empty());
}

// Name and data are not checked against each other, so a reply can carry an unknown name or a
// payload that does not fit its type.
RpcTestPeer::Reply RpcTestPeer::Reply::Envelope(const std::string& name, const std::string& data,
                                                const std::string& cookie, bool withCookie)
{
    rpc::transport::RpcCall call;
    call.set_message_name(name);
    call.set_message_data(data);
    if (withCookie)
        call.set_cookie(cookie);
    return Raw({call.SerializeAsString()});
}

// The frames are only the body: OnRequest puts the route, request id and delimiter of the request
// in front of them.
RpcTestPeer::Reply RpcTestPeer::Reply::Raw(std::vector<std::string> frames)
{
    Reply reply;
    reply.frames = std::move(frames);
    return reply;
}

// The request is recorded before its handler runs, so WaitForRequests still sees one that is left
// unanswered.
RpcTestPeer::Reply RpcTestPeer::Reply::Withhold()
{
    Reply reply;
    reply.action = WITHHOLD;
    return reply;
}

// Changes a copy, as Repeated and AfterStale do, so the calls chain: Of(m, c).Repeated(2).Held()
// puts two copies on the held list until ReleaseHeld.
RpcTestPeer::Reply RpcTestPeer::Reply::Held() const
{
    Reply reply = *this;
    reply.action = HOLD;
    return reply;
}

// With a count of 0 the reply itself is not sent, though stale frames set by AfterStale still go
// out.
RpcTestPeer::Reply RpcTestPeer::Reply::Repeated(int count) const
{
    Reply reply = *this;
    reply.copies = count;
    return reply;
}

// The stale messages go out at once even when the reply itself is held. If one finds no room the
// rest are skipped, and the reply is still handled.
RpcTestPeer::Reply RpcTestPeer::Reply::AfterStale(int count, const std::string& frame) const
{
    Reply reply = *this;
    reply.staleAhead = count;
    reply.staleFrame = frame;
    return reply;
}

struct RpcTestPeer::Impl
{
    typedef std::vector<std::string> Frames;

    // Declared before the sockets so that it is destroyed after them: ending a context waits until
    // its sockets are closed.
    zmq::context_t context{1};
    zmq::socket_t router{context, zmq::socket_type::router};
    zmq::socket_t publisher{context, zmq::socket_type::xpub};
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, Handler> handlers;
    std::vector<Envelope> requests;
    std::size_t subscriptions = 0;
    std::deque<std::function<void()>> commands;  // run on the peer's thread
    std::vector<Frames> held;                    // route and reply frames
    std::string lastIdentity;
    // Raised before each use, so the first id sent is 0x7F000001 and the next 0x7F000002.
    std::uint32_t unsolicitedId = 0x7F000000;
    Frames onSubscribe;  // guarded by mutex
    zmq::socket_t monitor{context, zmq::socket_type::pair};
    std::size_t routerConnections = 0;
    std::size_t routerDisconnections = 0;
    // The paced codes still to publish (the peer's thread's, but for the count).
    std::uint32_t pacedCode = 0;
    std::uint32_t pacedStep = 0;
    std::size_t pacedLeft = 0;
    // Zero means that nothing is being paced; Run tests this and not pacedLeft.
    std::chrono::milliseconds pacedPeriod{0};
    std::chrono::steady_clock::time_point pacedNext;

    std::thread thread;

    void Run();
    void OnRequest(Frames frames);
    // With a small queue towards the client every send waits for room (up to
    // sendTimeoutMs), rather than dropping the message as a router does.
    bool waitForRoom = false;
    // The timeout SendStale puts back when it is done. In ZeroMQ -1 waits without limit, which is
    // also the socket's default.
    int sendTimeoutMs = -1;

    // False when the first frame found no room in time, or the client has gone.
    bool SendFrames(const Frames& frames)
    {
        // With router_mandatory set, a send to a client that has gone throws, and that becomes
        // false here. Without it the router drops such messages silently, so an exception then has
        // another cause and is passed on.
        try {
            for (std::size_t i = 0; i < frames.size(); ++i) {
                zmq::message_t part(frames[i].data(), frames[i].size());
                if (!router.send(part, i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none))
                    return false;
            }
        } catch (const zmq::error_t&) {
            if (!waitForRoom)
                throw;
            return false;
        }
        return true;
    }
    // Frames to the last requester under a request id no request had, waiting up to the
    // timeout for room; false when there was none.
    bool SendStale(const std::string& frame, std::chrono::milliseconds timeout)
    {
        // No request has come yet, so there is no route to send along.
        if (lastIdentity.empty())
            return false;
        // Mandatory routing and the caller's timeout apply to this one message. The flag has to
        // change along with the socket options, because SendFrames goes by it when it decides
        // whether an error means a lost client.
        const bool wasWaiting = waitForRoom;
        waitForRoom = true;
        router.set(zmq::sockopt::router_mandatory, 1);
        router.set(zmq::sockopt::sndtimeo, static_cast<int>(timeout.count()));
        // Laid out like a real reply, with route, 4-byte id, empty delimiter and body, so the id
        // is what tells the client that it belongs to no request.
        const bool sent = SendFrames({lastIdentity, EncodeCode(++unsolicitedId), std::string(), frame});
        router.set(zmq::sockopt::sndtimeo, sendTimeoutMs);
        router.set(zmq::sockopt::router_mandatory, wasWaiting ? 1 : 0);
        waitForRoom = wasWaiting;
        return sent;
    }
    // Returns without waiting for the command to run. One queued by another command waits for the
    // following turn, because Run has already swapped the list out.
    void Command(std::function<void()> command)
    {
        std::lock_guard<std::mutex> lock(mutex);
        commands.push_back(std::move(command));
    }
};

RpcTestPeer::RpcTestPeer(int routerPort, int publisherPort, int routerSendHwm)
    : RpcTestPeer(routerPort, publisherPort, routerSendHwm, Options())
{
}

// Options come before the binds because ZeroMQ applies most of them only to later binds and
// connects. Values of 0 or less leave the library's defaults. The thread starts last, once this
// one has finished with the sockets.
RpcTestPeer::RpcTestPeer(int routerPort, int publisherPort, int routerSendHwm, const Options& options)
    : m_impl(new Impl)
{
    Impl& impl = *m_impl;
    for (zmq::socket_t* socket : {&impl.router, &impl.publisher}) {
        if (options.heartbeatInterval > 0)
            socket->set(zmq::sockopt::heartbeat_ivl, options.heartbeatInterval);
        if (options.heartbeatTtl > 0)
            socket->set(zmq::sockopt::heartbeat_ttl, options.heartbeatTtl);
        if (options.heartbeatTimeout > 0)
            socket->set(zmq::sockopt::heartbeat_timeout, options.heartbeatTimeout);
    }
    if (options.maxRequestSize > 0)
        impl.router.set(zmq::sockopt::maxmsgsize, options.maxRequestSize);
    // Attached before the bind so that the very first connection is counted. Only two kinds of
    // event are asked for, which lets Run take whatever is not a disconnect as a connection.
    const std::string monitorAddress = "inproc://router-monitor";
    if (zmq_socket_monitor(impl.router.handle(), monitorAddress.c_str(), ZMQ_EVENT_ACCEPTED | ZMQ_EVENT_DISCONNECTED) !=
        0)
        throw zmq::error_t();
    // Without zero linger, unsent messages could keep the context from ending; the router and
    // publisher get the same setting below.
    impl.monitor.set(zmq::sockopt::linger, 0);
    impl.monitor.connect(monitorAddress);
    impl.router.set(zmq::sockopt::linger, 0);
    if (routerSendHwm > 0) {
        impl.router.set(zmq::sockopt::sndhwm, routerSendHwm);
        impl.waitForRoom = true;
        impl.sendTimeoutMs = static_cast<int>(DEFAULT_WAIT.count());
        // This is what makes a full queue block instead of dropping; the send timeout then bounds
        // the wait, so a client that stops reading cannot hold the thread for good.
        impl.router.set(zmq::sockopt::router_mandatory, 1);
        impl.router.set(zmq::sockopt::sndtimeo, impl.sendTimeoutMs);
    }
    impl.publisher.set(zmq::sockopt::linger, 0);
    // Passes up repeated subscriptions as well; otherwise a second subscriber to the same topic
    // would not raise the count.
    impl.publisher.set(zmq::sockopt::xpub_verbose, 1);
    // 0 means no limit, so a burst from PublishRepeated is not dropped at the send queue.
    impl.publisher.set(zmq::sockopt::sndhwm, 0);
    impl.router.bind(BindAddress(routerPort));
    impl.publisher.bind(BindAddress(publisherPort));
    m_routerPort = BoundPort(impl.router);
    m_publisherPort = BoundPort(impl.publisher);
    impl.thread = std::thread([&impl] { impl.Run(); });
}

// The join must come first, as the thread uses the sockets until it ends. Commands still queued
// when it stops may not run.
RpcTestPeer::~RpcTestPeer()
{
    m_impl->stopping = true;
    m_impl->thread.join();
    zmq_socket_monitor(m_impl->router.handle(), nullptr, 0);
}

std::string RpcTestPeer::GetAddress(const std::string& host) const
{
    return "tcp://" + host + ":" + std::to_string(m_routerPort);
}

// A second call for a type replaces its handler. Handlers run on the peer's thread without the
// lock, so they may queue commands but must not wait for one: Flood called from a handler would
// wait for itself.
void RpcTestPeer::Handle(const std::string& requestType, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handlers[requestType] = std::move(handler);
}

// Any login succeeds, since the requests are not looked at. The login reply carries the
// publisher's real port, which is how a client learns where to subscribe.
void RpcTestPeer::HandleSession(const std::string& cookie)
{
    const int port = m_publisherPort;
    Handle("rpc.session.KeepAliveRequest",
           [cookie](const Envelope&) { return Reply::Of(rpc::session::KeepAliveResponse(), cookie); });
    Handle("rpc.session.AuthRequest", [cookie, port](const Envelope&) {
        rpc::session::AuthSuccessResponse success;
        success.set_notification_port(static_cast<std::uint32_t>(port));
        return Reply::Of(success, cookie);
    });
    Handle("rpc.session.LogoutRequest",
           [cookie](const Envelope&) { return Reply::Of(rpc::session::LogoutResponse(), cookie); });
}

// Returns a copy, because the thread may append while the caller reads.
std::vector<RpcTestPeer::Envelope> RpcTestPeer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

// The count is a total since construction, not a number of further requests, and includes
// envelopes that did not parse. False means the timeout passed first.
bool RpcTestPeer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->requests.size() >= count; });
}

std::size_t RpcTestPeer::GetSubscriptionCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->subscriptions;
}

bool RpcTestPeer::WaitForSubscriptions(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->subscriptions >= count; });
}

// The bytes are captured by value because the command runs after this returns. A subscriber that
// has not joined by then misses the message, so wait for its subscription first.
void RpcTestPeer::Publish(const std::string& bytes)
{
    Impl* impl = m_impl.get();
    impl->Command([impl, bytes] {
        zmq::message_t message(bytes.data(), bytes.size());
        impl->publisher.send(message, zmq::send_flags::none);
    });
}

// The frames form one multipart message, which a subscriber gets whole or not at all; an empty
// list sends nothing.
void RpcTestPeer::PublishFrames(const std::vector<std::string>& frames)
{
    Impl* impl = m_impl.get();
    impl->Command([impl, frames] {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            zmq::message_t message(frames[i].data(), frames[i].size());
            impl->publisher.send(message, i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
        }
    });
}

// One command sends the whole burst, so no request is answered in the middle of it.
void RpcTestPeer::PublishRepeated(const std::string& bytes, std::size_t count)
{
    Impl* impl = m_impl.get();
    impl->Command([impl, bytes, count] {
        for (std::size_t i = 0; i < count; ++i)
            impl->publisher.send(zmq::buffer(bytes), zmq::send_flags::none);
    });
}

void RpcTestPeer::PublishCode(std::uint32_t code)
{
    Publish(EncodeCode(code));
}

// Stays in force for later subscriptions too, until replaced; an empty list turns it off.
void RpcTestPeer::PublishOnSubscribe(const std::vector<std::string>& frames)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->onSubscribe = frames;
}

// First 10, step 5 and count 3 publish 10, 15 and 20, one period apart. Count and period must be
// above zero: Run lowers the count before comparing it with zero, and takes a zero period as
// nothing to do.
void RpcTestPeer::PublishPaced(std::uint32_t first, std::uint32_t step, std::size_t count,
                               std::chrono::milliseconds period)
{
    Impl* impl = m_impl.get();
    {
        // Set here and not in the command, so that a WaitForPaced right after this call cannot see
        // an old zero and return early.
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->pacedLeft = count;
    }
    impl->Command([impl, first, step, period] {
        impl->pacedCode = first;
        impl->pacedStep = step;
        impl->pacedPeriod = period;
        impl->pacedNext = std::chrono::steady_clock::now();
    });
}

// Also true at once when nothing was ever paced, as the count starts at zero.
bool RpcTestPeer::WaitForPaced(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->pacedLeft == 0; });
}

std::size_t RpcTestPeer::GetRouterConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->routerConnections;
}

std::size_t RpcTestPeer::GetRouterDisconnectCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->routerDisconnections;
}

bool RpcTestPeer::WaitForRouterDisconnects(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->routerDisconnections >= count; });
}

// Safe to order after WaitForRequests, which may return before the reply is on the held list: the
// command runs on the same thread as OnRequest, hence after it has finished.
void RpcTestPeer::ReleaseHeld()
{
    Impl* impl = m_impl.get();
    impl->Command([impl] {
        std::vector<Impl::Frames> held;
        {
            // Swapped out under the lock but sent without it, since a send can wait for room and
            // would stall callers needing the mutex.
            std::lock_guard<std::mutex> lock(impl->mutex);
            held.swap(impl->held);
        }
        for (const Impl::Frames& frames : held)
            impl->SendFrames(frames);
    });
}

// Does nothing before the first request. Unlike SendStale it keeps the router's current settings,
// so without a send limit a message that finds no room is dropped.
void RpcTestPeer::SendUnsolicited(const std::vector<std::string>& frames)
{
    Impl* impl = m_impl.get();
    impl->Command([impl, frames] {
        if (impl->lastIdentity.empty())
            return;
        Impl::Frames out{impl->lastIdentity, EncodeCode(++impl->unsolicitedId), std::string()};
        out.insert(out.end(), frames.begin(), frames.end());
        impl->SendFrames(out);
    });
}

// Gives the number sent before the first message that found no room within sendTimeout, or count
// if all went. The caller blocks until the thread has finished.
std::size_t RpcTestPeer::Flood(const std::string& frame, std::size_t count, std::chrono::milliseconds sendTimeout)
{
    Impl* impl = m_impl.get();
    // Shared because std::function needs a copyable target and a promise can only be moved.
    auto sent = std::make_shared<std::promise<std::size_t>>();
    std::future<std::size_t> result = sent->get_future();
    impl->Command([impl, frame, count, sendTimeout, sent] {
        std::size_t n = 0;
        while (n < count && impl->SendStale(frame, sendTimeout))
            ++n;
        sent->set_value(n);
    });
    return result.get();
}

// A turn handles at most one connection event, one paced code, one request and one subscription,
// then all queued commands. The poll is kept to 2 ms because neither a queued command nor a due
// code wakes it.
void RpcTestPeer::Impl::Run()
{
    while (!stopping) {
        zmq_pollitem_t items[] = {{router.handle(), 0, ZMQ_POLLIN, 0},
                                  {publisher.handle(), 0, ZMQ_POLLIN, 0},
                                  {monitor.handle(), 0, ZMQ_POLLIN, 0}};
        zmq::poll(items, 3, std::chrono::milliseconds(2));
        if (items[2].revents & ZMQ_POLLIN) {
            // An event is two frames: its number and value, then the address.
            zmq::message_t part;
            // The number is the first 16 bits of the frame, in host byte order; the value behind
            // it is not used. The address frame is drained below so that the next read starts at a
            // new event.
            std::uint16_t event = 0;
            if (monitor.recv(part, zmq::recv_flags::dontwait) && part.size() >= sizeof event) {
                std::memcpy(&event, part.data(), sizeof event);
                while (part.more() && monitor.recv(part, zmq::recv_flags::dontwait)) {
                }
                std::lock_guard<std::mutex> lock(mutex);
                ++(event == ZMQ_EVENT_DISCONNECTED ? routerDisconnections : routerConnections);
                changed.notify_all();
            }
        }
        if (pacedPeriod.count() > 0 && std::chrono::steady_clock::now() >= pacedNext) {
            const std::string code = EncodeCode(pacedCode);
            publisher.send(zmq::buffer(code), zmq::send_flags::none);
            pacedCode += pacedStep;
            // Stepped from the due time and not from now, so one late turn does not shift the
            // later codes; overdue ones follow at one a turn.
            pacedNext += pacedPeriod;
            std::lock_guard<std::mutex> lock(mutex);
            if (--pacedLeft == 0)
                pacedPeriod = std::chrono::milliseconds(0);
            changed.notify_all();
        }
        if (items[0].revents & ZMQ_POLLIN) {
            Frames frames;
            zmq::message_t part;
            // ZeroMQ delivers the parts of a message together, so the receives after the first do
            // not have to wait.
            do {
                if (!router.recv(part, zmq::recv_flags::none))
                    break;
                frames.push_back(part.to_string());
            } while (part.more());
            OnRequest(std::move(frames));
        }
        if (items[1].revents & ZMQ_POLLIN) {
            zmq::message_t subscription;
            // An XPUB socket reports a subscription as byte 1 and its end as byte 0, each followed
            // by the topic. Endings are ignored, so the count does not go down.
            if (publisher.recv(subscription, zmq::recv_flags::none) && subscription.size() > 0 &&
                static_cast<const char*>(subscription.data())[0] == 1) {
                Frames frames;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++subscriptions;
                    frames = onSubscribe;
                    changed.notify_all();
                }
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    zmq::message_t message(frames[i].data(), frames[i].size());
                    publisher.send(message, i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
                }
            }
        }
        // Commands run without the lock because some, such as ReleaseHeld's, take it themselves
        // and the mutex is not recursive.
        std::deque<std::function<void()>> pending;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending.swap(commands);
        }
        for (auto& command : pending)
            command();
    }
}

void RpcTestPeer::Impl::OnRequest(Frames frames)
{
    if (frames.size() < 2)
        return;
    // identity, the request id, the empty delimiter, the envelope
    const std::string payload = frames.back();
    // What stays in frames is the route, id and delimiter, reused as the head of the reply so that
    // the client can match it to its request.
    frames.pop_back();
    Envelope envelope;
    rpc::transport::RpcCall call;
    if (call.ParseFromString(payload)) {
        envelope.valid = true;
        envelope.name = call.message_name();
        envelope.data = call.message_data();
        envelope.hasCookie = call.has_cookie();
        envelope.cookie = call.cookie();
    }
    Handler handler;
    {
        // The handler is copied out, so a Handle call that replaces it meanwhile does not destroy
        // the one running. Waiters are woken before the answer goes out, so a recorded request may
        // not be answered yet.
        std::lock_guard<std::mutex> lock(mutex);
        lastIdentity = frames.front();
        requests.push_back(envelope);
        const auto it = handlers.find(envelope.name);
        if (it != handlers.end())
            handler = it->second;
        changed.notify_all();
    }
    const Reply reply = handler ? handler(envelope) : Reply::Withhold();
    if (reply.action == Reply::WITHHOLD)
        return;
    for (int i = 0; i < reply.staleAhead; ++i) {
        if (!SendStale(reply.staleFrame, std::chrono::milliseconds(DEFAULT_WAIT)))
            break;
    }
    Frames out = frames;
    out.insert(out.end(), reply.frames.begin(), reply.frames.end());
    for (int i = 0; i < reply.copies; ++i) {
        if (reply.action == Reply::HOLD) {
            std::lock_guard<std::mutex> lock(mutex);
            held.push_back(out);
        } else {
            SendFrames(out);
        }
    }
}
