#pragma once
// The events a recorder session reports to the client; the client reports a
// server's addition and removal through the same interface itself.
//
// Alarm, status and channel-information data arrive with their length in bytes:
// the listener reads no byte at or past it. The session has already dropped
// messages too short for their fixed fields (8 bytes of alarm data, 36 bytes of
// status; channel-information entries of at least 48 bytes).

#include "ServerInfo.h"

#include <boost/shared_ptr.hpp>

#include <string>

class RsClientSession;

class RsClientSessionListener
{
public:
    typedef boost::shared_ptr<RsClientSession> SessionPtr;

    virtual void OnAdd(SessionPtr session, const ServerConnectionInfoEx& info) = 0;
    virtual void OnRemove(const std::string& endpoint, bool permanently) = 0;
    virtual void OnConnected(SessionPtr session) = 0;
    virtual void OnDisconnected(SessionPtr session) = 0;
    virtual void OnLogin(SessionPtr session) = 0;
    virtual void OnLogout(SessionPtr session) = 0;
    // Word 0 of the data is the channel mask, word 1 the state (1: on).
    virtual void OnMotion(SessionPtr session, const void* data, int length) = 0;
    virtual void OnChannelsStatus(SessionPtr session, const void* data, int length) = 0;
    virtual void OnChannelInfo(SessionPtr session, int index, const void* entry, int entrySize) = 0;
    virtual void OnOverMaxUser(SessionPtr session) = 0;
    virtual void OnConnectClosed(SessionPtr session) = 0;
    virtual void OnLoginFail(SessionPtr session) = 0;
    virtual void OnLoginPasswordError(SessionPtr session) = 0;
    virtual void OnLoginNoRight(SessionPtr session) = 0;
    virtual ~RsClientSessionListener() = default;
};
