#pragma once

#include <cstddef>
#include <cstdint>

// Receives the codes of a notification listener, on the listener's thread.
class RpcClientNotificatorListener
{
public:
    virtual void OnNotificationReceived(std::uint32_t code) = 0;
    // Codes that arrived together, in their order: one hand-over for all of them. The
    // notificator raises this one only.
    virtual void OnNotificationsReceived(const std::uint32_t* codes, std::size_t count) = 0;
    virtual ~RpcClientNotificatorListener() = default;
};
