/*
 * Ties each reply to a session that is still alive: a request goes out with a weak reference to
 * its session, which is locked again on the event thread before the handler runs.
 */
#include "RpcClientSession.h"

#include "QuorelClientContext.h"

RpcClientSession::RpcClientSession(const std::string& address, std::chrono::microseconds requestTimeout,
                                   unsigned int queueLimit, zmq::context_t* context, QuorelClientContext* clientContext,
                                   std::chrono::microseconds holdOff, std::chrono::microseconds notificationPollPeriod,
                                   std::chrono::microseconds idleProbe, std::chrono::microseconds notificationSilence)
    : RpcClientSessionAbstract(address, requestTimeout, queueLimit, context, holdOff, notificationPollPeriod, idleProbe,
                               notificationSilence),
      m_clientContext(clientContext)
{
}

RpcClientSession::~RpcClientSession()
{
    // Must run here, although the base destructor calls it again (a no-op by then): once this part
    // is gone the hooks are pure virtual, and a step still running could call one.
    Shutdown();
}

void SendSessionRequest(const RpcClientSessionPtr& session, const google::protobuf::Message& request,
                        const SessionReplyHandler& handler)
{
    // A shared pointer here would sit in the session's own event queue and keep the session alive
    // through its own pending request.
    const boost::weak_ptr<RpcClientSession> self = session->weak_from_this();
    // The login check is made now, on the calling thread; a logout before the posted step runs
    // does not hold the request back.
    session->SendIfAuthenticated(request, [self, handler](const RpcClientSessionAbstract::ReplyPtr& reply) {
        // Held for the handler's run; the last reference may go at its end, on the event
        // thread, which the session allows.
        const RpcClientSessionPtr held = self.lock();
        if (held)
            handler(held, reply);
    });
}

void SendSessionRequest(const RpcClientSessionPtr& session, const google::protobuf::Message& request)
{
    // A request that failed or was dropped also ends here, so ProcessReply can get an empty reply.
    SendSessionRequest(session, request, [](const RpcClientSessionPtr& held, const RpcClientSessionAbstract::ReplyPtr& reply) {
        if (QuorelClientContext* context = held->GetClientContext())
            context->ProcessReply(held, reply);
    });
}
