#pragma once
// A TCP connection on loopback carrying length-prefixed messages (RsNetWire.h).
// Sending is serialised by the socket; receiving is meant for one reader thread.
// Shutdown() wakes a reader or sender that is blocked, from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class RsNetSocket {
public:
    explicit RsNetSocket(int fd);
    ~RsNetSocket();
    RsNetSocket(const RsNetSocket&) = delete;
    RsNetSocket& operator=(const RsNetSocket&) = delete;

    // Connects to 127.0.0.1:port; gives up after timeoutMs or as soon as
    // *cancel turns true. Returns the descriptor or -1.
    static int ConnectLoopback(uint16_t port, int timeoutMs, const std::atomic<bool>* cancel);
    // True only for the texts that name the loopback address we may reach.
    static bool IsLoopbackAddress(const std::string& address);

    bool Send(const std::vector<uint8_t>& message);
    // Receive() gives up after this long without data; 0 waits for ever.
    void SetReceiveTimeout(int ms);
    // The next message: type and the bytes after the type word. False when the
    // peer closed, on an error, on a malformed length, or after Shutdown().
    bool Receive(uint16_t& type, std::vector<uint8_t>& body);
    // The same, but the whole message must have arrived within timeoutMs (> 0):
    // a peer that trickles bytes cannot stretch the wait.
    bool Receive(uint16_t& type, std::vector<uint8_t>& body, int timeoutMs);
    void Shutdown();
    bool IsShutdown() const { return m_shutdown.load(); }

private:
    using Clock = std::chrono::steady_clock;
    bool Fill(size_t need, const Clock::time_point* deadline);
    bool ReceiveBefore(uint16_t& type, std::vector<uint8_t>& body, const Clock::time_point* deadline);

    int m_fd;
    std::atomic<bool> m_shutdown{false};
    std::mutex m_sendMutex;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
};
