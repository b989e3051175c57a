#pragma once
// Carries the requests of one session to the management server over one connection, one
// at a time, and hands each decoded reply to its own request's callback on the worker
// thread. It keeps the session id the server hands out and sends it with every later
// request. After its first transport failure or timeout it is broken for good: its owner
// replaces it.
//
// On the wire each request is what a request socket that correlates its replies sends: a
// request id frame, an empty delimiter and the envelope; the server echoes the first two.
// The client speaks the wire protocol itself, as a DEALER (ZmtpConnection), so that the
// messenger itself reads whatever the server sends: a reply under another id, or one that
// comes while no request waits, is dropped and counted. While no request waits only the
// commands at the head of the connection are read, as they come, so that the server's
// heartbeats are answered (a server with ZeroMQ's heartbeats drops a peer that does not
// answer them within its time-out, often a few tens of milliseconds);
// a message the server sends meanwhile waits in the connection's buffers, and what it
// sends after that in the server's own queue.
//
// Every message is counted as its frames arrive: a frame larger than the largest reply,
// or a message whose frames hold more than a reply and its route, ends the connection at
// once, and the request in flight fails (the owner replaces the messenger). A connection
// the server closed while no request waited is made anew for the next request; one that
// cannot be made within the request timeout fails the request as a timeout.
//
// A messenger that has been idle for the probe period sends a keep-alive request of its
// own; a server that does not answer it within the request timeout times out like any
// request, and the owner replaces the messenger. The probe's reply goes nowhere and the
// probe counts as no request (no busy or idle event). A probe never holds up a request:
// once one waits, the probe stops waiting for its answer (which, when it comes, is dropped
// as not asked for) and the request goes out; its own time-out guards the connection from
// then on.
//
// Every request handed to Send ends exactly once, through its callback: with the reply,
// or with an empty pointer when it failed, its reply was undecodable, or it was dropped by
// a full queue, Clear, a broken messenger or destruction (each drop with a WARN line
// naming its type). OnMessengerIdle always follows the last one.

#include "RpcClientMessengerListener.h"
#include "SequencedMessageQueue.h"
#include "ZmtpConnection.h"

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zmq {
class context_t;
}

class ZmtpConnection;

namespace google {
namespace protobuf {
class Message;
}
}

namespace rpc {
namespace transport {
class RpcCall;
}
}

class RpcClientMessenger : private boost::noncopyable
{
public:
    typedef boost::shared_ptr<google::protobuf::Message> ReplyPtr;
    typedef boost::function<void(const ReplyPtr&)> Callback;

    struct Message
    {
        // Takes the type name and serialized bytes of the request (empty bytes when it does
        // not serialize).
        Message(const google::protobuf::Message& request, Callback callback);

        std::string typeName;
        std::string payload;
        // Once: on the worker with the reply, or with an empty pointer when there is none
        // (on the worker, or on the thread that dropped the request)
        Callback callback;
    };
    typedef boost::shared_ptr<Message> MessagePtr;

    static const std::size_t SESSION_ID_SIZE = 16;

    // How long a messenger stays idle before it probes the server.
    static constexpr std::chrono::microseconds DEFAULT_IDLE_PROBE{5000000};

    // Throws std::invalid_argument for an endpoint that is not "tcp://" host ":" port. The
    // connection is made for the first request. The context is not used: the connection
    // is the messenger's own. An idle probe of 0 sends none.
    RpcClientMessenger(const std::string& endpoint, std::chrono::microseconds requestTimeout, unsigned int queueLimit,
                       RpcClientMessengerListener* listener, zmq::context_t* context,
                       std::chrono::microseconds idleProbe = DEFAULT_IDLE_PROBE);
    // Waits for the worker: at most the rest of one wait for a reply. A request in progress
    // ends there without its callback.
    virtual ~RpcClientMessenger();

    void Send(const MessagePtr& request);
    void Clear();
    // Whether a request handed to Send has not ended yet; any thread.
    bool IsBusy() const { return m_pending.load(std::memory_order_relaxed) != 0; }

    // The session id as log lines show it: a bearer token, so only its first four hex
    // digits.
    static std::string SessionIdLogText(const unsigned char* sessionId);

private:
    void Process(const MessagePtr& request);
    // While no request waits: answers the server's heartbeats, and probes the server once
    // idle for the probe period. Returns how long to stay idle before the next call.
    std::chrono::microseconds Idle();
    // Sends the request and hands its reply to its callback; a counted request ends here.
    void Exchange(const Message& request, bool counted);
    bool PackCall(const Message& request, std::string& out);
    // Connects when the connection is not up, then sends the packed call; sending tells
    // that the connection was up and the status is the send's.
    ZmtpConnection::Status SendCall(std::chrono::steady_clock::time_point deadline, bool counted, bool& abandoned,
                                    bool& sending);
    // Waits until the deadline for the reply to the request in flight, dropping every other
    // message. On success frames holds the reply's route and body.
    // A probe (counted false) stops waiting as soon as a request waits: Timeout then, with
    // abandoned set.
    ZmtpConnection::Status ReceiveReply(std::vector<std::string>& frames, std::chrono::steady_clock::time_point deadline,
                                        bool counted, bool& abandoned);
    // Whether the message carries the request id in flight and the delimiter.
    bool IsOwnReply(const std::vector<std::string>& frames) const;
    // An empty pointer for a body of anything but one frame.
    ReplyPtr DecodeReply(const Message& request, const std::vector<std::string>& frames);
    // Logs the drop and ends the request through its callback, without a reply.
    void Drop(const MessagePtr& request, const char* reason);
    void EndRequest();
    // A failed exchange: the request ends without a reply, the owner hears of the failure.
    void Fail(const Message& request, bool timeout, bool counted);
    // A probe that waits for its turn stops as soon as a request waits.
    bool Abandon(bool counted) const;
    // Ends the worker's wait on its connection (any thread); ClearWake takes it back.
    void Wake();
    void ClearWake();

    const std::string m_name;
    const std::chrono::microseconds m_requestTimeout;
    const int m_requestTimeoutMs;
    const unsigned int m_queueLimit;
    RpcClientMessengerListener* const m_listener;
    const std::chrono::microseconds m_idleProbe;
    std::chrono::steady_clock::time_point m_lastExchange = std::chrono::steady_clock::now();
    std::unique_ptr<ZmtpConnection> m_connection;
    // The request's frames: its id, the delimiter and the packed call (kept for their buffers).
    std::vector<std::string> m_callFrames;
    std::unique_ptr<rpc::transport::RpcCall> m_call;
    const Message m_probe;
    unsigned char m_sessionId[SESSION_ID_SIZE] = {};
    std::uint32_t m_requestId;  // of the request in flight; a new one for each request
    std::atomic<int> m_pending{0};
    bool m_broken = false;
    // An eventfd: a request, or the end, for an idle worker.
    struct WakeDescriptor
    {
        WakeDescriptor();  // throws std::system_error
        ~WakeDescriptor();
        const int fd;
    };
    const WakeDescriptor m_wake;
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<SequencedMessageQueue<MessagePtr>> m_pQueue;
};
