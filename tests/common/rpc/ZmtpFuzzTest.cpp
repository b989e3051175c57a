// Random peers against the client's wire connection: a peer on 127.0.0.1 that shakes hands
// (mostly honestly) and then sends commands and frames made at random, weighted towards
// commands with empty and short bodies, cut into random pieces on the wire. The client
// receives and keeps up its connection in random turns until the peer's bytes are used up.
// Whatever the bytes, nothing may throw, read outside what arrived (the sanitizers tell),
// or hold a wait past its deadline, and every result must keep the connection's promises.
//
// QUOREL_FUZZ_SECONDS (default 5) bounds the run, QUOREL_FUZZ_SEED (default 1) picks the
// cases: case n of seed s is made from s and n alone, so that a failing case is made again
// by its numbers. The run prints its seed, cases and duration.

#include "ZmtpConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
typedef ZmtpConnection::Status Status;

constexpr unsigned char FLAG_MORE = 0x01;
constexpr unsigned char FLAG_LONG = 0x02;
constexpr unsigned char FLAG_COMMAND = 0x04;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return std::strtoull(text, nullptr, 10);
}

std::string Header(unsigned char flags, std::uint64_t size, bool longForm)
{
    std::string header(1, static_cast<char>(flags | (longForm ? FLAG_LONG : 0)));
    if (!longForm)
        return header + static_cast<char>(size);
    for (int shift = 56; shift >= 0; shift -= 8)
        header += static_cast<char>((size >> shift) & 0xFF);
    return header;
}

std::string Greeting()
{
    std::string greeting(64, '\0');
    greeting[0] = '\xFF';
    greeting[9] = '\x7F';
    greeting[10] = 3;
    std::memcpy(&greeting[12], "NULL", 4);
    return greeting;
}

std::string Property(const std::string& name, const std::string& value)
{
    const std::uint32_t size = htonl(static_cast<std::uint32_t>(value.size()));
    return std::string(1, static_cast<char>(name.size())) + name +
           std::string(reinterpret_cast<const char*>(&size), sizeof size) + value;
}

// One case: what the peer sends, made from its seed.
class CaseMaker
{
public:
    explicit CaseMaker(std::uint64_t seed) : m_random(seed) {}

    bool Subscriber() { return Chance(2); }

    std::string Bytes(bool subscriber)
    {
        std::string bytes = Chance(30) ? Mutated(Greeting()) : Greeting();
        const std::string peerType = subscriber ? (Chance(2) ? "PUB" : "XPUB") : (Chance(2) ? "ROUTER" : "DEALER");
        std::string ready = "\x05READY" + Property("Socket-Type", peerType);
        if (Chance(4))
            ready += Property(RandomText(Below(8)), RandomText(Below(12)));
        if (Chance(20))
            ready = Mutated(ready);
        bytes += Header(FLAG_COMMAND, ready.size(), Chance(10) || ready.size() > 255) + ready;
        const std::size_t units = 1 + Below(10);
        for (std::size_t i = 0; i < units; ++i)
            bytes += Chance(2) ? Command() : Message();
        return bytes;
    }

    // Where the peer's bytes are cut: sizes of the pieces as written.
    std::size_t Piece() { return Chance(3) ? 1 + Below(3) : 1 + Below(200); }
    std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(m_random() % n); }
    bool Chance(std::uint32_t oneIn) { return Below(oneIn) == 0; }

private:
    std::string RandomText(std::size_t size)
    {
        std::string text(size, '\0');
        for (char& c : text)
            c = static_cast<char>(Below(256));
        return text;
    }

    std::string Mutated(std::string bytes)
    {
        const std::size_t changes = 1 + Below(3);
        for (std::size_t i = 0; i < changes && !bytes.empty(); ++i) {
            switch (Below(3)) {
            case 0:
                bytes[Below(static_cast<std::uint32_t>(bytes.size()))] = static_cast<char>(Below(256));
                break;
            case 1:
                bytes.resize(Below(static_cast<std::uint32_t>(bytes.size())));
                break;
            default:
                bytes += RandomText(1 + Below(4));
                break;
            }
        }
        return bytes;
    }

    // A command body: as often one that a peer may send as one shorter than its own name
    // says, or otherwise broken.
    std::string CommandBody()
    {
        static const char* const NAMES[] = {"PING", "PONG", "ERROR", "READY", "SUBSCRIBE", "CANCEL", "X"};
        const std::string name = NAMES[Below(sizeof NAMES / sizeof NAMES[0])];
        if (Chance(2)) {
            if (Chance(2))
                return "\x04PING" + RandomText(2) + RandomText(Below(20));
            const std::string harmless = Chance(2) ? "PONG" : "X";
            return static_cast<char>(harmless.size()) + harmless + RandomText(Below(8));
        }
        switch (Below(8)) {
        case 0:
            return std::string();
        case 1:
            return std::string(1, static_cast<char>(Below(256)));  // a name size and nothing
        case 2:  // the name cut short
            return static_cast<char>(name.size()) + name.substr(0, Below(static_cast<std::uint32_t>(name.size())));
        case 3:  // a name size larger than the name
            return static_cast<char>(name.size() + 1 + Below(250)) + name;
        case 4:  // a ping with part of its time to live, or more, and a context
            return "\x04PING" + RandomText(Below(3)) + (Chance(2) ? RandomText(Below(20)) : std::string());
        case 5:
            return static_cast<char>(name.size()) + name + RandomText(Below(8));
        case 6:
            return std::string(1, '\0') + RandomText(Below(4));  // a name of no bytes
        default:
            return RandomText(Below(12));
        }
    }

    std::string Command()
    {
        const std::string body = CommandBody();
        unsigned char flags = FLAG_COMMAND;
        if (Chance(30))
            flags |= FLAG_MORE;  // not allowed on a command
        std::uint64_t declared = body.size();
        if (Chance(25))
            declared = Below(2) ? body.size() + 1 + Below(4) : (Chance(2) ? 0xFFFFFFFFull : (1ull << 63));
        return Header(flags, declared, Chance(4) || declared > 255) + body;
    }

    std::string Message()
    {
        std::string bytes;
        const std::size_t frames = 1 + Below(4);
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t size = Chance(4) ? Below(4) : Below(300);
            unsigned char flags = i + 1 < frames ? FLAG_MORE : 0;
            if (Chance(40))
                flags |= static_cast<unsigned char>(8u << Below(5));  // reserved bits
            bytes += Header(flags, size, Chance(8) || size > 255) + RandomText(size);
        }
        return bytes;
    }

    std::mt19937_64 m_random;
};

// The peer's side: one connection at a time, its bytes written in the case's pieces, then
// its side of the connection shut, and whatever the client sends read until it goes.
class FuzzPeer
{
public:
    FuzzPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("fuzz peer: cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~FuzzPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    std::string Endpoint() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

    // The bytes and pieces of the next connection.
    void Next(const std::string& bytes, const std::vector<std::size_t>& pieces)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes = bytes;
        m_pieces = pieces;
    }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd item{m_listener, POLLIN, 0};
            if (::poll(&item, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::string bytes;
            std::vector<std::size_t> pieces;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                bytes = m_bytes;
                pieces = m_pieces;
            }
            Serve(fd, bytes, pieces);
            ::close(fd);
        }
    }

    void Serve(int fd, const std::string& bytes, const std::vector<std::size_t>& pieces)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; at < bytes.size() && !m_stop; ++i) {
            const std::size_t piece = std::min(pieces.empty() ? bytes.size() : pieces[i % pieces.size()],
                                               bytes.size() - at);
            const ssize_t n = ::send(fd, bytes.data() + at, piece, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        // Until the client goes; a client that stays is the test's failure, told there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            pollfd item{fd, POLLIN, 0};
            if (::poll(&item, 1, 50) <= 0)
                continue;
            char scrap[4096];
            const ssize_t n = ::recv(fd, scrap, sizeof scrap, 0);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_bytes;
    std::vector<std::size_t> m_pieces;
    std::thread m_thread;
};

bool Failed(Status status)
{
    return status != Status::Ok && status != Status::Timeout;
}

TEST(ZmtpFuzzTest, RandomCommandsAndFramesNeitherThrowNorBreakTheConnectionsPromises)
{
    const std::uint64_t seed = EnvNumber("QUOREL_FUZZ_SEED", 1);
    const auto duration = std::chrono::seconds(EnvNumber("QUOREL_FUZZ_SECONDS", 5));
    const ZmtpConnection::Bounds dealerBounds{256, 1024, 8};
    const ZmtpConnection::Bounds subscriberBounds{64, 64 + ZmtpConnection::FRAME_COST, 1};
    FuzzPeer peer;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t cases = 0;
    std::uint64_t opened = 0;
    std::uint64_t messages = 0;
    std::uint64_t refused = 0;
    for (; std::chrono::steady_clock::now() - start < duration; ++cases) {
        CaseMaker maker(seed * 0x9E3779B97F4A7C15ull + cases);
        const bool subscriber = maker.Subscriber();
        const std::string bytes = maker.Bytes(subscriber);
        std::vector<std::size_t> pieces(1 + maker.Below(8));
        for (std::size_t& piece : pieces)
            piece = maker.Piece();
        peer.Next(bytes, pieces);
        const ZmtpConnection::Bounds& bounds = subscriber ? subscriberBounds : dealerBounds;
        const std::string trace = "seed " + std::to_string(seed) + ", case " + std::to_string(cases);
        // Nothing the peer sends may throw: a case that does is told by its numbers.
        try {
            ZmtpConnection connection(peer.Endpoint(), subscriber ? "SUB" : "DEALER", bounds);
            // Generous for a loaded machine: only a connection that stays past the peer's end
            // of its bytes can use it up.
            const auto caseDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            Status status = connection.Open(caseDeadline);
            if (Failed(status) || status == Status::Timeout) {
                ASSERT_FALSE(connection.IsOpen()) << trace;
                refused += status == Status::Refused ? 1 : 0;
                continue;
            }
            ++opened;
            while (!Failed(status)) {
                ASSERT_LT(std::chrono::steady_clock::now(), caseDeadline) << trace << ": the peer's end never came";
                const auto turnStart = std::chrono::steady_clock::now();
                const milliseconds wait(maker.Chance(20) ? 10 : maker.Below(3));
                switch (maker.Below(5)) {
                case 0:
                    status = connection.Upkeep();
                    break;
                case 1:
                    status = connection.Upkeep(turnStart + wait);
                    break;
                case 2:
                    if (!subscriber && maker.Chance(2))
                        status = connection.Send({"request", std::string()}, turnStart + wait + milliseconds(1000));
                    else
                        connection.Ping();
                    break;
                default: {
                    std::vector<std::string> frames(maker.Below(2), "former");
                    status = connection.Receive(frames, turnStart + wait);
                    if (status == Status::Ok) {
                        ++messages;
                        ASSERT_FALSE(frames.empty()) << trace;
                        ASSERT_LE(frames.size(), bounds.frames) << trace;
                        std::uint64_t held = 0;
                        for (const std::string& frame : frames) {
                            ASSERT_LE(frame.size(), bounds.frameBytes) << trace;
                            held += frame.size() + ZmtpConnection::FRAME_COST;
                        }
                        ASSERT_LE(held, bounds.messageBytes) << trace;
                    } else {
                        ASSERT_TRUE(frames.empty()) << trace;
                    }
                    break;
                }
                }
                // A wait ends near its deadline, however the peer's bytes come.
                ASSERT_LT(std::chrono::steady_clock::now() - turnStart, wait + milliseconds(5000)) << trace;
                if (Failed(status)) {
                    ASSERT_FALSE(connection.IsOpen()) << trace << ": " << ZmtpConnection::StatusText(status);
                    ASSERT_FALSE(connection.Error().empty()) << trace;
                    refused += status == Status::Closed ? 0 : 1;
                } else {
                    ASSERT_TRUE(connection.IsOpen()) << trace;
                }
            }
        } catch (const std::exception& e) {
            FAIL() << trace << ": " << e.what();
        }
    }
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
    std::printf("wire fuzz: seed %llu, cases 0 to %llu (%llu), %.2f minutes; %llu handshakes, %llu messages, "
                "%llu refusals\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(cases ? cases - 1 : 0),
                static_cast<unsigned long long>(cases), minutes, static_cast<unsigned long long>(opened),
                static_cast<unsigned long long>(messages), static_cast<unsigned long long>(refused));
    EXPECT_GT(opened, 0u);
    EXPECT_GT(messages, 0u);
}

}  // namespace
