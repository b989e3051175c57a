#pragma once
// The management-server sessions a client holds, by endpoint. The registry
// never keeps a session alive: whoever made the session owns it, and a session
// whose owner let it go is simply not found any more.

#include "RpcClientSession.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <string>

class RpcClient
{
public:
    RpcClient();
    virtual ~RpcClient();
    RpcClient(const RpcClient&) = delete;
    RpcClient& operator=(const RpcClient&) = delete;

    // Replaces a session registered under the same endpoint.
    void AddSession(const std::string& endpoint, const RpcClientSessionPtr& session);
    void RemoveSession(const std::string& endpoint);
    // Empty when no session is registered or it has ended.
    RpcClientSessionPtr FindSession(const std::string& endpoint);

private:
    boost::recursive_mutex m_mutex;
    std::map<std::string, boost::weak_ptr<RpcClientSession>> m_sessions;
};
