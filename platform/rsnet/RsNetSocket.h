#pragma once
// A TCP connection on loopback carrying length-prefixed messages (RsNetWire.h),
// used by the library and by the simulated recorder alike. A message's buffer
// grows as its bytes arrive, whatever length its header claims, so a peer that
// claims much and sends little costs little; the caller bounds the claim.
// Sending is serialised by the socket; receiving is meant for one reader thread.
// Shutdown() wakes a reader or sender that is blocked, from any thread.

#include "RsNetWire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

class RsNetSocket {
public:
    using Clock = std::chrono::steady_clock;
    enum ReceiveResult {
        RECEIVE_MESSAGE,    // a whole message arrived
        RECEIVE_CLOSED,     // the peer closed, an error, or Shutdown()
        RECEIVE_TIMED_OUT,  // the deadline or the receive time-out passed first
        RECEIVE_MALFORMED,  // the length word is below the type word or above the bound
    };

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
    // Several pieces sent one after the other as if they were one message, in
    // as few calls into the kernel as they take: a header and the picture it
    // introduces need not be copied together first. Never interleaved with
    // another thread's send.
    struct Piece {
        const void* data;
        size_t size;
    };
    bool SendPieces(const Piece* pieces, size_t count);
    // When the last message went out whole (the socket's creation before any).
    Clock::time_point LastSend() const { return Clock::time_point(Clock::duration(m_lastSend.load())); }
    // Receive() gives up after this long without data; 0 waits for ever.
    void SetReceiveTimeout(int ms);
    // The next message: type and the bytes after the type word. False when the
    // peer closed, on an error, on a malformed length, or after Shutdown().
    bool Receive(uint16_t& type, std::vector<uint8_t>& body);
    // The same, but the whole message must have arrived within timeoutMs (> 0):
    // a peer that trickles bytes cannot stretch the wait.
    bool Receive(uint16_t& type, std::vector<uint8_t>& body, int timeoutMs);
    // The next message, saying why there is none. A length word above maxLength
    // is refused before any of the body is read; with a deadline, the whole
    // message must have arrived by then.
    ReceiveResult ReceiveBefore(uint16_t& type, std::vector<uint8_t>& body, const Clock::time_point* deadline,
                                uint32_t maxLength = rsnetwire::kMaxMessage);
    void Shutdown();
    bool IsShutdown() const { return m_shutdown.load(); }
    // Called by the receiving thread each time it is about to wait for bytes
    // that have not arrived. Set before the first receive.
    void SetBeforeWait(std::function<void()> hook) { m_beforeWait = std::move(hook); }

private:
    ReceiveResult Fill(size_t need, const Clock::time_point* deadline);
    // One read of what has arrived into [into, into + space): RECEIVE_MESSAGE
    // with got > 0, or with got == 0 when a wait ended early and the caller
    // should look again; otherwise why nothing more comes.
    ReceiveResult ReadSome(uint8_t* into, size_t space, const Clock::time_point* deadline, size_t& got);
    // The same into two places, the second taking what overflows the first.
    ReceiveResult ReadSome(uint8_t* into, size_t space, uint8_t* overflow, size_t overflowSpace,
                           const Clock::time_point* deadline, size_t& got);
    // The rest of a long message of `whole` bytes, whose head is in the buffer.
    ReceiveResult ReceiveDirect(uint16_t& type, std::vector<uint8_t>& body, size_t whole,
                                const Clock::time_point* deadline);

    int m_fd;
    std::atomic<bool> m_shutdown{false};
    std::atomic<Clock::rep> m_lastSend;
    std::mutex m_sendMutex;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    std::function<void()> m_beforeWait;
};
