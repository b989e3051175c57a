#pragma once
// Listens on a thread of its own to the management server's notification channel (a
// subscription to everything, over the client's own connection as a SUB, see
// ZmtpConnection) and hands the code of every message (its first four bytes,
// little-endian) to the listener. It makes its connection anew after any failure, pausing
// a little longer after each failure in a row, until it is destroyed.
//
// A notification is one frame of at most a kilobyte, counted as its header arrives: a
// larger frame ends the connection, and a frame announcing a second one ends the
// subscription, which is made anew. The publisher's heartbeats are answered. A publisher
// quiet for half the silence period is asked for a heartbeat of its own; a subscription
// that has brought nothing, neither a notification nor a heartbeat, for the whole period
// is made anew at once (a publisher gone without closing its connection). A notification
// published in the instant between two connections is missed.

#include "RpcClientNotificatorListener.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/thread.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace zmq {
class context_t;
}

class RpcClientNotificator : private boost::noncopyable
{
public:
    // How long one wait for a message lasts: destruction waits for at most one of them, and
    // a connection the publisher closed is made anew after at most one.
    static constexpr std::chrono::microseconds DEFAULT_POLL_PERIOD{1000000};
    // The longest a subscription may bring nothing: no notification, no heartbeat.
    static constexpr std::chrono::microseconds DEFAULT_SILENCE{10000000};

    // A silence of 0 keeps a subscription for ever. The context is not used: the
    // connection is the notificator's own.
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
        Closed,   // the publisher closed the connection
        Absent,   // no one took the connection
        Refused,  // the peer is no publisher the client can hear (its handshake)
        Failed,   // the publisher broke a bound or the protocol
        Silent,   // nothing heard for the silence period
        Broken,   // a notification of more than one frame: no code the protocol knows
    };
    End Listen(const std::string& endpoint);
    // False for a message too short to carry a code.
    bool ReadCode(const std::string& endpoint, const std::string& message, std::uint32_t& code);
    // The messages of the connection that ended too short to carry a code: one line for all.
    void ReportIgnored(const std::string& endpoint);

    const std::string m_endpoint;
    const std::chrono::microseconds m_pollPeriod;
    const std::chrono::microseconds m_silence;
    RpcClientNotificatorListener* const m_listener;
    std::string m_error;  // why the last connection ended (the listening thread's)
    std::size_t m_ignored = 0;  // messages of the connection too short for a code (the same)
    boost::thread m_thread;
};
