#pragma once

#include <cstdint>

// Receives the codes of a notification listener, on the listener's thread.
class RpcClientNotificatorListener
{
public:
    virtual void OnNotificationReceived(std::uint32_t code) = 0;
    virtual ~RpcClientNotificatorListener() = default;
};
