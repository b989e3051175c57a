/*
 * Plays the server end of a ZMTP connection on loopback with plain sockets, so that a client can
 * meet well-behaved, endless or scripted byte streams. One thread accepts, and each connection
 * gets its own thread, which runs Serve: a handshake or a scripted greeting, then honest answers,
 * one long message or a flood of a repeated unit. What happens is recorded per connection through
 * Update, under m_mutex, and m_changed wakes the Wait methods. The loops end on the client's
 * leaving, on m_stop or on m_deadline, which is set once at construction for the whole peer.
 */
#include "ZmtpRawPeer.h"

#include "Session.pb.h"
#include "Transport.pb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

// Length of one poll, after which the loops look again at whether they must end. A larger value
// makes the destructor slower to join.
constexpr int POLL_MS = 50;
constexpr unsigned char FLAG_MORE = 0x01;
constexpr unsigned char FLAG_LONG = 0x02;
constexpr unsigned char FLAG_COMMAND = 0x04;

}  // namespace

// Bytes not set here stay zero, which also pads the mechanism name "NULL" and leaves the rest of
// the 64 bytes as filler.
std::string ZmtpRawPeer::Greeting()
{
    std::string greeting(64, '\0');
    greeting[0] = '\xFF';
    greeting[9] = '\x7F';
    greeting[10] = 3;  // version 3.0
    greeting[11] = 0;
    std::memcpy(&greeting[12], "NULL", 4);
    return greeting;
}

// The size goes into a single byte, so the body may have at most 255 bytes; 256 would be announced
// as 0.
std::string ZmtpRawPeer::ShortFrame(unsigned char flags, const std::string& body)
{
    return std::string(1, static_cast<char>(flags)) + std::string(1, static_cast<char>(body.size())) + body;
}

// The property is a one-byte name size, the name, then a four-byte value size in network order and
// the value. For "ROUTER" the body is 6 + 12 + 4 + 6 = 28 bytes.
std::string ZmtpRawPeer::Ready(const std::string& socketType)
{
    std::string body = "\x05READY";
    body += "\x0BSocket-Type";
    const std::uint32_t length = htonl(static_cast<std::uint32_t>(socketType.size()));
    body.append(reinterpret_cast<const char*>(&length), 4);
    body += socketType;
    return ShortFrame(FLAG_COMMAND, body);
}

std::string ZmtpRawPeer::Ping(std::uint16_t ttl, const std::string& context)
{
    std::string body = "\x04PING";
    // High byte first: a ttl of 300 goes out as 0x01 0x2C.
    body += static_cast<char>(ttl >> 8);
    body += static_cast<char>(ttl & 0xFF);
    return ShortFrame(FLAG_COMMAND, body + context);
}

// The first hostileConnections connections get the endless stream and later ones are served
// honestly. With endEvery at zero the streamed message is never finished.
ZmtpRawPeer::ZmtpRawPeer(Role role, std::uint64_t byteLimit, std::chrono::milliseconds deadline,
                         std::size_t frameSize, std::size_t hostileConnections, std::chrono::milliseconds endEvery)
    : m_role(role),
      m_byteLimit(byteLimit),
      m_deadline(std::chrono::steady_clock::now() + deadline),
      m_frameSize(frameSize),
      m_hostileConnections(hostileConnections),
      m_endEvery(endEvery)
{
    Listen();
}

// The zeroed stream settings are not read in this mode, since Serve takes its scripted branches
// before it comes to them.
ZmtpRawPeer::ZmtpRawPeer(Role role, Script script, std::uint64_t byteLimit, std::chrono::milliseconds deadline)
    : m_role(role),
      m_byteLimit(byteLimit),
      m_deadline(std::chrono::steady_clock::now() + deadline),
      m_frameSize(0),
      m_hostileConnections(0),
      m_endEvery(0),
      m_scripted(true),
      m_script(std::move(script))
{
    Listen();
}

// Binding to port 0 lets the system choose a free port, and getsockname reads it back for
// GetAddress.
void ZmtpRawPeer::Listen()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error(std::string("raw peer: ") + std::strerror(errno));
    m_port = ntohs(address.sin_port);
    // Started last, because Accept uses the listener at once.
    m_acceptor = std::thread([this] { Accept(); });
}

ZmtpRawPeer::~ZmtpRawPeer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The acceptor goes first: it alone adds to m_servers, so the loop below walks a vector that
    // no longer changes. The listener is closed after that, when nothing polls it.
    m_acceptor.join();
    for (std::thread& server : m_servers)
        server.join();
    close(m_listener);
}

std::string ZmtpRawPeer::GetAddress() const
{
    return "tcp://127.0.0.1:" + std::to_string(m_port);
}

std::vector<ZmtpRawPeer::Connection> ZmtpRawPeer::Connections() const
{
    // A copy is returned, so the caller can read it while the server threads go on updating.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

bool ZmtpRawPeer::WaitForClosedByClient(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Finished connections stay in the list and their flag is never taken back, so the count can
    // only grow. A count of 0 is met at once.
    return m_changed.wait_for(lock, timeout, [&] {
        std::size_t closed = 0;
        for (const Connection& c : m_connections)
            closed += c.closedByClient ? 1 : 0;
        return closed >= count;
    });
}

bool ZmtpRawPeer::WaitForSent(std::uint64_t bytes, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // One connection must reach the number by itself: two with 300 bytes each do not meet 500. The
    // figure is the last one given to Update, so it can lag behind the socket.
    return m_changed.wait_for(lock, timeout, [&] {
        for (const Connection& c : m_connections) {
            if (c.bytesSent >= bytes)
                return true;
        }
        return false;
    });
}

bool ZmtpRawPeer::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_connections.size() >= count; });
}

bool ZmtpRawPeer::Stopped() const
{
    // Takes m_mutex, which is not recursive, so it must not be called with the lock held.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop || std::chrono::steady_clock::now() >= m_deadline;
}

void ZmtpRawPeer::Update(std::size_t index, std::uint64_t sent, bool closedByClient, bool ended)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looked up by index each time, since adding a connection may move the vector's elements. The
    // byte count is replaced, while both flags stay set once set.
    Connection& c = m_connections[index];
    c.bytesSent = sent;
    c.closedByClient = c.closedByClient || closedByClient;
    c.ended = c.ended || ended;
    m_changed.notify_all();
}

void ZmtpRawPeer::Accept()
{
    while (!Stopped()) {
        pollfd p{m_listener, POLLIN, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Held over both additions, so a new server thread cannot record anything before its entry
        // is complete. The index is the order of acceptance, which Serve compares with
        // m_hostileConnections.
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::size_t index = m_connections.size();
        m_connections.emplace_back();
        m_servers.emplace_back([this, fd, index] { Serve(fd, index); });
        m_changed.notify_all();
    }
}

namespace {

// Whole writes and reads with a bound: false when the peer is gone or time is up.
bool SendAll(int fd, const char* data, std::size_t size, bool& closed,
             const std::chrono::steady_clock::time_point& deadline)
{
    while (size > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and by default end the whole test process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // Set only on a send error, so a caller can tell a lost client from a deadline that
            // has passed.
            closed = true;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// False covers a stop, the client's end and an error alike, and bytes already read are lost, so
// the connection cannot be read further in step. A size of 0 succeeds without touching the socket.
bool ReceiveAll(int fd, char* data, std::size_t size, const std::function<bool()>& stopped)
{
    while (size > 0) {
        if (stopped())
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        const ssize_t n = recv(fd, data, size, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One frame: its flags and body.
bool ReceiveFrame(int fd, unsigned char& flags, std::string& body, const std::function<bool()>& stopped)
{
    char head[2];
    if (!ReceiveAll(fd, head, 2, stopped))
        return false;
    flags = static_cast<unsigned char>(head[0]);
    std::uint64_t size = static_cast<unsigned char>(head[1]);
    if (flags & FLAG_LONG) {
        // A long size has eight bytes, high byte first, and head[1] already holds the first.
        // Ending in 0x01 0x2C after six zeros, it gives 300.
        char rest[7];
        if (!ReceiveAll(fd, rest, 7, stopped))
            return false;
        size = static_cast<unsigned char>(head[1]);
        for (char c : rest)
            size = (size << 8) | static_cast<unsigned char>(c);
    }
    // Checked before the body is allocated, so a declared size cannot ask for more than 1 MiB.
    if (size > 1024 * 1024)
        return false;
    body.assign(static_cast<std::size_t>(size), '\0');
    return ReceiveAll(fd, &body[0], body.size(), stopped);
}

}  // namespace

bool ZmtpRawPeer::Handshake(int fd)
{
    bool closed = false;
    // Greeting and READY go out together, without waiting for the client's greeting. That is then
    // read but not compared with anything, and of the first frame only the command flag is
    // checked.
    const std::string greeting = Greeting() + Ready(m_role == Role::Router ? "ROUTER" : "PUB");
    if (!SendAll(fd, greeting.data(), greeting.size(), closed, m_deadline))
        return false;
    char theirs[64];
    if (!ReceiveAll(fd, theirs, sizeof theirs, [this] { return Stopped(); }))
        return false;
    unsigned char flags = 0;
    std::string body;
    return ReceiveFrame(fd, flags, body, [this] { return Stopped(); }) && (flags & FLAG_COMMAND);
}

// Reads one request (request id, delimiter, envelope) and answers it under the same id.
bool ZmtpRawPeer::AnswerOneRequest(int fd, bool named)
{
    std::vector<std::string> frames;
    // Set beforehand so that the loop reads a first frame.
    unsigned char flags = FLAG_MORE;
    while (flags & FLAG_MORE) {
        std::string body;
        if (!ReceiveFrame(fd, flags, body, [this] { return Stopped(); }))
            return false;
        if (!(flags & FLAG_COMMAND))
            frames.push_back(body);
    }
    rpc::transport::RpcCall request;
    if (frames.size() != 3 || !request.ParseFromString(frames[2]))
        return false;
    std::string name = rpc::session::KeepAliveResponse().GetTypeName();
    const std::string suffix = "Request";
    // "x.OpenRequest" is answered as "x.OpenResponse". A name no longer than the suffix keeps the
    // default, and the size test also stops the unsigned subtraction from wrapping.
    if (named && request.message_name().size() > suffix.size() &&
        request.message_name().compare(request.message_name().size() - suffix.size(), suffix.size(), suffix) == 0)
        name = request.message_name().substr(0, request.message_name().size() - suffix.size()) + "Response";
    rpc::transport::RpcCall call;
    call.set_message_name(name);
    call.set_message_data(std::string());
    const std::string reply = ShortFrame(FLAG_MORE, frames[0]) + ShortFrame(FLAG_MORE, std::string()) +
                              ShortFrame(0, call.SerializeAsString());
    bool closed = false;
    return SendAll(fd, reply.data(), reply.size(), closed, m_deadline);
}

void ZmtpRawPeer::ServeHonestly(int fd, std::size_t index)
{
    bool closed = false;
    if (m_role == Role::Router) {
        while (!Stopped() && AnswerOneRequest(fd, true)) {
        }
        // AnswerOneRequest does not say why it failed, so a failure while the peer is still
        // running counts as the client having left.
        closed = !Stopped();
    } else {
        // The length is given because the text holds zero bytes; without it the string would end
        // after the first byte.
        const std::string code = ShortFrame(0, std::string("\x02\0\0\0", 4));
        while (!Stopped() && SendAll(fd, code.data(), code.size(), closed, m_deadline)) {
            pollfd p{fd, POLLIN, 0};
            // The poll also paces the sending, to about one message per POLL_MS while the client
            // is silent. What the client sends is thrown away, and only its end matters.
            if (poll(&p, 1, POLL_MS) > 0) {
                char scrap[4096];
                if (recv(fd, scrap, sizeof scrap, 0) == 0)
                    closed = true;
            }
            if (closed)
                break;
        }
    }
    Update(index, 0, closed, true);
}

void ZmtpRawPeer::Stream(int fd, std::size_t index)
{
    // Frames of the one message, each with "more" set, written in batches.
    std::string frame(1, static_cast<char>(FLAG_MORE | FLAG_LONG));
    std::uint64_t size = m_frameSize;
    for (int shift = 56; shift >= 0; shift -= 8)
        frame += static_cast<char>((size >> shift) & 0xFF);
    frame += std::string(m_frameSize, 'x');
    std::string batch;
    // Holds whole frames only, so the closing frame can follow any batch. With 1000-byte bodies a
    // frame is 1009 bytes and a batch 260 of them, 262340 bytes.
    while (batch.size() < 256 * 1024)
        batch += frame;
    // The last frame of a message: no "more".
    std::string last = frame;
    last[0] = static_cast<char>(FLAG_LONG);
    std::uint64_t sent = 0;
    bool closed = false;
    auto messageStart = std::chrono::steady_clock::now();
    // The limit is tested between batches, so the total may pass it by part of a batch and a
    // closing frame.
    while (sent < m_byteLimit && !Stopped()) {
        if (!SendAll(fd, batch.data(), batch.size(), closed, m_deadline))
            break;
        sent += batch.size();
        // The time is looked at after a batch, so a message lasts at least m_endEvery and ends at
        // the next batch boundary.
        if (m_endEvery.count() > 0 && std::chrono::steady_clock::now() - messageStart >= m_endEvery) {
            if (!SendAll(fd, last.data(), last.size(), closed, m_deadline))
                break;
            sent += last.size();
            messageStart = std::chrono::steady_clock::now();
        }
        Update(index, sent, false, false);
    }
    // Past the limit the message stays unfinished and the connection open, until the
    // client closes it or time is up.
    while (!closed && !Stopped()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        char scrap[4096];
        const ssize_t n = recv(fd, scrap, sizeof scrap, 0);
        closed = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    }
    Update(index, sent, closed, true);
}

// Reads and discards until the client closes, which gives true; false means the peer was stopped
// first.
bool ZmtpRawPeer::Drain(int fd)
{
    while (!Stopped()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        char scrap[4096];
        const ssize_t n = recv(fd, scrap, sizeof scrap, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

void ZmtpRawPeer::Flood(int fd, std::size_t index)
{
    std::string batch;
    // An empty unit leaves the batch empty, which skips the sending and goes straight to Drain.
    while (!m_script.unit.empty() && batch.size() < 1024 * 1024)
        batch += m_script.unit;
    std::uint64_t sent = 0;
    std::uint64_t told = 0;
    std::size_t at = 0;
    bool closed = false;
    while (!batch.empty() && sent < m_byteLimit && !closed && !Stopped()) {
        // As much as the connection takes, then a wait for room or for the client's bytes.
        for (;;) {
            // MSG_DONTWAIT returns when the socket is full, so the loop gets to read the client's
            // bytes and see its close even while the client takes nothing.
            const ssize_t n = send(fd, batch.data() + at, batch.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::uint64_t>(n);
                // Goes on where a partial send stopped, so units follow each other unbroken. In a
                // batch of 1048576 bytes, 48576 sent from 1000000 leads back to 0.
                at = (at + static_cast<std::size_t>(n)) % batch.size();
                if (sent >= m_byteLimit)
                    break;
                continue;
            }
            closed = n < 0 && errno != EINTR && errno != EAGAIN;
            break;
        }
        // Update locks and wakes the waiters, so it is called about every 64 KiB, and also at the
        // end so that the last bytes are told.
        if (sent - told >= 64 * 1024 || closed || sent >= m_byteLimit) {
            told = sent;
            Update(index, sent, false, false);
        }
        pollfd p{fd, POLLIN | POLLOUT, 0};
        if (closed || poll(&p, 1, POLL_MS) <= 0)
            continue;
        if (p.revents & POLLIN) {
            char scrap[4096];
            const ssize_t n = recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
            closed = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
        }
        if (p.revents & (POLLERR | POLLHUP))
            closed = true;
    }
    closed = closed || Drain(fd);
    Update(index, sent, closed, true);
}

// Owns fd and closes it on the way out. Every branch makes a last Update with ended set. A
// scripted greeting replaces the handshake and nothing follows it; otherwise the handshake comes
// first. In the Router role a stream starts only after one request has been answered, while a
// Publisher streams at once.
void ZmtpRawPeer::Serve(int fd, std::size_t index)
{
    if (m_scripted && !m_script.greeting.empty()) {
        bool closed = false;
        const bool sent = SendAll(fd, m_script.greeting.data(), m_script.greeting.size(), closed, m_deadline);
        closed = closed || (sent && Drain(fd));
        Update(index, 0, closed, true);
    } else if (!Handshake(fd))
        Update(index, 0, false, true);
    else if (m_scripted && (!m_script.answerFirst || AnswerOneRequest(fd, false)))
        Flood(fd, index);
    else if (m_scripted)
        Update(index, 0, false, true);
    else if (index >= m_hostileConnections)
        ServeHonestly(fd, index);
    else if (m_role == Role::Publisher || AnswerOneRequest(fd, false))
        Stream(fd, index);
    else
        Update(index, 0, false, true);
    close(fd);
}
