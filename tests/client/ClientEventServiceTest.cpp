// The client event service with an RPC client: which endpoints it asks for
// their latest events, and what it makes of the events' JSON texts. Against
// the RPC test server on loopback; the recorder case against a simulated
// recorder added to a real recorder client.

#include "ClientEventService.h"
#include "RecorderSimulator.h"
#include "RpcClient.h"
#include "RpcTestSupport.h"
#include "RsClient.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <thread>

namespace rpctest {
namespace {

const char* const kEventRequest = "rpc.quorel.EventRequest";

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

class ClientEventServiceTest : public RpcFixture
{
protected:
    void SetUp() override
    {
        peer.HandleSession(COOKIE_A);
        peer.Handle(kEventRequest, [](const RpcTestPeer::Envelope&) {
            rpc::quorel::EventResponse response;
            for (const char* data : {"", "{\"kind\": \"motion\", /* kept */ \"channel\": 3}", "{not json"}) {
                rpc::quorel::Event* event = response.add_events();
                event->set_time(1);
                event->set_class_("camera");
                event->set_type("motion");
                event->set_active(true);
                event->set_data(data);
            }
            return RpcTestPeer::Reply::Of(response);
        });
        peer.Handle("rpc.quorel.ServerInfoRequest",
                    [](const RpcTestPeer::Envelope&) { return RpcTestPeer::Reply::Of(ServerInfo()); });
        session = MakeSession(peer.GetAddress());
        rpcClient->AddSession(peer.GetAddress(), session);
    }

    size_t EventRequests() const
    {
        const auto requests = peer.GetRequests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [](const RpcTestPeer::Envelope& e) { return e.name == kEventRequest; }));
    }

    // Waits, bounded, for the log line; answers how many lines hold it.
    size_t CountLines(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : m_log.Lines()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Sends a request after everything else and waits for its answer, so that
    // whatever was sent before has been answered.
    void Flush()
    {
        ReplyLog replies;
        session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("flush"));
        ASSERT_TRUE(replies.WaitFor(1));
    }

    RpcTestPeer peer;
    boost::shared_ptr<RpcClient> rpcClient = boost::make_shared<RpcClient>();
    boost::shared_ptr<RecordingSession> session;
};

TEST_F(ClientEventServiceTest, EventsAreAskedForAndOnlyTextThatIsNoJsonIsAnError)
{
    LogIn(*session);
    const auto service = boost::make_shared<ClientEventService>(rpcClient);
    service->notify(peer.GetAddress());
    ASSERT_TRUE(WaitUntil([&] { return CountLines("Wrong JSON object from event") > 0; }));
    Flush();
    EXPECT_EQ(EventRequests(), 1u);
    EXPECT_EQ(CountLines("Wrong JSON object from event"), 1u);
    EXPECT_EQ(CountLines("ERROR"), 1u);
    EXPECT_EQ(CountLines("Can't request latest events"), 0u);
}

TEST_F(ClientEventServiceTest, WithoutALoggedInSessionNothingIsSentAndAWarningIsLogged)
{
    const auto service = boost::make_shared<ClientEventService>(rpcClient);
    // Connected, not logged in.
    session->KeepAlive();
    ASSERT_TRUE(session->WaitForEvent("Connected"));
    service->notify(peer.GetAddress());
    // No session for the endpoint, and a session whose owner let it go.
    service->notify("tcp://127.0.0.1:1");
    {
        auto gone = MakeSession("tcp://127.0.0.1:2");
        rpcClient->AddSession("tcp://127.0.0.1:2", gone);
    }
    service->notify("tcp://127.0.0.1:2");
    Flush();
    EXPECT_EQ(EventRequests(), 0u);
    EXPECT_EQ(CountLines("WARN"), 3u);
    for (const std::string& endpoint : {peer.GetAddress(), std::string("tcp://127.0.0.1:1"), std::string("tcp://127.0.0.1:2")}) {
        EXPECT_EQ(CountLines("Can't request latest events to " + endpoint), 1u) << endpoint;
    }
}

TEST_F(ClientEventServiceTest, WithoutAnRpcClientNothingHappens)
{
    LogIn(*session);
    const size_t lines = m_log.Lines().size();
    const auto service = boost::make_shared<ClientEventService>();
    service->notify(peer.GetAddress());
    EXPECT_EQ(m_log.Lines().size(), lines);
    Flush();
    EXPECT_EQ(EventRequests(), 0u);
    EXPECT_EQ(CountLines("ClientEventService"), 0u);
}

TEST_F(ClientEventServiceTest, RecordersAreNeverAsked)
{
    recsim::RecorderSimulator sim(recsim::Config::Make(1, "operator", PASSWORD));
    ASSERT_TRUE(sim.Start());
    RsClient client;
    client.AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Recorder", "operator", PASSWORD, 0,
                                            CONNECTION_METHOD_IP));
    // The recorder's endpoint also names a logged-in management-server session.
    LogIn(*session);
    rpcClient->AddSession(sim.Endpoint(), session);
    const auto service = boost::make_shared<ClientEventService>(rpcClient, &client);
    const size_t warnings = CountLines("WARN");
    service->notify(sim.Endpoint());
    Flush();
    EXPECT_EQ(EventRequests(), 0u);
    EXPECT_EQ(CountLines("WARN"), warnings);
    EXPECT_EQ(CountLines("Can't request latest events"), 0u);
}

}  // namespace
}  // namespace rpctest
