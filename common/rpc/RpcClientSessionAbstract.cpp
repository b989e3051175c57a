#include "RpcClientSessionAbstract.h"

#include "Logging.h"
#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"
#include "System.h"
#include "Uri.h"


#include <boost/bind/bind.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

// "tcp://" host ":" port, the port a number from 1 to 65535.
bool IsValidAddress(const std::string& address)
{
    const std::string scheme = "tcp://";
    if (address.compare(0, scheme.size(), scheme) != 0)
        return false;
    const std::string rest = address.substr(scheme.size());
    const std::string::size_type colon = rest.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string port = rest.substr(colon + 1);
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    const long number = std::stol(port);
    return number >= 1 && number <= 65535;
}

// How long the event thread waits awake for a reply: about a round trip to a server on
// the same network.
constexpr std::chrono::microseconds REPLY_LINGER{300};

}  // namespace

constexpr std::chrono::microseconds RpcClientSessionAbstract::DEFAULT_HOLD_OFF;
constexpr std::size_t RpcClientSessionAbstract::MAX_WAITING_CODES;

RpcClientSessionAbstract::RpcClientSessionAbstract(const std::string& address, std::chrono::microseconds requestTimeout,
                                                   unsigned int queueLimit, zmq::context_t* context,
                                                   std::chrono::microseconds holdOff,
                                                   std::chrono::microseconds notificationPollPeriod,
                                                   std::chrono::microseconds idleProbe,
                                                   std::chrono::microseconds notificationSilence)
    : m_address(address),
      m_requestTimeout(requestTimeout),
      m_queueLimit(queueLimit),
      m_holdOff(holdOff),
      m_notificationPollPeriod(notificationPollPeriod),
      m_idleProbe(idleProbe),
      m_notificationSilence(notificationSilence),
      m_context(context)
{
    if (!IsValidAddress(address))
        throw std::invalid_argument("not a tcp://host:port address: " + address);
    // While a request is on its way the event thread waits awake a little for the reply's
    // step: the messenger's worker then hands it over without a wake-up call, and the event
    // thread takes it without waking up. An idle session sleeps at once.
    m_eventQueue = std::make_shared<MessageQueue<Step>>(
        [](Step step) { step(); }, address + " event queue", REPLY_LINGER,
        [this] { return m_pMessenger && m_pMessenger->IsBusy(); });
}

RpcClientSessionAbstract::~RpcClientSessionAbstract()
{
    Shutdown();
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: destroyed.", m_address);
}

void RpcClientSessionAbstract::Shutdown()
{
    if (!m_eventQueue)
        return;
    // The event thread ends first: no step may use the notificator or the messenger while
    // they go. On the event thread itself (the last reference dropped in a step) this
    // only stops the queue.
    m_eventQueue->StopAndJoin();
    m_notificator.reset();
    m_pMessenger.reset();
    m_eventQueue.reset();
    ReportDroppedCodes();
}

void RpcClientSessionAbstract::Stop()
{
    if (m_eventQueue)
        m_eventQueue->Stop(false);
}

void RpcClientSessionAbstract::StopAndJoin()
{
    if (m_eventQueue)
        m_eventQueue->StopAndJoin();
}

void RpcClientSessionAbstract::Post(Step step)
{
    m_eventQueue->Push(std::move(step));
}

void RpcClientSessionAbstract::Resolve()
{
    Post([this] { DoResolve(); });
}

void RpcClientSessionAbstract::KeepAlive()
{
    Post([this] { DoKeepAlive(); });
}

void RpcClientSessionAbstract::Login(const std::string& user, const std::string& password)
{
    Login(user, password, std::string(), std::string());
}

void RpcClientSessionAbstract::Login(const std::string& user, const std::string& password,
                                     const std::string& secondUser, const std::string& secondPassword)
{
    Post([this, user, password, secondUser, secondPassword] { DoLogin(user, password, secondUser, secondPassword); });
}

void RpcClientSessionAbstract::Logout()
{
    Post([this] { DoLogout(); });
}

void RpcClientSessionAbstract::Remove()
{
    Post([this] { DoRemove(); });
}

void RpcClientSessionAbstract::SendRequest(const google::protobuf::Message& request, const Callback& callback)
{
    const RpcClientMessenger::MessagePtr message(new RpcClientMessenger::Message(
        request, [this, callback](const ReplyPtr& reply) { PostReply(reply, callback); }));
    Post([this, message] { Send(message); });
}

void RpcClientSessionAbstract::SendIfAuthenticated(const google::protobuf::Message& request, const Callback& callback)
{
    if (IsAuthenticated())
        SendRequest(request, callback);
}

void RpcClientSessionAbstract::OnMessengerBusy()
{
    Post([this] { OnBusy(); });
}

void RpcClientSessionAbstract::OnMessengerIdle()
{
    Post([this] { OnIdle(); });
}

void RpcClientSessionAbstract::OnMessengerError()
{
    Post([this] { Reset(); });
}

void RpcClientSessionAbstract::OnMessengerTimeout()
{
    Post([this] { Reset(); });
}

void RpcClientSessionAbstract::OnNotificationReceived(std::uint32_t code)
{
    OnNotificationsReceived(&code, 1);
}

void RpcClientSessionAbstract::OnNotificationsReceived(const std::uint32_t* codes, std::size_t count)
{
    // A step per code that does not wait yet, handed over together.
    std::vector<Step> steps;
    steps.reserve(std::min(count, MAX_WAITING_CODES));
    bool firstDrop = false;
    {
        std::lock_guard<std::mutex> lock(m_codesMutex);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t code = codes[i];
            if (m_waitingCodes.count(code) != 0)
                continue;
            // A restart code (bit 0) changes the session's state: it is not lost behind a
            // flood of other codes, which cannot take its place. Restart codes are
            // bounded among themselves only.
            const bool restart = (code & 1) != 0;
            if (restart ? m_waitingRestarts >= MAX_WAITING_CODES : m_waitingCodes.size() >= MAX_WAITING_CODES) {
                firstDrop = firstDrop || m_droppedCodes == 0;
                ++m_droppedCodes;
                continue;
            }
            m_waitingCodes.insert(code);
            m_waitingRestarts += restart ? 1 : 0;
            steps.emplace_back([this, code] { DoProcessNotification(code); });
        }
    }
    if (firstDrop)
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: %u notification codes wait already, dropping the next", m_address,
                    MAX_WAITING_CODES);
    if (!steps.empty())
        m_eventQueue->PushAll(steps);
}

void RpcClientSessionAbstract::DoResolve()
{
    LOG_ASSERT(m_state == STATE_UNRESOLVED);
    std::string resolved;
    if (!System::ResolveEndpoint(m_address, resolved))
        return;
    m_resolvedEndpoint = resolved;
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: DoResolve: resolved to %s", m_address, m_resolvedEndpoint);
    try {
        m_pMessenger.reset();
        m_pMessenger.reset(new RpcClientMessenger(m_resolvedEndpoint, m_requestTimeout, m_queueLimit, this, m_context,
                                                  m_idleProbe));
    } catch (const std::exception& e) {
        // An endpoint the connection refuses, or a worker thread that cannot be started.
        Logger::Log(LOG_ERROR, LOG_CLASS, "DoResolve: zmq:eror_t: %s", e.what());
        m_resolvedEndpoint.clear();
        return;
    }
    OnResolved(m_resolvedEndpoint);
    m_state = STATE_RESOLVED;
}

void RpcClientSessionAbstract::DoKeepAlive()
{
    if (m_state == STATE_UNRESOLVED)
        DoResolve();
    if (m_state != STATE_REMOVED)
        SendOwnRequest(rpc::session::KeepAliveRequest());
}

void RpcClientSessionAbstract::DoLogin(const std::string& user, const std::string& password,
                                       const std::string& secondUser, const std::string& secondPassword)
{
    const int state = m_state;
    if (state != STATE_RESOLVED && state != STATE_CONNECTED && state != STATE_AUTHENTICATED)
        return;
    rpc::session::AuthRequest request;
    request.set_endpoint(m_address);
    request.set_username(user);
    request.set_password(password);
    if (!secondUser.empty()) {
        request.set_username_second(secondUser);
        request.set_password_second(secondPassword);
    }
    SendOwnRequest(request);
}

void RpcClientSessionAbstract::DoLogout()
{
    if (m_state == STATE_AUTHENTICATED)
        SendOwnRequest(rpc::session::LogoutRequest());
}

void RpcClientSessionAbstract::DoRemove()
{
    LOG_ASSERT(m_state != STATE_REMOVED);
    if (m_pMessenger)
        m_pMessenger->Clear();
    DoLogout();
    LeaveAuthenticated();
    LeaveConnected();
    m_state = STATE_REMOVED;
}

void RpcClientSessionAbstract::Send(const RpcClientMessenger::MessagePtr& request)
{
    if (m_state == STATE_UNRESOLVED) {
        // No messenger to carry it: the request ends here, without a reply.
        if (request->callback)
            request->callback(ReplyPtr());
        return;
    }
    LOG_ASSERT(m_pMessenger);
    m_pMessenger->Send(request);
}

void RpcClientSessionAbstract::SendOwnRequest(const google::protobuf::Message& request)
{
    // An own request that ended without a reply needs nothing more: the messenger's failure
    // resets the session, and the owner's next keep-alive or login asks again.
    SendRequest(request, [this](const ReplyPtr& reply) {
        if (reply)
            ProcessDummyMessage(reply);
    });
}

void RpcClientSessionAbstract::ProcessDummyMessage(const ReplyPtr& reply)
{
    // The server answered one of the session's own requests with something else: its
    // mistake, not a reason to end the process. The reply goes nowhere.
    Logger::Log(LOG_ERROR, LOG_CLASS, "ProcessDummyMessage called: %s", reply ? reply->GetTypeName() : "?");
}

void RpcClientSessionAbstract::PostReply(const ReplyPtr& reply, const Callback& callback)
{
    Post([this, reply, callback] { DoProcessMessage(reply, callback); });
}

void RpcClientSessionAbstract::DoProcessMessage(const ReplyPtr& reply, const Callback& callback)
{
    if (!reply) {
        // The request ended without a usable reply (failed, dropped or undecodable), maybe
        // in the reset that left the session unresolved: its caller still hears of it,
        // once, from the empty pointer.
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s: DoProcessMessage: nullptr message", m_address);
        callback(reply);
        return;
    }
    LOG_ASSERT(m_state != STATE_UNRESOLVED);
    if (ProcessSessionMessage(reply))
        return;
    if (m_state != STATE_AUTHENTICATED && !dynamic_cast<const rpc::quorel::ServerInfoResponse*>(reply.get()))
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s: Wrong state: %i, %s", m_address, m_state.load(), reply->GetTypeName());
    // The callback may drop the last reference to the session: nothing touches it afterwards.
    callback(reply);
}

bool RpcClientSessionAbstract::ProcessSessionMessage(const ReplyPtr& reply)
{
    if (!reply)
        return true;
    if (m_state == STATE_REMOVED)
        return true;
    if (m_state == STATE_RESOLVED) {
        if (m_holdOffActive && std::chrono::steady_clock::now() <= m_holdOffEnd)
            return true;
        m_holdOffActive = false;
        m_state = STATE_CONNECTED;
        OnConnected();
    }
    const google::protobuf::Message* message = reply.get();
    if (const auto* success = dynamic_cast<const rpc::session::AuthSuccessResponse*>(message)) {
        LOG_ASSERT(m_state == STATE_CONNECTED || m_state == STATE_AUTHENTICATED);
        LeaveAuthenticated();
        StartNotificator(success->notification_port());
        m_state = STATE_AUTHENTICATED;
        OnAuthenticated();
        return true;
    }
    if (dynamic_cast<const rpc::session::AuthFailedResponse*>(message)) {
        LOG_ASSERT(m_state == STATE_CONNECTED || m_state == STATE_AUTHENTICATED);
        LeaveAuthenticated();
        OnAuthRejected(true);
        return true;
    }
    if (dynamic_cast<const rpc::session::AuthNeededResponse*>(message)) {
        LeaveAuthenticated();
        OnAuthRejected(false);
        return true;
    }
    if (dynamic_cast<const rpc::session::LogoutResponse*>(message)) {
        LOG_ASSERT(m_state == STATE_CONNECTED || m_state == STATE_AUTHENTICATED);
        LeaveAuthenticated();
        return true;
    }
    return dynamic_cast<const rpc::session::KeepAliveResponse*>(message) != nullptr;
}

void RpcClientSessionAbstract::StartNotificator(std::uint32_t port)
{
    m_notificator.reset();
    // The port comes from the server: one that cannot be, leaves the session without
    // notifications rather than listening somewhere else.
    if (port < 1 || port > 65535) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s: notification port out of range: %u", m_address, port);
        return;
    }
    std::vector<std::string> pieces;
    SplitString(Uri(m_resolvedEndpoint).GetAuthority(), ':', pieces);
    std::string host;
    for (const std::string& piece : pieces) {
        if (!piece.empty()) {
            host = piece;
            break;
        }
    }
    const std::string endpoint = "tcp://" + host + ":" + std::to_string(port);
    m_notificator.reset(new RpcClientNotificator(endpoint, this, m_context, m_notificationPollPeriod,
                                                  m_notificationSilence));
}

void RpcClientSessionAbstract::DoProcessNotification(std::uint32_t code)
{
    // The drops are told when the codes that waited are through, and now and then while a
    // flood keeps them from getting through.
    constexpr std::chrono::seconds DROP_REPORT_PERIOD{10};
    std::size_t dropped = 0;
    {
        // From here on the code may wait again: whatever comes now comes after this step.
        std::lock_guard<std::mutex> lock(m_codesMutex);
        m_waitingCodes.erase(code);
        m_waitingRestarts -= (code & 1) != 0 ? 1 : 0;
        if (m_droppedCodes != 0) {
            const auto now = std::chrono::steady_clock::now();
            if (m_waitingCodes.empty() || now - m_lastDropReport >= DROP_REPORT_PERIOD) {
                std::swap(dropped, m_droppedCodes);
                m_lastDropReport = now;
            }
        }
    }
    if (dropped != 0)
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: %u notification codes dropped behind a slow owner", m_address, dropped);
    OnNotification(code);
    if ((code & 1) == 0)
        return;
    m_holdOffEnd = std::chrono::steady_clock::now() + m_holdOff;
    m_holdOffActive = true;
    LeaveAuthenticated();
    LeaveConnected();
}

void RpcClientSessionAbstract::ReportDroppedCodes()
{
    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_codesMutex);
        std::swap(dropped, m_droppedCodes);
    }
    if (dropped != 0)
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: %u notification codes dropped behind a slow owner", m_address, dropped);
}

void RpcClientSessionAbstract::LeaveAuthenticated()
{
    if (m_state != STATE_AUTHENTICATED)
        return;
    m_state = STATE_CONNECTED;
    m_notificator.reset();
    OnLoggedOut();
}

void RpcClientSessionAbstract::LeaveConnected()
{
    if (m_state != STATE_CONNECTED)
        return;
    m_state = STATE_RESOLVED;
    OnDisconnected();
}

void RpcClientSessionAbstract::Reset()
{
    LeaveAuthenticated();
    LeaveConnected();
    m_resolvedEndpoint.clear();
    m_pMessenger.reset();
    m_state = STATE_UNRESOLVED;
    OnResolved(std::string());
}
