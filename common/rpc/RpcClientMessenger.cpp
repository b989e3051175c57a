#include "RpcClientMessenger.h"

#include "Logging.h"
#include "RpcParser.h"
#include "Session.pb.h"
#include "Transport.pb.h"
#include "ZmqSupport.h"

#include <google/protobuf/message.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

const char* const NO_REPLY_NAME = "?";
constexpr std::chrono::microseconds NEXT_REQUEST_LINGER{100};
// The longest an idle messenger without a probe of its own waits on its connection before
// it looks round; a request or its end wakes it at once.
constexpr std::chrono::microseconds LONGEST_UPKEEP{1000000};
// The idle handler waits on the connection itself: the queue hands over at once.
constexpr std::chrono::microseconds IDLE_AT_ONCE{1};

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
                                       zmq::context_t* /*context*/, std::chrono::microseconds idleProbe)
    : m_name(endpoint),
      m_requestTimeout(requestTimeout),
      m_requestTimeoutMs(rpcsupport::WaitMs(requestTimeout)),
      m_queueLimit(queueLimit),
      m_listener(listener),
      m_idleProbe(idleProbe),
      m_probe(rpc::session::KeepAliveRequest(), Callback()),
      m_requestId(std::random_device()())
{
    m_connection.reset(new ZmtpConnection(
        endpoint, "DEALER",
        ZmtpConnection::Bounds{rpcsupport::MAX_REPLY_SIZE, rpcsupport::MAX_REPLY_MESSAGE, SIZE_MAX}));
    m_call.reset(new rpc::transport::RpcCall);
    m_callFrames.resize(3);
    // A reply's callback often sends the next request at once (from the session's event
    // thread): the worker waits awake for it a little, sparing a sleep and a wake-up per
    // round trip.
    m_pQueue.reset(new SequencedMessageQueue<MessagePtr>(
        [this](const MessagePtr& request) { Process(request); }, endpoint, NEXT_REQUEST_LINGER, [this] { return Idle(); },
        IDLE_AT_ONCE));
}

RpcClientMessenger::~RpcClientMessenger()
{
    // A worker waiting on its connection sees the stop only when woken.
    m_stopping = true;
    Wake();
    for (const MessagePtr& request : m_pQueue->StopAndJoin())
        Drop(request, "messenger destroyed");
    m_pQueue.reset();
    // A request abandoned in its poll or a dropped one ends here, so the owner's busy
    // period ends as well.
    if (m_pending.exchange(0) != 0)
        m_listener->OnMessengerIdle();
    m_connection.reset();
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: destroyed.", m_name);
}

RpcClientMessenger::WakeDescriptor::WakeDescriptor() : fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

RpcClientMessenger::WakeDescriptor::~WakeDescriptor()
{
    ::close(fd);
}

void RpcClientMessenger::Wake()
{
    const std::uint64_t one = 1;
    // A full counter wakes as well as one more would.
    while (::write(m_wake.fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void RpcClientMessenger::ClearWake()
{
    std::uint64_t count = 0;
    while (::read(m_wake.fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void RpcClientMessenger::Send(const MessagePtr& request)
{
    // Counted before the hand-over, so the worker cannot end it before it is counted.
    if (m_pending.fetch_add(1) == 0)
        m_listener->OnMessengerBusy();
    if (!m_pQueue->Push(request, m_queueLimit)) {
        Drop(request, "queue full");
        EndRequest();
        return;
    }
    Wake();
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

bool RpcClientMessenger::PackCall(const Message& request, std::string& out)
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
    out.resize(size);
    return call.SerializeToArray(&out[0], static_cast<int>(size));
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
    // Whatever the connection holds goes now: a message in flight may be the reason.
    m_connection->Close();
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

bool RpcClientMessenger::Abandon(bool counted) const
{
    return !counted && m_pQueue->HasWaiting();
}

ZmtpConnection::Status RpcClientMessenger::SendCall(std::chrono::steady_clock::time_point deadline, bool counted,
                                                    bool& abandoned, bool& sending)
{
    // A connection the server closed while nothing was asked is made anew, as often as the
    // request's time allows: a server that restarts is back within it.
    constexpr std::chrono::milliseconds RECONNECT_PAUSE{100};
    while (!m_connection->IsUp()) {
        const ZmtpConnection::Status status = m_connection->Open(deadline);
        if (status == ZmtpConnection::Status::Ok)
            break;
        if (status != ZmtpConnection::Status::Closed)
            return status;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero())
            return ZmtpConnection::Status::Timeout;
        if (Abandon(counted)) {
            abandoned = true;
            return ZmtpConnection::Status::Timeout;
        }
        const auto pause = std::min<std::chrono::milliseconds>(
            RECONNECT_PAUSE, std::chrono::ceil<std::chrono::milliseconds>(left));
        boost::this_thread::sleep(boost::posix_time::milliseconds(pause.count()));
    }
    m_callFrames[0].assign(reinterpret_cast<const char*>(&m_requestId), sizeof m_requestId);
    m_callFrames[1].clear();
    sending = true;
    return m_connection->Send(m_callFrames, deadline);
}

bool RpcClientMessenger::IsOwnReply(const std::vector<std::string>& frames) const
{
    return frames.size() >= 3 && frames[0].size() == sizeof m_requestId &&
           std::memcmp(frames[0].data(), &m_requestId, sizeof m_requestId) == 0 && frames[1].empty();
}

ZmtpConnection::Status RpcClientMessenger::ReceiveReply(std::vector<std::string>& frames,
                                                        std::chrono::steady_clock::time_point deadline, bool counted,
                                                        bool& abandoned)
{
    // A probe waits in short steps, looking for a request that waits behind it.
    constexpr std::chrono::milliseconds PROBE_STEP{20};
    int dropped = 0;
    ZmtpConnection::Status status;
    for (;;) {
        const auto step = counted ? deadline : std::min(deadline, std::chrono::steady_clock::now() + PROBE_STEP);
        status = m_connection->Receive(frames, step);
        boost::this_thread::interruption_point();
        if (status == ZmtpConnection::Status::Ok && IsOwnReply(frames))
            break;
        if (status == ZmtpConnection::Status::Ok) {
            // Whatever else the server sends is waited through only until the request's
            // own time is up.
            ++dropped;
        } else if (status != ZmtpConnection::Status::Timeout) {
            break;
        }
        if (Abandon(counted)) {
            abandoned = true;
            status = ZmtpConnection::Status::Timeout;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            status = ZmtpConnection::Status::Timeout;
            break;
        }
    }
    if (dropped != 0)
        Logger::Log(LOG_WARN, LOG_CLASS, "|%s| => ?: %d replies not asked for dropped", m_name, dropped);
    return status;
}

RpcClientMessenger::ReplyPtr RpcClientMessenger::DecodeReply(const Message& request,
                                                            const std::vector<std::string>& frames)
{
    const std::size_t bodyFrames = frames.size() - 2;
    if (bodyFrames == 1)
        return RpcParser::Instance().Parse(frames[2].data(), frames[2].size(), m_sessionId);
    Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| => ?: reply to %s in %d frames", m_name, request.typeName,
                static_cast<int>(bodyFrames));
    return ReplyPtr();
}

void RpcClientMessenger::Process(const MessagePtr& request)
{
    LOG_ASSERT(m_connection && request);
    if (m_broken) {
        Drop(request, "messenger broken");
        EndRequest();
        return;
    }
    Exchange(*request, true);
}

std::chrono::microseconds RpcClientMessenger::Idle()
{
    // A broken messenger is about to be replaced; its connection goes with it.
    if (m_broken)
        return std::chrono::microseconds(0);
    const auto idleFor = std::chrono::steady_clock::now() - m_lastExchange;
    if (m_idleProbe.count() > 0 && idleFor >= m_idleProbe) {
        Exchange(m_probe, false);
    } else if (m_connection->IsOpen()) {
        // The server's pings are answered as they come: a server with ZeroMQ's heartbeats
        // gives a ping only a few tens of milliseconds. A request, or the messenger's end,
        // wakes the wait; the wake-up is taken before the look at the queue, so that none
        // that comes after it is lost.
        ClearWake();
        if (!m_stopping && !m_pQueue->HasWaiting()) {
            const auto until = m_idleProbe.count() > 0 ? m_lastExchange + m_idleProbe
                                                       : std::chrono::steady_clock::now() + LONGEST_UPKEEP;
            const ZmtpConnection::Status status = m_connection->Upkeep(until, m_wake.fd);
            // A connection that fails here is made anew for the next request, as one the
            // server closed; one the server broke is told, once, as it goes.
            if (status != ZmtpConnection::Status::Ok && status != ZmtpConnection::Status::Closed)
                Logger::Log(LOG_WARN, LOG_CLASS, "|%s| => ?: connection ended while idle: %s", m_name,
                            std::string(ZmtpConnection::StatusText(status)) + ", " + m_connection->Error());
        }
    }
    const auto toProbe = m_idleProbe - std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - m_lastExchange);
    if (!m_connection->IsOpen())
        return m_idleProbe.count() > 0 ? std::max(toProbe, std::chrono::microseconds(1)) : m_idleProbe;
    return IDLE_AT_ONCE;
}

void RpcClientMessenger::Exchange(const Message& request, bool counted)
{
    RpcParser::Instance();
    if (!PackCall(request, m_callFrames[2])) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s: not serialized: %s", m_name, request.typeName);
        LOG_ASSERT_MSG(false, "serialized");
    }
    // Every request and reply passes here: the class field and the id text are built
    // only for a log that takes INFO lines.
    if (Logger::IsEnabled(LOG_INFO))
        Logger::Log(LOG_INFO, LOG_CLASS, "|%s| <= %s [%s]", m_name, request.typeName, SessionIdLogText(m_sessionId));
    ++m_requestId;
    m_lastExchange = std::chrono::steady_clock::now();
    // Whole milliseconds, as every wait of the client: below one, only what is there counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_requestTimeoutMs);
    bool abandoned = false;
    bool sending = false;
    ZmtpConnection::Status status = SendCall(deadline, counted, abandoned, sending);
    if (sending && status != ZmtpConnection::Status::Ok) {
        // The request did not go whole (no room in time, or the connection failed under it).
        Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <= %s: ZMQ send error", m_name, request.typeName);
        Fail(request, false, counted);
        return;
    }
    std::vector<std::string> frames;
    if (status == ZmtpConnection::Status::Ok)
        status = ReceiveReply(frames, deadline, counted, abandoned);
    if (abandoned)
        return;  // a request waits: it goes out now, under its own time-out
    if (status == ZmtpConnection::Status::Timeout) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <= %s: ZMQ poll timeout", m_name, request.typeName);
        Fail(request, true, counted);
        return;
    }
    if (status != ZmtpConnection::Status::Ok) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "|%s| <=> ?: ZMQ error: %s", m_name,
                    std::string(ZmtpConnection::StatusText(status)) + ", " + m_connection->Error());
        Fail(request, false, counted);
        return;
    }
    const ReplyPtr reply = DecodeReply(request, frames);
    if (Logger::IsEnabled(LOG_INFO))
        Logger::Log(LOG_INFO, LOG_CLASS, "|%s| => %s [%s]", m_name, reply ? reply->GetTypeName() : NO_REPLY_NAME,
                    SessionIdLogText(m_sessionId));
    m_lastExchange = std::chrono::steady_clock::now();
    if (request.callback)
        request.callback(reply);
    if (counted)
        EndRequest();
}
