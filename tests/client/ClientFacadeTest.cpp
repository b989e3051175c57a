// The recorder client as the application builds it, against simulated
// recorders on loopback: servers, logins and refusals, dropped and restarted
// recorders, alarms and channel status, PTZ, status requests per device type,
// search, validation, removal and the end of the client.

#include "ClientFacadeSupport.h"

#include "ClientEventService.h"
#include "LiveRecorderSuite.h"
#include "RecorderSimulator.h"
#include "RsClientImpl.h"
#include "RsClientStreamService.h"
#include "RsNetLibrary.h"
#include "RsNetWire.h"
#include "RsPlayPool.h"
#include "RsServerProxy.h"

#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <thread>

using namespace facadetest;

// The header only declares this member; the program needs exactly one definition. It stays null
// until the environment's SetUp runs.
LogCapture* SuiteLog::s_capture = nullptr;

namespace {

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new SuiteLog);

const char* const kLogin = "operator";
// Registered during static initialisation, before a test runs, so the check at the end of the run
// knows this password whichever tests were selected.
const char* const kPassword = Secret("Qv7-facade-secret");
const uint32_t kStatus = RSNET_CMD_MAIN_STATUS;

recsim::Config Recorder(int channels = 4)
{
    return recsim::Config::Make(channels, kLogin, kPassword);
}

ServerConnectionInfoEx Info(const recsim::RecorderSimulator& sim, const std::string& name = "Simulated",
                            const std::string& password = kPassword)
{
    // Takes the port from the running simulator, so the simulator must have been started before
    // this is called.
    return ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", name, kLogin, password, 0, CONNECTION_METHOD_IP);
}

class ClientFacade : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // These settings belong to the network library, not to a client, so setting them once
        // covers the suite. Short intervals keep the tests for reconnecting and searching within
        // their waits.
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        timing.searchWindowMs = 200;
        RSNetSetTiming(&timing);
    }

    // The signal log is attached before a server is added, so it misses none of that server's
    // signals. A test that wants a second client resets client and events first, in that order.
    // Otherwise the new client would be built while the old one still runs.
    void MakeClient(std::chrono::milliseconds updatePeriod = std::chrono::milliseconds(5000))
    {
        RsClient::Timing timing;
        // A refused login ends a validation only at this wait, so it is short; long
        // enough still for a recorder's login under the sanitizers on a busy machine.
        timing.validationWait = std::chrono::milliseconds(5000);
        timing.sessionUpdatePeriod = updatePeriod;
        client.reset(new RsClient(timing));
        events.reset(new SignalLog(*client));
    }

    // The client first: it emits nothing once it is gone.
    void TearDown() override
    {
        client.reset();
        events.reset();
    }

    std::unique_ptr<recsim::RecorderSimulator> Start(recsim::Config config)
    {
        std::unique_ptr<recsim::RecorderSimulator> sim(new recsim::RecorderSimulator(std::move(config)));
        // A function that returns a value cannot use ASSERT_TRUE, so a failed start is recorded
        // and the test goes on with the simulator.
        EXPECT_TRUE(sim->Start());
        return sim;
    }

    // Adds the recorder and waits for the end of its login.
    bool Login(const recsim::RecorderSimulator& sim, size_t logins = 1)
    {
        // logins is the total of finished logins in the log since its last Clear(), not the number
        // added by this call: for a second recorder on the same client it is 2.
        client->AddServer(Info(sim));
        return events->WaitFor("channelsAddedLogged", logins);
    }

    boost::shared_ptr<RsServerProxy> Proxy(const recsim::RecorderSimulator& sim)
    {
        // The result is null for an endpoint the client does not hold, as after a removal. A
        // caller that cannot rule this out has to test it, as Channel() does.
        return client->GetServerProxy(sim.Endpoint(), "test");
    }

    // Reads the proxy's present state on each call, which makes it fit for polling in WaitUntil.
    // When the server or the index is unknown the result is a default ChannelInfo, not an error,
    // so a wrong index shows up only in the values compared afterwards.
    ChannelInfo Channel(const recsim::RecorderSimulator& sim, int index)
    {
        ChannelInfo found;
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> channels;
        if (const auto proxy = Proxy(sim)) {
            proxy->GetDevicesAndChannels(devices, channels);
        }
        for (const auto& entry : channels) {
            if (static_cast<int>(entry.second.chan.index()) == index) {
                found = entry.second;
            }
        }
        return found;
    }

    std::unique_ptr<RsClient> client;
    std::unique_ptr<SignalLog> events;
};

// The posted signals of one server, in order, with the channels' own updates
// (which may also come directly from the recorder's channel information) left out.
std::vector<std::string> PostedOrder(const std::vector<Signal>& all)
{
    std::vector<std::string> names;
    for (const Signal& s : all) {
        if (s.name == "channelUpdated" || s.name == "channelAlarm") {
            continue;
        }
        std::string name = s.name;
        if (s.name == "serverUpdated") {
            // Logged in is tested first because a logged-in server is connected as well; the other
            // way round ":logged" would never appear.
            name += s.server.IsLoggedIn() ? ":logged" : s.server.IsConnected() ? ":connected" : ":added";
        }
        names.push_back(name);
    }
    return names;
}

}  // namespace

TEST_F(ClientFacade, ConnectAndLoginReportInOrderWithTheServerReadThroughItsProxy)
{
    auto sim = Start(Recorder(4));
    MakeClient();
    ASSERT_TRUE(Login(*sim));

    // Adding, connecting and logging in are separate updates of the server. For four channels
    // deviceAdded comes four times, then channelAdded four times, and channelsAddedLogged closes
    // the login. That last signal is what Login() waits for, so the list is complete when it is
    // compared.
    const std::vector<std::string> expected = {
        "serverUpdated:added", "serverAdded",  "serverUpdated:connected", "serverLogged", "serverUpdated:logged",
        "deviceAdded",         "deviceAdded",  "deviceAdded",             "deviceAdded",  "channelAdded",
        "channelAdded",        "channelAdded", "channelAdded",            "channelsAddedLogged"};
    const std::vector<Signal> all = events->All();
    EXPECT_EQ(PostedOrder(all), expected);

    // Each channel's update comes before its addition; the list holds them all.
    const std::vector<Signal> added = events->Named("channelAdded");
    for (const Signal& channel : added) {
        // all.size() stands for "not found". The first update of the channel is kept, and if there
        // is none the comparison below fails, because no addition has a larger index.
        size_t update = all.size();
        size_t addition = all.size();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].name == "channelUpdated" && all[i].channel == channel.channel && update == all.size()) {
                update = i;
            }
            if (all[i].name == "channelAdded" && all[i].channel == channel.channel) {
                addition = i;
            }
        }
        EXPECT_LT(update, addition);
    }
    const ChannelFullIdList logged = events->Named("channelsAddedLogged").at(0).channels;
    // An ASSERT, because the loop below indexes the list by channel number.
    ASSERT_EQ(logged.size(), 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(logged[n] == added[n].channel);
        EXPECT_EQ(added[n].channelInfo.chan.index(), static_cast<uint32_t>(n));
    }

    const ServerInfo info = Proxy(*sim)->GetServerInfo();
    EXPECT_TRUE(info.IsConnected());
    EXPECT_TRUE(info.IsLoggedIn());
    EXPECT_EQ(info.connection.mac, sim->GetConfig().mac);
    EXPECT_EQ(info.id, MakeServerId(sim->GetConfig().mac));
    EXPECT_EQ(info.deviceText, "QSIM");
    EXPECT_TRUE(info.supportsDeviceConfig);
    // This name belongs to the connection and counts from one, so index 0 gives "Channel #01". It
    // is separate from the recorder's own channel names, such as "Camera 02", checked further
    // down.
    EXPECT_EQ(info.connection.GetChannelName(MakeChannelId(info.id, 0)), "Channel #01");
    EXPECT_EQ(client->GetLoggedInCount(), 1);
    EXPECT_EQ(client->GetDeviceType(sim->Endpoint()), DEV_NVR);
    EXPECT_TRUE(client->GetUserRights(sim->Endpoint()).CanLive(3));
    // The recorder's channel information names the channels.
    EXPECT_TRUE(WaitUntil([&] { return Channel(*sim, 1).chan.name() == "Camera 02"; }));
    EXPECT_TRUE(client->GetChannelById(added[2].channel) == added[2].channel);

    // The device configuration was read at login and goes back unchanged.
    EXPECT_EQ(client->GetDeviceConfig(sim->Endpoint()), sim->DeviceConfig());
    // Nothing was edited, so what is sent back is the configuration compared on the line before.
    EXPECT_TRUE(client->GetImpl()->SetDeviceConfig(added[0].channel));
}

TEST_F(ClientFacade, RecorderNamesAndTextsReachTheClientCleaned)
{
    // U+FFFD, the replacement character, as its three UTF-8 bytes.
    const std::string fffd = "\xEF\xBF\xBD";
    // Control characters vanish and bytes that are not valid UTF-8 turn into U+FFFD. In the second
    // row 01, 1B and 7F go while the printable "[2J" stays, giving "Gate[2JC". In the third row E9
    // is not continued and becomes one U+FFFD, and C0 AF becomes two. The literal before "C" is
    // split because a hexadecimal escape would otherwise take the C as another digit.
    const struct {
        std::string sent;  // at most 19 bytes: the recorder's 20-byte field ends with a NUL
        std::string kept;
    } names[] = {
        {"<img src=/dev/zero>", "<img src=/dev/zero>"},  // markup is the widgets' to show as text
        {"Gate\x01\x1B[2J\x7F" "C", "Gate[2JC"},
        {"Caf\xE9 \xC0\xAF" "2", "Caf" + fffd + " " + fffd + fffd + "2"},
        {"Hall\xC2\x85\xE2\x82", "Hall" + fffd + fffd},
    };
    recsim::Config config = Recorder(4);
    for (int n = 0; n < 4; ++n) {
        config.channels[n].name = names[n].sent;
    }
    // 02 is dropped and FF becomes U+FFFD, which leaves "FW", the replacement and "1". The literal
    // is split so that the 1 does not join the escape.
    config.deviceText = "FW\x02\xFF" "1";
    auto sim = Start(config);
    MakeClient();
    ASSERT_TRUE(Login(*sim));
    for (int n = 0; n < 4; ++n) {
        // The names come with the channel information, which may follow the login, so they are
        // polled. The device text below is read at once, since it is in place when the login has
        // ended.
        EXPECT_TRUE(WaitUntil([&] { return Channel(*sim, n).chan.name() == names[n].kept; }))
            << n << ": " << Channel(*sim, n).chan.name();
    }
    EXPECT_EQ(Proxy(*sim)->GetServerInfo().deviceText, "FW" + fffd + "1");
}

TEST_F(ClientFacade, EachRefusalIsReportedWithItsLoginError)
{
    struct Case {
        recsim::LoginOutcome outcome;
        const char* signal;
        int loginError;
    };
    const Case cases[] = {
        {recsim::LOGIN_OUTCOME_WRONG_PASSWORD, "serverPasswordError", LOGIN_ERROR_PASSWORD},
        {recsim::LOGIN_OUTCOME_FAIL, "serverLoginFail", LOGIN_ERROR_FAILED},
        {recsim::LOGIN_OUTCOME_NO_RIGHT, "serverUserHasNoRights", LOGIN_ERROR_NO_RIGHT},
        {recsim::LOGIN_OUTCOME_MAX_USERS, "serverMaxUsers", LOGIN_ERROR_MAX_USERS},
    };
    // One client serves the four cases, each with a recorder of its own. Clearing the log at the
    // start of a case and waiting for the removal at its end keep the counts of one case out of
    // the next.
    MakeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        auto sim = Start(Recorder(2));
        // Set before the server is added, because the client logs in as soon as it is connected.
        sim->SetLoginOutcome(kLogin, c.outcome);
        events->Clear();
        client->AddServer(Info(*sim));
        ASSERT_TRUE(events->WaitFor(c.signal));
        const Signal refusal = events->Named(c.signal).at(0);
        EXPECT_EQ(refusal.server.GetLoginError(), c.loginError);
        EXPECT_EQ(Proxy(*sim)->GetServerInfo().GetLoginError(), c.loginError);
        EXPECT_FALSE(Proxy(*sim)->GetServerInfo().IsLoggedIn());
        client->RemoveServer(sim->Endpoint(), true);
        ASSERT_TRUE(events->WaitFor("serverRemoved"));
        // Counted after the removal was reported, so the whole life of this server is covered: a
        // refused login must at no time have looked like a successful one.
        EXPECT_EQ(events->Count("serverLogged"), 0u);
        EXPECT_EQ(events->Count("channelAdded"), 0u);
    }
}

TEST_F(ClientFacade, ForeignMacStaysConnectedAndIsNeverLoggedIn)
{
    recsim::Config config = Recorder(2);
    // A valid address outside the vendor prefix the simulator uses for its own recorders. The
    // login itself succeeds; it is the client that turns the device down.
    config.mac = "11-22-33-44-55-66";
    auto sim = Start(config);
    MakeClient();
    client->AddServer(Info(*sim));
    // No signal announces this outcome, so the log line marks the moment at which the client has
    // judged the device. Without this wait the checks for absent signals could pass simply by
    // running too early.
    ASSERT_TRUE(WaitUntil([&] { return SuiteLog::Capture().Find(sim->Endpoint() + ": OnLogin: device") >= 0; }));
    ASSERT_TRUE(WaitUntil([&] { return Proxy(*sim)->GetServerInfo().IsConnected(); }));
    EXPECT_FALSE(Proxy(*sim)->GetServerInfo().IsLoggedIn());
    EXPECT_EQ(sim->LoggedInCount(), 1u);  // the recorder took the login
    EXPECT_EQ(events->Count("serverLogged"), 0u);
    EXPECT_EQ(events->Count("deviceAdded"), 0u);
    EXPECT_FALSE(Proxy(*sim)->HasChannels());
}

TEST_F(ClientFacade, ARecorderThatAnswersBeforeItsConnectionIsKnownLogsIn)
{
    auto sim = Start(Recorder(2));
    MakeClient();
    {
        // The login answer is handled, or held back, before the connection
        // start has handed back its handle.
        struct Release {
            // Runs when the block is left in whatever way. The hold is set on the library's single
            // instance and would otherwise reach into later tests.
            ~Release() { RsNetLibrary::Instance().HoldStartUntilCode(0, 0); }
        } release;
        // Must come before AddServer. It holds the connection start until the message for a
        // successful login has come, which forces the order this test is about instead of leaving
        // it to chance.
        RsNetLibrary::Instance().HoldStartUntilCode(RSNetMsgLoginSuccess, 3000);
        client->AddServer(Info(*sim));
    }
    ASSERT_TRUE(events->WaitFor("channelsAddedLogged"));
    EXPECT_TRUE(Proxy(*sim)->GetServerInfo().IsLoggedIn());
    EXPECT_EQ(events->Named("channelsAddedLogged").at(0).channels.size(), 2);
    // Find() gives a negative result when no line holds the text, so this requires that the
    // message was not logged. The line would mean that the login was handled without a usable
    // connection handle.
    EXPECT_LT(SuiteLog::Capture().Find(sim->Endpoint() + ": OnLogin: the device information could not be read"), 0);
}

TEST_F(ClientFacade, DroppedOrRestartedRecorderLogsInAgainWithTheSameChannels)
{
    auto sim = Start(Recorder(3));
    MakeClient();
    ASSERT_TRUE(Login(*sim));
    const ChannelFullIdList first = events->Named("channelsAddedLogged").at(0).channels;
    // Remembered because the endpoint contains the port: the restarted recorder has to return
    // under the same one for the client's reconnection to find it.
    const uint16_t port = sim->Port();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "dropped" : "restarted");
        // Cleared before the connection is cut, so the waits below cannot be met by signals of the
        // previous login.
        events->Clear();
        if (round == 0) {
            sim->DropConnections();
        } else {
            // The old simulator goes first; two of them could not listen on the same port.
            sim.reset();
            recsim::Config config = Recorder(3);
            config.port = port;
            sim = Start(config);
        }
        ASSERT_TRUE(events->WaitFor("serverConnectClosed"));
        ASSERT_TRUE(events->WaitFor("channelsAddedLogged"));
        EXPECT_EQ(events->Count("channelRemoved"), 3u);
        EXPECT_EQ(events->Count("deviceRemoved"), 1u);
        bool disconnected = false;
        for (const Signal& s : events->Named("serverUpdated")) {
            // At least one update must show the server neither connected nor logged in. The
            // updates of the new login come later in the same log, so looking only at the last one
            // would not tell.
            disconnected = disconnected || (!s.server.IsConnected() && !s.server.IsLoggedIn());
        }
        EXPECT_TRUE(disconnected);
        std::vector<std::string> order = PostedOrder(events->All());
        const auto removal = std::find(order.begin(), order.end(), "channelRemoved");
        const auto login = std::find(order.begin(), order.end(), "serverLogged");
        // The old channels must be withdrawn before the new login is reported. Otherwise a
        // receiver would remove channels it had just been given, as both logins use the same ids.
        EXPECT_LT(removal - order.begin(), login - order.begin());
        const ChannelFullIdList again = events->Named("channelsAddedLogged").at(0).channels;
        EXPECT_TRUE(again == first);
    }
}

TEST_F(ClientFacade, AlarmsStatusAndPtzReachTheClientAndTheRecorder)
{
    recsim::Config config = Recorder(4);
    // A record state of 4 reaches the client as ARCHIVE_RECORD_TYPE_ALARM, which the wait after
    // the login looks for.
    config.channels[1].recordState = 4;
    config.channels[1].motion = true;
    config.channels[3].liveAvailable = false;
    auto sim = Start(config);
    MakeClient();
    ASSERT_TRUE(Login(*sim));

    // The channel status asked for at login.
    ASSERT_TRUE(WaitUntil([&] { return Channel(*sim, 1).chan.record() == rpc::quorel::ARCHIVE_RECORD_TYPE_ALARM; }));
    EXPECT_TRUE(Channel(*sim, 1).chan.motion());
    EXPECT_TRUE(WaitUntil([&] { return Channel(*sim, 0).chan.live_stream() && !Channel(*sim, 3).chan.live_stream(); }));

    // A motion alarm on channels 0 and 2, then its end.
    events->Clear();
    // The second argument is a bit mask of channels: 0x5 has bits 0 and 2 set, so two alarms are
    // expected and channels 1 and 3 stay quiet.
    sim->RaiseAlarm(RSNetAlarmMotion, 0x5, true);
    ASSERT_TRUE(events->WaitFor("channelAlarm", 2));
    std::vector<uint32_t> alarmed;
    for (const Signal& s : events->Named("channelAlarm")) {
        EXPECT_EQ(s.alarm, ALARM_TYPE_MOTION);
        alarmed.push_back(client->GetChannelById(s.channel).chan.index());
    }
    // Sorted so that the comparison does not depend on the order in which the channels report.
    std::sort(alarmed.begin(), alarmed.end());
    EXPECT_EQ(alarmed, (std::vector<uint32_t>{0, 2}));
    EXPECT_TRUE(Channel(*sim, 2).chan.motion());
    sim->RaiseAlarm(RSNetAlarmMotion, 0x5, false);
    // The log was not cleared in between, so the total is 4: two signals for the beginning and two
    // for the end.
    ASSERT_TRUE(events->WaitFor("channelAlarm", 4));
    EXPECT_FALSE(Channel(*sim, 2).chan.motion());

    // PTZ through the proxy reaches the recorder with the channel's number.
    Proxy(*sim)->PtzControl(Channel(*sim, 2).GetFullId(), RSNET_PTZ_LEFT, 40, true);
    ASSERT_TRUE(WaitUntil([&] { return !sim->PtzLog().empty(); }));
    const recsim::PtzEntry ptz = sim->PtzLog().at(0);
    EXPECT_EQ(ptz.command, static_cast<uint32_t>(RSNET_PTZ_LEFT));
    // The first word is the channel's index, which the proxy worked out from the full id; the
    // third is the 40 passed above.
    EXPECT_EQ(ptz.words[0], 2u);
    EXPECT_EQ(ptz.words[1], 0u);
    EXPECT_EQ(ptz.words[2], 40u);
}

TEST_F(ClientFacade, StatusRequestsFollowTheDeviceTypeAtLoginAndInEveryRound)
{
    struct Case {
        uint8_t deviceType;
        uint8_t extraFlags;
        std::vector<uint32_t> login;  // sub codes sent at login
        std::vector<uint32_t> round;  // sub codes of each later round
    };
    // A row gives the device type, the extra flags, the codes sent once at login and the codes
    // repeated in later rounds. With the flag 0x40 the login also asks for 612 and 613, and the
    // rounds stay as they were: type 3 sends 610, 611, 612, 613 and then 611 again and again.
    // Types 0 and 1 ask for nothing.
    const Case cases[] = {
        {3, 0x00, {610, 611}, {611}},
        {6, 0x00, {610, 611}, {611}},
        {4, 0x00, {610}, {610}},
        {0, 0x00, {}, {}},
        {1, 0x00, {}, {}},
        {3, 0x40, {610, 611, 612, 613}, {611}},
        {4, 0x40, {610, 612, 613}, {610}},
        {2, 0x40, {612, 613}, {}},
    };
    // The update period is cut to 100 ms so that several rounds pass quickly in each case.
    MakeClient(std::chrono::milliseconds(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.deviceType) << " flags " << int(c.extraFlags));
        recsim::Config config = Recorder(2);
        config.deviceType = c.deviceType;
        config.extraFlags = c.extraFlags;
        auto sim = Start(config);
        events->Clear();
        client->AddServer(Info(*sim));
        ASSERT_TRUE(events->WaitFor("channelsAddedLogged"));
        // Three rounds of the session updater; without requests, the rounds are
        // seen in the log.
        const size_t rounds = 3;
        if (!c.round.empty()) {
            // For type 3 without flags this waits for 2 + 3 * 1 = 5 commands; with 0x40 it is 4 +
            // 3 * 1 = 7.
            ASSERT_TRUE(WaitUntil([&] { return sim->StatusCommands().All().size() >= c.login.size() + rounds * c.round.size(); }));
        } else {
            // There is no command to wait for here, so the test lets a little more than three
            // periods of 100 ms go by, time enough for an unwanted request to show up.
            std::this_thread::sleep_for(std::chrono::milliseconds(350));
        }
        // The server is removed before its commands are read, so that no further round arrives
        // between the reading and the comparison.
        client->RemoveServer(sim->Endpoint(), true);
        ASSERT_TRUE(events->WaitFor("serverRemoved"));
        std::vector<uint32_t> expected = c.login;
        const std::vector<uint32_t> taken = sim->StatusCommands().SubCodes(kStatus);
        // How many rounds ran depends on timing, so the expected list is extended by whole rounds
        // until it is as long as the list received. With an empty round it would never grow; the
        // break ends the loop, and surplus commands then fail the comparison.
        while (expected.size() < taken.size()) {
            expected.insert(expected.end(), c.round.begin(), c.round.end());
            if (c.round.empty()) {
                break;
            }
        }
        EXPECT_EQ(taken, expected);
        if (!c.round.empty()) {
            // The expected list was fitted to the length of the received one, so equality alone
            // would accept a recorder that got its login commands and nothing more. This lower
            // bound demands the three rounds.
            EXPECT_GE(taken.size(), c.login.size() + rounds * c.round.size());
        }
    }
}

TEST_F(ClientFacade, SearchFindsRecordersAndSkipsInvalidReplies)
{
    // A reply without address or port, answered by the test itself.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so the port is 0 and the system picks a free one at bind; getsockname then reads
    // back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Receiving gives up after 50 ms, so the responder looks at the stop flag regularly and can be
    // joined even if no probe comes.
    timeval timeout{0, 50000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::atomic<bool> stop(false);
    // Between here and the join no ASSERT may leave the test: destroying a thread that is still
    // joinable ends the whole process.
    std::thread responder([&] {
        while (!stop) {
            uint8_t probe[64];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            if (::recvfrom(fd, probe, sizeof probe, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) <= 0) {
                continue;
            }
            for (int variant = 0; variant < 2; ++variant) {
                RSNetFoundDevice device{};
                std::strcpy(device.ip, variant == 0 ? "" : "127.0.0.1");
                device.port = variant == 0 ? 9000 : 0;
                std::strcpy(device.name, "Broken");
                std::strcpy(device.mac, "00-23-63-00-00-99");
                // A search reply is the magic bytes followed by the raw device structure, with
                // nothing in between.
                std::string answer(reinterpret_cast<const char*>(rsnetwire::kSearchMagic), rsnetwire::kSearchMagicSize);
                answer.append(reinterpret_cast<const char*>(&device), sizeof device);
                ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
            }
        }
    });

    recsim::Config config = Recorder(1);
    config.discoveryPort = 0;
    config.name = "";
    recsim::Config second = Recorder(1);
    second.discoveryPort = 0;
    second.name = "Front\tDoor\xFF";
    second.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-02";
    auto unnamed = Start(config);
    auto front = Start(second);
    // Only these three ports are searched. The simulators' ports are asked for after their start,
    // since they were configured as 0; the responder's port is still in network byte order and has
    // to be converted.
    const uint16_t ports[] = {unnamed->DiscoveryPort(), front->DiscoveryPort(), ntohs(address.sin_port)};
    RSNetSetSearchPorts(ports, 3);

    MakeClient();
    client->SearchServers();
    // The test relies on SearchServers() returning only after its search window has closed: the
    // responder is stopped right here and the signals are read without a wait.
    stop = true;
    responder.join();
    ::close(fd);
    // The port list belongs to the network library and outlives the client, so it is taken back
    // for the tests that follow.
    RSNetSetSearchPorts(nullptr, 0);

    // Keyed by port, so a recorder reported more than once counts once. Exactly two entries mean
    // that neither of the responder's answers came through.
    std::map<uint16_t, ServerConnectionInfoEx> found;
    for (const Signal& s : events->Named("serverFound")) {
        found[static_cast<uint16_t>(s.connection.port)] = s.connection;
    }
    ASSERT_EQ(found.size(), 2u);
    const ServerConnectionInfoEx& a = found.at(unnamed->Port());
    EXPECT_EQ(a.name, "");
    EXPECT_EQ(a.address, "127.0.0.1");
    EXPECT_EQ(a.mac, unnamed->GetConfig().mac);
    EXPECT_EQ(a.dmet, 1);
    EXPECT_EQ(a.connectionMethod, CONNECTION_METHOD_IP);
    EXPECT_TRUE(a.login.empty() && a.password.empty());
    // The found recorder's texts are cleaned as a logged-in recorder's are.
    EXPECT_EQ(found.at(front->Port()).name, "FrontDoor\xEF\xBF\xBD");
    EXPECT_GE(SuiteLog::Capture().Find("search reply without address or port skipped"), 0);

    // A found recorder without a name is added under its endpoint.
    ServerConnectionInfoEx add = a;
    // A search yields no credentials, as checked above, so they are filled in before the found
    // entry can be used for a login.
    add.login = kLogin;
    add.password = kPassword;
    client->AddServer(add);
    ASSERT_TRUE(events->WaitFor("serverLogged"));
    EXPECT_EQ(events->Named("serverLogged").at(0).server.GetName(), unnamed->Endpoint());
}

TEST_F(ClientFacade, ValidationReportsConnectionLoginAndSupport)
{
    recsim::Config foreign = Recorder(1);
    foreign.mac = "AA-BB-CC-00-00-01";
    auto good = Start(Recorder(1));
    auto other = Start(foreign);
    MakeClient();
    struct Case {
        const char* what;
        ServerConnectionInfoEx info;
        bool connected;
        bool authenticated;
        bool supported;
    };
    // The three results build on each other. A wrong password still counts as connected, but
    // without a login the device cannot be judged, so supported is false as well. The foreign
    // recorder accepts the login and fails on its MAC alone.
    const Case cases[] = {
        {"good", Info(*good), true, true, true},
        {"wrong password", Info(*good, "Simulated", Secret("Wrong-pass-77")), true, false, false},
        {"foreign MAC", Info(*other), true, true, false},
    };
    // The three validations are requested together and their results are expected in the order of
    // the requests. The first two cases share an endpoint, so only the position tells their
    // results apart.
    for (const Case& c : cases) {
        client->ValidateServer(c.info);
    }
    ASSERT_TRUE(events->WaitFor("serverValidated", 3));
    const std::vector<Signal> results = events->Named("serverValidated");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(results[i].connection.GetEndpoint(), cases[i].info.GetEndpoint());
        EXPECT_EQ(results[i].flags[0], cases[i].connected);
        EXPECT_EQ(results[i].flags[1], cases[i].authenticated);
        EXPECT_EQ(results[i].flags[2], cases[i].supported);
    }
    // Every test connection was stopped.
    EXPECT_TRUE(WaitUntil([&] { return good->ConnectionCount() == 0 && other->ConnectionCount() == 0; }));
}

TEST_F(ClientFacade, TheFacadesEventServiceDoesNothingAndLogsNothing)
{
    auto sim = Start(Recorder(1));
    MakeClient();
    ASSERT_TRUE(Login(*sim));
    // The position in the log from which lines are examined. What the login wrote earlier is left
    // out.
    const size_t before = SuiteLog::Capture().Lines().size();
    client->GetEventService()->notify(sim->Endpoint());
    client->GetEventService()->notify("tcp://127.0.0.1:1");
    // The recorder's session goes on logging after its login (channel reports and
    // the like): only a line of the event service's own, or of the unknown
    // endpoint, would be the notify's.
    const std::vector<std::string> lines = SuiteLog::Capture().Lines();
    for (size_t i = before; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool unknownEndpoint = line.find("tcp://127.0.0.1:1:") != std::string::npos ||
                                     line.find("tcp://127.0.0.1:1 ") != std::string::npos ||
                                     (line.size() >= 17 && line.compare(line.size() - 17, 17, "tcp://127.0.0.1:1") == 0);
        EXPECT_FALSE(line.find("EventService") != std::string::npos || line.find("notify") != std::string::npos ||
                     unknownEndpoint)
            << line;
    }
}

TEST_F(ClientFacade, RemovalClosesStreamsAndTheEndStopsEveryThread)
{
    const int threadsBefore = ThreadCount();
    auto first = Start(Recorder(2));
    auto second = Start(Recorder(2));
    // Taken with both recorders running and no client yet. Together with the count before them it
    // gives two levels to return to: this one once the client is gone, the first once the
    // recorders are gone too.
    const int simulatorThreads = ThreadCount();
    MakeClient(std::chrono::milliseconds(100));
    EXPECT_TRUE(RsPlayPool::IsInitialised());
    ASSERT_TRUE(Login(*first));
    ASSERT_TRUE(Login(*second, 2));
    EXPECT_GT(ThreadCount(), simulatorThreads);

    client->RemoveServer(first->Endpoint(), true);
    ASSERT_TRUE(events->WaitFor("serverRemoved"));
    const Signal removed = events->Named("serverRemoved").at(0);
    EXPECT_EQ(removed.endpoint, first->Endpoint());
    EXPECT_TRUE(removed.flags[0]);
    EXPECT_EQ(events->Count("channelRemoved"), 2u);
    EXPECT_TRUE(WaitUntil([&] { return first->ConnectionCount() == 0; }));
    EXPECT_TRUE(first->Previews().Open().empty());
    // The proxy is null once the server has been removed.
    EXPECT_FALSE(Proxy(*first));
    EXPECT_EQ(client->GetServers().size(), 1);
    // An unknown endpoint emits nothing of it; the second recorder's status reports go
    // on meanwhile, every 100 ms.
    const std::string gone = first->Endpoint();
    auto aboutGone = [&] {
        size_t n = 0;
        for (const Signal& s : events->All()) {
            // Signals carry the endpoint in different fields, so three are compared. Each match
            // adds one at most, as the combined comparison yields 0 or 1.
            n += s.endpoint == gone || s.server.GetEndpoint() == gone || s.connection.GetEndpoint() == gone;
        }
        return n;
    };
    const size_t count = aboutGone();
    // Makes sure that the filter finds the first recorder's earlier signals; with a count of 0 the
    // comparison below would hold for no good reason.
    ASSERT_GT(count, 0u);
    client->RemoveServer(gone, true);
    EXPECT_EQ(aboutGone(), count);

    client.reset();
    events.reset();
    // The play pool lives and ends with the client: it was initialised after MakeClient and must
    // be gone as soon as the client is destroyed.
    EXPECT_FALSE(RsPlayPool::IsInitialised());
    EXPECT_TRUE(WaitUntil([&] { return second->ConnectionCount() == 0; }));
    // Polled, since a thread can remain listed for a moment after its work is done. The second
    // recorder is still running here, so the count returns to that of the simulators, not to the
    // first one.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == simulatorThreads; })) << ThreadCount() << " threads";
    first.reset();
    second.reset();
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threadsBefore; }));
}

TEST_F(ClientFacade, ReplacingAServerRemovesTheOldOneFirst)
{
    auto sim = Start(Recorder(1));
    MakeClient();
    ASSERT_TRUE(Login(*sim));
    events->Clear();
    client->AddServer(Info(*sim, "Renamed"));
    ASSERT_TRUE(events->WaitFor("channelsAddedLogged"));
    const std::vector<std::string> order = PostedOrder(events->All());
    const std::vector<std::string> head(order.begin(), order.begin() + 6);
    // The old server is taken down step by step: its one channel, its device, then an update that
    // is connected but no longer logged in, an update that is neither, and the removal. Only then
    // does the sixth entry, the new server's first update, appear. The rest of the new login is
    // not compared here.
    EXPECT_EQ(head, (std::vector<std::string>{"channelRemoved", "deviceRemoved", "serverUpdated:connected",
                                              "serverUpdated:added", "serverRemoved", "serverUpdated:added"}));
    EXPECT_EQ(Proxy(*sim)->GetServerInfo().GetName(), "Renamed");
}

namespace {

// The stream manager of the client as built: a tile played through the facade's stream
// service against a recorder that refuses its preview. Nothing else changes afterwards, so
// only the manager's own retry can bring the picture.
TEST_F(ClientFacade, ARefusedPreviewIsAskedForAgainWithoutAnyOtherStreamChange)
{
    auto sim = Start(Recorder(1));
    recsim::Faults refuse;
    refuse.refusePreview = true;
    // The refusal is in place before the tile is played, so the first attempt is bound to meet it.
    sim->SetFaults(refuse);
    MakeClient();
    ASSERT_TRUE(Login(*sim));
    const auto service = client->GetStreamService();
    std::string address;
    // Connected before AddVideoPlayer, because the signal comes during that call: the address is
    // checked straight after it and is needed for Play.
    QObject::connect(service.get(), &RsClientStreamService::videoConnected,
                     [&](ChannelInfo, std::string live, std::string) { address = live; });
    LiveTile tile(0x9100, VideoRect(0, 352, 0, 288));
    service->AddVideoPlayer(tile.sink, Channel(*sim, 0));
    ASSERT_FALSE(address.empty());
    tile.sink->SetActive(true, "test");
    service->Play(tile.sink, sim->Endpoint(), address, false, STREAM_AUTO, 1);
    // Waiting for the refusal in the log proves that an attempt was made and turned down. If the
    // fault were lifted earlier, the first attempt could succeed and no retry would be tested.
    ASSERT_TRUE(WaitUntil([&] { return SuiteLog::Capture().Text().find("the recorder refused the preview") != std::string::npos; }));
    EXPECT_TRUE(sim->Previews().Open().empty());

    sim->SetFaults(recsim::Faults());
    // Allows 60 seconds instead of the usual 15, because the time of the next attempt is the
    // stream manager's to choose and the test does nothing to hasten it.
    EXPECT_TRUE(WaitUntil([&] { return sim->Previews().Open().size() == 1u; }, std::chrono::seconds(60)))
        << "the refused preview was never asked for again";

    service->Stop(tile.sink);
    service->RemoveVideoPlayer(tile.sink);
    // Waits for the recorder's side to close while the tile and the client still exist.
    EXPECT_TRUE(WaitUntil([&] { return sim->Previews().Open().empty(); }));
}

// Disabling stream updates holds the real stream manager, counted: a stream played meanwhile
// opens only when as many enables as disables have come.
TEST_F(ClientFacade, DisabledStreamUpdatesHoldTheStreamManagerUntilEveryDisableIsUndone)
{
    auto sim = Start(Recorder(1));
    MakeClient();
    ASSERT_TRUE(Login(*sim));
    const auto impl = client->GetImpl();
    const auto service = client->GetStreamService();
    std::string address;
    QObject::connect(service.get(), &RsClientStreamService::videoConnected,
                     [&](ChannelInfo, std::string live, std::string) { address = live; });
    LiveTile tile(0x9200, VideoRect(0, 352, 0, 288));
    service->AddVideoPlayer(tile.sink, Channel(*sim, 0));
    ASSERT_FALSE(address.empty());
    tile.sink->SetActive(true, "test");

    // Two disables against one enable leave the count at 1, so the stream played in between must
    // stay closed. A plain on/off switch would open it after the first enable, which is what the
    // bounded look below would catch.
    impl->DisableStreamUpdates();
    impl->DisableStreamUpdates();
    service->Play(tile.sink, sim->Endpoint(), address, false, STREAM_AUTO, 1);
    impl->EnableStreamUpdates();
    // Held: a bounded look, since what is checked is that nothing happens.
    EXPECT_FALSE(WaitUntil([&] { return !sim->Previews().Open().empty(); }, std::chrono::milliseconds(1500)));
    impl->EnableStreamUpdates();
    EXPECT_TRUE(WaitUntil([&] { return sim->Previews().Open().size() == 1u; }));

    service->Stop(tile.sink);
    service->RemoveVideoPlayer(tile.sink);
    EXPECT_TRUE(WaitUntil([&] { return sim->Previews().Open().empty(); }));
}

// A pass of the stream manager already on its way when the updates are disabled goes no
// further: a stream played after the disable, on a server the pass has yet to reach, opens
// only after the enable.
TEST_F(ClientFacade, APassOnItsWayWhenUpdatesAreDisabledOpensNoStreamPlayedAfterTheDisable)
{
    // Three recorders in the order the pass walks them (their endpoints'): the stream the
    // pass opens on the first shows it on its way; the test holds the second's context,
    // which stops the pass there; the third's stream is played meanwhile.
    std::vector<std::unique_ptr<recsim::RecorderSimulator>> sims;
    for (int i = 0; i < 3; ++i) {
        recsim::Config config = Recorder(1);
        // Server ids are made from the MAC, so each recorder gets its own, ending in 10, 11 and
        // 12.
        config.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-1" + std::to_string(i);
        sims.push_back(Start(config));
    }
    // Sorted as text, the way the pass orders the endpoints, since the index has to tell which
    // server the pass reaches first, second and third.
    std::sort(sims.begin(), sims.end(), [](const auto& a, const auto& b) { return a->Endpoint() < b->Endpoint(); });
    MakeClient();
    for (size_t i = 0; i < sims.size(); ++i) {
        // The signal log is not cleared between the logins, so the total awaited rises from 1 to
        // 3.
        ASSERT_TRUE(Login(*sims[i], i + 1));
    }
    const auto impl = client->GetImpl();
    const auto service = client->GetStreamService();
    // Two players are added through the same handler, so the addresses are kept by the endpoint of
    // their channel.
    std::map<std::string, std::string> addresses;
    QObject::connect(service.get(), &RsClientStreamService::videoConnected,
                     [&](ChannelInfo channel, std::string live, std::string) { addresses[channel.endpoint] = live; });
    LiveTile first(0x9300, VideoRect(0, 352, 0, 288));
    LiveTile third(0x9301, VideoRect(0, 352, 0, 288));
    service->AddVideoPlayer(first.sink, Channel(*sims[0], 0));
    service->AddVideoPlayer(third.sink, Channel(*sims[2], 0));
    ASSERT_EQ(addresses.size(), 2u);
    first.sink->SetActive(true, "test");
    third.sink->SetActive(true, "test");

    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Occupies the second recorder's context from a thread of its own: it reports through holding
    // that it is inside and stays there until released is set. The limit of 60 seconds lets the
    // thread end even if the release never comes.
    std::thread holder([&] {
        impl->ExecuteInContext(sims[1]->Endpoint(), [&](RsClientContext::SessionContextPtr) {
            holding.set_value();
            released.wait_for(std::chrono::seconds(60));
        });
    });
    // The context has to be held before the first stream is played, or the pass might already have
    // gone past the second recorder.
    ASSERT_EQ(holding.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    service->Play(first.sink, sims[0]->Endpoint(), addresses[sims[0]->Endpoint()], false, STREAM_AUTO, 1);
    // Kept in a variable and asserted only after the join. Leaving the test here would abandon the
    // holder thread while it waits and is still joinable.
    const bool onItsWay = WaitUntil([&] { return sims[0]->Previews().Open().size() == 1u; });
    impl->DisableStreamUpdates();
    // The order matters: the pass is stopped at the second recorder, updates are disabled, and
    // only then is the third stream played. Once released, the pass would reach the third recorder
    // and open this stream if it did not notice the disable.
    service->Play(third.sink, sims[2]->Endpoint(), addresses[sims[2]->Endpoint()], false, STREAM_AUTO, 1);
    release.set_value();
    holder.join();
    ASSERT_TRUE(onItsWay);
    // Held: a bounded look, since what is checked is that nothing happens.
    EXPECT_FALSE(WaitUntil([&] { return !sims[2]->Previews().Open().empty(); }, std::chrono::milliseconds(1500)));
    impl->EnableStreamUpdates();
    EXPECT_TRUE(WaitUntil([&] { return sims[2]->Previews().Open().size() == 1u; }));

    for (LiveTile* tile : {&first, &third}) {
        service->Stop(tile->sink);
        service->RemoveVideoPlayer(tile->sink);
    }
    EXPECT_TRUE(WaitUntil([&] { return sims[0]->Previews().Open().empty() && sims[2]->Previews().Open().empty(); }));
}

// The remote test is the one of the server whose endpoint sorts last. The other addresses
// are never reached: the network library connects to loopback only.
TEST_F(ClientFacade, RemoteConnectionIsThatOfTheLastEndpoint)
{
    const struct
    {
        std::vector<const char*> hosts;
        bool remote;
    } cases[] = {
        {{}, false},
        {{"127.0.0.1"}, false},
        {{"203.0.113.5"}, true},
        {{"127.0.0.1", "203.0.113.5"}, true},   // "tcp://203…" sorts last
        {{"203.0.113.5", "192.168.1.20"}, true},
        {{"198.51.100.7", "10.0.0.4"}, true},  // "tcp://198…" sorts after "tcp://10.…"
        {{"203.0.113.5", "localhost"}, false}, // "tcp://localhost…" sorts last
    };
    for (const auto& c : cases) {
        // Each case needs a client without servers from the case before. The old one is destroyed
        // before the log that is connected to it, as in TearDown.
        client.reset();
        events.reset();
        MakeClient();
        std::string hosts;
        for (const char* host : c.hosts) {
            // The host also serves as the server's name. Only the endpoint counts for this
            // question, so no login is awaited.
            client->AddServer(ServerConnectionInfoEx(host, 1, "", "", host, kLogin, kPassword, 0, CONNECTION_METHOD_IP));
            hosts += std::string(host) + " ";
        }
        SCOPED_TRACE(hosts);
        // For the case without hosts this holds at once, and the result must then be "not remote".
        ASSERT_TRUE(WaitUntil([&] { return client->GetServers().size() == static_cast<int>(c.hosts.size()); }));
        EXPECT_EQ(c.remote, client->GetImpl()->IsRemoteConnection());
        // The stream service's automatic mode asks the same question.
        client->GetStreamService()->SetStreamingMode(0);
        // The LAN mode is the opposite of the remote answer. It is asked through a static
        // function, so it does not belong to one client's service.
        EXPECT_EQ(!c.remote, RsClientStreamService::IsLanMode());
    }
    // The mode outlives this test's client, so the last step takes it out of the automatic setting
    // used in the loop.
    client->GetStreamService()->SetStreamingMode(1);
}

// With the playback mode off a request is complete at once and the playback manager is not
// asked, not even to check it: a request that fails the check passes.
TEST_F(ClientFacade, PlaybackRequestsAreCompleteWhileThePlaybackModeIsOff)
{
    MakeClient();
    const int64_t position = 1765000000000;  // a valid time
    client->SetPlaybackMode(false, "test");
    // The same arguments are used again below with the mode on, where they fail the check. That
    // they succeed here shows that the check was not reached.
    EXPECT_TRUE(client->GetImpl()->RequestPlayback(0, 1, STREAM_MODE_FRAME, STREAM_MODE_FRAME, position, 1.0f, false, false));
    // With the mode on the same request must end the process. The thread-safe style starts the
    // test program afresh for the child and runs this test up to the death statement. This matters
    // because the client has threads of its own, which a plain fork would not carry over.
    client->SetPlaybackMode(true, "test");
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The suite's log capture would keep the check's line from the child's standard error.
    EXPECT_DEATH(
        {
            SetLogger(nullptr);
            client->GetImpl()->RequestPlayback(0, 1, STREAM_MODE_FRAME, STREAM_MODE_FRAME, position, 1.0f, false, false);
        },
        "Assertion failed");
}

}  // namespace
