#pragma once
// What a request messenger tells its owner. Every event but OnMessengerBusy runs on the
// messenger's worker and must not destroy the messenger.

class RpcClientMessengerListener
{
public:
    virtual void OnMessengerBusy() = 0;     // from no pending request to one; on the sending thread
    virtual void OnMessengerIdle() = 0;     // no pending request any more
    virtual void OnMessengerError() = 0;    // a transport failure; the messenger is broken
    virtual void OnMessengerTimeout() = 0;  // no reply in time; the messenger is broken
    virtual ~RpcClientMessengerListener() = default;
};
