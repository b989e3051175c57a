#pragma once
// Listens on a thread of its own to the management server's notification channel (a
// ZeroMQ subscription to everything) and hands the code of every message (its first four
// bytes, little-endian) to the listener. It rebuilds its socket after any error, pausing
// a little longer after each failure in a row, until it is destroyed.

#include "RpcClientNotificatorListener.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/thread.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace zmq {
class context_t;
class message_t;
}

class RpcClientNotificator : private boost::noncopyable
{
public:
    // How long one wait for a message lasts: destruction waits for at most one of them, and
    // a connection the publisher closed is made anew after at most one.
    static constexpr std::chrono::microseconds DEFAULT_POLL_PERIOD{1000000};

    // Throws boost::thread_resource_error when the thread cannot be started.
    RpcClientNotificator(const std::string& endpoint, RpcClientNotificatorListener* listener, zmq::context_t* context,
                         std::chrono::microseconds pollPeriod = DEFAULT_POLL_PERIOD);
    // Not from the listener's own thread.
    virtual ~RpcClientNotificator();

private:
    void Run(std::string endpoint);
    void Listen(const std::string& endpoint);
    // False for a message too short to carry a code.
    bool ReadCode(const std::string& endpoint, const zmq::message_t& message, std::uint32_t& code) const;

    const std::string m_endpoint;
    const std::chrono::microseconds m_pollPeriod;
    RpcClientNotificatorListener* const m_listener;
    zmq::context_t* const m_context;
    boost::thread m_thread;
};
