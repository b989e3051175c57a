#include "RpcTestSupport.h"

#include "RpcClientNotificator.h"
#include "ZmtpRawPeer.h"

namespace rpctest {
namespace {

class CodeLog : public RpcClientNotificatorListener
{
public:
    void OnNotificationReceived(std::uint32_t code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
        m_changed.notify_all();
    }
    void OnNotificationsReceived(const std::uint32_t* codes, std::size_t count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.insert(m_codes.end(), codes, codes + count);
        m_changed.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT, [&] { return m_codes.size() >= count; });
    }
    std::vector<std::uint32_t> Codes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint32_t> m_codes;
};

// Only counts: a flood at the speed of the wire would fill any record of its codes.
class CodeCount : public RpcClientNotificatorListener
{
public:
    void OnNotificationReceived(std::uint32_t) override { ++m_count; }
    void OnNotificationsReceived(const std::uint32_t*, std::size_t count) override { m_count += count; }
    std::size_t Count() const { return m_count.load(); }

private:
    std::atomic<std::size_t> m_count{0};
};

class RpcClientNotificatorTest : public RpcFixture
{
};

std::string Endpoint(int port)
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

TEST_F(RpcClientNotificatorTest, CodesAreTheFirstFourBytesLittleEndianAndComeInOrder)
{
    RpcTestPeer peer;
    CodeLog codes;
    RpcClientNotificator notificator("tcp://127.0.0.1:" + std::to_string(peer.GetPublisherPort()), &codes, &m_context,
                                     milliseconds(50));
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    peer.Publish(std::string("\x01\x00\x00\x00", 4));
    peer.Publish(std::string("\x04\x03\x02\x01\xFF\xFF\xFF\xFF", 8));
    peer.Publish(std::string("\x05", 1));
    peer.Publish(std::string("\xFF\xFF\xFF\xFF", 4));
    ASSERT_TRUE(codes.WaitFor(3));
    EXPECT_EQ((std::vector<std::uint32_t>{1u, 0x01020304u, 0xFFFFFFFFu}), codes.Codes());
    EXPECT_NE(-1, m_log.WaitFind("notification of 1 bytes ignored"));

    // A burst, more codes than are handed over at once, comes whole and in order.
    std::vector<std::uint32_t> sent = codes.Codes();
    for (std::uint32_t code = 1; code <= 700; ++code) {
        if (code == 300)
            peer.Publish(std::string("\x05", 1));  // ignored, the codes around it are not
        peer.Publish(std::string(reinterpret_cast<const char*>(&code), 4));
        sent.push_back(code);
    }
    ASSERT_TRUE(codes.WaitFor(sent.size()));
    EXPECT_EQ(sent, codes.Codes());
}

// A quiet publisher is asked whether it is still there before its silence ends the
// subscription: one that answers keeps it, one that answers nothing (a publisher gone
// without closing its connection) has it made anew after each silence.
TEST_F(RpcClientNotificatorTest, QuietPublisherThatAnswersItsPingsKeepsTheSubscription)
{
    RpcTestPeer answering;
    ZmtpRawPeer mute(ZmtpRawPeer::Role::Publisher, ZmtpRawPeer::Script(), 0, milliseconds(60000));
    CodeLog codes;
    CodeLog none;
    const milliseconds silence(300);
    RpcClientNotificator kept(Endpoint(answering.GetPublisherPort()), &codes, &m_context, milliseconds(50), silence);
    RpcClientNotificator renewed(mute.GetAddress(), &none, &m_context, milliseconds(50), silence);
    ASSERT_TRUE(mute.WaitForConnections(4, milliseconds(30000)));
    EXPECT_EQ(1u, answering.GetSubscriptionCount());
    answering.PublishCode(6);
    ASSERT_TRUE(codes.WaitFor(1));
    EXPECT_EQ(std::vector<std::uint32_t>{6u}, codes.Codes());
    EXPECT_EQ(-1, m_log.Find("connection closed"));
}

// A server that drops a peer whose pings go unanswered (ZeroMQ's heartbeats): the
// subscription answers them and keeps its connection, so that no code published in the
// meantime is lost.
TEST_F(RpcClientNotificatorTest, HeartbeatingPublisherKeepsTheSubscriptionAndEveryCode)
{
    RpcTestPeer::Options heartbeat;
    heartbeat.heartbeatInterval = 200;
    heartbeat.heartbeatTimeout = 600;
    RpcTestPeer peer(0, 0, 0, heartbeat);
    CodeLog codes;
    RpcClientNotificator notificator(Endpoint(peer.GetPublisherPort()), &codes, &m_context, milliseconds(50));
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    // Three seconds: the server would have dropped an unanswering peer several times.
    const std::size_t count = 300;
    peer.PublishPaced(2, 2, count, milliseconds(10));
    ASSERT_TRUE(peer.WaitForPaced(milliseconds(60000)));
    codes.WaitFor(count);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t code = 2; expected.size() < count; code += 2)
        expected.push_back(code);
    EXPECT_EQ(expected, codes.Codes());
    EXPECT_EQ(1u, peer.GetSubscriptionCount());
}

// A publisher that sends pings or notifications at the speed of the wire keeps the
// listening thread from its stop no longer than about one poll.
TEST_F(RpcClientNotificatorTest, FloodAtTheSpeedOfTheWireHoldsTheDestructorNoLongerThanAboutAPoll)
{
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"pings", ZmtpRawPeer::Ping(0, std::string())},
        {"notifications", ZmtpRawPeer::ShortFrame(0, EncodeCode(2))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Publisher, ZmtpRawPeer::Script{std::string(), row.second},
                         std::uint64_t(64) << 30, milliseconds(40000));
        CodeCount codes;
        std::unique_ptr<RpcClientNotificator> notificator(
            new RpcClientNotificator(peer.GetAddress(), &codes, &m_context, milliseconds(50)));
        ASSERT_TRUE(peer.WaitForSent(8u << 20, milliseconds(30000)));
        const auto start = std::chrono::steady_clock::now();
        notificator.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(5000));
    }
}

// A publisher that starts a message and never ends it, in frames of any size: a notification
// is one frame of a kilobyte at most, so the first frame's header ends the connection
// (the silence, long here, has no part in it). Nothing of it is handed on, and the next
// connection, to an honest publisher, brings codes again.
TEST_F(RpcClientNotificatorTest, EndlessNotificationEndsItsConnectionAtOnceAndCodesComeAgain)
{
    const std::vector<std::pair<const char*, std::size_t>> rows = {
        {"frames of 8 bytes", 8},
        {"frames of a kilobyte", 1024},
        {"frames one byte larger", 1025},
        {"frames of 64 KiB", 64 * 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Publisher, 256u << 20, milliseconds(90000), row.second, 1);
        CodeLog codes;
        RpcClientNotificator notificator(peer.GetAddress(), &codes, &m_context, milliseconds(50),
                                         milliseconds(600000));
        ASSERT_TRUE(peer.WaitForClosedByClient(1, milliseconds(60000)));
        // What the connection's buffers took before the client read the first header.
        EXPECT_LT(peer.Connections().front().bytesSent, 32u << 20);
        ASSERT_TRUE(codes.WaitFor(1));
        EXPECT_EQ(2u, codes.Codes().front());
    }
}

// A publisher that breaks every subscription at once, as soon as it is made: the
// subscription is made anew after a pause that grows, not again and again at once, and
// each time is one line. Once the publisher mends its ways, codes come again.
TEST_F(RpcClientNotificatorTest, SubscriptionBrokenAsSoonAsItIsMadeIsMadeAnewAfterAPause)
{
    RpcTestPeer peer;
    peer.PublishOnSubscribe({EncodeCode(2), EncodeCode(4)});
    CodeLog codes;
    RpcClientNotificator notificator(Endpoint(peer.GetPublisherPort()), &codes, &m_context, milliseconds(50));
    // Pauses of 0.1, 0.2, 0.4, 0.8 and 1 s make six subscriptions in three seconds at most;
    // at once, they are hundreds.
    const std::size_t most = 12;
    EXPECT_FALSE(peer.WaitForSubscriptions(most + 1, milliseconds(3000)));
    const std::size_t made = peer.GetSubscriptionCount();
    EXPECT_GE(made, 2u);
    int lines = 0;
    for (const std::string& line : m_log.Lines())
        lines += line.find("notification of several frames") != std::string::npos ? 1 : 0;
    EXPECT_LE(static_cast<std::size_t>(lines), made);

    peer.PublishOnSubscribe({});
    peer.PublishPaced(6, 0, 200, milliseconds(50));
    ASSERT_TRUE(codes.WaitFor(1));
    EXPECT_EQ(6u, codes.Codes().front());
}

// A publisher that floods messages too short to carry a code costs the log two lines for
// its connection, the first of them and their count, however many it sends.
TEST_F(RpcClientNotificatorTest, FloodOfEmptyNotificationsIsToldOnceWithItsCount)
{
    RpcTestPeer peer;
    CodeLog codes;
    const std::string endpoint = Endpoint(peer.GetPublisherPort());
    const std::size_t flood = 200000;
    {
        RpcClientNotificator notificator(endpoint, &codes, &m_context, milliseconds(50));
        ASSERT_TRUE(peer.WaitForSubscriptions(1));
        peer.PublishRepeated(std::string(), flood);
        peer.PublishCode(6);
        ASSERT_TRUE(codes.WaitFor(1));
    }
    EXPECT_EQ(std::vector<std::uint32_t>{6u}, codes.Codes());
    EXPECT_EQ(1u, peer.GetSubscriptionCount());
    std::vector<std::string> told;
    for (const std::string& line : m_log.Lines()) {
        if (line.find(endpoint + ": ") != std::string::npos && line.find("destroyed.") == std::string::npos)
            told.push_back(line);
    }
    ASSERT_EQ(2u, told.size());
    EXPECT_NE(std::string::npos, told[0].find("notification of 0 bytes ignored")) << told[0];
    EXPECT_NE(std::string::npos, told[1].find(": " + std::to_string(flood) + " notifications too short")) << told[1];
}

// No one listens at the endpoint yet: the listener tries again and again without a word,
// as a subscription waits for its publisher, and hears codes once the publisher is there.
TEST_F(RpcClientNotificatorTest, PublisherNotThereYetIsWaitedForWithoutAWord)
{
    int port = 0;
    {
        RpcTestPeer gone;
        port = gone.GetPublisherPort();
    }
    const std::string endpoint = Endpoint(port);
    CodeLog codes;
    RpcClientNotificator notificator(endpoint, &codes, &m_context, milliseconds(50));
    // Several tries, whose pauses start at a tenth of a second.
    EXPECT_EQ(-1, m_log.WaitFind(endpoint, 0, milliseconds(1500)));
    RpcTestPeer peer(0, port);
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    peer.PublishCode(6);
    ASSERT_TRUE(codes.WaitFor(1));
    EXPECT_EQ(std::vector<std::uint32_t>{6u}, codes.Codes());
    EXPECT_EQ(-1, m_log.Find(endpoint));
}

TEST_F(RpcClientNotificatorTest, RejectedEndpointNeitherSpinsNorBlocksDestruction)
{
    CodeLog codes;
    {
        RpcClientNotificator notificator("tcp://no-such-host-name.invalid:port", &codes, &m_context, milliseconds(50));
        const auto deadline = std::chrono::steady_clock::now() + milliseconds(700);
        while (std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(50));
    }
    // The pause doubles from 100 ms: a handful of attempts in 700 ms, not thousands.
    int errors = 0;
    for (const std::string& line : m_log.Lines())
        errors += line.find("ZMQ error:") != std::string::npos ? 1 : 0;
    EXPECT_GE(errors, 1);
    EXPECT_LE(errors, 6);
    EXPECT_NE(-1, m_log.WaitFind("tcp://no-such-host-name.invalid:port: destroyed."));
}

}  // namespace
}  // namespace rpctest
