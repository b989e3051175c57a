#pragma once
// One archive (recording volume) of a management server: sends its unmount and remount
// commands through the server's session. It never keeps the session alive and never sees
// the replies: they go to the session's client context, on the session's event thread.

#include "RpcClientSession.h"

#include <boost/uuid/uuid.hpp>
#include <boost/weak_ptr.hpp>

class ArchiveProxy
{
public:
    ArchiveProxy(boost::weak_ptr<RpcClientSession> session, const boost::uuids::uuid& id);
    virtual ~ArchiveProxy();

    // Nothing is sent when the session is gone or not logged in.
    void Unmount();
    void Remount();

private:
    template <typename Request>
    void SendArchiveRequest();

    boost::uuids::uuid m_id;
    boost::weak_ptr<RpcClientSession> m_session;
};
