#pragma once
// A hostile ZeroMQ peer on 127.0.0.1 that speaks the wire protocol by hand (ZMTP 3.0, no
// security), which a ZeroMQ socket never lets a program do: after the handshake it starts
// one message and never ends it, sending frame after frame with "more" set. As a ROUTER
// it first answers one request with a keep-alive reply (so the client's session connects
// and goes idle); as a PUB it starts at once. Each connection's stream stops when the
// client closes the connection, after byteLimit bytes (the connection then stays open and
// silent) or at the deadline, whichever comes first, so a client that never gives up still
// costs a bounded amount.
//
// With endEvery, each message is ended after that long and the next one started: whole
// junk messages, each as large as the wire carries in that time. Connections after the
// first hostileConnections are served honestly: as a ROUTER every request is answered with
// the reply of its name (an empty one: "...Request" answered by "...Response"); as a PUB
// the code 2 is published every 50 ms.
//
// A scripted peer (the Script constructor) instead sends each connection a greeting of
// the test's own and then nothing, or shakes hands honestly and then sends the script's
// unit (whole frames or commands: pings, notifications) again and again as fast as the
// connection takes them, up to byteLimit (as a ROUTER, after answering one request if
// told). Either way it reads and drops whatever the client sends, and it never answers a
// ping.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ZmtpRawPeer
{
public:
    enum class Role
    {
        Router,
        Publisher,
    };

    struct Connection
    {
        std::uint64_t bytesSent = 0;  // of the unfinished message
        bool closedByClient = false;  // the client ended the connection
        bool ended = false;           // the stream is over, for whatever reason
    };

    struct Script
    {
        std::string greeting;  // sent in place of the handshake; empty: an honest handshake
        std::string unit;      // after an honest handshake, sent again and again; empty: nothing
        bool answerFirst = false;  // as a ROUTER, answer one request with a keep-alive reply first
    };

    ZmtpRawPeer(Role role, std::uint64_t byteLimit, std::chrono::milliseconds deadline,
                std::size_t frameSize = 1000, std::size_t hostileConnections = std::numeric_limits<std::size_t>::max(),
                std::chrono::milliseconds endEvery = std::chrono::milliseconds(0));
    ZmtpRawPeer(Role role, Script script, std::uint64_t byteLimit, std::chrono::milliseconds deadline);
    ~ZmtpRawPeer();

    // A frame or command of at most 255 bytes, as the wire carries it.
    static std::string ShortFrame(unsigned char flags, const std::string& body);
    // A heartbeat command: a ping with its time to live (tenths of a second) and context.
    static std::string Ping(std::uint16_t ttl, const std::string& context);
    // The greeting of a ZMTP 3.0 peer without security, and its READY naming the socket type.
    static std::string Greeting();
    static std::string Ready(const std::string& socketType);

    std::string GetAddress() const;
    int GetPort() const { return m_port; }
    std::vector<Connection> Connections() const;
    // Waits until at least count connections were closed by the client.
    bool WaitForClosedByClient(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until the peer has written at least bytes on one connection.
    bool WaitForSent(std::uint64_t bytes, std::chrono::milliseconds timeout) const;
    // Waits until at least count connections were accepted.
    bool WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    void Listen();
    void Accept();
    void Serve(int fd, std::size_t index);
    bool Handshake(int fd);
    // Answers the next request with the reply named after it, or with a keep-alive reply.
    bool AnswerOneRequest(int fd, bool named);
    void ServeHonestly(int fd, std::size_t index);
    void Stream(int fd, std::size_t index);
    // Sends the script's unit until the limit, then reads until the client goes.
    void Flood(int fd, std::size_t index);
    // Reads and drops what the client sends until it closes the connection or time is up.
    bool Drain(int fd);
    void Update(std::size_t index, std::uint64_t sent, bool closedByClient, bool ended);
    bool Stopped() const;

    const Role m_role;
    const std::uint64_t m_byteLimit;
    const std::chrono::steady_clock::time_point m_deadline;
    const std::size_t m_frameSize;
    const std::size_t m_hostileConnections;
    const std::chrono::milliseconds m_endEvery;
    const bool m_scripted = false;
    const Script m_script;
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Connection> m_connections;
    bool m_stop = false;
    std::vector<std::thread> m_servers;  // guarded by m_mutex
    std::thread m_acceptor;
};
