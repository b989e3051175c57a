#include "RpcClientMessenger.h"

#include "Logging.h"
#include "RpcParser.h"
#include "Transport.pb.h"
#include "ZmqSupport.h"

#include <google/protobuf/message.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

const char* const NO_REPLY_NAME = "?";

}  // namespace

RpcClientMessenger::Message::Message(const google::protobuf::Message& request, Callback callback)
    : typeName(request.GetTypeName()), callback(std::move(callback))
{
    // The wire does not check required fields; neither does the sender.
    if (!request.SerializePartialToString(&payload))
        payload.clear();
}

RpcClientMessenger::RpcClientMessenger(const std::string& endpoint, std::chrono::microseconds requestTimeout,
                                       unsigned int queueLimit, RpcClientMessengerListener* listener,
                                       zmq::context_t* context)
    : m_name(endpoint), m_queueLimit(queueLimit), m_listener(listener)
{
    m_socket.reset(new zmq::socket_t(*context, zmq::socket_type::req));
    m_socket->set(zmq::sockopt::linger, rpcsupport::SOCKET_LINGER_MS);
    // The request id frame that the server echoes: a late, repeated or unsolicited reply
    // never reaches the callback of the request in flight.
    m_socket->set(zmq::sockopt::req_correlate, 1);
    m_socket->set(zmq::sockopt::maxmsgsize, rpcsupport::MAX_REPLY_SIZE);
    // A send that cannot even be queued is a transport failure, not a hang; so is a reply
    // that does not come in time. The worker waits in the receive itself.
    const int timeoutMs = rpcsupport::ReceiveTimeoutMs(requestTimeout);
    m_socket->set(zmq::sockopt::sndtimeo, timeoutMs);
    m_socket->set(zmq::sockopt::rcvtimeo, timeoutMs);
    m_socket->connect(endpoint);
    m_call.reset(new rpc::transport::RpcCall);
    m_pQueue.reset(new SequencedMessageQueue<MessagePtr>(
        [this](const MessagePtr& request) { Process(request); }, endpoint));
}

RpcClientMessenger::~RpcClientMessenger()
{
    for (const MessagePtr& request : m_pQueue->StopAndJoin())
        Logger::Log(LOG_WARN, LOG_CLASS, "|%s| <= %s: dropped, messenger destroyed", m_name, request->typeName);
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

void RpcClientMessenger::Fail(bool timeout)
{
    if (timeout)
        m_listener->OnMessengerTimeout();
    else
        m_listener->OnMessengerError();
    EndRequest();
    m_broken = true;
}

RpcClientMessenger::ReplyPtr RpcClientMessenger::DecodeReply(const Message& request, zmq::message_t& frame)
{
    if (!frame.more())
        return RpcParser::Instance().Parse(frame.data(), frame.size(), m_sessionId);
    // Read every frame, so that none is left to break the next exchange.
    int frames = 1;
    while (frame.more()) {
        if (!rpcsupport::Receive(*m_socket, frame))
            break;
        ++frames;
    }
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
    RpcParser::Instance();
    try {
        zmq::message_t out;
        if (!PackCall(*request, out)) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "%s: not serialized: %s", m_name, request->typeName);
            LOG_ASSERT_MSG(false, "serialized");
        }
        // Every request and reply passes here: the class field and the id text are built
        // only for a log that takes INFO lines.
        if (Logger::IsEnabled(LOG_INFO))
            Logger::Log(LOG_INFO, LOG_CLASS, "|%s| <= %s [%s]", m_name, request->typeName,
                        SessionIdLogText(m_sessionId));
        if (!m_socket->send(out, zmq::send_flags::none)) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <= %s: ZMQ send error", m_name, request->typeName);
            Fail(false);
            return;
        }
        zmq::message_t frame;
        const bool received = rpcsupport::Receive(*m_socket, frame);
        boost::this_thread::interruption_point();
        if (!received) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <= %s: ZMQ poll timeout", m_name, request->typeName);
            Fail(true);
            return;
        }
        const ReplyPtr reply = DecodeReply(*request, frame);
        if (Logger::IsEnabled(LOG_INFO))
            Logger::Log(LOG_INFO, LOG_CLASS, "|%s| => %s [%s]", m_name,
                        reply ? reply->GetTypeName() : NO_REPLY_NAME, SessionIdLogText(m_sessionId));
        if (request->callback)
            request->callback(reply);
        EndRequest();
    } catch (const zmq::error_t& e) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <=> ?: ZMQ error: %s", m_name, e.what());
        m_listener->OnMessengerError();
        m_broken = true;
        EndRequest();
    }
}
