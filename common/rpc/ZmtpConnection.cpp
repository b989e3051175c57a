/*
 * Speaks the client side of ZMTP 3 without security over one non-blocking TCP socket, as a DEALER
 * or a SUB. Open connects and shakes hands; after that Fill brings bytes from the socket into
 * m_buffer and Parse turns them into a command or the frames of a message. Receive drives these
 * two until a message is whole, and Upkeep does so between messages, answering commands but
 * leaving messages unread. The socket, the buffer and the half-read state are shared without a
 * lock, so calls on one object must not overlap. After a failure other than a timeout, and after a
 * timed-out Open or Send, the connection is closed and needs a new Open.
 */
#include "ZmtpConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

constexpr unsigned char FLAG_MORE = 0x01;
// Selects the size field of a frame: eight bytes when set, one byte when clear. A header is
// therefore 9 or 2 bytes long.
constexpr unsigned char FLAG_LONG = 0x02;
constexpr unsigned char FLAG_COMMAND = 0x04;
constexpr std::size_t GREETING_SIZE = 64;
// Must hold at least a whole greeting, which Handshake collects in the buffer. Frames may be
// larger, because Parse moves their bytes out piece by piece.
constexpr std::size_t READ_BUFFER_SIZE = 64 * 1024;

std::string FrameHeader(unsigned char flags, std::uint64_t size)
{
    std::string header;
    if (size <= 0xFF) {
        header += static_cast<char>(flags);
        header += static_cast<char>(size);
        return header;
    }
    // A body of 255 bytes still has the short form. One of 256 gets the long flag and then 00 00
    // 00 00 00 00 01 00, highest byte first.
    header += static_cast<char>(flags | FLAG_LONG);
    for (int shift = 56; shift >= 0; shift -= 8)
        header += static_cast<char>((size >> shift) & 0xFF);
    return header;
}

void AppendProperty(std::string& body, const std::string& name, const std::string& value)
{
    // The name's length has one byte, so a name may have at most 255; the value's length has four
    // bytes in network order. Socket-Type with the value DEALER takes 1 + 11 + 4 + 6 = 22 bytes.
    body += static_cast<char>(name.size());
    body += name;
    const std::uint32_t size = htonl(static_cast<std::uint32_t>(value.size()));
    body.append(reinterpret_cast<const char*>(&size), sizeof size);
    body += value;
}

// The peer's own words for the log: no line breaks or control bytes, and not many of them.
std::string Printable(const std::string& text)
{
    constexpr std::size_t MAX_SHOWN = 32;
    std::string shown = text.substr(0, MAX_SHOWN);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    }
    return text.size() > MAX_SHOWN ? shown + "..." : shown;
}

// The socket types that may stand at the other end of ours.
bool Compatible(const std::string& ours, const std::string& theirs)
{
    if (ours == "DEALER")
        return theirs == "ROUTER" || theirs == "DEALER" || theirs == "REP";
    if (ours == "SUB")
        return theirs == "PUB" || theirs == "XPUB";
    // With any other type of our own no peer matches, and the handshake ends as Refused.
    return false;
}

// A READY command's Socket-Type property; false for a body that is no well-formed READY.
bool ReadyPeerType(const std::string& body, std::string& type)
{
    // The body must not be empty, because the comparison below starts at position 1 and would
    // throw. Handshake tests for that first.
    const std::size_t nameSize = static_cast<unsigned char>(body[0]);
    if (body.compare(1, nameSize, "READY") != 0 || nameSize != 5)
        return false;
    std::size_t at = 1 + nameSize;
    while (at < body.size()) {
        const std::size_t propertySize = static_cast<unsigned char>(body[at]);
        // The length byte, the name and the four bytes of the value's size must all be there
        // before they are read. For Socket-Type that is 1 + 11 + 4 = 16 bytes from here.
        if (at + 1 + propertySize + 4 > body.size())
            return false;
        std::string property = body.substr(at + 1, propertySize);
        at += 1 + propertySize;
        std::uint32_t valueSize = 0;
        std::memcpy(&valueSize, &body[at], sizeof valueSize);
        valueSize = ntohl(valueSize);
        at += 4;
        // The check above keeps the position within the body, so this subtraction cannot go below
        // zero, while a sum with a huge declared size could wrap where size_t has 32 bits.
        if (valueSize > body.size() - at)
            return false;
        // Property names are compared without regard to case, the value is taken as it stands.
        // Without a Socket-Type property the body still counts as well formed, but type stays
        // empty and Compatible turns it down.
        std::transform(property.begin(), property.end(), property.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (property == "socket-type")
            type = body.substr(at, valueSize);
        at += valueSize;
    }
    return true;
}

}  // namespace

constexpr std::uint64_t ZmtpConnection::FRAME_COST;
constexpr std::uint64_t ZmtpConnection::MAX_COMMAND_SIZE;

ZmtpConnection::ZmtpConnection(const std::string& endpoint, const std::string& socketType, const Bounds& bounds)
    : m_endpoint(endpoint), m_socketType(socketType), m_bounds(bounds), m_buffer(READ_BUFFER_SIZE)
{
    const std::string scheme = "tcp://";
    const std::string::size_type colon = endpoint.rfind(':');
    if (endpoint.compare(0, scheme.size(), scheme) != 0 || colon == std::string::npos || colon <= scheme.size())
        throw std::invalid_argument("not a tcp://host:port endpoint: " + endpoint);
    m_host = endpoint.substr(scheme.size(), colon - scheme.size());
    m_port = endpoint.substr(colon + 1);
    const bool digits = !m_port.empty() && m_port.size() <= 5 &&
                        std::all_of(m_port.begin(), m_port.end(), [](unsigned char c) { return std::isdigit(c); });
    // The digit test comes first so that stol never sees text it would throw on, and five digits
    // always fit a long. 99999 passes as digits and fails on the range.
    if (!digits || std::stol(m_port) < 1 || std::stol(m_port) > 65535)
        throw std::invalid_argument("not a tcp://host:port endpoint: " + endpoint);
}

ZmtpConnection::~ZmtpConnection()
{
    Close();
}

// The check runs on the waiting thread. The step caps each single poll, so a wait of one second
// with a step of 100 ms calls it about ten times; a step of 0 leaves the waits undivided.
void ZmtpConnection::SetWaitStep(std::chrono::milliseconds step, std::function<void()> check)
{
    m_step = step;
    m_check = std::move(check);
}

const char* ZmtpConnection::StatusText(Status status)
{
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::Timeout:
        return "timeout";
    case Status::Closed:
        return "connection closed";
    case Status::Refused:
        return "protocol error";
    case Status::FrameTooLarge:
        return "frame too large";
    case Status::MessageTooLarge:
        return "message too large";
    case Status::TooManyFrames:
        return "too many frames";
    }
    return "?";
}

// Forgets the message being read but not the bytes in m_buffer, which may already hold the start
// of the next one. m_body may point into m_frames, so it must not outlive the clearing.
void ZmtpConnection::ResetMessage()
{
    m_frames.clear();
    m_held = 0;
    m_headerHave = 0;
    m_inBody = false;
    m_body = nullptr;
}

// May be called again on a closed connection. Unread bytes and a queued command go as well: they
// belong to the old byte stream and would garble a new one.
void ZmtpConnection::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_begin = m_end = 0;
    m_pending.clear();
    ResetMessage();
    // What a cut-off message held goes now, not with the next one.
    std::vector<std::string>().swap(m_frames);
    std::string().swap(m_command);
}

ZmtpConnection::Status ZmtpConnection::Fail(Status status, const std::string& error)
{
    m_error = error;
    // A timeout keeps the connection and the half-read message, so the next call carries on at the
    // same byte. Callers that cannot resume after a timeout call Close themselves.
    if (status != Status::Ok && status != Status::Timeout)
        Close();
    return status;
}

bool ZmtpConnection::Wait(short events, TimePoint deadline, short& revents)
{
    for (;;) {
        // Rounded up, so that the last fraction of a millisecond is slept through rather than
        // spent on polls of 0 ms: 0.3 ms left waits 1 ms. A deadline in the past gives 0, which
        // still polls once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        long long ms = std::max<long long>(left.count(), 0);
        if (m_step.count() > 0)
            ms = std::min<long long>(ms, m_step.count());
        pollfd item{m_fd, events, 0};
        const int ready = ::poll(&item, 1, static_cast<int>(std::min<long long>(ms, INT_MAX)));
        // Error and hang-up events count as ready too; the socket call that the caller makes next
        // finds out what happened.
        if (ready > 0) {
            revents = item.revents;
            return true;
        }
        if (ready < 0 && errno != EINTR)
            return false;
        if (m_check)
            m_check();
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

ZmtpConnection::Status ZmtpConnection::Open(TimePoint deadline)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(m_host.c_str(), m_port.c_str(), &hints, &found);
    if (resolved != 0 || !found)
        return Fail(Status::Closed, std::string("cannot resolve ") + m_host + ": " + ::gai_strerror(resolved));
    sockaddr_in address{};
    // Copied out because the list is freed next. Only the first address found is tried.
    std::memcpy(&address, found->ai_addr, std::min<std::size_t>(sizeof address, found->ai_addrlen));
    ::freeaddrinfo(found);

    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail(Status::Closed, std::string("socket: ") + std::strerror(errno));
    // Requests and replies are small and wait for each other.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A non-blocking connect usually reports EINPROGRESS, and after EINTR too it goes on in
        // the background. In both cases the outcome is waited for below.
        if (errno != EINPROGRESS && errno != EINTR)
            return Fail(Status::Closed, std::string("connect: ") + std::strerror(errno));
        short revents = 0;
        if (!Wait(POLLOUT, deadline, revents)) {
            // Fail leaves the socket open on a timeout, so the unfinished connection is closed
            // here first.
            Close();
            return Fail(Status::Timeout, "connect: no answer in time");
        }
        // The socket becomes writable when the attempt ends, whether it worked or not; SO_ERROR
        // tells which.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return Fail(Status::Closed, std::string("connect: ") + std::strerror(error != 0 ? error : errno));
    }
    const Status status = Handshake(deadline);
    // A handshake cannot be taken up again halfway, since the greeting has already been sent, so
    // here a timeout closes the connection too.
    if (status == Status::Timeout)
        Close();
    return status;
}

ZmtpConnection::Status ZmtpConnection::Handshake(TimePoint deadline)
{
    std::string greeting(GREETING_SIZE, '\0');
    greeting[0] = '\xFF';
    greeting[9] = '\x7F';
    greeting[10] = 3;  // version 3.0: subscriptions travel as messages
    greeting[11] = 0;
    std::memcpy(&greeting[12], "NULL", 4);
    std::string ready = "\x05READY";
    AppendProperty(ready, "Socket-Type", m_socketType);
    if (m_socketType == "DEALER")
        AppendProperty(ready, "Identity", std::string());
    // Our READY follows the greeting at once instead of waiting for the peer's: nothing in it
    // depends on what the peer sends.
    std::string out = greeting + FrameHeader(FLAG_COMMAND, ready.size()) + ready;

    // Written whole: a new connection's buffer takes it at once.
    const Status sent = SendBytes(out, deadline);
    if (sent != Status::Ok)
        return sent;

    // An older peer sends a shorter greeting and waits for an answer of its own version:
    // its first bytes tell, and it is refused at once rather than when time is up.
    for (;;) {
        const std::size_t have = m_end - m_begin;
        const unsigned char* theirs = reinterpret_cast<const unsigned char*>(&m_buffer[m_begin]);
        // Each byte is tested as soon as it has arrived: byte 0 with one byte there, byte 9 with
        // ten, byte 10 with eleven.
        if ((have > 0 && theirs[0] != 0xFF) || (have > 9 && (theirs[9] & 1) == 0))
            return Fail(Status::Refused, "a ZMTP 1.0 peer");
        if (have > 10 && theirs[10] < 3)
            return Fail(Status::Refused, "a ZMTP peer of revision " + std::to_string(theirs[10]) + ", older than 3");
        if (have >= GREETING_SIZE)
            break;
        const Status status = Fill(deadline);
        if (status != Status::Ok)
            return status == Status::Timeout ? Fail(status, "handshake: no answer in time") : status;
    }
    const unsigned char* theirs = reinterpret_cast<const unsigned char*>(&m_buffer[m_begin]);
    static const char NULL_MECHANISM[20] = {'N', 'U', 'L', 'L'};
    // All 20 bytes of the field are compared, so a longer mechanism name that merely begins with
    // NULL is refused.
    if (std::memcmp(theirs + 12, NULL_MECHANISM, sizeof NULL_MECHANISM) != 0)
        return Fail(Status::Refused, "no ZMTP 3 peer without security");
    // Only the greeting is consumed. The peer's READY may already lie behind it in the buffer,
    // where Parse finds it.
    m_begin += GREETING_SIZE;

    bool command = false;
    const Status status = ReadCommandOrMessage(deadline, command);
    if (status != Status::Ok)
        return status == Status::Timeout ? Fail(status, "handshake: no answer in time") : status;
    std::string peerType;
    if (!command || m_command.empty() || !ReadyPeerType(m_command, peerType))
        return Fail(Status::Refused, "handshake: no READY command");
    if (!Compatible(m_socketType, peerType))
        return Fail(Status::Refused, "handshake: a " + Printable(peerType) + " peer cannot answer a " + m_socketType);
    m_command.clear();
    return Status::Ok;
}

ZmtpConnection::Status ZmtpConnection::Fill(TimePoint deadline)
{
    // Makes room at the end. Callers come here only when everything has been consumed or the
    // greeting is still short, so recv is never given a length of 0, whose result would look like
    // a closed connection.
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    } else if (m_end == m_buffer.size()) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        // Read first, wait only if there is nothing: data already there is taken even when the
        // deadline has passed.
        const ssize_t n = ::recv(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, MSG_DONTWAIT);
        if (n > 0) {
            m_end += static_cast<std::size_t>(n);
            return Status::Ok;
        }
        if (n == 0)
            return Fail(Status::Closed, "closed by the peer");
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Fail(Status::Closed, std::strerror(errno));
        short revents = 0;
        if (!Wait(POLLIN, deadline, revents))
            return Fail(Status::Timeout, "no message in time");
    }
}

// Takes bytes from m_buffer until one command or one whole message is complete, or the bytes run
// out; the latter is Ok with complete left false. The state lives in members, so a frame may be
// split anywhere, even inside its header, and the next call goes on from there.
ZmtpConnection::Status ZmtpConnection::Parse(bool& complete)
{
    complete = false;
    for (;;) {
        if (!m_inBody) {
            if (m_begin == m_end)
                return Status::Ok;
            if (m_headerHave == 0)
                m_header[m_headerHave++] = static_cast<unsigned char>(m_buffer[m_begin++]);
            // The first byte alone decides how long the header is, which is why it is fetched
            // before the rest.
            const std::size_t need = (m_header[0] & FLAG_LONG) ? 9 : 2;
            const std::size_t take = std::min(need - m_headerHave, m_end - m_begin);
            std::memcpy(m_header + m_headerHave, &m_buffer[m_begin], take);
            m_headerHave += take;
            m_begin += take;
            if (m_headerHave < need)
                return Status::Ok;
            m_headerHave = 0;
            m_flags = m_header[0];
            std::uint64_t size = 0;
            // Highest byte first: a long header ending in 01 2C gives 1 * 256 + 44 = 300.
            for (std::size_t i = 1; i < need; ++i)
                size = (size << 8) | m_header[i];
            if ((m_flags & ~(FLAG_MORE | FLAG_LONG | FLAG_COMMAND)) != 0)
                return Fail(Status::Refused, "frame flags " + std::to_string(m_flags));
            if (m_flags & FLAG_COMMAND) {
                // Commands are accepted only between messages. ReadCommandOrMessage relies on this
                // when it takes an empty m_frames to mean a command.
                if ((m_flags & FLAG_MORE) || !m_frames.empty())
                    return Fail(Status::Refused, "a command inside a message");
                if (size > MAX_COMMAND_SIZE)
                    return Fail(Status::Refused, "a command of " + std::to_string(size) + " bytes");
                m_command.clear();
                m_command.reserve(static_cast<std::size_t>(size));
                m_body = &m_command;
            } else {
                // Counted as declared, before a byte of the frame is read.
                if (size > m_bounds.frameBytes)
                    return Fail(Status::FrameTooLarge, "a frame of " + std::to_string(size) + " bytes, more than " +
                                                           std::to_string(m_bounds.frameBytes));
                const bool more = (m_flags & FLAG_MORE) != 0;
                // A frame with the more flag promises at least one further frame, so it counts as
                // two. With a bound of 2 and one frame held, a second frame with the flag gives 1
                // + 2 = 3 and is refused without waiting for the third.
                if (m_frames.size() + (more ? 2 : 1) > m_bounds.frames)
                    return Fail(Status::TooManyFrames,
                                "a message of more than " + std::to_string(m_bounds.frames) + " frames");
                // Even an empty frame costs FRAME_COST, so a flood of tiny frames reaches the
                // bound too. The frame bound was tested before, so size is at most frameBytes in
                // this sum.
                if (m_held + size + FRAME_COST > m_bounds.messageBytes)
                    return Fail(Status::MessageTooLarge,
                                "a message of more than " + std::to_string(m_bounds.messageBytes) + " bytes after " +
                                    std::to_string(m_frames.size()) + " frames");
                m_held += size + FRAME_COST;
                m_frames.emplace_back();
                // A later emplace_back may move the strings, but the next frame starts only once
                // this one is complete and m_body has been reset.
                m_body = &m_frames.back();
                m_body->reserve(static_cast<std::size_t>(size));
            }
            m_bodySize = size;
            m_inBody = true;
        }
        // Takes no more than the body still lacks, as the bytes behind it belong to the next
        // frame. An empty body takes 0 and is complete at once.
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_bodySize - m_body->size(), m_end - m_begin));
        m_body->append(&m_buffer[m_begin], take);
        m_begin += take;
        if (m_body->size() < m_bodySize)
            return Status::Ok;
        m_inBody = false;
        m_body = nullptr;
        if ((m_flags & FLAG_COMMAND) || !(m_flags & FLAG_MORE)) {
            // Set for commands as well as messages, so a pong also counts as a sign of life; a
            // frame still incomplete does not.
            m_lastHeard = std::chrono::steady_clock::now();
            complete = true;
            return Status::Ok;
        }
    }
}

ZmtpConnection::Status ZmtpConnection::ReadCommandOrMessage(TimePoint deadline, bool& command)
{
    if (m_fd < 0)
        return Fail(Status::Closed, "not connected");
    bool filled = false;
    for (;;) {
        bool complete = false;
        const Status parsed = Parse(complete);
        if (parsed != Status::Ok)
            return parsed;
        if (complete) {
            command = m_frames.empty();
            return Status::Ok;
        }
        // A peer that always has more to send is read until the deadline, not for as long
        // as it sends; what was there when the wait began is still taken.
        if (filled && std::chrono::steady_clock::now() >= deadline)
            return Fail(Status::Timeout, "no whole message in time");
        const Status status = Fill(deadline);
        if (status != Status::Ok)
            return status;
        filled = true;
    }
}

ZmtpConnection::Status ZmtpConnection::Receive(std::vector<std::string>& frames, TimePoint deadline)
{
    // The caller's last message goes before the next one comes: one message at a time.
    frames.clear();
    // Sends what is left of a queued command, without waiting if the socket is full.
    const Status flushed = Flush();
    if (flushed != Status::Ok)
        return flushed;
    for (;;) {
        bool command = false;
        const Status status = ReadCommandOrMessage(deadline, command);
        if (status != Status::Ok)
            return status;
        if (!command) {
            // Hands the strings over without copying them. m_frames gets the caller's emptied
            // vector, and ResetMessage then sets the byte count back for the next message.
            frames.swap(m_frames);
            ResetMessage();
            return Status::Ok;
        }
        const Status handled = HandleCommand();
        if (handled != Status::Ok)
            return handled;
        // Commands at the speed of the wire neither hold the caller past its deadline nor
        // keep its thread from being stopped.
        if (m_check)
            m_check();
        if (std::chrono::steady_clock::now() >= deadline)
            return Fail(Status::Timeout, "no message in time");
    }
}

ZmtpConnection::Status ZmtpConnection::HandleCommand()
{
    // After the handshake a peer sends commands only for its own upkeep (heartbeats). A
    // command is its name's length, a name of at least one byte, then its data: one too
    // short for that is no command, and ends the connection like any other broken frame.
    const std::size_t nameSize = m_command.empty() ? 0 : static_cast<unsigned char>(m_command[0]);
    if (nameSize == 0 || m_command.size() < 1 + nameSize) {
        const std::size_t size = m_command.size();
        m_command.clear();
        return Fail(Status::Refused, "a command of " + std::to_string(size) + " bytes, too short for its name");
    }
    const std::string name = m_command.substr(1, nameSize);
    Status status = Status::Ok;
    // Names other than ERROR and PING, among them PONG, are dropped without an answer, as is a
    // PING without its two bytes of time to live.
    if (name == "ERROR") {
        status = Fail(Status::Refused, "the peer sent an ERROR command");
    } else if (name == "PING" && m_command.size() >= 1 + nameSize + 2) {
        // Its time to live is the peer's own business: the client keeps its own bounds.
        constexpr std::size_t MAX_CONTEXT = 16;
        // The answer skips those two bytes and returns the context behind them, cut to 16 bytes:
        // PING, 00 00, "ab" is answered by PONG, "ab".
        status = Queue("\x04PONG" + m_command.substr(1 + nameSize + 2, MAX_CONTEXT));
    }
    m_command.clear();
    return status;
}

ZmtpConnection::Status ZmtpConnection::Queue(const std::string& body)
{
    // At most one command waits. While it does, a new one is dropped, so a peer that sends pings
    // but reads nothing cannot make the queue grow.
    if (m_pending.empty())
        m_pending = FrameHeader(FLAG_COMMAND, body.size()) + body;
    return Flush();
}

ZmtpConnection::Status ZmtpConnection::Flush()
{
    while (!m_pending.empty() && m_fd >= 0) {
        const ssize_t n = ::send(m_fd, m_pending.data(), m_pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            m_pending.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Fail(Status::Closed, std::string("send: ") + std::strerror(errno));
        // A full socket is no failure: the rest stays in m_pending for the next Flush, or for
        // Send, which puts it in front of its message.
        break;
    }
    return Status::Ok;
}

void ZmtpConnection::Ping()
{
    // The length is given because the literal contains zero bytes: 1 for the name's length, 4 for
    // the name, 2 for the time to live. The result can be ignored, since a failure closes the
    // connection and the next call reports that.
    if (m_fd >= 0)
        Queue(std::string("\x04PING\0\0", 7));  // no time to live, no context
}

ZmtpConnection::Ahead ZmtpConnection::WhatIsAhead() const
{
    // The tests follow how far Parse has got: inside a body, between two frames of a message,
    // inside a header, and last the first unread byte. Between frames the answer is Message even
    // when no byte has arrived yet.
    if (m_inBody)
        return m_body == &m_command ? Ahead::Command : Ahead::Message;
    if (!m_frames.empty())
        return Ahead::Message;
    if (m_headerHave > 0)
        return (m_header[0] & FLAG_COMMAND) ? Ahead::Command : Ahead::Message;
    if (m_begin < m_end)
        return (static_cast<unsigned char>(m_buffer[m_begin]) & FLAG_COMMAND) ? Ahead::Command : Ahead::Message;
    return Ahead::Nothing;
}

ZmtpConnection::Status ZmtpConnection::UpkeepPass(bool& more)
{
    more = false;
    if (m_fd < 0)
        return Fail(Status::Closed, "not connected");
    Status status = Flush();
    // What arrives meanwhile waits for the next pass: a peer sending commands without end
    // does not keep the caller from what else it waits for.
    constexpr int MOST_COMMANDS = 64;
    int i = 0;
    for (; status == Status::Ok && i < MOST_COMMANDS; ++i) {
        const Ahead ahead = WhatIsAhead();
        if (ahead == Ahead::Message)
            break;
        if (ahead == Ahead::Nothing) {
            // A default TimePoint lies far in the past, so this takes what is there without
            // waiting. If there is nothing, the Timeout ends the loop and is turned into Ok at the
            // end.
            status = Fill(TimePoint());
            continue;
        }
        bool command = false;
        status = ReadCommandOrMessage(TimePoint(), command);
        if (status == Status::Ok)
            status = HandleCommand();
    }
    // True only when the count ended the loop, so there may be more to read at once.
    more = status == Status::Ok && i == MOST_COMMANDS;
    return status == Status::Timeout ? Status::Ok : status;
}

ZmtpConnection::Status ZmtpConnection::Upkeep(TimePoint until, int wake)
{
    for (;;) {
        bool more = false;
        const Status status = UpkeepPass(more);
        if (status != Status::Ok)
            return status;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return Status::Ok;
        // Behind a message nothing is read until it is received: only a failure of the
        // connection, or room for a pong of ours, is of use then.
        short events = WhatIsAhead() == Ahead::Message ? 0 : POLLIN;
        if (!m_pending.empty())
            events |= POLLOUT;
        pollfd items[2] = {{m_fd, events, 0}, {wake, POLLIN, 0}};
        long long ms = 0;
        // With more work at hand the poll gets 0 ms: it only looks at wake and the socket before
        // the next pass.
        if (!more) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            ms = std::min<long long>(left, INT_MAX);
            if (m_step.count() > 0)
                ms = std::min<long long>(ms, m_step.count());
        }
        // A negative wake means there is no second descriptor, and only the socket is polled.
        const int ready = ::poll(items, wake >= 0 ? 2 : 1, static_cast<int>(ms));
        if (ready < 0 && errno != EINTR)
            return Fail(Status::Closed, std::string("poll: ") + std::strerror(errno));
        if (m_check)
            m_check();
        // Something on wake ends the upkeep early with Ok. It is not read here, so the caller has
        // to clear it.
        if (ready > 0 && wake >= 0 && items[1].revents != 0)
            return Status::Ok;
        // When POLLIN was asked for, a hang-up is left to the recv of the next pass, which first
        // takes what the peer sent before it. Otherwise nothing would read, and the poll would
        // return at once again and again.
        if (ready > 0 && (items[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && !(events & POLLIN))
            return Fail(Status::Closed, "connection ended");
    }
}

ZmtpConnection::Status ZmtpConnection::Send(const std::vector<std::string>& frames, TimePoint deadline)
{
    if (m_fd < 0)
        return Fail(Status::Closed, "not connected");
    // A command of ours that could not go whole goes first.
    m_out.swap(m_pending);
    // The swap left the bytes of the previous message in m_pending; without this they would be
    // sent a second time.
    m_pending.clear();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Every frame but the last carries the more flag: an empty frame followed by "abc" goes
        // out as 01 00, 00 03 and the three letters.
        m_out += FrameHeader(i + 1 < frames.size() ? FLAG_MORE : 0, frames[i].size());
        m_out += frames[i];
    }
    return SendBytes(m_out, deadline);
}

ZmtpConnection::Status ZmtpConnection::SendBytes(const std::string& out, TimePoint deadline)
{
    std::size_t sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL makes a broken connection an error of this call instead of a SIGPIPE, which
        // would by default end the process. The call may take only part of the bytes, and the loop
        // goes on behind them.
        const ssize_t n = ::send(m_fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Fail(Status::Closed, std::string("send: ") + std::strerror(errno));
        short revents = 0;
        if (!Wait(POLLOUT, deadline, revents)) {
            // Part of the message may be on its way: the connection cannot carry another.
            Close();
            return Fail(Status::Timeout, "send: no room in time");
        }
    }
    return Status::Ok;
}

bool ZmtpConnection::IsUp()
{
    if (m_fd < 0)
        return false;
    // POLLRDHUP shows that the peer has stopped sending, without reading anything from the stream.
    // In that case Close also drops what had arrived but was not yet received.
    pollfd item{m_fd, POLLRDHUP, 0};
    if (::poll(&item, 1, 0) > 0 && (item.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        Close();
        return false;
    }
    return true;
}
