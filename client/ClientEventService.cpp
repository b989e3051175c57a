/*
 * Requests the latest events from one endpoint over its RPC session and parses the JSON text that
 * comes back. A call to notify passes its checks in order and then sends an empty EventRequest;
 * OnEvents takes over when the reply arrives. The reply handler holds a weak pointer, so a pending
 * request does not keep the service alive.
 */
#include "ClientEventService.h"

#include "Logging.h"
#include "QuorelDirurodo.pb.h"
#include "RpcClient.h"
#include "RsClient.h"
#include "RsServerProxy.h"

#include <json/json.h>

#include <memory>
#include <sstream>

ClientEventService::ClientEventService() : m_recorders(nullptr) {}

ClientEventService::ClientEventService(const boost::shared_ptr<RpcClient>& rpcClient, RsClient* recorders)
    : m_rpcClient(rpcClient), m_recorders(recorders)
{
}

ClientEventService::~ClientEventService()
{
    m_rpcClient.reset();
}

void ClientEventService::notify(const std::string& endpoint)
{
    if (!m_rpcClient) {
        return;
    }
    // An endpoint with a recorder proxy leaves before the session lookup, so it causes neither a
    // request nor the warning below.
    if (m_recorders && m_recorders->GetServerProxy(endpoint, "ClientEventService::notify")) {
        return;
    }
    const RpcClientSessionPtr session = m_rpcClient->FindSession(endpoint);
    if (session && session->GetState() == RpcClientSessionAbstract::STATE_AUTHENTICATED) {
        // Needs a shared pointer that already owns the service; without one, self is empty and the
        // reply is dropped.
        const boost::weak_ptr<ClientEventService> self = weak_from_this();
        SendSessionRequest(session, rpc::quorel::EventRequest(),
                           [self](const RpcClientSessionPtr& held, const RpcClientSessionAbstract::ReplyPtr& reply) {
                               if (const boost::shared_ptr<ClientEventService> service = self.lock()) {
                                   service->OnEvents(held, reply);
                               }
                           });
        return;
    }
    Logger::Log(LOG_WARN, LOG_CLASS, "Can't request latest events to %s", endpoint);
}

void ClientEventService::OnEvents(const RpcClientSessionPtr&, const RpcClientSessionAbstract::ReplyPtr& reply)
{
    // A null reply or one of another type gives null here and ends the handling.
    const auto* response = dynamic_cast<const rpc::quorel::EventResponse*>(reply.get());
    if (response == nullptr) {
        return;
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (const rpc::quorel::Event& event : response->events()) {
        const std::string& data = event.data();
        if (data.empty()) {
            continue;
        }
        Json::Value value;
        std::string errors;
        // A parse failure costs one event: it is logged and the loop goes on to the next.
        if (!reader->parse(data.data(), data.data() + data.size(), &value, &errors)) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "Wrong JSON object from event: %s", errors);
        }
    }
}
