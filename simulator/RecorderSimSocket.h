#pragma once
// The recorder's side of one TCP connection, speaking the framing of
// RsNetWire.h. A message's buffer grows as its bytes arrive, whatever length
// its header claims, so a peer that claims much and sends little costs little;
// the caller bounds the claim and the time a message may take.
// Sending is serialised; receiving is meant for one reader thread. Shutdown()
// wakes a reader or sender that is blocked, from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace recsim {

class RecorderSimSocket {
public:
    enum Result {
        RESULT_MESSAGE,    // a whole message arrived
        RESULT_CLOSED,     // the peer closed, an error, or Shutdown()
        RESULT_TIMED_OUT,  // the deadline passed first
        RESULT_MALFORMED,  // the length word is below the type word or above the bound
    };
    using Clock = std::chrono::steady_clock;

    explicit RecorderSimSocket(int fd);
    ~RecorderSimSocket();
    RecorderSimSocket(const RecorderSimSocket&) = delete;
    RecorderSimSocket& operator=(const RecorderSimSocket&) = delete;

    // The next message: its type and the bytes after the type word. A length
    // word above maxLength is refused before any of the body is read; with
    // a deadline, the whole message must have arrived by then.
    Result Receive(uint16_t& type, std::vector<uint8_t>& body, uint32_t maxLength, const Clock::time_point* deadline);
    bool Send(const std::vector<uint8_t>& message);
    // When the last message went out whole (the socket's creation before any).
    Clock::time_point LastSend() const { return Clock::time_point(Clock::duration(m_lastSend.load())); }
    void Shutdown();

private:
    // Reads up to `size` bytes into `out` once data is there; 0 when closed.
    Result ReadSome(uint8_t* out, size_t size, size_t& got, const Clock::time_point* deadline);
    Result ReadExactly(uint8_t* out, size_t size, const Clock::time_point* deadline);

    int m_fd;
    std::atomic<bool> m_shutdown{false};
    std::atomic<Clock::rep> m_lastSend;
    std::mutex m_sendMutex;
};

}  // namespace recsim
