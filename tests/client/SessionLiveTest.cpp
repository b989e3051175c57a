// Sessions against a simulated recorder on loopback: the road from the network
// library's messages to the listener, with the login completed by the test the
// way the client completes it, PTZ through the server proxy, and teardown.

#include "LogCapture.h"
#include "RecorderSimulator.h"
#include "RecordingListener.h"
#include "RsClientInterface.h"
#include "RsClientSession.h"
#include "RsNetLibrary.h"
#include "RsNetTestSupport.h"
#include "RsServerProxy.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

const char* const kLogin = "operator";
// Unlikely to turn up in a log by chance, so finding it there means the password itself was
// written.
const char* const kPassword = "Xq7-very-secret-Zr";
// For states that no callback announces.
using rsnettest::WaitUntil;

// The part of the client's login completion the session tests need: the device
// information and one channel record per channel of the recorder.
void CompleteLogin(const boost::shared_ptr<RsClientSession>& session)
{
    auto sessionContext = boost::make_shared<RsClientContext::SessionContext>();
    // Without the device information no session context is installed, and the session keeps
    // looking logged out to the tests.
    if (RSNetGetDevInfo(session->GetConnection(), sessionContext->deviceInfo, RsClientContext::kDeviceInfoSize) == 0) {
        return;
    }
    // The text field starts at byte 80 and the read is bounded to 86 bytes, so it ends before byte
    // 166, which holds the channel count.
    const std::string mac = ReadBoundedText(sessionContext->deviceInfo + 80, 86);
    const boost::uuids::uuid serverId = MakeServerId(mac);
    // Channel numbers count from zero: a recorder with 4 channels gives the indexes 0 to 3.
    for (int n = 0; n < sessionContext->deviceInfo[166]; ++n) {
        ChannelContext channel;
        channel.info.endpoint = session->GetEndpoint();
        // The id follows from the server id and the number alone, so a test can build the same id
        // again to address a channel.
        channel.info.id = MakeChannelId(serverId, n);
        channel.info.chan.set_index(static_cast<uint32_t>(n));
        sessionContext->channels[channel.info.id] = channel;
    }
    const boost::shared_ptr<RsClientContext> context = session->GetContext();
    // The context is filled first and then put in place under the lock together with the server id
    // and the login state, so a reader that takes the lock sees none of it or the whole.
    context->RunLocked([&](RsClientContext& c) {
        c.sessionContext = sessionContext;
        c.serverInfo.id = serverId;
        c.serverInfo.stateAuthentication = AUTHENTICATION_STATE_LOGGEDIN;
    });
}

// The network library is started once for the suite, while each test gets its own simulated
// recorder with 4 channels. Sessions are opened through Open, or entered in opened by hand, so
// that TearDown can wait for them.
class LiveSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(RSNetInit(), 0);
        // Fields not set below stay zero.
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        timing.searchWindowMs = 150;
        RSNetSetTiming(&timing);
    }
    static void TearDownTestSuite() { RSNetRelease(); }

    void SetUp() override
    {
        recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
        sim.reset(new recsim::RecorderSimulator(config));
        ASSERT_TRUE(sim->Start());
        // Set before a test opens a session, because the login can be answered as soon as the
        // connection starts.
        listener.onLogin = CompleteLogin;
    }

    // A callback in flight keeps its session alive after the test dropped it, and
    // a listener must outlive its sessions: wait until every session is gone.
    void TearDown() override
    {
        // The test's own shared pointers are gone by now, so a session still alive here is held by
        // something else, such as a callback that has not returned.
        EXPECT_TRUE(WaitUntil([&] {
            for (const auto& session : opened) {
                if (!session.expired()) {
                    return false;
                }
            }
            return true;
        }));
    }

    RecordingListener& NewListener()
    {
        // Sessions keep the address of their listener, and a deque leaves its elements where they
        // are when it grows at the end; a vector could move them.
        extraListeners.emplace_back();
        return extraListeners.back();
    }

    boost::shared_ptr<RsClientSession> Open(RecordingListener& to)
    {
        const ServerConnectionInfoEx info("127.0.0.1", sim->Port(), "", "", "Simulated", kLogin, kPassword, 0,
                                          CONNECTION_METHOD_IP);
        auto session = boost::make_shared<RsClientSession>(info, true, &to);
        // A handle of 0 means the start failed, so tests that expect a failure build their session
        // themselves.
        EXPECT_NE(session->Connect(), 0u);
        // Only a weak pointer is kept: the test decides when the session goes, and TearDown merely
        // checks that it went.
        opened.push_back(session);
        return session;
    }

    std::vector<std::string> NamesAfter(const std::string& first)
    {
        const std::vector<std::string> names = listener.Names();
        // The result includes the named call itself and is empty if that call was never heard.
        const auto at = std::find(names.begin(), names.end(), first);
        return at == names.end() ? std::vector<std::string>() : std::vector<std::string>(at, names.end());
    }

    LogCapture log;
    std::unique_ptr<recsim::RecorderSimulator> sim;
    RecordingListener listener;
    std::deque<RecordingListener> extraListeners;
    std::vector<boost::weak_ptr<RsClientSession>> opened;
};

}  // namespace

TEST_F(LiveSession, LogsInWithoutEverWritingThePassword)
{
    const auto session = Open(listener);
    ASSERT_TRUE(listener.WaitForName("OnLogin"));
    const std::vector<std::string> names = listener.Names();
    // Stops the test before the two names are read by index.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "OnConnected");
    EXPECT_EQ(names[1], "OnLogin");
    // Holds right after the wait only because the listener runs onLogin, and with it
    // CompleteLogin, before WaitForName sees the name.
    EXPECT_TRUE(session->GetSessionContext());
    EXPECT_EQ(session->GetDeviceType(), DEV_NVR);
    EXPECT_EQ(session->GetSessionContext()->channels.size(), 4u);

    const std::string endpoint = sim->Endpoint();
    EXPECT_GE(log.Find("[INFO] RsClientSession: " + endpoint + ": RSNetMsgConnectSuccess"), 0) << log.Text();
    EXPECT_GE(log.Find("[INFO] RsClientSession: " + endpoint + ": RSNetMsgLoginSuccess"), 0);
    // Searches the whole log, not only the session's lines.
    EXPECT_EQ(log.Text().find(kPassword), std::string::npos) << log.Text();
}

TEST_F(LiveSession, ALoginAnsweredBeforeTheStartReturnedSeesTheConnection)
{
    // The start call keeps the handle back until the login answer has been
    // handled, as a busy caller might. A session that waits for its handle holds
    // that answer back itself, and the start gives up after its hold.
    struct Release {
        // The hold sits in the one library instance that the tests share, so it is lifted even
        // when an ASSERT leaves the test early.
        ~Release() { RsNetLibrary::Instance().HoldStartUntilCode(0, 0); }
    } release;
    RsNetLibrary::Instance().HoldStartUntilCode(RSNetMsgLoginSuccess, 3000);

    // The callback writes these two results on a library thread while the test reads them on its
    // own, hence the mutex.
    std::mutex mutex;
    RSNetConnHandle seen = 0;
    bool readable = false;
    RecordingListener& racing = NewListener();
    racing.onLogin = [&](const boost::shared_ptr<RsClientSession>& session) {
        uint8_t deviceInfo[RsClientContext::kDeviceInfoSize];
        // A handle that is merely non-zero would not be enough: asking for the device information
        // shows that the library accepts it while the login callback is still running.
        const bool read = RSNetGetDevInfo(session->GetConnection(), deviceInfo, sizeof deviceInfo) != 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = session->GetConnection();
            readable = read;
        }
        CompleteLogin(session);
    };
    const auto session = Open(racing);
    ASSERT_TRUE(racing.WaitForName("OnLogin"));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_NE(seen, 0u);
    // The handle seen inside the callback must be the same one the session holds once Connect has
    // returned.
    EXPECT_EQ(seen, session->GetConnection());
    EXPECT_TRUE(readable);
    EXPECT_TRUE(session->GetSessionContext());
}

TEST_F(LiveSession, AlarmsStatusAndChannelInformationArriveWhole)
{
    const auto session = Open(listener);
    ASSERT_TRUE(listener.WaitForName("OnLogin"));

    sim->RaiseAlarm(RSNetAlarmMotion, 0x5, true);
    ASSERT_TRUE(listener.WaitForName("OnMotion"));
    for (const auto& call : listener.Calls()) {
        if (call.name == "OnMotion") {
            ASSERT_GE(call.data.size(), 8u);
            uint32_t words[2];
            // The recorded bytes carry no alignment promise for 32-bit words, so they are copied
            // out. The first word is the mask 0x5, bits 0 and 2, the second the on state as 1.
            std::memcpy(words, call.data.data(), sizeof words);
            EXPECT_EQ(words[0], 0x5u);
            EXPECT_EQ(words[1], 1u);
        }
    }

    for (uint32_t sub : {RSNET_CMD_SUB_CHANNEL_STATUS, RSNET_CMD_SUB_CHANNEL_INFO}) {
        RSNetSimpleCmdRecord command = {};
        command.mainCode = RSNET_CMD_MAIN_STATUS;
        command.subCode = sub;
        RSNetSimpleCmd(session->GetConnection(), &command);
    }
    ASSERT_TRUE(listener.WaitForName("OnChannelsStatus"));
    // Index 3 is the last of the four channels, so once it is heard the entries before it have
    // been delivered and can be counted.
    ASSERT_TRUE(listener.WaitFor([](const RecordingListener::Call& c) { return c.name == "OnChannelInfo" && c.index == 3; }));
    int entries = 0;
    for (const auto& call : listener.Calls()) {
        if (call.name == "OnChannelsStatus") {
            EXPECT_GE(call.data.size(), 36u);
        }
        if (call.name == "OnChannelInfo") {
            ASSERT_GE(call.data.size(), 48u);
            // The name starts 8 bytes into the entry and takes at most 20 bytes; index 0 gives
            // "Camera 01".
            EXPECT_EQ(ReadBoundedText(call.data.data() + 8, 20),
                      "Camera 0" + std::to_string(call.index + 1));
            ++entries;
        }
    }
    EXPECT_EQ(entries, 4);
}

TEST_F(LiveSession, LoginRefusalsReachTheirListenerCalls)
{
    struct Case {
        recsim::LoginOutcome outcome;
        std::vector<std::string> calls;
    };
    // A wrong password is the one refusal here that brings no OnLogout after its own call.
    const Case cases[] = {
        {recsim::LOGIN_OUTCOME_WRONG_PASSWORD, {"OnConnected", "OnLoginPasswordError"}},
        {recsim::LOGIN_OUTCOME_NO_RIGHT, {"OnConnected", "OnLoginNoRight", "OnLogout"}},
        {recsim::LOGIN_OUTCOME_MAX_USERS, {"OnConnected", "OnOverMaxUser", "OnLogout"}},
        {recsim::LOGIN_OUTCOME_FAIL, {"OnConnected", "OnLoginFail", "OnLogout"}},
    };
    for (const Case& c : cases) {
        RecordingListener& refused = NewListener();
        // Set before the session opens, so that its first login already meets this outcome.
        sim->SetLoginOutcome(kLogin, c.outcome);
        auto session = Open(refused);
        ASSERT_TRUE(refused.WaitForName(c.calls.back())) << c.outcome;
        std::vector<std::string> names = refused.Names();
        // Cuts off calls heard after the expected ones. The smaller size is taken because a plain
        // resize would pad a short list with empty names.
        names.resize(std::min(names.size(), c.calls.size()));
        EXPECT_EQ(names, c.calls) << c.outcome;
        session.reset();
    }
    EXPECT_EQ(log.Text().find(kPassword), std::string::npos);
}

TEST_F(LiveSession, ClosedAndFailedConnectionsReportLogoutAndDisconnect)
{
    const auto session = Open(listener);
    ASSERT_TRUE(listener.WaitForName("OnLogin"));
    sim->DropConnections();
    ASSERT_TRUE(listener.WaitForName("OnDisconnected"));
    // Starting at the close leaves the login's own calls out of the comparison.
    EXPECT_EQ(NamesAfter("OnConnectClosed"), (std::vector<std::string>{"OnConnectClosed", "OnLogout", "OnDisconnected"}));
    EXPECT_GE(log.Find("[WARN] RsClientSession: " + sim->Endpoint() + ": RSNetMsgConnectClosed"), 0);

    // Nothing listens on the port any more: the start fails.
    const uint16_t port = sim->Port();
    sim->Stop();
    RecordingListener& unreachable = NewListener();
    const ServerConnectionInfoEx info("127.0.0.1", port, "", "", "Gone", kLogin, kPassword, 0, CONNECTION_METHOD_IP);
    const auto gone = boost::make_shared<RsClientSession>(info, true, &unreachable);
    // Entered by hand and before Connect, so TearDown waits for this session too. Open is not
    // used, as it expects a handle.
    opened.push_back(gone);
    gone->Connect();
    ASSERT_TRUE(unreachable.WaitForName("OnDisconnected"));
    const std::vector<std::string> names = unreachable.Names();
    ASSERT_GE(names.size(), 2u);
    // No OnConnected comes first, since the connection was never made.
    EXPECT_EQ(names[0], "OnLogout");
    EXPECT_EQ(names[1], "OnDisconnected");
}

TEST_F(LiveSession, PtzThroughTheProxyCarriesTheExactWords)
{
    const auto session = Open(listener);
    ASSERT_TRUE(listener.WaitForName("OnLogin"));
    RsServerProxy proxy(boost::shared_ptr<RsClientInterface>(), session);
    const boost::uuids::uuid serverId = session->GetContext()->serverInfo.id;
    // The endpoint in this id is not the simulator's, yet the commands arrive: the channel is
    // found by its id alone.
    const ChannelFullId channel2(MakeChannelId(serverId, 2), "tcp://any:1");

    proxy.PtzControl(channel2, RSNET_PTZ_ZOOM_IN, 50, true);
    proxy.PtzControl(channel2, RSNET_PTZ_LEFT, 0, false);
    proxy.PtzCruise(channel2, 63, false);
    proxy.PtzPreset(channel2, 30, 255);
    // refused: out of range, unknown channel
    proxy.PtzControl(channel2, RSNET_PTZ_UP, 101, true);
    proxy.PtzControl(channel2, RSNET_PTZ_UP, -1, true);
    proxy.PtzCruise(channel2, 64, true);
    proxy.PtzPreset(channel2, 30, 0);
    proxy.PtzControl(ChannelFullId(MakeChannelId(serverId, 9), "x"), RSNET_PTZ_UP, 10, true);
    proxy.PtzPreset(channel2, 31, 1);  // the last one sent: all before it have arrived once it has

    // The refused calls would show up as extra entries ahead of the last command, which is why the
    // count is checked again for exactly 5.
    ASSERT_TRUE(WaitUntil([&] { return sim->PtzLog().size() >= 5; }));
    const std::vector<recsim::PtzEntry> sent = sim->PtzLog();
    struct Expected {
        uint32_t command;
        uint32_t words[3];
    };
    // The first word is the channel index. For movement and cruise the second word is 0 for true
    // and 1 for false, and the third is the speed or cruise number: zoom in at 50 gives 2, 0, 50.
    // A preset has its number in the second word, so preset 255 gives 2, 255, 0.
    const Expected expected[] = {
        {11, {2, 0, 50}}, {3, {2, 1, 0}}, {51, {2, 1, 63}}, {30, {2, 255, 0}}, {31, {2, 1, 0}},
    };
    ASSERT_EQ(sent.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sent[i].command, expected[i].command) << i;
        for (int w = 0; w < 3; ++w) {
            EXPECT_EQ(sent[i].words[w], expected[i].words[w]) << i << " word " << w;
        }
        // The record has 11 words, and the ones a command does not use must go out as zero.
        for (int w = 3; w < 11; ++w) {
            EXPECT_EQ(sent[i].words[w], 0u) << i << " word " << w;
        }
    }

    // Logged out: nothing is sent.
    session->GetContext()->RunLocked([](RsClientContext& c) { c.ResetSessionContext(); });
    proxy.PtzControl(channel2, RSNET_PTZ_UP, 10, true);
    // Logging out drops the session context only, so the proxy still knows which server it belongs
    // to.
    EXPECT_EQ(proxy.GetServerInfo().id, serverId);
    EXPECT_EQ(sim->PtzLog().size(), 5u);
}

TEST_F(LiveSession, NoListenerCallAfterTheSessionIsGone)
{
    auto session = Open(listener);
    ASSERT_TRUE(listener.WaitForName("OnLogin"));
    // A second login on the same recorder, there to prove that the alarm and the close below were
    // really sent.
    RecordingListener& witness = NewListener();
    witness.onLogin = CompleteLogin;
    const auto other = Open(witness);
    ASSERT_TRUE(witness.WaitForName("OnLogin"));

    session.reset();
    // Counted after the session is gone, so calls made before or during its teardown do not
    // matter.
    const std::size_t seen = listener.Calls().size();
    EXPECT_GE(log.Find("~RsClientSession [FINISHED]"), 0);

    // The other connection hearing the alarm shows the recorder sent it to every login.
    sim->RaiseAlarm(RSNetAlarmMotion, 0x1, true);
    sim->DropConnections();
    // The alarm was raised before the connections were dropped, so by the time the witness hears
    // the close the alarm has had its chance to reach either listener.
    ASSERT_TRUE(witness.WaitForName("OnConnectClosed"));
    EXPECT_TRUE(witness.WaitForName("OnMotion"));
    EXPECT_EQ(listener.Calls().size(), seen);
}

TEST_F(LiveSession, PeerToPeerIdsReachTheRecorderThatAnnouncesThem)
{
    for (const char* id : {"rsv-sim-7", "SN0042SIM", "plain-id"}) {
        recsim::Config config = recsim::Config::Make(2, kLogin, kPassword);
        config.p2pId = id;
        // The port is left open here and read back after Start, so no fixed number has to be free.
        config.discoveryPort = 0;
        recsim::RecorderSimulator peer(config);
        ASSERT_TRUE(peer.Start());
        const uint16_t searchPort = peer.DiscoveryPort();
        // Each turn has its own peer and so its own port, which must be known before the session
        // starts searching.
        RSNetSetSearchPorts(&searchPort, 1);

        RecordingListener& heard = NewListener();
        heard.onLogin = CompleteLogin;
        // The address is empty: the recorder can only be found through its id, and port 6000 just
        // shows up in the endpoint text.
        const ServerConnectionInfoEx info("", 6000, "", id, "Peer", kLogin, kPassword, 0, CONNECTION_METHOD_P2PID);
        auto session = boost::make_shared<RsClientSession>(info, true, &heard);
        opened.push_back(session);
        EXPECT_STREQ(session->GetStartRecord().address, id);
        ASSERT_NE(session->Connect(), 0u);
        ASSERT_TRUE(heard.WaitForName("OnLogin")) << id;
        EXPECT_EQ(session->GetEndpoint(), std::string("p2p://") + id + ":6000");
        EXPECT_EQ(session->GetSessionContext()->channels.size(), 2u);
        session.reset();
        // The peer lives for one turn only, so the session has to be gone before the peer is
        // destroyed.
        ASSERT_TRUE(WaitUntil([&] { return opened.back().expired(); }));
    }
}
