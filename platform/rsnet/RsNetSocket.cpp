/*
 * Moves length-prefixed messages over a stream socket. Send() is SendPieces() with one piece, and
 * SendPieces() holds a lock until the last byte is out. The Receive() overloads end in
 * ReceiveBefore(), which gets the header through Fill() and then either completes the message in
 * m_buffer or hands a long body to ReceiveDirect(); both draw their bytes from ReadSome(). Unread
 * bytes are [m_begin, m_end) of m_buffer, kept without a lock, hence the single reader. Shutdown()
 * raises a flag and shuts the connection down, but the descriptor stays open until the destructor.
 */
#include "RsNetSocket.h"

#include "RsNetWire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The receive buffer starts small and at most doubles while bytes arrive, so a
// peer's length word alone never makes us allocate the message's full size.
constexpr size_t kInitialBuffer = 4096;
// Shutdown() wakes a waiting poll through shutdown(2), so a wait with a
// deadline sleeps in long slices: an idle connection costs no wake-ups.
constexpr long long kLongestPollMs = 60000;
// A body at least this long that has not all arrived is read straight into the
// caller's vector: its bytes are copied once, not through the buffer.
constexpr size_t kDirectBody = 16384;
// The least room a directly read body starts with, unless the whole body is shorter.
constexpr size_t kDirectStart = 65536;

}  // namespace

RsNetSocket::RsNetSocket(int fd)
    : m_fd(fd), m_lastSend(Clock::now().time_since_epoch().count()), m_buffer(kInitialBuffer)
{
}

// The socket owns its descriptor. Closing it here and not in Shutdown() keeps its number from
// being reused while another thread is still blocked on it.
RsNetSocket::~RsNetSocket()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool RsNetSocket::IsLoopbackAddress(const std::string& address)
{
    return address == "127.0.0.1" || address == "localhost";
}

// The connect is non-blocking so that the wait can watch *cancel and the deadline; blocking mode
// is restored before the descriptor is handed out, since sending and receiving rely on it.
int RsNetSocket::ConnectLoopback(uint16_t port, int timeoutMs, const std::atomic<bool>* cancel)
{
    if (port == 0) {
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    if (rc != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    if (rc != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (cancel != nullptr && cancel->load()) {
                ::close(fd);
                return -1;
            }
            pollfd p{fd, POLLOUT, 0};
            // Both the cancel flag and the deadline are looked at between 50 ms slices, so either
            // can be noticed about that much late.
            rc = ::poll(&p, 1, 50);
            if (rc > 0) {
                // A failed connect also wakes the poll, so only SO_ERROR tells a connection from a
                // refusal.
                int err = 0;
                socklen_t len = sizeof(err);
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err != 0) {
                    ::close(fd);
                    return -1;
                }
                break;
            }
            if ((rc < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return -1;
            }
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Without TCP_NODELAY a small message could be held back until earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

bool RsNetSocket::Send(const std::vector<uint8_t>& message)
{
    const Piece whole{message.data(), message.size()};
    return SendPieces(&whole, 1);
}

bool RsNetSocket::SendPieces(const Piece* pieces, size_t count)
{
    constexpr size_t kMostPieces = 64;  // well under IOV_MAX
    // Held over all rounds of the loop, so a message that needs several sendmsg calls still goes
    // out in one run.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    size_t next = 0;     // the first piece not wholly sent
    size_t offset = 0;   // what of it has gone
    for (;;) {
        // Steps over finished and empty pieces, so the round below has at least one byte to send.
        while (next < count && offset == pieces[next].size) {
            ++next;
            offset = 0;
        }
        if (next == count) {
            break;
        }
        if (m_shutdown.load()) {
            return false;
        }
        iovec vectors[kMostPieces];
        size_t used = 0;
        // Only the first piece of a round can be partly sent, so only it skips offset bytes. More
        // than 64 pieces simply take further rounds.
        for (size_t n = next; n < count && used < kMostPieces; ++n) {
            const size_t skip = n == next ? offset : 0;
            if (pieces[n].size > skip) {
                vectors[used].iov_base = const_cast<uint8_t*>(static_cast<const uint8_t*>(pieces[n].data) + skip);
                vectors[used].iov_len = pieces[n].size - skip;
                ++used;
            }
        }
        msghdr header{};
        header.msg_iov = vectors;
        header.msg_iovlen = used;
        ssize_t n = ::sendmsg(m_fd, &header, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // The kernel may take less than was offered. With pieces of 8 and 1000 bytes and 300 sent,
        // this moves past the first and leaves offset at 292 in the second, where the next round
        // resumes.
        for (size_t sent = static_cast<size_t>(n); sent > 0;) {
            const size_t take = std::min(sent, pieces[next].size - offset);
            offset += take;
            sent -= take;
            if (offset == pieces[next].size) {
                ++next;
                offset = 0;
            }
        }
    }
    // Reached only when everything went out, so a failed send leaves the earlier time standing.
    m_lastSend.store(Clock::now().time_since_epoch().count());
    return true;
}

RsNetSocket::ReceiveResult RsNetSocket::ReadSome(uint8_t* into, size_t space, const Clock::time_point* deadline,
                                                 size_t& got)
{
    return ReadSome(into, space, nullptr, 0, deadline, got);
}

RsNetSocket::ReceiveResult RsNetSocket::ReadSome(uint8_t* into, size_t space, uint8_t* overflow,
                                                 size_t overflowSpace, const Clock::time_point* deadline, size_t& got)
{
    got = 0;
    iovec vectors[2] = {{into, space}, {overflow, overflowSpace}};
    msghdr header{};
    header.msg_iov = vectors;
    header.msg_iovlen = overflow != nullptr && overflowSpace > 0 ? 2 : 1;
    if (m_shutdown.load()) {
        return RECEIVE_CLOSED;
    }
    // Bytes that have already arrived are delivered even when the deadline has passed, because the
    // deadline is looked at only after this attempt.
    if (deadline != nullptr || m_beforeWait) {
        // What has arrived is taken without a wait: a poll first would cost a
        // second call into the kernel for every read of a busy connection.
        const ssize_t n = ::recvmsg(m_fd, &header, MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return m_shutdown.load() ? RECEIVE_CLOSED : RECEIVE_MESSAGE;
        }
        if (n == 0) {
            return RECEIVE_CLOSED;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return RECEIVE_CLOSED;
        }
        // The hook runs only once the non-blocking read has found nothing, so a reader that keeps
        // finding data does not call it.
        if (m_beforeWait) {
            m_beforeWait();
        }
    }
    if (deadline != nullptr) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (left <= 0) {
            return RECEIVE_TIMED_OUT;
        }
        pollfd p{m_fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kLongestPollMs)));
        if (rc < 0 && errno != EINTR) {
            return RECEIVE_CLOSED;
        }
        // A slice that ran out or a signal is not an end: got stays 0, and the caller's loop comes
        // back to have the time left worked out anew.
        if (rc <= 0) {
            return RECEIVE_MESSAGE;
        }
    }
    const ssize_t n = ::recvmsg(m_fd, &header, 0);
    if (n == 0) {
        return RECEIVE_CLOSED;
    }
    if (n < 0) {
        if (errno == EINTR) {
            return RECEIVE_MESSAGE;
        }
        // On this blocking read, EAGAIN means that the time-out set by SetReceiveTimeout() ran
        // out.
        return errno == EAGAIN || errno == EWOULDBLOCK ? RECEIVE_TIMED_OUT : RECEIVE_CLOSED;
    }
    got = static_cast<size_t>(n);
    return m_shutdown.load() ? RECEIVE_CLOSED : RECEIVE_MESSAGE;
}

// Returns once at least `need` unread bytes are in m_buffer. A read takes as much as there is room
// for, so the start of later messages may come along and stay for the next call. On failure the
// bytes gathered so far are kept.
RsNetSocket::ReceiveResult RsNetSocket::Fill(size_t need, const Clock::time_point* deadline)
{
    while (m_end - m_begin < need) {
        // Moving the unread bytes to the front frees the used space first, so the buffer grows
        // only when it is really full.
        if (m_begin > 0) {
            std::copy(m_buffer.begin() + m_begin, m_buffer.begin() + m_end, m_buffer.begin());
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_end == m_buffer.size()) {
            // For a need of 10000 the buffer goes from 4096 to 8192 and then to 10000, each step
            // taken only after the room before it was filled.
            m_buffer.resize(std::min(need, std::max(m_buffer.size() * 2, kInitialBuffer)));
        }
        size_t got = 0;
        const ReceiveResult result = ReadSome(m_buffer.data() + m_end, m_buffer.size() - m_end, deadline, got);
        if (result != RECEIVE_MESSAGE) {
            return result;
        }
        m_end += got;
    }
    return RECEIVE_MESSAGE;
}

bool RsNetSocket::Receive(uint16_t& type, std::vector<uint8_t>& body)
{
    return ReceiveBefore(type, body, nullptr) == RECEIVE_MESSAGE;
}

bool RsNetSocket::Receive(uint16_t& type, std::vector<uint8_t>& body, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return ReceiveBefore(type, body, &deadline) == RECEIVE_MESSAGE;
}

RsNetSocket::ReceiveResult RsNetSocket::ReceiveBefore(uint16_t& type, std::vector<uint8_t>& body,
                                                      const Clock::time_point* deadline, uint32_t maxLength)
{
    if (m_shutdown.load()) {
        return RECEIVE_CLOSED;
    }
    ReceiveResult result = Fill(4, deadline);
    if (result != RECEIVE_MESSAGE) {
        return result;
    }
    uint32_t length = 0;
    std::memcpy(&length, m_buffer.data() + m_begin, 4);
    // The length counts the type word and the zero word after it, hence the minimum of 4. Nothing
    // is consumed on refusal, so the same header is met again by a later call.
    if (length < 4 || length > std::min(maxLength, rsnetwire::kMaxMessage)) {
        return RECEIVE_MALFORMED;
    }
    const size_t whole = 4 + size_t(length);
    result = Fill(8, deadline);
    if (result != RECEIVE_MESSAGE) {
        return result;
    }
    // A long body that is already complete in the buffer takes the ordinary way below, as no reads
    // are left to save.
    if (whole - 8 >= kDirectBody && m_end - m_begin < whole) {
        return ReceiveDirect(type, body, whole, deadline);
    }
    result = Fill(whole, deadline);
    if (result != RECEIVE_MESSAGE) {
        return result;
    }
    std::memcpy(&type, m_buffer.data() + m_begin + 4, 2);
    // With a length of 20 the message spans 24 bytes, and the body is the 16 from offset 8 on.
    body.assign(m_buffer.begin() + m_begin + 8, m_buffer.begin() + m_begin + 4 + length);
    m_begin += 4 + length;
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    }
    return RECEIVE_MESSAGE;
}

RsNetSocket::ReceiveResult RsNetSocket::ReceiveDirect(uint16_t& type, std::vector<uint8_t>& body, size_t whole,
                                                      const Clock::time_point* deadline)
{
    const size_t length = whole - 8;
    // The head is set aside because the last read may overwrite m_buffer with the next message,
    // while the type is still needed at the end.
    uint8_t head[8];
    std::memcpy(head, m_buffer.data() + m_begin, 8);
    size_t at = m_end - m_begin - 8;
    // The body grows as bytes arrive, from room for a picture (or the room a
    // message before left in it), at most doubling.
    const size_t first = std::min(length, std::max({2 * at, kDirectStart, body.capacity()}));
    if (first > body.capacity()) {
        // A message before left too little room: its bytes need not move along,
        // and a little more room than asked lets the next picture, a little
        // longer, fit without moving this one's.
        body.clear();
        body.reserve(first + first / 4);
    }
    // For a body of 200000 with 4088 bytes at hand and no capacity, the size starts at 65536, then
    // becomes 131072 and finally 200000.
    body.resize(first);
    std::memcpy(body.data(), m_buffer.data() + m_begin + 8, at);
    m_begin = m_end = 0;
    while (at < length) {
        if (at == body.size()) {
            body.resize(std::min(length, std::max(2 * at, body.capacity())));
        }
        // The last read of the body also takes what has come of the messages
        // after it, in the same call into the kernel.
        const bool last = body.size() == length;
        size_t got = 0;
        const ReceiveResult result = ReadSome(body.data() + at, body.size() - at, last ? m_buffer.data() : nullptr,
                                              last ? m_buffer.size() : 0, deadline, got);
        if (result != RECEIVE_MESSAGE) {
            // What came stays for a later call, as it would in the buffer.
            m_buffer.resize(std::max(m_buffer.size(), 8 + at));
            std::memcpy(m_buffer.data(), head, 8);
            std::memcpy(m_buffer.data() + 8, body.data(), at);
            m_end = 8 + at;
            return result;
        }
        // The surplus already lies at the front of m_buffer, so setting m_end is enough to make it
        // the next unread data.
        if (got > length - at) {
            m_end = got - (length - at);
            got = length - at;
        }
        at += got;
    }
    std::memcpy(&type, head + 4, 2);
    return RECEIVE_MESSAGE;
}

void RsNetSocket::SetReceiveTimeout(int ms)
{
    timeval tv{};
    // 1500 ms becomes 1 second and 500000 microseconds.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
}

void RsNetSocket::Shutdown()
{
    // The flag is set before the wake-up, so a thread that shutdown(2) rouses finds it and reports
    // the connection closed.
    m_shutdown.store(true);
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
    }
}
