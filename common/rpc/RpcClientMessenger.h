#pragma once
// Carries the requests of one session to the management server over one ZeroMQ socket,
// one at a time, and hands each decoded reply to its own request's callback on the worker
// thread. It keeps the session id the server hands out and sends it with every later
// request. After its first transport failure or timeout it is broken for good: its owner
// replaces it.
//
// On the wire each request is what a request socket that correlates its replies sends: a
// request id frame, an empty delimiter and the envelope; the server echoes the first two.
// The socket is a dealer so that the messenger itself reads whatever the server sends: a
// reply under another id, or one that comes while no request waits, is dropped and
// counted, and at most one such reply is queued in the client while nothing reads.
//
// ZeroMQ bounds a message's frames one by one and counts only whole messages against its
// queue: a server that starts a message and never ends it fills the client's memory at the
// speed of the wire, and nothing of it is readable. So a messenger that has been idle for
// the probe period sends a keep-alive request of its own; a server that does not answer it
// within the request timeout times out like any request, and the owner replaces the
// messenger and with it the socket and all it holds. The probe's reply goes nowhere and
// the probe counts as no request (no busy or idle event). A probe never holds up a
// request: once one waits, the probe stops waiting for its answer (which, when it comes,
// is dropped as not asked for) and the request goes out; its own time-out guards the
// socket from then on.
//
// Every request handed to Send ends exactly once, through its callback: with the reply,
// or with an empty pointer when it failed, its reply was undecodable, or it was dropped by
// a full queue, Clear, a broken messenger or destruction (each drop with a WARN line
// naming its type). OnMessengerIdle always follows the last one.

#include "RpcClientMessengerListener.h"
#include "SequencedMessageQueue.h"

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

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

    // How long a messenger stays idle before it probes the server: with the request
    // timeout, the longest time a server's unfinished message can keep growing.
    static constexpr std::chrono::microseconds DEFAULT_IDLE_PROBE{5000000};

    // Throws zmq::error_t when the socket cannot be made or connected. An idle probe of 0
    // sends none.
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
    void Probe();
    // Sends the request and hands its reply to its callback; a counted request ends here.
    void Exchange(const Message& request, bool counted);
    bool PackCall(const Message& request, zmq::message_t& out);
    bool SendCall(zmq::message_t& call);
    // Waits up to the request timeout for the reply to the request in flight, dropping
    // every other message; false when the wait ran out. On success frame holds the first
    // frame of the reply's body and frames the count of body frames (the rest are read and
    // dropped).
    // A probe (counted false) stops waiting as soon as a request waits: false then too, with
    // abandoned set.
    bool ReceiveReply(zmq::message_t& frame, int& frames, bool counted, bool& abandoned);
    // Reads the message whose first frame is given to its end: whether it carries the
    // request id in flight and the delimiter, and if so its body as above.
    bool ReadMessage(zmq::message_t& frame, int& frames);
    bool NextFrame(zmq::message_t& frame);
    // An empty pointer for a body of anything but one frame.
    ReplyPtr DecodeReply(const Message& request, zmq::message_t& frame, int frames);
    // Logs the drop and ends the request through its callback, without a reply.
    void Drop(const MessagePtr& request, const char* reason);
    void EndRequest();
    // A failed exchange: the request ends without a reply, the owner hears of the failure.
    void Fail(const Message& request, bool timeout, bool counted);

    const std::string m_name;
    const std::chrono::microseconds m_requestTimeout;
    const int m_requestTimeoutMs;
    const unsigned int m_queueLimit;
    RpcClientMessengerListener* const m_listener;
    std::unique_ptr<zmq::socket_t> m_socket;
    std::unique_ptr<rpc::transport::RpcCall> m_call;
    const Message m_probe;
    unsigned char m_sessionId[SESSION_ID_SIZE] = {};
    std::uint32_t m_requestId;  // of the request in flight; a new one for each request
    std::atomic<int> m_pending{0};
    bool m_broken = false;
    std::unique_ptr<SequencedMessageQueue<MessagePtr>> m_pQueue;
};
