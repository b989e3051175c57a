/*
 * Maps endpoints to weak session pointers under one mutex.
 */
#include "RpcClient.h"

RpcClient::RpcClient() = default;

RpcClient::~RpcClient() = default;

void RpcClient::AddSession(const std::string& endpoint, const RpcClientSessionPtr& session)
{
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    m_sessions[endpoint] = session;
}

void RpcClient::RemoveSession(const std::string& endpoint)
{
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    m_sessions.erase(endpoint);
}

RpcClientSessionPtr RpcClient::FindSession(const std::string& endpoint)
{
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    const auto it = m_sessions.find(endpoint);
    // lock() returns an empty pointer for an ended session, whose entry stays until it is removed
    // or replaced. The caller's pointer keeps a found session alive.
    return it == m_sessions.end() ? RpcClientSessionPtr() : it->second.lock();
}
