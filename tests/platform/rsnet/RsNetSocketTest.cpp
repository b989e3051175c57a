// The message socket against a peer on 127.0.0.1 that writes raw bytes: the
// length bound its caller gives, why a receive ends without a message, and
// messages sent in pieces.

#include "RsNetSocket.h"
#include "RsNetWire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = RsNetSocket::Clock;

// A connected pair: `socket` under test, `peer` the raw descriptor feeding it.
struct Link {
    std::unique_ptr<RsNetSocket> socket;
    int peer = -1;
    ~Link()
    {
        if (peer >= 0) {
            ::close(peer);
        }
    }
};

void Connect(Link& link)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size), 0);
    const int fd = RsNetSocket::ConnectLoopback(ntohs(addr.sin_port), 5000, nullptr);
    link.peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(fd, 0);
    ASSERT_GE(link.peer, 0);
    link.socket = std::make_unique<RsNetSocket>(fd);
}

// A length word claiming `claim` bytes after it, the type word, then `body`.
std::vector<uint8_t> Message(uint32_t claim, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes(8, 0);
    std::memcpy(bytes.data(), &claim, 4);
    const uint16_t type = rsnetwire::MSG_LOGIN;
    std::memcpy(bytes.data() + 4, &type, 2);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A body whose bytes tell where they lie, differing from message to message.
std::vector<uint8_t> Body(size_t size, int seed)
{
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) {
        b[i] = static_cast<uint8_t>(i * 13 + size_t(seed));
    }
    return b;
}

TEST(RsNetSocketTest, ReceiveKeepsToTheCallersBoundAndSaysWhyItEnded)
{
    constexpr uint32_t kBound = 4096;
    constexpr uint32_t kDefault = 0;  // no bound given: the wire's own
    struct Case {
        const char* name;
        uint32_t bound;
        uint32_t claim;
        size_t bodySent;  // bytes of the body the peer writes
        bool peerCloses;
        RsNetSocket::ReceiveResult expected;
    };
    const Case cases[] = {
        {"exactly the bound", kBound, kBound, kBound - 4, false, RsNetSocket::RECEIVE_MESSAGE},
        {"one byte over the bound, refused before the body", kBound, kBound + 1, 0, false,
         RsNetSocket::RECEIVE_MALFORMED},
        {"the wire's maximum past a small bound", kBound, rsnetwire::kMaxMessage, 0, false,
         RsNetSocket::RECEIVE_MALFORMED},
        {"shorter than the type word", kBound, 3, 0, false, RsNetSocket::RECEIVE_MALFORMED},
        {"over a small bound, under the default", kDefault, kBound * 4, kBound * 4 - 4, false,
         RsNetSocket::RECEIVE_MESSAGE},
        {"over the wire's maximum, however large the bound", rsnetwire::kMaxMessage * 2,
         rsnetwire::kMaxMessage + 1, 0, false, RsNetSocket::RECEIVE_MALFORMED},
        {"half a body, then nothing", kBound, 1000, 400, false, RsNetSocket::RECEIVE_TIMED_OUT},
        {"half a body, then the peer closes", kBound, 1000, 400, true, RsNetSocket::RECEIVE_CLOSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        Connect(link);
        ASSERT_TRUE(link.socket);
        std::vector<uint8_t> body(c.bodySent);
        for (size_t i = 0; i < body.size(); ++i) {
            body[i] = static_cast<uint8_t>(i * 7);
        }
        const std::vector<uint8_t> bytes = Message(c.claim, body);
        ASSERT_EQ(::send(link.peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        if (c.peerCloses) {
            ::close(link.peer);
            link.peer = -1;
        }
        // Only the time-out case needs a short deadline; the others end long before.
        const auto wait = c.expected == RsNetSocket::RECEIVE_TIMED_OUT ? std::chrono::milliseconds(200)
                                                                       : std::chrono::milliseconds(20000);
        const Clock::time_point deadline = Clock::now() + wait;
        uint16_t type = 0;
        std::vector<uint8_t> received;
        const RsNetSocket::ReceiveResult result =
            c.bound == kDefault ? link.socket->ReceiveBefore(type, received, &deadline)
                                : link.socket->ReceiveBefore(type, received, &deadline, c.bound);
        EXPECT_EQ(result, c.expected);
        if (c.expected == RsNetSocket::RECEIVE_MESSAGE) {
            EXPECT_EQ(type, rsnetwire::MSG_LOGIN);
            EXPECT_EQ(received, body);
        }
    }
}

// Long messages (pictures) are read straight into the caller's vector; they
// still arrive whole and in order however the bytes are split, a receive that
// times out half-way leaves what came for the next, and the caller hears each
// time the socket is about to wait.
TEST(RsNetSocketTest, LongMessagesArriveWholeHoweverTheirBytesAreSplit)
{
    const std::vector<uint8_t> bodies[] = {Body(100000, 1), Body(40000, 2), Body(300, 3), Body(70000, 4)};
    std::vector<uint8_t> stream;
    for (const auto& b : bodies) {
        const std::vector<uint8_t> m = Message(uint32_t(b.size() + 4), b);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    struct Case {
        const char* name;
        std::vector<size_t> cuts;  // where the peer's writes end, in the stream
    };
    const Case cases[] = {
        {"all in one write", {}},
        {"cut inside the first header", {5}},
        {"cut early and late in the first body", {9000, 90000}},
        {"cut just after a header and inside the next", {100008 + 8, 100008 + 20000, 100008 + 40008 + 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        Connect(link);
        ASSERT_TRUE(link.socket);
        // Room for the whole stream on the peer's side, so that its writes do
        // not wait for this thread's reads.
        const int room = 1 << 20;
        ASSERT_EQ(::setsockopt(link.peer, SOL_SOCKET, SO_SNDBUF, &room, sizeof(room)), 0);
        int waits = 0;
        link.socket->SetBeforeWait([&] { ++waits; });
        size_t sent = 0;
        std::vector<size_t> ends = c.cuts;
        ends.push_back(stream.size());
        size_t received = 0;
        for (size_t end : ends) {
            ASSERT_EQ(::send(link.peer, stream.data() + sent, end - sent, MSG_NOSIGNAL), ssize_t(end - sent));
            sent = end;
            // Every message that has come whole is taken; then one receive waits
            // in vain, unless everything has been taken.
            for (;;) {
                const bool last = received == std::size(bodies);
                const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(last ? 100 : 300);
                uint16_t type = 0;
                std::vector<uint8_t> message(5, 0xEE);  // room left from before does not matter
                const RsNetSocket::ReceiveResult result = link.socket->ReceiveBefore(type, message, &deadline);
                if (result == RsNetSocket::RECEIVE_TIMED_OUT) {
                    break;
                }
                ASSERT_EQ(result, RsNetSocket::RECEIVE_MESSAGE);
                ASSERT_LT(received, std::size(bodies));
                EXPECT_EQ(type, rsnetwire::MSG_LOGIN);
                EXPECT_EQ(message, bodies[received]) << "message " << received;
                ++received;
            }
        }
        EXPECT_EQ(received, std::size(bodies));
        EXPECT_GE(waits, int(ends.size())) << "told before each wait";
    }
}

// Pieces sent together arrive as their bytes one after the other, however many
// there are, however long, and empty ones among them; the receiving socket
// reads them back as the messages they make.
TEST(RsNetSocketTest, PiecesSentTogetherArriveAsTheirMessages)
{
    struct Case {
        const char* name;
        std::vector<size_t> bodies;  // one message each, sent as its head and its body
        bool emptyBetween;           // an empty piece after each message
    };
    const Case cases[] = {
        {"one short message", {10}, false},
        {"a picture and the end after it", {30000, 8}, false},
        {"more pieces than one call takes", std::vector<size_t>(100, 700), true},
        {"longer than the socket's room", {3 << 20, 5, 2 << 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        Connect(link);
        ASSERT_TRUE(link.socket);
        // The raw peer sends here; the socket under test receives.
        RsNetSocket sender(link.peer);
        link.peer = -1;
        std::vector<std::vector<uint8_t>> bodies;
        std::vector<std::vector<uint8_t>> heads;
        for (size_t n = 0; n < c.bodies.size(); ++n) {
            bodies.push_back(Body(c.bodies[n], int(n)));
            heads.push_back(Message(uint32_t(bodies.back().size() + 4), {}));
        }
        std::vector<RsNetSocket::Piece> pieces;
        for (size_t n = 0; n < bodies.size(); ++n) {
            pieces.push_back({heads[n].data(), heads[n].size()});
            pieces.push_back({bodies[n].data(), bodies[n].size()});
            if (c.emptyBetween) {
                pieces.push_back({nullptr, 0});
            }
        }
        // Sent from another thread: a piece longer than the socket's room waits for the reads here.
        bool sent = false;
        std::thread sending([&] { sent = sender.SendPieces(pieces.data(), pieces.size()); });
        for (size_t n = 0; n < bodies.size(); ++n) {
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(20000);
            uint16_t type = 0;
            std::vector<uint8_t> received;
            const RsNetSocket::ReceiveResult result = link.socket->ReceiveBefore(type, received, &deadline);
            EXPECT_EQ(result, RsNetSocket::RECEIVE_MESSAGE) << "message " << n;
            if (result != RsNetSocket::RECEIVE_MESSAGE) {
                // A sender still waiting for room ends, and can be joined.
                sender.Shutdown();
                break;
            }
            EXPECT_EQ(type, rsnetwire::MSG_LOGIN);
            EXPECT_EQ(received, bodies[n]) << "message " << n;
        }
        sending.join();
        EXPECT_TRUE(sent);
    }
}

}  // namespace
