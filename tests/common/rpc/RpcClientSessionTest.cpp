#include "RpcTestSupport.h"

#include "RpcClientMessenger.h"
#include "ZmqSupport.h"

#include <boost/make_shared.hpp>

#include <limits>
#include <thread>
#include <tuple>
#include <utility>

namespace rpctest {
namespace {

typedef std::vector<std::string> Events;

class RpcClientSessionTest : public RpcFixture
{
};

// Waits until the session has gone idle after the requests the peer has seen so far, then
// returns the hooks recorded since the last call.
Events TakeEvents(RecordingSession& session)
{
    EXPECT_TRUE(session.WaitForIdle());
    const Events events = session.Events();
    session.ClearEvents();
    return events;
}

TEST_F(RpcClientSessionTest, StepsRaiseTheirHooksInOrderOnTheEventThread)
{
    RpcTestPeer peer;
    const std::string address = peer.GetAddress("localhost");
    const std::string resolved = peer.GetAddress("127.0.0.1");
    const milliseconds holdOff(1500);
    auto session = MakeSession(address, milliseconds(3000), 0, holdOff);
    ReplyLog replies;
    peer.HandleSession(COOKIE_A);

    // Before resolution a login goes nowhere.
    session->Login("operator", PASSWORD);
    session->KeepAlive();
    ASSERT_TRUE(session->WaitForEvent("Connected"));
    EXPECT_EQ((Events{"Resolved:" + resolved, "Connected"}), TakeEvents(*session));
    ASSERT_TRUE(peer.WaitForRequests(1));
    EXPECT_EQ("rpc.session.KeepAliveRequest", peer.GetRequests()[0].name);
    EXPECT_FALSE(peer.GetRequests()[0].hasCookie);

    // Login: the configured address, no second user for an empty second name.
    peer.HandleSession(COOKIE_A);
    session->Login("operator", PASSWORD, "", "second-password");
    ASSERT_TRUE(session->WaitForEvent("Authenticated"));
    EXPECT_EQ((Events{"Authenticated"}), TakeEvents(*session));
    {
        rpc::session::AuthRequest auth;
        ASSERT_TRUE(auth.ParseFromString(peer.GetRequests().back().data));
        EXPECT_EQ(address, auth.endpoint());
        EXPECT_EQ("operator", auth.username());
        EXPECT_EQ(PASSWORD, auth.password());
        EXPECT_FALSE(auth.has_username_second());
        EXPECT_FALSE(auth.has_password_second());
    }
    EXPECT_TRUE(session->IsAuthenticated());

    // Later requests carry the cookie; codes come from the announced port.
    peer.Handle("rpc.quorel.ServerInfoRequest", [](const RpcTestPeer::Envelope&) {
        return RpcTestPeer::Reply::Of(ServerInfo());
    });
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("info"));
    ASSERT_TRUE(replies.WaitFor(1));
    EXPECT_TRUE(peer.GetRequests().back().hasCookie);
    EXPECT_EQ(COOKIE_A, peer.GetRequests().back().cookie);
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    peer.PublishCode(2);
    ASSERT_TRUE(session->WaitForEvent("Notification:2"));
    EXPECT_EQ((Events{"Notification:2"}), TakeEvents(*session));
    // A burst, more codes than are handed over at once, comes whole and in order.
    Events burst;
    for (std::uint32_t code = 4; code <= 1200; code += 2) {
        peer.PublishCode(code);
        burst.push_back("Notification:" + std::to_string(code));
    }
    ASSERT_TRUE(session->WaitForEvent("Notification:1200"));
    EXPECT_EQ(burst, TakeEvents(*session));

    // A second success replaces the login and its listener.
    session->Login("operator", PASSWORD);
    ASSERT_TRUE(session->WaitForEvent("Authenticated"));
    EXPECT_EQ((Events{"LoggedOut", "Authenticated"}), TakeEvents(*session));
    ASSERT_TRUE(peer.WaitForSubscriptions(2));

    // Refusals: failed while logged in, then needed while connected.
    peer.Handle("rpc.session.AuthRequest",
                [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(rpc::session::AuthFailedResponse()); });
    session->Login("operator", "wrong");
    ASSERT_TRUE(session->WaitForEvent("AuthRejected:1"));
    EXPECT_EQ((Events{"LoggedOut", "AuthRejected:1"}), TakeEvents(*session));
    peer.Handle("rpc.session.AuthRequest",
                [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(rpc::session::AuthNeededResponse()); });
    session->Login("operator", "wrong");
    ASSERT_TRUE(session->WaitForEvent("AuthRejected:0"));
    EXPECT_EQ((Events{"AuthRejected:0"}), TakeEvents(*session));

    // Code 3: the server restarts; replies are swallowed until the hold-off is over.
    peer.HandleSession(COOKIE_B);
    const std::size_t subscriptions = peer.GetSubscriptionCount();
    session->Login("operator", PASSWORD);
    ASSERT_TRUE(session->WaitForEvent("Authenticated"));
    TakeEvents(*session);
    ASSERT_TRUE(peer.WaitForSubscriptions(subscriptions + 1));
    peer.PublishCode(3);
    ASSERT_TRUE(session->WaitForEvent("Disconnected"));
    const auto holdOffStart = std::chrono::steady_clock::now();
    EXPECT_EQ((Events{"Notification:3", "LoggedOut", "Disconnected"}), TakeEvents(*session));
    const std::size_t before = peer.GetRequests().size();
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("swallowed"));
    session->KeepAlive();
    ASSERT_TRUE(peer.WaitForRequests(before + 2));
    const Events during = TakeEvents(*session);
    // On a machine too slow to answer within the hold-off nothing is left to check here.
    const bool inTime = std::chrono::steady_clock::now() - holdOffStart < holdOff;
    if (inTime) {
        EXPECT_EQ(Events{}, during);
    }
    std::this_thread::sleep_until(holdOffStart + holdOff + milliseconds(50));
    session->KeepAlive();
    ASSERT_TRUE(session->WaitForEvent("Connected"));
    EXPECT_EQ((Events{"Connected"}), TakeEvents(*session));
    if (inTime) {
        EXPECT_EQ((std::vector<std::string>{"info:rpc.quorel.ServerInfoResponse"}), replies.Entries());
    }
    const std::size_t repliesSoFar = replies.Entries().size();

    // Connected, not logged in: the server information passes quietly, anything else with
    // the state line; both reach their callbacks.
    peer.Handle("rpc.quorel.ServerUpdateRequest",
                [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(rpc::quorel::SuccessResponse()); });
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("info2"));
    ASSERT_TRUE(replies.WaitFor(repliesSoFar + 1));
    EXPECT_EQ(-1, m_log.Find("Wrong state"));
    session->SendRequest(rpc::quorel::ServerUpdateRequest(), replies.Callback("update"));
    ASSERT_TRUE(replies.WaitFor(repliesSoFar + 2));
    EXPECT_NE(-1, m_log.WaitFind(address + ": Wrong state: 2, rpc.quorel.SuccessResponse"));

    // Remove while logged in: the logout still goes out, its reply is swallowed.
    session->Login("operator", PASSWORD);
    ASSERT_TRUE(session->WaitForEvent("Authenticated"));
    TakeEvents(*session);
    const std::size_t beforeRemove = peer.GetRequests().size();
    session->Remove();
    ASSERT_TRUE(peer.WaitForRequests(beforeRemove + 1));
    EXPECT_EQ("rpc.session.LogoutRequest", peer.GetRequests().back().name);
    EXPECT_EQ((Events{"LoggedOut", "Disconnected"}), TakeEvents(*session));
    EXPECT_EQ(RpcClientSessionAbstract::STATE_REMOVED, session->GetState());

    const std::string eventThread = address + " event queue";
    EXPECT_EQ((std::vector<std::string>{eventThread}), session->HookThreads());
    for (const std::string& thread : replies.Threads())
        EXPECT_EQ(eventThread, thread);
    EXPECT_EQ(repliesSoFar + 2, replies.Entries().size());
}

TEST_F(RpcClientSessionTest, MalformedAddressIsRefusedAtConstruction)
{
    for (const char* address : {"", "tcp://", "tcp://host", "tcp://host:", "tcp://:5555", "udp://host:5555",
                                "tcp://host:0", "tcp://host:65536", "tcp://host:12a", "host:5555"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(MakeSession(address), std::invalid_argument);
    }
}

TEST_F(RpcClientSessionTest, NotificationPortOutOfRangeKeepsTheLogin)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    peer.Handle("rpc.session.AuthRequest", [](const RpcTestPeer::Envelope&) { return AuthSuccess(70000, COOKIE_A); });
    auto session = MakeSession(peer.GetAddress());
    LogIn(*session);
    EXPECT_TRUE(session->IsAuthenticated());
    EXPECT_NE(-1, m_log.WaitFind("notification port out of range: 70000"));
}

class RecordingListener : public RpcClientMessengerListener
{
public:
    void OnMessengerBusy() override { Note(m_busy); }
    void OnMessengerIdle() override { Note(m_idle); }
    void OnMessengerError() override { Note(m_errors); }
    void OnMessengerTimeout() override { Note(m_timeouts); }

    bool WaitForIdle(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT, [&] { return m_idle >= count; });
    }
    int busy() const { std::lock_guard<std::mutex> lock(m_mutex); return m_busy; }
    int idle() const { std::lock_guard<std::mutex> lock(m_mutex); return m_idle; }
    int errors() const { std::lock_guard<std::mutex> lock(m_mutex); return m_errors; }
    int timeouts() const { std::lock_guard<std::mutex> lock(m_mutex); return m_timeouts; }

private:
    void Note(int& counter)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_busy = 0, m_idle = 0, m_errors = 0, m_timeouts = 0;
};

TEST_F(RpcClientSessionTest, QueueLimitAndClearDropWithALineEndThroughTheCallbackAndStillEndIdle)
{
    RpcTestPeer peer;
    peer.Handle("rpc.quorel.ServerInfoRequest",
                [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(ServerInfo()).Held(); });
    RecordingListener listener;
    ReplyLog replies;
    {
        RpcClientMessenger messenger(peer.GetAddress(), milliseconds(3000), 2, &listener, &m_context);
        auto send = [&](const google::protobuf::Message& request, const std::string& tag) {
            messenger.Send(boost::make_shared<RpcClientMessenger::Message>(request, replies.Callback(tag)));
        };
        send(rpc::quorel::ServerInfoRequest(), "in flight");
        ASSERT_TRUE(peer.WaitForRequests(1));
        send(rpc::quorel::HardwareInfoRequest(), "waiting 1");
        send(rpc::quorel::ArchiveInfoRequest(), "waiting 2");
        send(rpc::quorel::ChannelInfoRequest(), "over the limit");
        EXPECT_NE(-1, m_log.WaitFind("rpc.quorel.ChannelInfoRequest: dropped, queue full"));
        messenger.Clear();
        EXPECT_NE(-1, m_log.WaitFind("rpc.quorel.HardwareInfoRequest: dropped, cleared"));
        EXPECT_NE(-1, m_log.WaitFind("rpc.quorel.ArchiveInfoRequest: dropped, cleared"));
        peer.ReleaseHeld();
        ASSERT_TRUE(listener.WaitForIdle(1));
        // Each dropped request ends once, through its callback, without a reply.
        EXPECT_EQ((std::vector<std::string>{"over the limit:null", "waiting 1:null", "waiting 2:null",
                                            "in flight:rpc.quorel.ServerInfoResponse"}),
                  replies.Entries());
        EXPECT_EQ(1u, peer.GetRequests().size());
        EXPECT_EQ(1, listener.busy());
    }
    EXPECT_EQ(1, listener.idle());
}

TEST_F(RpcClientSessionTest, RequestTimeoutsWaitWholeMilliseconds)
{
    using std::chrono::microseconds;
    const std::vector<std::pair<microseconds, int>> rows = {
        {microseconds(999), 0},     {microseconds(0), 0},       {microseconds(-5000), 0},
        {microseconds(1000), 1},    {microseconds(1999), 1},    {microseconds(3000000), 3000},
        {std::chrono::hours(24 * 365 * 100), std::numeric_limits<int>::max()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first.count());
        EXPECT_EQ(row.second, rpcsupport::WaitMs(row.first));
    }
}

TEST_F(RpcClientSessionTest, RequestTimeoutBelowOneMillisecondTakesNoReplyThatIsNotThereYet)
{
    RpcTestPeer peer;
    peer.Handle("rpc.quorel.ServerInfoRequest",
                [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(ServerInfo()); });
    RecordingListener listener;
    ReplyLog replies;
    {
        RpcClientMessenger messenger(peer.GetAddress(), std::chrono::microseconds(999), 0, &listener, &m_context);
        messenger.Send(boost::make_shared<RpcClientMessenger::Message>(rpc::quorel::ServerInfoRequest(),
                                                                       replies.Callback("info")));
        ASSERT_TRUE(listener.WaitForIdle(1));
    }
    EXPECT_EQ(1, listener.timeouts());
    EXPECT_EQ(0, listener.errors());
    EXPECT_NE(-1, m_log.Find("rpc.quorel.ServerInfoRequest: ZMQ poll timeout"));
    EXPECT_EQ((std::vector<std::string>{"info:null"}), replies.Entries());
}

TEST_F(RpcClientSessionTest, LastReferenceDroppedInItsOwnReplyHandlerEndsTheSession)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    peer.Handle("rpc.quorel.ArchiveInfoRequest", [](const RpcTestPeer::Envelope&) {
        return RpcTestPeer::Reply::Of(rpc::quorel::ArchiveInfoResponse());
    });
    RpcClientSessionPtr owner;
    {
        boost::shared_ptr<RecordingSession> session = MakeSession(peer.GetAddress());
        LogIn(*session);
        owner = session;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool handled = false;
    SendSessionRequest(owner, rpc::quorel::ArchiveInfoRequest(),
                       [&](const RpcClientSessionPtr&, const RpcClientSessionAbstract::ReplyPtr&) {
                           owner.reset();  // the handler's own reference is the last one now
                           std::lock_guard<std::mutex> lock(mutex);
                           handled = true;
                           done.notify_all();
                       });
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, WAIT, [&] { return handled; }));
    lock.unlock();
    // The session logs its end from the event thread once the handler has returned.
    EXPECT_NE(-1, m_log.WaitFind(peer.GetAddress() + ": destroyed."));
}

// An idle session probes its server now and then; answered probes change nothing, and
// they are no requests of the owner's (no busy, no idle).
TEST_F(RpcClientSessionTest, AnsweredIdleProbesKeepTheSessionAsItWas)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    auto session = MakeSession(peer.GetAddress(), milliseconds(3000), 0, milliseconds(10000), milliseconds(100));
    LogIn(*session);
    ASSERT_TRUE(session->WaitForIdle());
    session->ClearEvents();
    const int busy = session->BusyCount();
    const std::size_t before = peer.GetRequests().size();
    ASSERT_TRUE(peer.WaitForRequests(before + 3));
    const std::vector<RpcTestPeer::Envelope> requests = peer.GetRequests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        EXPECT_EQ("rpc.session.KeepAliveRequest", requests[i].name);
        EXPECT_EQ(COOKIE_A, requests[i].cookie);
    }
    EXPECT_EQ(busy, session->BusyCount());
    EXPECT_TRUE(session->IsAuthenticated());
    EXPECT_TRUE(session->Events().empty());
}

// The idle probe never holds up a request: a keep-alive answered only after the time-out
// costs the request queued behind it nothing, and the late answer goes nowhere.
TEST_F(RpcClientSessionTest, AKeepAliveAnsweredLateHoldsUpNoRequest)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    peer.Handle("rpc.quorel.ServerInfoRequest",
                [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(ServerInfo()); });
    auto session = MakeSession(peer.GetAddress(), milliseconds(3000), 0, milliseconds(10000), milliseconds(100));
    LogIn(*session);
    ASSERT_TRUE(session->WaitForIdle());
    session->ClearEvents();
    // The server answers its keep-alives only when the test says so.
    peer.Handle("rpc.session.KeepAliveRequest", [](const RpcTestPeer::Envelope&) {
        return RpcTestPeer::Reply::Of(rpc::session::KeepAliveResponse()).Held();
    });
    const std::size_t before = peer.GetRequests().size();
    ASSERT_TRUE(peer.WaitForRequests(before + 1));
    ASSERT_EQ("rpc.session.KeepAliveRequest", peer.GetRequests().back().name);
    ReplyLog replies;
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("call"));
    ASSERT_TRUE(replies.WaitFor(1));
    EXPECT_EQ((std::vector<std::string>{"call:rpc.quorel.ServerInfoResponse"}), replies.Entries());
    // The late answers come now, after the request's own.
    peer.HandleSession(COOKIE_A);
    peer.ReleaseHeld();
    ReplyLog next;
    session->SendRequest(rpc::quorel::ServerInfoRequest(), next.Callback("next"));
    ASSERT_TRUE(next.WaitFor(1));
    EXPECT_EQ((std::vector<std::string>{"next:rpc.quorel.ServerInfoResponse"}), next.Entries());
    EXPECT_TRUE(session->IsAuthenticated());
    EXPECT_TRUE(session->Events().empty());
    EXPECT_EQ(-1, m_log.Find("ZMQ poll timeout"));
    EXPECT_EQ(1u, replies.Entries().size());
}

// A server that drops a peer whose pings go unanswered (ZeroMQ's heartbeats) keeps the
// session's connection through an answer that takes longer than it gives a ping, and
// through an idle spell until the next probe.
TEST_F(RpcClientSessionTest, HeartbeatingServerKeepsTheConnectionThroughASlowAnswerAndIdleness)
{
    RpcTestPeer::Options heartbeat;
    heartbeat.heartbeatInterval = 200;
    heartbeat.heartbeatTimeout = 600;
    RpcTestPeer peer(0, 0, 0, heartbeat);
    peer.HandleSession(COOKIE_A);
    peer.Handle("rpc.quorel.ServerInfoRequest", [](const RpcTestPeer::Envelope&) {
        // A server that takes its time.
        std::this_thread::sleep_for(milliseconds(1500));
        return RpcTestPeer::Reply::Of(ServerInfo());
    });
    auto session = MakeSession(peer.GetAddress(), milliseconds(20000), 0, milliseconds(10000), milliseconds(1500));
    LogIn(*session);
    ASSERT_TRUE(session->WaitForIdle());
    session->ClearEvents();
    ReplyLog replies;
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("slow"));
    ASSERT_TRUE(replies.WaitFor(1, milliseconds(30000)));
    EXPECT_EQ((std::vector<std::string>{"slow:rpc.quorel.ServerInfoResponse"}), replies.Entries());
    const std::size_t before = peer.GetRequests().size();
    ASSERT_TRUE(peer.WaitForRequests(before + 1, milliseconds(30000)));
    EXPECT_EQ("rpc.session.KeepAliveRequest", peer.GetRequests().back().name);
    EXPECT_EQ(1u, peer.GetRouterConnectionCount());
    EXPECT_TRUE(session->IsAuthenticated());
    EXPECT_TRUE(session->Events().empty());
}

// A server whose heartbeats give each ping only a few tens of milliseconds for its answer
// keeps the one connection of an idle session, as it keeps a ZeroMQ DEALER's: each ping
// is answered as it comes, not at the next look round.
TEST_F(RpcClientSessionTest, HeartbeatsOfAFewTensOfMillisecondsKeepTheIdleSessionsConnection)
{
    const std::vector<std::tuple<const char*, int, int>> rows = {
        {"a ping every 30 ms, 60 ms for its answer", 30, 60},
        {"a ping every 50 ms, 80 ms for its answer", 50, 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::get<0>(row));
        RpcTestPeer::Options heartbeat;
        heartbeat.heartbeatInterval = std::get<1>(row);
        heartbeat.heartbeatTimeout = std::get<2>(row);
        RpcTestPeer peer(0, 0, 0, heartbeat);
        peer.HandleSession(COOKIE_A);
        // No probe of its own in the idle spell.
        auto session = MakeSession(peer.GetAddress(), milliseconds(3000), 0, milliseconds(10000), milliseconds(60000));
        session->KeepAlive();
        ASSERT_TRUE(session->WaitForEvent("Connected"));
        ASSERT_TRUE(session->WaitForIdle());
        // Dozens of pings: the server drops the connection at the first answered too late.
        EXPECT_FALSE(peer.WaitForRouterDisconnects(1, milliseconds(3000)));
        const std::size_t before = peer.GetRequests().size();
        session->KeepAlive();
        ASSERT_TRUE(peer.WaitForRequests(before + 1));
        ASSERT_TRUE(session->WaitForIdle());
        EXPECT_EQ(1u, peer.GetRouterConnectionCount());
        EXPECT_EQ(0u, peer.GetRouterDisconnectCount());
        EXPECT_EQ((Events{"Resolved:" + peer.GetAddress(), "Connected"}), session->Events());
    }
}

// A request that no messenger can carry still ends through its callback, once.
TEST_F(RpcClientSessionTest, ARequestOfAnUnresolvedSessionEndsThroughItsCallback)
{
    RpcTestPeer peer;
    auto session = MakeSession(peer.GetAddress());
    ReplyLog replies;
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("unresolved"));
    ASSERT_TRUE(replies.WaitFor(1));
    EXPECT_EQ((std::vector<std::string>{"unresolved:null"}), replies.Entries());
    EXPECT_TRUE(peer.GetRequests().empty());
}

TEST_F(RpcClientSessionTest, IdleSessionIsDestroyedWithoutWaitingForever)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    auto session = MakeSession(peer.GetAddress());
    LogIn(*session);
    session.reset();  // the notificator and the messenger are idle; a hang fails the test by its timeout
    EXPECT_NE(-1, m_log.WaitFind(peer.GetAddress() + ": destroyed."));
}

}  // namespace
}  // namespace rpctest
