/*
 * Both commands share one template that differs only in the protobuf request type; the request is
 * given just the archive's id, as its 16 raw bytes.
 */
#include "ArchiveProxy.h"

#include "QuorelDirurodo.pb.h"

ArchiveProxy::ArchiveProxy(boost::weak_ptr<RpcClientSession> session, const boost::uuids::uuid& id)
    : m_id(id), m_session(std::move(session))
{
}

ArchiveProxy::~ArchiveProxy() = default;

template <typename Request>
void ArchiveProxy::SendArchiveRequest()
{
    // Holds the session alive until the send has returned.
    const RpcClientSessionPtr session = m_session.lock();
    if (!session)
        return;
    Request request;
    request.set_id(m_id.data, m_id.size());
    SendSessionRequest(session, request);
}

void ArchiveProxy::Unmount()
{
    SendArchiveRequest<rpc::quorel::ArchiveUnmountRequest>();
}

void ArchiveProxy::Remount()
{
    SendArchiveRequest<rpc::quorel::ArchiveRemountRequest>();
}
