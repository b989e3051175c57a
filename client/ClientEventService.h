#pragma once
// Asks a management server for its latest events and reads the JSON text each
// event carries. The recorder client makes it without an RPC client, and then
// it asks nobody; with one, it asks the endpoint's logged-in session.

#include "RpcClientSession.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <QObject>

#include <string>

class RpcClient;
class RsClient;

// Held by a shared pointer: a reply that comes after the service has gone is
// dropped.
class ClientEventService : public QObject, public boost::enable_shared_from_this<ClientEventService>
{
    Q_OBJECT

public:
    // No RPC client: notify does nothing.
    ClientEventService();
    // recorders: the endpoints it knows are recorders, never asked; may be null.
    explicit ClientEventService(const boost::shared_ptr<RpcClient>& rpcClient, RsClient* recorders = nullptr);
    ~ClientEventService() override;

    // Any thread.
    void notify(const std::string& endpoint);
    // The reply handler, on the session's event thread.
    void OnEvents(const RpcClientSessionPtr& session, const RpcClientSessionAbstract::ReplyPtr& reply);

private:
    boost::shared_ptr<RpcClient> m_rpcClient;
    RsClient* const m_recorders;
};
