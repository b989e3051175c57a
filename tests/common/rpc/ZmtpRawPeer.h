#pragma once
// A hostile ZeroMQ peer on 127.0.0.1 that speaks the wire protocol by hand (ZMTP 3.0, no
// security), which a ZeroMQ socket never lets a program do: after the handshake it starts
// one message and never ends it, sending frame after frame with "more" set. As a ROUTER
// it first answers one request with a keep-alive reply (so the client's session connects
// and goes idle); as a PUB it starts at once. Each connection's stream stops when the
// client closes the connection, after byteLimit bytes (the connection then stays open and
// silent) or at the deadline, whichever comes first, so a client that never gives up still
// costs a bounded amount.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

    ZmtpRawPeer(Role role, std::uint64_t byteLimit, std::chrono::milliseconds deadline,
                std::size_t frameSize = 1000);
    ~ZmtpRawPeer();

    std::string GetAddress() const;
    int GetPort() const { return m_port; }
    std::vector<Connection> Connections() const;
    // Waits until at least count connections were closed by the client.
    bool WaitForClosedByClient(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until at least count connections were accepted.
    bool WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    void Accept();
    void Serve(int fd, std::size_t index);
    bool Handshake(int fd);
    bool AnswerOneRequest(int fd);
    void Stream(int fd, std::size_t index);
    void Update(std::size_t index, std::uint64_t sent, bool closedByClient, bool ended);
    bool Stopped() const;

    const Role m_role;
    const std::uint64_t m_byteLimit;
    const std::chrono::steady_clock::time_point m_deadline;
    const std::size_t m_frameSize;
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Connection> m_connections;
    bool m_stop = false;
    std::vector<std::thread> m_servers;  // guarded by m_mutex
    std::thread m_acceptor;
};
