#pragma once
// A management server for tests, on the protocol's own generated classes: a ROUTER socket
// that answers requests by type (or holds, withholds, repeats, splits and garbles the
// answers) and an XPUB socket that publishes notification codes and sees each
// subscription, so that a test can wait for the subscriber before it publishes. Both bind
// to 127.0.0.1, on ephemeral ports unless told. Every request envelope is kept.

#include <google/protobuf/message.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RpcTestPeer
{
public:
    struct Envelope
    {
        bool valid = false;  // false: the frame was no complete envelope
        std::string name;
        std::string data;
        bool hasCookie = false;
        std::string cookie;
    };

    struct Reply
    {
        enum Action
        {
            SEND,      // at once
            HOLD,      // when the test calls ReleaseHeld
            WITHHOLD,  // never
        };
        Action action = SEND;
        std::vector<std::string> frames;  // the reply frames after the route
        int copies = 1;
        // Replies under request ids no request had, sent ahead of this one; each send
        // waits (up to the flood timeout) while the client does not read.
        int staleAhead = 0;
        std::string staleFrame;

        static Reply Of(const google::protobuf::Message& message, const std::string& cookie = std::string());
        static Reply Envelope(const std::string& name, const std::string& data, const std::string& cookie = std::string(),
                              bool withCookie = false);
        static Reply Raw(std::vector<std::string> frames);
        static Reply Withhold();
        Reply Held() const;
        Reply Repeated(int count) const;
        Reply AfterStale(int count, const std::string& frame) const;
    };
    typedef std::function<Reply(const Envelope&)> Handler;

    // Socket options of ZeroMQ's own, 0 for the library's default. The heartbeats, on both
    // sockets, in milliseconds: a ping every interval, its time to live, and how long a ping
    // may go without an answer before the server drops the connection. The largest request
    // the server takes: a larger one ends its connection as its header arrives.
    struct Options
    {
        int heartbeatInterval = 0;
        int heartbeatTtl = 0;
        int heartbeatTimeout = 0;
        std::int64_t maxRequestSize = 0;
    };

    // routerSendHwm: most messages the server queues towards one client (0: the library's
    // default); a small one makes the floods below wait for the client's reading.
    explicit RpcTestPeer(int routerPort = 0, int publisherPort = 0, int routerSendHwm = 0);
    RpcTestPeer(int routerPort, int publisherPort, int routerSendHwm, const Options& options);
    ~RpcTestPeer();

    int GetRouterPort() const { return m_routerPort; }
    int GetPublisherPort() const { return m_publisherPort; }
    std::string GetAddress(const std::string& host = "127.0.0.1") const;

    // Requests of a type without a handler are withheld.
    void Handle(const std::string& requestType, Handler handler);
    // Keep-alive, login (success, announcing the publisher's port, with the cookie) and
    // logout answered as a server does.
    void HandleSession(const std::string& cookie);

    std::vector<Envelope> GetRequests() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = DEFAULT_WAIT) const;
    std::size_t GetSubscriptionCount() const;
    bool WaitForSubscriptions(std::size_t count, std::chrono::milliseconds timeout = DEFAULT_WAIT) const;

    void Publish(const std::string& bytes);
    // One message of these frames.
    void PublishFrames(const std::vector<std::string>& frames);
    void PublishCode(std::uint32_t code);
    // The same message count times, as fast as the socket takes them.
    void PublishRepeated(const std::string& bytes, std::size_t count);
    // Publishes one message of these frames as soon as each subscription comes (none: stop).
    void PublishOnSubscribe(const std::vector<std::string>& frames);
    // Publishes the codes first, first + step, ... (count of them), one each period, on the
    // server's own thread; WaitForPaced tells when the last has gone.
    void PublishPaced(std::uint32_t first, std::uint32_t step, std::size_t count, std::chrono::milliseconds period);
    bool WaitForPaced(std::chrono::milliseconds timeout) const;
    // Connections the request socket has accepted so far.
    std::size_t GetRouterConnectionCount() const;
    // Connections of the request socket that ended (the client's going, or the server's
    // heartbeat time-out), and a wait for them.
    std::size_t GetRouterDisconnectCount() const;
    bool WaitForRouterDisconnects(std::size_t count, std::chrono::milliseconds timeout) const;
    void ReleaseHeld();
    // Frames to the last requester under a request id no request had.
    void SendUnsolicited(const std::vector<std::string>& frames);
    // Up to count one-frame replies to the last requester under request ids no request had,
    // each send waiting up to sendTimeout for room; returns how many went out.
    std::size_t Flood(const std::string& frame, std::size_t count, std::chrono::milliseconds sendTimeout);

    static constexpr std::chrono::milliseconds DEFAULT_WAIT{5000};

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_routerPort = 0;
    int m_publisherPort = 0;
};

// The code as the wire carries it: four bytes, little-endian.
std::string EncodeCode(std::uint32_t code);
