// The message socket against a peer on 127.0.0.1 that writes raw bytes: the
// length bound its caller gives, and why a receive ends without a message.

#include "RsNetSocket.h"
#include "RsNetWire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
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

}  // namespace
