/*
 * Drives archive commands through an ArchiveProxy over a client session and checks both ends of
 * the trip. The requests are read at the RpcTestPeer that answers them; the replies are read in a
 * recording client context, which keeps the session and, through its ReplyLog, the message name
 * and thread. The fixture owns that context and hands its address to each session it makes. The
 * peer's handlers are set before the session connects, and a test waits for a reply before it
 * reads what the peer received, since requests and replies travel on other threads.
 */
#include "ArchiveProxy.h"

#include "QuorelClientContext.h"
#include "RpcTestSupport.h"

#include <boost/uuid/uuid.hpp>

#include <algorithm>

namespace rpctest {
namespace {

// Replies as the session's client context receives them, with their thread and session.
class RecordingContext : public QuorelClientContext
{
public:
    // The session is stored before the reply is recorded. A test that waits on replies can
    // therefore read Sessions() straight away and find an entry for each reply it waited for.
    void ProcessReply(const boost::shared_ptr<RpcClientSession>& session,
                      const boost::shared_ptr<google::protobuf::Message>& reply) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only the raw pointer is kept: it serves for comparison and does not prolong the
            // session's life.
            m_sessions.push_back(session.get());
        }
        m_record(reply);
    }
    std::vector<const RpcClientSession*> Sessions() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sessions;
    }

    ReplyLog replies;

private:
    // Built from replies, so it must stay declared after it. The text "context" becomes the prefix
    // of the entries, as in "context:rpc.quorel.SuccessResponse".
    RpcClientSessionAbstract::Callback m_record = replies.Callback("context");
    mutable std::mutex m_mutex;
    std::vector<const RpcClientSession*> m_sessions;
};

boost::uuids::uuid ArchiveId()
{
    boost::uuids::uuid id;
    // The bytes run from A0 to AF, each different, so a shortened or reordered id would not
    // compare equal.
    for (std::size_t i = 0; i < id.size(); ++i)
        id.data[i] = static_cast<std::uint8_t>(0xA0 + i);
    return id;
}

class ArchiveProxyTest : public RpcFixture
{
protected:
    boost::shared_ptr<RecordingSession> MakeContextSession(const std::string& address)
    {
        return boost::make_shared<RecordingSession>(address, milliseconds(3000), 0, &m_context, &m_clientContext,
                                                    milliseconds(10000), milliseconds(50));
    }

    void AnswerArchiveRequests(RpcTestPeer& peer)
    {
        peer.HandleSession(COOKIE_A);
        for (const char* type : {"rpc.quorel.ArchiveUnmountRequest", "rpc.quorel.ArchiveRemountRequest"}) {
            peer.Handle(type, [](const RpcTestPeer::Envelope&) {
                return RpcTestPeer::Reply::Of(rpc::quorel::SuccessResponse());
            });
        }
    }

    std::vector<RpcTestPeer::Envelope> ArchiveRequests(const RpcTestPeer& peer) const
    {
        std::vector<RpcTestPeer::Envelope> requests = peer.GetRequests();
        requests.erase(std::remove_if(requests.begin(), requests.end(),
                                      [](const RpcTestPeer::Envelope& e) {
                                          // 18 is the length of "rpc.quorel.Archive", so the
                                          // session's own requests, such as those of the login,
                                          // drop out and the archive commands keep their order.
                                          return e.name.compare(0, 18, "rpc.quorel.Archive") != 0;
                                      }),
                       requests.end());
        return requests;
    }

    RecordingContext m_clientContext;
};

TEST_F(ArchiveProxyTest, CommandsCarryTheIdAndTheRepliesReachTheContextOnTheEventThread)
{
    RpcTestPeer peer;
    AnswerArchiveRequests(peer);
    auto session = MakeContextSession(peer.GetAddress());
    LogIn(*session);
    ArchiveProxy proxy(session, ArchiveId());
    proxy.Unmount();
    proxy.Remount();
    proxy.Remount();
    // Three replies mean that the peer has taken the three requests, so its list can be read
    // without another wait.
    ASSERT_TRUE(m_clientContext.replies.WaitFor(3));

    const std::vector<RpcTestPeer::Envelope> requests = ArchiveRequests(peer);
    ASSERT_EQ(3u, requests.size());
    const std::vector<std::string> names = {"rpc.quorel.ArchiveUnmountRequest", "rpc.quorel.ArchiveRemountRequest",
                                            "rpc.quorel.ArchiveRemountRequest"};
    const boost::uuids::uuid id = ArchiveId();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(names[i], requests[i].name);
        rpc::quorel::ArchiveRemountRequest parsed;  // the same wire form as the unmount request
        ASSERT_TRUE(parsed.ParseFromString(requests[i].data));
        // The id travels as its 16 raw bytes, not as its text form.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(id.data), 16), parsed.id());
    }
    EXPECT_EQ(std::vector<std::string>(3, "context:rpc.quorel.SuccessResponse"), m_clientContext.replies.Entries());
    // The replies arrive on the session's event queue thread, not on the thread that called the
    // proxy.
    EXPECT_EQ(std::vector<std::string>(3, peer.GetAddress() + " event queue"), m_clientContext.replies.Threads());
    EXPECT_EQ(std::vector<const RpcClientSession*>(3, session.get()), m_clientContext.Sessions());
}

TEST_F(ArchiveProxyTest, NotLoggedInSendsNothing)
{
    RpcTestPeer peer;
    AnswerArchiveRequests(peer);
    auto session = MakeContextSession(peer.GetAddress());
    // Connects without logging in, the state in which the commands must stay unsent.
    session->KeepAlive();
    ASSERT_TRUE(session->WaitForEvent("Connected"));
    ArchiveProxy proxy(session, ArchiveId());
    proxy.Unmount();
    proxy.Remount();
    // A request sent after the commands is answered only after them, had they gone out.
    ReplyLog replies;
    peer.Handle("rpc.quorel.ServerInfoRequest",
                [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(ServerInfo()); });
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("after"));
    ASSERT_TRUE(replies.WaitFor(1));
    EXPECT_TRUE(ArchiveRequests(peer).empty());
    EXPECT_TRUE(m_clientContext.replies.Entries().empty());
}

TEST_F(ArchiveProxyTest, GoneSessionSendsAndLogsNothing)
{
    RpcTestPeer peer;
    AnswerArchiveRequests(peer);
    boost::weak_ptr<RpcClientSession> weak;
    {
        auto session = MakeContextSession(peer.GetAddress());
        LogIn(*session);
        weak = session;
    }
    // Both counts are taken once the session is gone, so the lines and requests of its login and
    // its end are not charged to the proxy.
    const std::size_t linesBefore = m_log.Lines().size();
    const std::size_t requestsBefore = peer.GetRequests().size();
    ArchiveProxy proxy(weak, ArchiveId());
    proxy.Unmount();
    proxy.Remount();
    EXPECT_EQ(linesBefore, m_log.Lines().size());
    EXPECT_EQ(requestsBefore, peer.GetRequests().size());
    EXPECT_TRUE(m_clientContext.replies.Entries().empty());
}

}  // namespace
}  // namespace rpctest
