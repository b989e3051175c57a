#include "RpcClientMessenger.h"

#include "Logging.h"
#include "RpcParser.h"
#include "Session.pb.h"
#include "Transport.pb.h"
#include "ZmqSupport.h"

#include <google/protobuf/message.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

namespace {

const char* const NO_REPLY_NAME = "?";
constexpr std::chrono::microseconds NEXT_REQUEST_LINGER{100};

}  // namespace

RpcClientMessenger::Message::Message(const google::protobuf::Message& request, Callback callback)
    : typeName(request.GetTypeName()), callback(std::move(callback))
{
    // The wire does not check required fields; neither does the sender.
    if (!request.SerializePartialToString(&payload))
        payload.clear();
}

constexpr std::chrono::microseconds RpcClientMessenger::DEFAULT_IDLE_PROBE;

RpcClientMessenger::RpcClientMessenger(const std::string& endpoint, std::chrono::microseconds requestTimeout,
                                       unsigned int queueLimit, RpcClientMessengerListener* listener,
                                       zmq::context_t* context, std::chrono::microseconds idleProbe)
    : m_name(endpoint),
      m_requestTimeout(requestTimeout),
      m_requestTimeoutMs(rpcsupport::WaitMs(requestTimeout)),
      m_queueLimit(queueLimit),
      m_listener(listener),
      m_probe(rpc::session::KeepAliveRequest(), Callback()),
      m_requestId(std::random_device()())
{
    m_socket.reset(new zmq::socket_t(*context, zmq::socket_type::dealer));
    m_socket->set(zmq::sockopt::linger, rpcsupport::SOCKET_LINGER_MS);
    m_socket->set(zmq::sockopt::rcvhwm, rpcsupport::MAX_QUEUED_REPLIES);
    m_socket->set(zmq::sockopt::maxmsgsize, rpcsupport::MAX_REPLY_SIZE);
    // A send that cannot even be queued is a transport failure, not a hang; so is a reply
    // that does not come in time. The worker waits in the receive itself.
    m_socket->set(zmq::sockopt::sndtimeo, m_requestTimeoutMs);
    m_socket->set(zmq::sockopt::rcvtimeo, m_requestTimeoutMs);
    m_socket->connect(endpoint);
    m_call.reset(new rpc::transport::RpcCall);
    // A reply's callback often sends the next request at once (from the session's event
    // thread): the worker waits awake for it a little, sparing a sleep and a wake-up per
    // round trip.
    SequencedMessageQueue<MessagePtr>::IdleHandler probe;
    if (idleProbe.count() > 0)
        probe = [this] { Probe(); };
    m_pQueue.reset(new SequencedMessageQueue<MessagePtr>(
        [this](const MessagePtr& request) { Process(request); }, endpoint, NEXT_REQUEST_LINGER, probe, idleProbe));
}

RpcClientMessenger::~RpcClientMessenger()
{
    for (const MessagePtr& request : m_pQueue->StopAndJoin())
        Drop(request, "messenger destroyed");
    m_pQueue.reset();
    // A request abandoned in its poll or a dropped one ends here, so the owner's busy
    // period ends as well.
    if (m_pending.exchange(0) != 0)
        m_listener->OnMessengerIdle();
    m_socket.reset();
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: destroyed.", m_name);
}

void RpcClientMessenger::Send(const MessagePtr& request)
{
    // Counted before the hand-over, so the worker cannot end it before it is counted.
    if (m_pending.fetch_add(1) == 0)
        m_listener->OnMessengerBusy();
    if (!m_pQueue->Push(request, m_queueLimit)) {
        Drop(request, "queue full");
        EndRequest();
    }
}

void RpcClientMessenger::Clear()
{
    for (const MessagePtr& request : m_pQueue->Clear()) {
        Drop(request, "cleared");
        EndRequest();
    }
}

void RpcClientMessenger::Drop(const MessagePtr& request, const char* reason)
{
    Logger::Log(LOG_WARN, LOG_CLASS, "|%s| <= %s: dropped, %s", m_name, request->typeName, reason);
    if (request->callback)
        request->callback(ReplyPtr());
}

std::string RpcClientMessenger::SessionIdLogText(const unsigned char* sessionId)
{
    static const char HEX[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 2; ++i) {
        text += HEX[sessionId[i] >> 4];
        text += HEX[sessionId[i] & 0x0F];
    }
    return text + "\xE2\x80\xA6";  // "…"
}

bool RpcClientMessenger::PackCall(const Message& request, zmq::message_t& out)
{
    // One envelope for every request (worker thread only): its strings keep their buffers.
    rpc::transport::RpcCall& call = *m_call;
    call.set_message_name(request.typeName);
    call.set_message_data(request.payload);
    if (std::any_of(std::begin(m_sessionId), std::end(m_sessionId), [](unsigned char b) { return b != 0; }))
        call.set_cookie(m_sessionId, SESSION_ID_SIZE);
    else
        call.clear_cookie();
    const std::size_t size = call.ByteSizeLong();
    if (size > static_cast<std::size_t>(INT_MAX))
        return false;
    out.rebuild(size);
    return call.SerializeToArray(out.data(), static_cast<int>(size));
}

void RpcClientMessenger::EndRequest()
{
    int pending = m_pending.load();
    while (pending > 0 && !m_pending.compare_exchange_weak(pending, pending - 1)) {
    }
    if (pending == 1)
        m_listener->OnMessengerIdle();
}

void RpcClientMessenger::Fail(const Message& request, bool timeout, bool counted)
{
    // The request ends first, so that the owner's reset finds it answered.
    if (request.callback)
        request.callback(ReplyPtr());
    if (timeout)
        m_listener->OnMessengerTimeout();
    else
        m_listener->OnMessengerError();
    if (counted)
        EndRequest();
    m_broken = true;
}

bool RpcClientMessenger::SendCall(zmq::message_t& call)
{
    zmq::message_t id(&m_requestId, sizeof m_requestId);
    zmq::message_t delimiter;
    // The frames of one message are queued together: only the first can find no room.
    return m_socket->send(id, zmq::send_flags::sndmore) && m_socket->send(delimiter, zmq::send_flags::sndmore) &&
           m_socket->send(call, zmq::send_flags::none);
}

bool RpcClientMessenger::NextFrame(zmq::message_t& frame)
{
    // The frames of a message arrive together: the next one is there.
    return frame.more() && rpcsupport::Receive(*m_socket, frame);
}

bool RpcClientMessenger::ReadMessage(zmq::message_t& frame, int& frames)
{
    bool own = frame.more() && frame.size() == sizeof m_requestId &&
               std::memcmp(frame.data(), &m_requestId, sizeof m_requestId) == 0;
    own = own && NextFrame(frame) && frame.more() && frame.size() == 0;
    if (own && NextFrame(frame)) {
        frames = 1;
        if (!frame.more())
            return true;
        // A body in several frames: the reply, undecodable; its frames are read, so that
        // none is left to break the next exchange.
        zmq::message_t rest;
        rest.move(frame);
        while (NextFrame(rest))
            ++frames;
        frame.rebuild();
        return true;
    }
    while (NextFrame(frame)) {
    }
    return false;
}

bool RpcClientMessenger::ReceiveReply(zmq::message_t& frame, int& frames, bool counted, bool& abandoned)
{
    // A probe waits in short steps, looking for a request that waits behind it.
    constexpr int PROBE_STEP_MS = 20;
    const auto deadline = std::chrono::steady_clock::now() + m_requestTimeout;
    int waitMs = counted ? m_requestTimeoutMs : std::min(m_requestTimeoutMs, PROBE_STEP_MS);
    if (waitMs != m_requestTimeoutMs)
        m_socket->set(zmq::sockopt::rcvtimeo, waitMs);
    int dropped = 0;
    bool received = false;
    abandoned = false;
    for (;;) {
        received = rpcsupport::Receive(*m_socket, frame);
        boost::this_thread::interruption_point();
        if (received && ReadMessage(frame, frames))
            break;
        if (received) {
            // Whatever else the server sends is waited through only until the request's
            // own time is up.
            ++dropped;
        } else if (counted) {
            break;
        }
        if (!counted && m_pQueue->HasWaiting()) {
            abandoned = true;
            received = false;
            break;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero()) {
            received = false;
            break;
        }
        const int leftMs = rpcsupport::WaitMs(std::chrono::duration_cast<std::chrono::microseconds>(left));
        const int next = counted ? leftMs : std::min(leftMs, PROBE_STEP_MS);
        if (next != waitMs) {
            waitMs = next;
            m_socket->set(zmq::sockopt::rcvtimeo, waitMs);
        }
    }
    if (waitMs != m_requestTimeoutMs)
        m_socket->set(zmq::sockopt::rcvtimeo, m_requestTimeoutMs);
    if (dropped != 0)
        Logger::Log(LOG_WARN, LOG_CLASS, "|%s| => ?: %d replies not asked for dropped", m_name, dropped);
    return received;
}

RpcClientMessenger::ReplyPtr RpcClientMessenger::DecodeReply(const Message& request, zmq::message_t& frame,
                                                            int frames)
{
    if (frames == 1)
        return RpcParser::Instance().Parse(frame.data(), frame.size(), m_sessionId);
    Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| => ?: reply to %s in %d frames", m_name, request.typeName, frames);
    return ReplyPtr();
}

void RpcClientMessenger::Process(const MessagePtr& request)
{
    LOG_ASSERT(m_socket && request);
    if (m_broken) {
        Drop(request, "messenger broken");
        EndRequest();
        return;
    }
    Exchange(*request, true);
}

void RpcClientMessenger::Probe()
{
    // A broken messenger is about to be replaced; its socket goes with it.
    if (!m_broken)
        Exchange(m_probe, false);
}

void RpcClientMessenger::Exchange(const Message& request, bool counted)
{
    RpcParser::Instance();
    bool ended = false;  // the callback ran: a failure after it (thrown by it) ends nothing more
    try {
        zmq::message_t out;
        if (!PackCall(request, out)) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "%s: not serialized: %s", m_name, request.typeName);
            LOG_ASSERT_MSG(false, "serialized");
        }
        // Every request and reply passes here: the class field and the id text are built
        // only for a log that takes INFO lines.
        if (Logger::IsEnabled(LOG_INFO))
            Logger::Log(LOG_INFO, LOG_CLASS, "|%s| <= %s [%s]", m_name, request.typeName,
                        SessionIdLogText(m_sessionId));
        ++m_requestId;
        if (!SendCall(out)) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <= %s: ZMQ send error", m_name, request.typeName);
            Fail(request, false, counted);
            return;
        }
        zmq::message_t frame;
        int frames = 0;
        bool abandoned = false;
        if (!ReceiveReply(frame, frames, counted, abandoned)) {
            if (abandoned)
                return;  // a request waits: it goes out now, under its own time-out
            Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <= %s: ZMQ poll timeout", m_name, request.typeName);
            Fail(request, true, counted);
            return;
        }
        const ReplyPtr reply = DecodeReply(request, frame, frames);
        if (Logger::IsEnabled(LOG_INFO))
            Logger::Log(LOG_INFO, LOG_CLASS, "|%s| => %s [%s]", m_name,
                        reply ? reply->GetTypeName() : NO_REPLY_NAME, SessionIdLogText(m_sessionId));
        ended = true;
        if (request.callback)
            request.callback(reply);
        if (counted)
            EndRequest();
    } catch (const zmq::error_t& e) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <=> ?: ZMQ error: %s", m_name, e.what());
        if (ended) {
            m_listener->OnMessengerError();
            m_broken = true;
            if (counted)
                EndRequest();
        } else {
            Fail(request, false, counted);
        }
    }
}
