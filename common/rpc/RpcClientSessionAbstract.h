#pragma once
// A client session with one management server: resolves the server's endpoint, sends the
// session's own requests (keep-alive, login, logout) and everyone else's, tracks the
// session state and reports each change to the derived class through the hooks.
//
// Everything runs on the session's event thread: public calls only post a step and
// return; messenger and notificator events are posted too. The hooks always run on the
// event thread, in the order of the events. The session has no timer: its owner calls
// KeepAlive periodically, which also resolves the endpoint when needed, and logs in. A
// server that goes mute is found all the same: an idle messenger probes the server itself
// and a silent subscription is made anew (idleProbe and notificationSilence). What a
// server's messages can make the client hold is bounded by their size, as they arrive.
//
// A notification code waits for the event thread at most once: a code that comes again
// while it waits is that same code, and the owner learns of it once. A server that
// floods distinct codes behind a slow owner finds at most MAX_WAITING_CODES waiting; the
// rest are dropped and counted in the log. A restart code (bit 0 set) is never dropped
// for the others: restart codes have a bound of the same size of their own. A reply is
// thus never queued behind more than twice that many codes.
//
// A derived class calls Shutdown in its destructor, before its own parts go.

#include "MessageQueue.h"
#include "RpcClientMessenger.h"
#include "RpcClientMessengerListener.h"
#include "RpcClientNotificator.h"
#include "RpcClientNotificatorListener.h"

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace zmq {
class context_t;
}

class RpcClientSessionAbstract : public RpcClientMessengerListener,
                                 public RpcClientNotificatorListener,
                                 private boost::noncopyable
{
public:
    enum State
    {
        STATE_UNRESOLVED = 0,
        STATE_RESOLVED = 1,
        STATE_CONNECTED = 2,
        STATE_REMOVED = 3,
        STATE_AUTHENTICATED = 4,
    };

    typedef RpcClientMessenger::ReplyPtr ReplyPtr;
    typedef boost::function<void(const ReplyPtr&)> Callback;

    // How long replies are swallowed after the server announces a restart.
    static constexpr std::chrono::microseconds DEFAULT_HOLD_OFF{10000000};
    // The most distinct notification codes that wait for the event thread; restart codes
    // may wait besides, up to as many of them.
    static constexpr std::size_t MAX_WAITING_CODES = 1024;

    // address: "tcp://" + host + ":" + port (1 to 65535); anything else throws
    // std::invalid_argument. The ZeroMQ context is neither owned nor used: the
    // connections are the client's own (ZmtpConnection).
    RpcClientSessionAbstract(const std::string& address, std::chrono::microseconds requestTimeout,
                             unsigned int queueLimit, zmq::context_t* context,
                             std::chrono::microseconds holdOff = DEFAULT_HOLD_OFF,
                             std::chrono::microseconds notificationPollPeriod =
                                 RpcClientNotificator::DEFAULT_POLL_PERIOD,
                             std::chrono::microseconds idleProbe = RpcClientMessenger::DEFAULT_IDLE_PROBE,
                             std::chrono::microseconds notificationSilence = RpcClientNotificator::DEFAULT_SILENCE);
    ~RpcClientSessionAbstract() override;

    // Post a step and return at once; any thread.
    void Resolve();
    void KeepAlive();
    void Login(const std::string& user, const std::string& password);
    void Login(const std::string& user, const std::string& password, const std::string& secondUser,
               const std::string& secondPassword);
    void Logout();
    void Remove();
    // The callback runs once, on the event thread: with the reply, unless the session swallows
    // it, or with an empty pointer when the request ended without one (failed, dropped,
    // undecodable, or made while the session is unresolved).
    void SendRequest(const google::protobuf::Message& request, const Callback& callback);

    // Sends only while logged in at the moment of the call; otherwise the callback never runs.
    void SendIfAuthenticated(const google::protobuf::Message& request, const Callback& callback);
    bool IsAuthenticated() const { return m_state.load() == STATE_AUTHENTICATED; }
    State GetState() const { return static_cast<State>(m_state.load()); }
    const std::string& GetAddress() const { return m_address; }

    // Ends the event thread (waiting for it unless called on it), then the notificator and
    // the messenger. The session takes no calls afterwards.
    void Shutdown();
    void Stop();
    void StopAndJoin();

    // RpcClientMessengerListener: only post.
    void OnMessengerBusy() override;
    void OnMessengerIdle() override;
    void OnMessengerError() override;
    void OnMessengerTimeout() override;

    // RpcClientNotificatorListener: only posts.
    void OnNotificationReceived(std::uint32_t code) override;
    void OnNotificationsReceived(const std::uint32_t* codes, std::size_t count) override;

protected:
    virtual void OnBusy() = 0;
    virtual void OnIdle() = 0;
    virtual void OnConnected() = 0;
    virtual void OnAuthenticated() = 0;
    virtual void OnResolved(const std::string& endpoint) = 0;
    virtual void OnAuthRejected(bool failed) = 0;
    virtual void OnLoggedOut() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnNotification(std::uint32_t code) = 0;

private:
    typedef std::function<void()> Step;

    void Post(Step step);
    void DoResolve();
    void DoKeepAlive();
    void DoLogin(const std::string& user, const std::string& password, const std::string& secondUser,
                 const std::string& secondPassword);
    void DoLogout();
    void DoRemove();
    void Send(const RpcClientMessenger::MessagePtr& request);
    void SendOwnRequest(const google::protobuf::Message& request);
    void ProcessDummyMessage(const ReplyPtr& reply);
    void PostReply(const ReplyPtr& reply, const Callback& callback);
    void DoProcessMessage(const ReplyPtr& reply, const Callback& callback);
    bool ProcessSessionMessage(const ReplyPtr& reply);
    void StartNotificator(std::uint32_t port);
    void DoProcessNotification(std::uint32_t code);
    // Logs the codes dropped and not yet told, if any (at the end).
    void ReportDroppedCodes();
    void LeaveAuthenticated();
    void LeaveConnected();
    void Reset();

    const std::string m_address;
    const std::chrono::microseconds m_requestTimeout;
    const unsigned int m_queueLimit;
    const std::chrono::microseconds m_holdOff;
    const std::chrono::microseconds m_notificationPollPeriod;
    const std::chrono::microseconds m_idleProbe;
    const std::chrono::microseconds m_notificationSilence;
    std::string m_resolvedEndpoint;
    zmq::context_t* const m_context;
    std::atomic<int> m_state{STATE_UNRESOLVED};
    bool m_holdOffActive = false;
    std::chrono::steady_clock::time_point m_holdOffEnd;
    // Codes posted and not yet handed to the owner, and those dropped and not yet told;
    // the notificator's thread and the event thread share them.
    std::mutex m_codesMutex;
    std::unordered_set<std::uint32_t> m_waitingCodes;
    std::size_t m_waitingRestarts = 0;  // of the waiting codes, those with bit 0
    std::size_t m_droppedCodes = 0;
    std::chrono::steady_clock::time_point m_lastDropReport;
    std::shared_ptr<MessageQueue<Step>> m_eventQueue;
    std::unique_ptr<RpcClientMessenger> m_pMessenger;
    std::unique_ptr<RpcClientNotificator> m_notificator;
};
