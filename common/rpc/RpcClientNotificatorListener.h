#pragma once

#include <cstddef>
#include <cstdint>

// Receives the codes of a notification listener, on the listener's thread.
class RpcClientNotificatorListener
{
public:
    virtual void OnNotificationReceived(std::uint32_t code) = 0;
    // Codes that arrived together, in their order: one hand-over for all of them where the
    // listener can take them so. By default one at a time.
    virtual void OnNotificationsReceived(const std::uint32_t* codes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            OnNotificationReceived(codes[i]);
    }
    virtual ~RpcClientNotificatorListener() = default;
};
