#include "RpcTestSupport.h"
#include "ZmtpConnection.h"
#include "ZmtpRawPeer.h"

namespace rpctest {
namespace {

typedef ZmtpConnection::Status Status;

// A ROUTER on 127.0.0.1: answers whoever spoke last with the frames it is given.
class RouterPeer
{
public:
    explicit RouterPeer(zmq::context_t& context) : m_socket(context, zmq::socket_type::router)
    {
        m_socket.set(zmq::sockopt::linger, 0);
        m_socket.set(zmq::sockopt::rcvtimeo, static_cast<int>(WAIT.count()));
        m_socket.set(zmq::sockopt::sndtimeo, static_cast<int>(WAIT.count()));
        m_socket.bind("tcp://127.0.0.1:*");
    }
    std::string Address() { return m_socket.get(zmq::sockopt::last_endpoint); }
    // The next message's frames after the route.
    bool Receive(std::vector<std::string>& frames)
    {
        frames.clear();
        zmq::message_t frame;
        if (!m_socket.recv(frame))
            return false;
        m_route = frame.to_string();
        while (frame.more()) {
            if (!m_socket.recv(frame))
                return false;
            frames.push_back(frame.to_string());
        }
        return true;
    }
    void Send(const std::vector<std::string>& frames)
    {
        m_socket.send(zmq::buffer(m_route), zmq::send_flags::sndmore);
        for (std::size_t i = 0; i < frames.size(); ++i)
            m_socket.send(zmq::buffer(frames[i]),
                          i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
    }

private:
    zmq::socket_t m_socket;
    std::string m_route;
};

ZmtpConnection::TimePoint Deadline()
{
    return std::chrono::steady_clock::now() + WAIT;
}

// Opens the connection and has the router learn it by a first message.
void Greet(ZmtpConnection& connection, RouterPeer& router)
{
    ASSERT_EQ(Status::Ok, connection.Open(Deadline())) << connection.Error();
    ASSERT_EQ(Status::Ok, connection.Send({"hello", std::string()}, Deadline()));
    std::vector<std::string> frames;
    ASSERT_TRUE(router.Receive(frames));
    EXPECT_EQ((std::vector<std::string>{"hello", std::string()}), frames);
}

struct BoundRow
{
    const char* what;
    std::vector<std::string> frames;
    Status expected;
};

std::vector<std::string> Frames(std::size_t count, std::size_t size, std::size_t lastSize)
{
    std::vector<std::string> frames(count, std::string(size, 'f'));
    frames.back() = std::string(lastSize, 'l');
    return frames;
}

// Every bound of a message against a ZeroMQ peer: a message just inside comes whole, one
// just outside ends the connection with the bound it passed, and a connection made anew
// carries the next message.
TEST(ZmtpConnectionTest, MessagesJustInsideTheBoundsComeAndJustOutsideEndTheConnection)
{
    // A frame of 100 bytes, eight frames, 1000 bytes held with 64 for each frame.
    const ZmtpConnection::Bounds bounds{100, 1000, 8};
    const std::vector<BoundRow> rows = {
        {"largest frame", Frames(1, 0, 100), Status::Ok},
        {"frame one byte larger", Frames(1, 0, 101), Status::FrameTooLarge},
        {"most bytes held", Frames(8, 61, 61), Status::Ok},
        {"one byte more held", Frames(8, 61, 62), Status::MessageTooLarge},
        {"most frames", Frames(8, 0, 0), Status::Ok},
        {"one frame more", Frames(9, 0, 0), Status::TooManyFrames},
    };
    zmq::context_t context(1);
    RouterPeer router(context);
    ZmtpConnection connection(router.Address(), "DEALER", bounds);
    Greet(connection, router);
    for (const BoundRow& row : rows) {
        SCOPED_TRACE(row.what);
        router.Send(row.frames);
        std::vector<std::string> frames;
        EXPECT_EQ(row.expected, connection.Receive(frames, Deadline())) << connection.Error();
        if (row.expected == Status::Ok) {
            EXPECT_EQ(row.frames, frames);
            EXPECT_TRUE(connection.IsOpen());
            continue;
        }
        EXPECT_FALSE(connection.IsOpen());
        Greet(connection, router);
        router.Send({"again"});
        ASSERT_EQ(Status::Ok, connection.Receive(frames, Deadline()));
        EXPECT_EQ((std::vector<std::string>{"again"}), frames);
    }
}

// A subscriber's handshake and its subscription to everything, as a ZeroMQ publisher sees them.
TEST(ZmtpConnectionTest, SubscriberHearsAZeroMqPublisher)
{
    RpcTestPeer peer;
    ZmtpConnection connection("tcp://127.0.0.1:" + std::to_string(peer.GetPublisherPort()), "SUB",
                              ZmtpConnection::Bounds{1024, 1024 + ZmtpConnection::FRAME_COST, 1});
    ASSERT_EQ(Status::Ok, connection.Open(Deadline())) << connection.Error();
    ASSERT_EQ(Status::Ok, connection.Send({std::string(1, '\x01')}, Deadline()));
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    peer.PublishCode(6);
    std::vector<std::string> frames;
    ASSERT_EQ(Status::Ok, connection.Receive(frames, Deadline()));
    EXPECT_EQ((std::vector<std::string>{EncodeCode(6)}), frames);
}

// A peer of the wrong kind is refused at the handshake; a port where no one listens leaves
// the connection closed.
TEST(ZmtpConnectionTest, WrongPeerIsRefusedAndNoPeerLeavesItClosed)
{
    std::string gone;
    {
        ZmtpRawPeer router(ZmtpRawPeer::Role::Router, 0, WAIT);
        ZmtpConnection subscriberAtRouter(router.GetAddress(), "SUB", ZmtpConnection::Bounds{1024, 4096, 1});
        EXPECT_EQ(Status::Refused, subscriberAtRouter.Open(Deadline()));
        EXPECT_NE(std::string::npos, subscriberAtRouter.Error().find("ROUTER")) << subscriberAtRouter.Error();
        EXPECT_FALSE(subscriberAtRouter.IsOpen());
        gone = router.GetAddress();
    }
    ZmtpConnection nobody(gone, "DEALER", ZmtpConnection::Bounds{1024, 4096, 4});
    EXPECT_EQ(Status::Closed, nobody.Open(Deadline()));
    EXPECT_FALSE(nobody.IsOpen());
    std::vector<std::string> frames;
    EXPECT_EQ(Status::Closed, nobody.Receive(frames, Deadline()));
}

// A peer that sends commands at the speed of the wire holds no wait past its deadline,
// however the wait began; each of its pings is answered as far as it reads.
TEST(ZmtpConnectionTest, PingsAtTheSpeedOfTheWireHoldNoReceivePastItsDeadline)
{
    ZmtpRawPeer peer(ZmtpRawPeer::Role::Router, ZmtpRawPeer::Script{std::string(), ZmtpRawPeer::Ping(0, "context")},
                     std::uint64_t(64) << 30, milliseconds(40000));
    ZmtpConnection connection(peer.GetAddress(), "DEALER", ZmtpConnection::Bounds{1024, 4096, 4});
    ASSERT_EQ(Status::Ok, connection.Open(Deadline())) << connection.Error();
    // What the connection's buffers take while nothing reads.
    ASSERT_TRUE(peer.WaitForSent(64 * 1024, milliseconds(30000)));
    const std::vector<std::pair<const char*, milliseconds>> rows = {
        {"a deadline passed already", milliseconds(-1)},
        {"a deadline ahead", milliseconds(300)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> frames;
        EXPECT_EQ(Status::Timeout, connection.Receive(frames, start + row.second)) << connection.Error();
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(5000));
        EXPECT_TRUE(connection.IsOpen());
    }
}

struct GreetingRow
{
    const char* what;
    std::string greeting;
    Status expected;
};

std::string Signature(unsigned char revision)
{
    std::string bytes = ZmtpRawPeer::Greeting().substr(0, 11);
    bytes[10] = static_cast<char>(revision);
    return bytes;
}

// A peer of an older version of the wire protocol waits for a greeting of its own version
// and never completes ours: its first bytes tell what it is, and it is refused at once. The
// deadline is far off: only a refusal ends the handshake before it.
TEST(ZmtpConnectionTest, OlderPeerIsRefusedAtOnceFromItsGreeting)
{
    std::string minorOne = ZmtpRawPeer::Greeting();
    minorOne[11] = 1;
    const std::vector<GreetingRow> rows = {
        {"ZMTP 1.0, anonymous", std::string("\x01\x00", 2), Status::Refused},
        {"ZMTP 1.0, an identity of 300 bytes", std::string("\xFF\0\0\0\0\0\0\x01\x2D\x00", 10), Status::Refused},
        {"ZMTP 2.0", Signature(1) + std::string("\x05\x00\x00", 3), Status::Refused},
        {"revision 0 after a signature", Signature(0), Status::Refused},
        {"ZMTP 3.0, the oldest that is served", ZmtpRawPeer::Greeting() + ZmtpRawPeer::Ready("PUB"), Status::Ok},
        {"ZMTP 3.1", minorOne + ZmtpRawPeer::Ready("PUB"), Status::Ok},
    };
    const milliseconds handshake(30000);
    for (const GreetingRow& row : rows) {
        SCOPED_TRACE(row.what);
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Publisher, ZmtpRawPeer::Script{row.greeting, std::string()}, 0,
                         milliseconds(60000));
        ZmtpConnection connection(peer.GetAddress(), "SUB", ZmtpConnection::Bounds{1024, 4096, 1});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(row.expected, connection.Open(start + handshake)) << connection.Error();
        EXPECT_LT(std::chrono::steady_clock::now() - start, handshake / 2);
        EXPECT_EQ(row.expected == Status::Ok, connection.IsOpen());
    }
}

}  // namespace
}  // namespace rpctest
