#include "RpcTestPeer.h"

#include "Session.pb.h"
#include "Transport.pb.h"

#include <zmq.hpp>

#include <stdexcept>

constexpr std::chrono::milliseconds RpcTestPeer::DEFAULT_WAIT;

namespace {

int BoundPort(zmq::socket_t& socket)
{
    const std::string endpoint = socket.get(zmq::sockopt::last_endpoint);
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

std::string BindAddress(int port)
{
    return "tcp://127.0.0.1:" + (port == 0 ? std::string("*") : std::to_string(port));
}

}  // namespace

std::string EncodeCode(std::uint32_t code)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return bytes;
}

RpcTestPeer::Reply RpcTestPeer::Reply::Of(const google::protobuf::Message& message, const std::string& cookie)
{
    return Envelope(message.GetTypeName(), message.SerializeAsString(), cookie, !cookie.empty());
}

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

RpcTestPeer::Reply RpcTestPeer::Reply::Raw(std::vector<std::string> frames)
{
    Reply reply;
    reply.frames = std::move(frames);
    return reply;
}

RpcTestPeer::Reply RpcTestPeer::Reply::Withhold()
{
    Reply reply;
    reply.action = WITHHOLD;
    return reply;
}

RpcTestPeer::Reply RpcTestPeer::Reply::Held() const
{
    Reply reply = *this;
    reply.action = HOLD;
    return reply;
}

RpcTestPeer::Reply RpcTestPeer::Reply::Repeated(int count) const
{
    Reply reply = *this;
    reply.copies = count;
    return reply;
}

struct RpcTestPeer::Impl
{
    typedef std::vector<std::string> Frames;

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
    std::uint32_t unsolicitedId = 0x7F000000;

    std::thread thread;

    void Run();
    void OnRequest(Frames frames);
    void SendFrames(const Frames& frames)
    {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            zmq::message_t part(frames[i].data(), frames[i].size());
            router.send(part, i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
        }
    }
    void Command(std::function<void()> command)
    {
        std::lock_guard<std::mutex> lock(mutex);
        commands.push_back(std::move(command));
    }
};

RpcTestPeer::RpcTestPeer(int routerPort, int publisherPort) : m_impl(new Impl)
{
    Impl& impl = *m_impl;
    impl.router.set(zmq::sockopt::linger, 0);
    impl.publisher.set(zmq::sockopt::linger, 0);
    impl.publisher.set(zmq::sockopt::xpub_verbose, 1);
    impl.publisher.set(zmq::sockopt::sndhwm, 0);
    impl.router.bind(BindAddress(routerPort));
    impl.publisher.bind(BindAddress(publisherPort));
    m_routerPort = BoundPort(impl.router);
    m_publisherPort = BoundPort(impl.publisher);
    impl.thread = std::thread([&impl] { impl.Run(); });
}

RpcTestPeer::~RpcTestPeer()
{
    m_impl->stopping = true;
    m_impl->thread.join();
}

std::string RpcTestPeer::GetAddress(const std::string& host) const
{
    return "tcp://" + host + ":" + std::to_string(m_routerPort);
}

void RpcTestPeer::Handle(const std::string& requestType, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handlers[requestType] = std::move(handler);
}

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

std::vector<RpcTestPeer::Envelope> RpcTestPeer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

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

void RpcTestPeer::Publish(const std::string& bytes)
{
    Impl* impl = m_impl.get();
    impl->Command([impl, bytes] {
        zmq::message_t message(bytes.data(), bytes.size());
        impl->publisher.send(message, zmq::send_flags::none);
    });
}

void RpcTestPeer::PublishCode(std::uint32_t code)
{
    Publish(EncodeCode(code));
}

void RpcTestPeer::ReleaseHeld()
{
    Impl* impl = m_impl.get();
    impl->Command([impl] {
        std::vector<Impl::Frames> held;
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            held.swap(impl->held);
        }
        for (const Impl::Frames& frames : held)
            impl->SendFrames(frames);
    });
}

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

void RpcTestPeer::Impl::Run()
{
    while (!stopping) {
        zmq_pollitem_t items[] = {{router.handle(), 0, ZMQ_POLLIN, 0}, {publisher.handle(), 0, ZMQ_POLLIN, 0}};
        zmq::poll(items, 2, std::chrono::milliseconds(2));
        if (items[0].revents & ZMQ_POLLIN) {
            Frames frames;
            zmq::message_t part;
            do {
                if (!router.recv(part, zmq::recv_flags::none))
                    break;
                frames.push_back(part.to_string());
            } while (part.more());
            OnRequest(std::move(frames));
        }
        if (items[1].revents & ZMQ_POLLIN) {
            zmq::message_t subscription;
            if (publisher.recv(subscription, zmq::recv_flags::none) && subscription.size() > 0 &&
                static_cast<const char*>(subscription.data())[0] == 1) {
                std::lock_guard<std::mutex> lock(mutex);
                ++subscriptions;
                changed.notify_all();
            }
        }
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
