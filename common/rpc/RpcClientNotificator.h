#pragma once
// Listens on a thread of its own to the management server's notification channel (a
// ZeroMQ subscription to everything) and hands the code of every message (its first four
// bytes, little-endian) to the listener. It rebuilds its socket after any error, pausing
// a little longer after each failure in a row, until it is destroyed.
//
// ZeroMQ bounds a message's frames one by one and counts only whole messages against its
// queue: a publisher that starts a message and never ends it fills the client's memory at
// the speed of the wire, unseen. So a subscription that has brought no whole notification
// for the silence period is made anew at once, and the old socket goes with what it holds.
// A quiet server costs a new subscription per period; a notification published in the
// instant between the two sockets is missed.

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
    // The longest a subscription may bring no whole notification: what an unfinished
    // message can grow to is this times the speed of the wire.
    static constexpr std::chrono::microseconds DEFAULT_SILENCE{10000000};

    // A silence of 0 keeps a subscription for ever.
    // Throws boost::thread_resource_error when the thread cannot be started.
    RpcClientNotificator(const std::string& endpoint, RpcClientNotificatorListener* listener, zmq::context_t* context,
                         std::chrono::microseconds pollPeriod = DEFAULT_POLL_PERIOD,
                         std::chrono::microseconds silence = DEFAULT_SILENCE);
    // Not from the listener's own thread.
    virtual ~RpcClientNotificator();

private:
    void Run(std::string endpoint);
    // Why a subscription ended without an error.
    enum class End
    {
        Closed,  // the publisher closed the connection
        Silent,  // no whole notification for the silence period
        Broken,  // a notification of more than one frame: no code the protocol knows
    };
    End Listen(const std::string& endpoint);
    // False for a message too short to carry a code.
    bool ReadCode(const std::string& endpoint, const zmq::message_t& message, std::uint32_t& code) const;

    const std::string m_endpoint;
    const std::chrono::microseconds m_pollPeriod;
    const std::chrono::microseconds m_silence;
    RpcClientNotificatorListener* const m_listener;
    zmq::context_t* const m_context;
    boost::thread m_thread;
};
