// A recorder user limited to some channels, against the real client: the channels
// the client reports at login, the rights entry it keeps (the one of its login
// name among all the recorder's users), and the simulator program's accounts with
// channel masks, refused when malformed and served to the client as given.

#include "ClientFacadeSupport.h"

#include "RecorderSimulator.h"
#include "RsClientTimelineService.h"
#include "RsServerProxy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <thread>

using namespace facadetest;

LogCapture* SuiteLog::s_capture = nullptr;

namespace {

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new SuiteLog);

const char* const kLogin = "operator";
const char* const kPassword = Secret("Rr4-rights-secret");
constexpr uint32_t kAll = 0xFFFFFFFFu;

struct Masks {
    uint32_t live;
    uint32_t playback;
    uint32_t exportMask;
    uint32_t ptz;
};

recsim::Account Account(const std::string& name, const Masks& masks)
{
    recsim::Account a;
    a.name = name;
    a.password = kPassword;
    a.liveChannels = masks.live;
    a.playbackChannels = masks.playback;
    a.exportChannels = masks.exportMask;
    a.ptzChannels = masks.ptz;
    return a;
}

void ExpectRights(const DeviceUserRights& rights, const Masks& masks)
{
    EXPECT_TRUE(rights.liveRight && rights.playbackRight && rights.exportRight && rights.ptzRight);
    EXPECT_EQ(rights.liveChannels, masks.live);
    EXPECT_EQ(rights.playbackChannels, masks.playback);
    EXPECT_EQ(rights.exportChannels, masks.exportMask);
    EXPECT_EQ(rights.ptzChannels, masks.ptz);
}

class RecorderRights : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        timing.searchWindowMs = 200;
        RSNetSetTiming(&timing);
    }

    void SetUp() override { MakeClient(); }

    // The old client goes before its signal log: its threads emit until it is gone.
    void MakeClient()
    {
        client.reset();
        events.reset();
        RsClient::Timing timing;
        timing.validationWait = std::chrono::milliseconds(300);
        client.reset(new RsClient(timing));
        events.reset(new SignalLog(*client));
    }

    // The client first: it emits nothing once it is gone.
    void TearDown() override
    {
        client.reset();
        events.reset();
    }

    // Adds the recorder at the port and waits for the end of the login as the user.
    bool Login(uint16_t port, const std::string& login = kLogin)
    {
        client->AddServer(
            ServerConnectionInfoEx("127.0.0.1", port, "", "", "Restricted", login, kPassword, 0, CONNECTION_METHOD_IP));
        return events->WaitFor("channelsAddedLogged");
    }

    // The numbers of the channels reported at login, in order; the list reported
    // last holds the same channels in the same order.
    std::vector<uint32_t> ReportedChannels()
    {
        std::vector<uint32_t> numbers;
        const std::vector<Signal> added = events->Named("channelAdded");
        const ChannelFullIdList logged = events->Named("channelsAddedLogged").at(0).channels;
        EXPECT_EQ(static_cast<size_t>(logged.size()), added.size());
        for (size_t i = 0; i < added.size(); ++i) {
            numbers.push_back(added[i].channelInfo.chan.index());
            if (i < static_cast<size_t>(logged.size())) {
                EXPECT_TRUE(logged[static_cast<int>(i)] == added[i].channel);
            }
        }
        return numbers;
    }

    std::unique_ptr<RsClient> client;
    std::unique_ptr<SignalLog> events;
};

TEST_F(RecorderRights, OnlyTheChannelsTheUserMaySeeLiveAreReported)
{
    const struct {
        const char* what;
        bool liveRight;
        uint32_t live;
        std::vector<uint32_t> reported;
    } cases[] = {
        {"every channel", true, kAll, {0, 1, 2, 3}},
        {"the second and the fourth", true, 0xA, {1, 3}},
        {"the first and bits past the last channel", true, 0xF1, {0}},
        {"no channel", true, 0, {}},
        {"every channel but no live right", false, kAll, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
        config.accounts[0].liveRight = c.liveRight;
        config.accounts[0].liveChannels = c.live;
        recsim::RecorderSimulator sim(config);
        ASSERT_TRUE(sim.Start());
        MakeClient();
        ASSERT_TRUE(Login(sim.Port()));
        EXPECT_EQ(ReportedChannels(), c.reported);
        // Every channel is still the client's, only not reported as added.
        EXPECT_EQ(events->Count("deviceAdded"), 4u);
        const DeviceUserRights rights = client->GetUserRights(sim.Endpoint());
        EXPECT_EQ(rights.liveRight, c.liveRight);
        EXPECT_EQ(rights.liveChannels, c.live);
        for (uint32_t n = 0; n < 4; ++n) {
            const bool reported = std::find(c.reported.begin(), c.reported.end(), n) != c.reported.end();
            EXPECT_EQ(rights.CanLive(static_cast<int>(n)), reported) << "channel " << n;
        }
        client.reset();
        EXPECT_TRUE(sim.RightsRefusals().empty());
    }
}

// Several users on the recorder, with names that begin alike, differ in case or
// stand after the logged-in one: the rights kept, and the channels reported, are
// those of the entry named as the login.
TEST_F(RecorderRights, TheRightsEntryIsTheOneOfTheLoginName)
{
    const Masks others[] = {{0x1, 0x1, 0x1, 0x1}, {0x2, 0x2, 0x2, 0x2}, {0x8, 0x8, 0x8, 0x8}};
    const Masks mine = {0x6, 0x4, kAll, 0x2};
    recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
    config.accounts = {Account("operator-x", others[0]), Account("OPERATOR", others[1]), Account(kLogin, mine),
                       Account("zoperator", others[2])};
    recsim::RecorderSimulator sim(config);
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(Login(sim.Port()));
    ExpectRights(client->GetUserRights(sim.Endpoint()), mine);
    EXPECT_EQ(ReportedChannels(), (std::vector<uint32_t>{1, 2}));
    const DeviceUserRights rights = client->GetUserRights(sim.Endpoint());
    EXPECT_TRUE(rights.CanPlayback(2));
    EXPECT_FALSE(rights.CanPlayback(1));
    EXPECT_TRUE(rights.CanPtz(1));
    EXPECT_FALSE(rights.CanPtz(2));

    // The first of the others, logged in by its own name, gets its own entry.
    MakeClient();
    ASSERT_TRUE(Login(sim.Port(), "operator-x"));
    ExpectRights(client->GetUserRights(sim.Endpoint()), others[0]);
    EXPECT_EQ(ReportedChannels(), (std::vector<uint32_t>{0}));
}

// A rights query that the recorder refuses or leaves unanswered is asked again a
// few times, each failure logged as an error; a login whose rights stay unknown
// is reported as failed, not as a recorder without cameras, and the connection
// logs in again by itself, as after a refused login, until the rights are read.
TEST_F(RecorderRights, AFailedRightsQueryIsRetriedThenFailsTheLoginWhichRecoversByItself)
{
    const struct {
        const char* what;
        uint32_t refused;
        uint32_t unanswered;
        size_t failedLogins;
    } cases[] = {
        {"one refusal", 1, 0, 0},
        {"two refusals", 2, 0, 0},
        {"one query left unanswered", 0, 1, 0},
        {"every query refused", 3, 0, 1},
        {"two refusals and one left unanswered", 2, 1, 1},
        {"every query of two logins refused", 6, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recsim::RecorderSimulator sim(recsim::Config::Make(4, kLogin, kPassword));
        recsim::Faults faults;
        faults.refuseUserRights = c.refused;
        faults.ignoreUserRights = c.unanswered;
        sim.SetFaults(faults);
        ASSERT_TRUE(sim.Start());
        MakeClient();
        LogCapture& log = SuiteLog::Capture();
        const int from = int(log.Lines().size());
        client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Restricted", kLogin, kPassword, 0,
                                                 CONNECTION_METHOD_IP));
        ASSERT_TRUE(events->WaitFor("channelsAddedLogged", 1, std::chrono::seconds(120)));
        EXPECT_EQ(ReportedChannels(), (std::vector<uint32_t>{0, 1, 2, 3}));
        EXPECT_EQ(events->Count("serverLoginFail"), c.failedLogins);
        EXPECT_EQ(events->Count("serverLogged"), 1u);
        EXPECT_EQ(events->Count("channelsAddedLogged"), 1u);
        // Every failed login is told before the one that succeeded, and no channel
        // comes before the rights are known.
        std::vector<std::string> order;
        for (const Signal& signal : events->All()) {
            if (signal.name == "serverLoginFail" || signal.name == "serverLogged" || signal.name == "channelAdded") {
                order.push_back(signal.name);
            }
        }
        ASSERT_GE(order.size(), c.failedLogins + 1);
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i], i < c.failedLogins ? "serverLoginFail" : i == c.failedLogins ? "serverLogged"
                                                                                           : "channelAdded");
        }
        EXPECT_TRUE(client->GetUserRights(sim.Endpoint()).liveRight);
        size_t failedLines = 0;
        for (int at = log.Find("login failed: the user's rights could not be read", from); at >= 0;
             at = log.Find("login failed: the user's rights could not be read", at + 1)) {
            ++failedLines;
        }
        EXPECT_EQ(failedLines, c.failedLogins);
        const uint32_t failures = c.refused + c.unanswered;
        for (uint32_t attempt = 1; attempt <= std::min<uint32_t>(failures, 3); ++attempt) {
            const std::string line = "the user's rights could not be read (attempt " + std::to_string(attempt) + " of 3)";
            const int at = log.Find(line, from);
            EXPECT_GE(at, 0) << line;
            if (at >= 0) {
                EXPECT_NE(log.Lines().at(size_t(at)).find("[ERROR]"), std::string::npos);
            }
        }
        EXPECT_LT(log.Find("(attempt 4 of 3)", from), 0);
        EXPECT_EQ(sim.GetFaults().refuseUserRights + sim.GetFaults().ignoreUserRights, 0u) << "every fault was met";
        client.reset();
    }
}

// The rights query waits for its answer as long as the login may: a recorder far
// away whose every answer takes about 5 s logs in, and its clock is known by then.
TEST_F(RecorderRights, ARecorderWithFiveSecondsOfRoundTripLogsIn)
{
    recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
    config.clockOffsetSeconds = 2 * 3600;
    recsim::RecorderSimulator sim(config);
    recsim::Faults faults;
    faults.answerDelayMs = 5000;
    sim.SetFaults(faults);
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(Login(sim.Port()) || events->WaitFor("channelsAddedLogged", 1, std::chrono::seconds(90)));
    EXPECT_EQ(ReportedChannels(), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(events->Count("serverLoginFail"), 0u);
    int bias = 0;
    EXPECT_TRUE(client->GetTimelineService()->GetLoginServerTimeBias(sim.Endpoint(), bias));
    EXPECT_NEAR(bias, 2 * 3600, 60);
}

// A recorder that never answers the rights query holds up only its own login:
// another recorder added after it logs in meanwhile.
TEST_F(RecorderRights, AMuteRecorderDoesNotHoldUpAnotherRecordersLogin)
{
    // The mute recorder's query waits long enough for the other login on a busy machine.
    struct LongAnswers {
        LongAnswers() { Set(60000); }
        ~LongAnswers() { Set(10000); }
        static void Set(uint32_t ms)
        {
            RSNetTiming timing = {};
            timing.loginTimeoutMs = ms;
            RSNetSetTiming(&timing);
        }
    } longAnswers;
    MakeClient();
    recsim::RecorderSimulator mute(recsim::Config::Make(4, kLogin, kPassword));
    recsim::Faults silent;
    silent.ignoreUserRights = 1000;
    mute.SetFaults(silent);
    ASSERT_TRUE(mute.Start());
    recsim::Config honestConfig = recsim::Config::Make(2, kLogin, kPassword);
    honestConfig.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-02";
    recsim::RecorderSimulator honest(honestConfig);
    ASSERT_TRUE(honest.Start());

    client->AddServer(ServerConnectionInfoEx("127.0.0.1", mute.Port(), "", "", "Mute", kLogin, kPassword, 0,
                                             CONNECTION_METHOD_IP));
    // The mute recorder's rights query is on its way, and waits for the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mute.GetFaults().ignoreUserRights == 1000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_LT(mute.GetFaults().ignoreUserRights, 1000u);
    LogCapture& log = SuiteLog::Capture();
    const int from = int(log.Lines().size());
    client->AddServer(ServerConnectionInfoEx("127.0.0.1", honest.Port(), "", "", "Honest", kLogin, kPassword, 0,
                                             CONNECTION_METHOD_IP));
    ASSERT_TRUE(events->WaitFor("channelsAddedLogged", 1, std::chrono::seconds(60)));
    // Logged in while the mute one's first query still waited for its answer.
    EXPECT_LT(log.Find(mute.Endpoint() + ": the user's rights could not be read", from), 0);
    EXPECT_EQ(events->Named("channelsAddedLogged").at(0).channels.at(0).second, honest.Endpoint());
    EXPECT_EQ(events->Count("serverLogged"), 1u);
    // Gone, the mute recorder ends the wait of its query.
    mute.Stop();
    client.reset();
}

// --- The simulator program -------------------------------------------------------

struct Program {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs the program with the arguments until it ends by itself (a refused option).
Program RunToEnd(const QStringList& arguments, const QString& accounts = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUOREL_SIM_ACCOUNTS"));
    if (!accounts.isEmpty()) {
        environment.insert(QStringLiteral("QUOREL_SIM_ACCOUNTS"), accounts);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUOREL_SIMULATOR),
                  QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--discovery-port"),
                              QStringLiteral("-1")} +
                      arguments);
    Program result;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TEST(RecorderSimProgram, MalformedAccountTextsAreRefusedWithTheirFault)
{
    const struct {
        const char* account;
        const char* message;
    } cases[] = {
        {"viewer", "bad account viewer: not NAME:PASSWORD[:OUTCOME[:RIGHTS]]"},
        {"viewer:pw:success:live=1:more", "bad account viewer: not NAME:PASSWORD"},
        {"viewer:pw:maybe", "bad account viewer: outcome \"maybe\" is none of"},
        {"viewer:pw::live", "bad rights of account viewer: \"live\" is not KEY=MASK"},
        {"viewer:pw::live=", "bad rights of account viewer: \"live=\" is not KEY=MASK"},
        {"viewer:pw::live=0x1g", "bad rights of account viewer: \"live=0x1g\" is not KEY=MASK"},
        {"viewer:pw::live=0x100000000", "bad rights of account viewer: \"live=0x100000000\" is not KEY=MASK"},
        {"viewer:pw::live=-1", "bad rights of account viewer: \"live=-1\" is not KEY=MASK"},
        {"viewer:pw::live=0x1,,ptz=0", "bad rights of account viewer: \"\" is not KEY=MASK"},
        {"viewer:pw::live=1,live=2", "bad rights of account viewer: live is given twice"},
        {"viewer:pw::view=0x1", "bad rights of account viewer: \"view\" is none of live, playback, export, ptz"},
        {"viewer:pw::Live=0x1", "bad rights of account viewer: \"Live\" is none of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        // On the command line; the environment's texts take the same path (one case shows it).
        const QString text = QString::fromUtf8(c.account);
        const bool environment = &c == &cases[3];
        const Program run = environment ? RunToEnd({}, QStringLiteral("admin:x\n") + text)
                                        : RunToEnd({QStringLiteral("--account"), text});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.message))) << run.errors.toStdString();
        EXPECT_FALSE(run.output.contains(QStringLiteral(" channels at "))) << "it never listened";
        EXPECT_FALSE(run.errors.contains(QStringLiteral(":pw"))) << "no password in the message";
    }
}

// The program's accounts, from the command line and the environment, reach the
// client as the recorder's rights: logged in as the second, its masks are kept and
// its live channels alone are reported; a PTZ command outside its channels is
// refused by the recorder and reported on the program's output.
TEST(RecorderSimProgram, AccountsWithChannelMasksReachTheClient)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUOREL_SIM_ACCOUNTS"),
                       QStringLiteral("viewer:%1::live=0x1,playback=0x1,export=0x1,ptz=0x1\n"
                                      "operator:%1:success:playback=0x4,ptz=0x2,live=0xe\n")
                           .arg(QString::fromUtf8(kPassword)));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUOREL_SIMULATOR),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--discovery-port"),
                   QStringLiteral("-1"), QStringLiteral("--channels"), QStringLiteral("4"), QStringLiteral("--account"),
                   QStringLiteral("admin:%1:no-right:").arg(QString::fromUtf8(kPassword))});
    ASSERT_TRUE(process.waitForStarted(30000));
    QString output;
    const QRegularExpression listening(QStringLiteral("channels at tcp://127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch port;
    ASSERT_TRUE(WaitUntil([&] {
        process.waitForReadyRead(50);
        output += QString::fromUtf8(process.readAllStandardOutput());
        port = listening.match(output);
        return port.hasMatch() || process.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(port.hasMatch()) << output.toStdString() << process.readAllStandardError().toStdString();
    const uint16_t portNumber = static_cast<uint16_t>(port.captured(1).toUInt());
    const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(portNumber);

    {
        RsClient::Timing timing;
        timing.validationWait = std::chrono::milliseconds(300);
        RsClient client(timing);
        SignalLog events(client);
        client.AddServer(ServerConnectionInfoEx("127.0.0.1", portNumber, "", "", "Program", kLogin, kPassword, 0,
                                                CONNECTION_METHOD_IP));
        ASSERT_TRUE(events.WaitFor("channelsAddedLogged"));
        ExpectRights(client.GetUserRights(endpoint), Masks{0xE, 0x4, kAll, 0x2});
        std::vector<uint32_t> reported;
        for (const Signal& s : events.Named("channelAdded")) {
            reported.push_back(s.channelInfo.chan.index());
        }
        EXPECT_EQ(reported, (std::vector<uint32_t>{1, 2, 3}));

        // The recorder serves PTZ on channel 1 and refuses it on channel 2.
        const boost::shared_ptr<RsServerProxy> proxy = client.GetServerProxy(endpoint, "test");
        ASSERT_TRUE(proxy);
        for (const Signal& s : events.Named("channelAdded")) {
            proxy->PtzControl(s.channel, RSNET_PTZ_LEFT, 10, true);
        }
        ASSERT_TRUE(WaitUntil([&] {
            process.waitForReadyRead(50);
            output += QString::fromUtf8(process.readAllStandardOutput());
            return output.contains(QStringLiteral("ptz channel=1 ")) &&
                   output.contains(QStringLiteral("refused ptz on channel=3:"));
        })) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("refused ptz on channel=2: the account has no right to it")));
        EXPECT_FALSE(output.contains(QStringLiteral("ptz channel=2 ")));
    }
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
