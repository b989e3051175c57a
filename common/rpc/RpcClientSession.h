#pragma once
// A management-server session as the client holds it: shared, with a weak reference to
// itself (so a reply handler can hold the session while it runs) and the client context
// its replies go to. Its hooks do nothing; a class that wants to follow the session's
// changes overrides them.

#include "RpcClientSessionAbstract.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class QuorelClientContext;

class RpcClientSession : public RpcClientSessionAbstract, public boost::enable_shared_from_this<RpcClientSession>
{
public:
    // The client context is not owned and may be null (replies then go nowhere).
    RpcClientSession(const std::string& address, std::chrono::microseconds requestTimeout, unsigned int queueLimit,
                     zmq::context_t* context, QuorelClientContext* clientContext,
                     std::chrono::microseconds holdOff = DEFAULT_HOLD_OFF,
                     std::chrono::microseconds notificationPollPeriod = RpcClientNotificator::DEFAULT_POLL_PERIOD,
                     std::chrono::microseconds idleProbe = RpcClientMessenger::DEFAULT_IDLE_PROBE,
                     std::chrono::microseconds notificationSilence = RpcClientNotificator::DEFAULT_SILENCE);
    ~RpcClientSession() override;

    QuorelClientContext* GetClientContext() const { return m_clientContext; }

protected:
    void OnBusy() override {}
    void OnIdle() override {}
    void OnConnected() override {}
    void OnAuthenticated() override {}
    void OnResolved(const std::string&) override {}
    void OnAuthRejected(bool) override {}
    void OnLoggedOut() override {}
    void OnDisconnected() override {}
    void OnNotification(std::uint32_t) override {}

private:
    QuorelClientContext* const m_clientContext;
};

typedef boost::shared_ptr<RpcClientSession> RpcClientSessionPtr;
typedef boost::function<void(const RpcClientSessionPtr&, const RpcClientSessionAbstract::ReplyPtr&)>
    SessionReplyHandler;

// Sends the request while the session is logged in (otherwise it is dropped and the
// handler never runs). The handler gets the reply on the event thread together with a
// shared reference to the session, taken from its weak self-reference; a session gone by
// then gets no handler call.
void SendSessionRequest(const RpcClientSessionPtr& session, const google::protobuf::Message& request,
                        const SessionReplyHandler& handler);

// The same with the session's client context as the reply handler.
void SendSessionRequest(const RpcClientSessionPtr& session, const google::protobuf::Message& request);
