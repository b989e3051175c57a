/*
 * Carries length-prefixed messages over a connected stream socket that it owns and closes on
 * destruction. Receive reads an eight-byte head and then the body through ReadSome, where waiting,
 * deadlines and closing are handled; Send writes a whole message under a lock. Shutdown may come
 * from another thread: it sets a flag that both directions check and wakes calls blocked on the
 * descriptor, which stays open until the destructor.
 */
#include "RecorderSimSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace recsim {

namespace {

// A message grows by at least this much, and otherwise doubles: at most twice
// what has arrived is ever held, with few copies for a large message.
constexpr size_t kGrowStep = 4096;

}  // namespace

RecorderSimSocket::RecorderSimSocket(int fd) : m_fd(fd), m_lastSend(Clock::now().time_since_epoch().count()) {}

RecorderSimSocket::~RecorderSimSocket()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

RecorderSimSocket::Result RecorderSimSocket::ReadSome(uint8_t* out, size_t size, size_t& got,
                                                      const Clock::time_point* deadline)
{
    for (;;) {
        if (m_shutdown.load()) {
            return RESULT_CLOSED;
        }
        if (deadline != nullptr) {
            // Rounds down to whole milliseconds, so less than one left already counts as timed
            // out, even if bytes are waiting.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                return RESULT_TIMED_OUT;
            }
            // recv alone could block past the deadline, so it is called only once poll reports
            // something to read or a hangup.
            pollfd p{m_fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
            if (rc < 0 && errno != EINTR) {
                return RESULT_CLOSED;
            }
            if (rc <= 0) {
                continue;
            }
        }
        const ssize_t n = ::recv(m_fd, out, size, 0);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return RESULT_MESSAGE;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return RESULT_CLOSED;
    }
}

RecorderSimSocket::Result RecorderSimSocket::ReadExactly(uint8_t* out, size_t size, const Clock::time_point* deadline)
{
    size_t done = 0;
    while (done < size) {
        size_t got = 0;
        const Result r = ReadSome(out + done, size - done, got, deadline);
        if (r != RESULT_MESSAGE) {
            return r;
        }
        done += got;
    }
    return RESULT_MESSAGE;
}

RecorderSimSocket::Result RecorderSimSocket::Receive(uint16_t& type, std::vector<uint8_t>& body, uint32_t maxLength,
                                                     const Clock::time_point* deadline)
{
    uint8_t head[8];
    Result r = ReadExactly(head, sizeof(head), deadline);
    if (r != RESULT_MESSAGE) {
        return r;
    }
    uint32_t length = 0;
    std::memcpy(&length, head, 4);
    // The length counts the four head bytes after itself, so a smaller value would wrap the
    // subtraction below; 10 means a 6-byte body.
    if (length < 4 || length > maxLength) {
        return RESULT_MALFORMED;
    }
    std::memcpy(&type, head + 4, 2);
    const size_t want = length - 4;
    body.clear();
    while (body.size() < want) {
        const size_t have = body.size();
        // With full reads, a 10000-byte body grows to 4096, 8192, then 10000.
        body.resize(have + std::min(want - have, std::max(kGrowStep, have)));
        size_t got = 0;
        r = ReadSome(body.data() + have, body.size() - have, got, deadline);
        // Cuts back to what arrived, as the loop takes the body's size as its progress; got stays
        // 0 on failure.
        body.resize(have + got);
        if (r != RESULT_MESSAGE) {
            return r;
        }
    }
    return RESULT_MESSAGE;
}

bool RecorderSimSocket::Send(const std::vector<uint8_t>& message)
{
    // Held across partial writes, so messages from several threads never interleave.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    size_t sent = 0;
    while (sent < message.size()) {
        if (m_shutdown.load()) {
            return false;
        }
        const ssize_t n = ::send(m_fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    m_lastSend.store(Clock::now().time_since_epoch().count());
    return true;
}

void RecorderSimSocket::Shutdown()
{
    // Set before the wake-up, so a woken loop finds it and stops.
    m_shutdown.store(true);
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
    }
}

}  // namespace recsim
