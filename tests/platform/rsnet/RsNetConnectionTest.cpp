// Connections, logins, reconnection, synchronous queries, status commands,
// alarms, device search and the stop rules of the recorder network library,
// against a simulated recorder in this process.

#include "RsNetTestSupport.h"

#include <cstring>
#include <dirent.h>
#include <set>

using namespace rsnettest;

namespace {

// GoogleTest builds a new fixture for each test, so the faults, login outcomes and logs one test
// sets on m_sim do not reach the next. Tests that need other accounts, clocks or alarm schedules
// start a simulator of their own beside it.
class RsNetConnectionTest : public RsNetTest {
protected:
    recsim::RecorderSimulator m_sim{recsim::Config::Make(4, "admin", "secret")};
    void SetUp() override
    {
        RsNetTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can take a listening
        // recorder for granted.
        ASSERT_TRUE(m_sim.Start());
    }
};

TEST_F(RsNetConnectionTest, ConnectsAndLogsInWithCodesInOrderOnItsOwnThread)
{
    Session session;
    ConnectionStartRecord record = MakeRecord(session, m_sim.Port(), "admin", "secret");
    RSNetConnHandle handle = RSNetConnectionStartEx(&record);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(session.WaitForCode(RSNetMsgLoginSuccess));
    // The codes of one good try: 0 opens it, 1 follows once the link is up, 100 comes before the
    // login's outcome and 101 is the success. A failed connect gives 2 in place of 1, and a link
    // that closes gives 3.
    EXPECT_EQ(session.Codes(), (std::vector<uint32_t>{0, 1, 100, 101}));
    // The ids are copied out through the log, as the callbacks fill the list from another thread.
    // None may be the thread that started the connection.
    for (auto id : session.log.Read<std::vector<std::thread::id>>([&] { return session.codeThreads; })) {
        EXPECT_NE(id, std::this_thread::get_id());
    }

    RSNetDeviceInfo info{};
    ASSERT_NE(RSNetGetDevInfo(handle, &info, sizeof(info)), 0);
    // The device kind sits in bits 8 to 11 of the type word, so the other bits are masked off
    // before the comparison.
    EXPECT_EQ((info.typeWord >> 8) & 0xF, static_cast<uint32_t>(RSNET_DEV_NVR));
    EXPECT_EQ(std::string(info.mac).substr(0, 8), recsim::kVendorMacPrefix);
    EXPECT_EQ(info.channelCount, 4);
    EXPECT_STREQ(info.model, "N9000");
    EXPECT_NE(RSNetConnectionStop(&handle), 0);
}

// The first two rows leave the simulator's outcome at success, so the refusal comes from the wrong
// password or the unknown login itself. The other four send good credentials and force the
// outcome, which shows that the code follows the recorder's answer.
TEST_F(RsNetConnectionTest, EachLoginOutcomeEndsWithItsCode)
{
    struct Case {
        recsim::LoginOutcome outcome;
        const char* login;
        const char* password;
        uint32_t code;
    } cases[] = {
        {recsim::LOGIN_OUTCOME_SUCCESS, "admin", "wrong", RSNetMsgLoginPasswordError},
        {recsim::LOGIN_OUTCOME_SUCCESS, "nobody", "secret", RSNetMsgLoginFail},
        {recsim::LOGIN_OUTCOME_WRONG_PASSWORD, "admin", "secret", RSNetMsgLoginPasswordError},
        {recsim::LOGIN_OUTCOME_NO_RIGHT, "admin", "secret", RSNetMsgLoginNoRight},
        {recsim::LOGIN_OUTCOME_MAX_USERS, "admin", "secret", RSNetMsgOverMaxUser},
        {recsim::LOGIN_OUTCOME_FAIL, "admin", "secret", RSNetMsgLoginFail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_sim.SetLoginOutcome("admin", c.outcome);
        Session session;
        ConnectionStartRecord record = MakeRecord(session, m_sim.Port(), c.login, c.password);
        RSNetConnHandle handle = RSNetConnectionStartEx(&record);
        ASSERT_TRUE(session.WaitForCode(c.code));
        // Stopping before the codes are copied ends the retries, so the list no longer grows while
        // it is checked.
        RSNetConnectionStop(&handle);
        const auto codes = session.Codes();
        ASSERT_GE(codes.size(), 4u);
        // A refused login is tried again until the stop, so more codes may follow. The first four
        // make up the first try, and they alone are compared in order; the count below covers the
        // whole list.
        EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 4), (std::vector<uint32_t>{0, 1, 100, c.code}));
        EXPECT_EQ(std::count(codes.begin(), codes.end(), RSNetMsgLoginSuccess), 0);
        RSNetDeviceInfo info{};
        EXPECT_EQ(RSNetGetDevInfo(handle, &info, sizeof(info)), 0);
    }
}

TEST_F(RsNetConnectionTest, ReconnectsByItselfWithTheSameHandle)
{
    // After a dropped connection.
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    m_sim.DropConnections();
    // Waiting for a success code would be met by the first login, which is already in the list.
    // Counting two of them waits for the second login.
    ASSERT_TRUE(session.log.WaitFor([&] { return std::count(session.codes.begin(), session.codes.end(), 101u) == 2; }));
    // The 3 reports the lost link, then a full new try runs from 0 to 101. Nothing else may come
    // between, so the list is compared whole.
    EXPECT_EQ(session.Codes(), (std::vector<uint32_t>{0, 1, 100, 101, 3, 0, 1, 100, 101}));
    RSNetDeviceInfo info{};
    EXPECT_NE(RSNetGetDevInfo(handle, &info, sizeof(info)), 0);
    RSNetConnectionStop(&handle);

    // After refused connections.
    recsim::Faults faults;
    faults.refuseConnections = true;
    m_sim.SetFaults(faults);
    Session refused;
    ConnectionStartRecord record = MakeRecord(refused, m_sim.Port(), "admin", "secret");
    RSNetConnHandle second = RSNetConnectionStartEx(&record);
    // Two failures show that the library tries again by itself after a refusal; one would show
    // just the first try.
    ASSERT_TRUE(refused.log.WaitFor([&] { return std::count(refused.codes.begin(), refused.codes.end(), 2u) >= 2; }));
    m_sim.SetFaults(recsim::Faults{});
    ASSERT_TRUE(refused.WaitForCode(RSNetMsgLoginSuccess));
    const auto codes = refused.Codes();
    // How many tries fail before the refusal is lifted depends on timing, so the middle of the
    // list is left open. The first four codes must be two failed tries and the last four a
    // complete good one.
    EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 4), (std::vector<uint32_t>{0, 2, 0, 2}));
    EXPECT_EQ(std::vector<uint32_t>(codes.end() - 4, codes.end()), (std::vector<uint32_t>{0, 1, 100, 101}));
    EXPECT_NE(RSNetGetDevInfo(second, &info, sizeof(info)), 0);
    RSNetConnectionStop(&second);
}

TEST_F(RsNetConnectionTest, ReachesNoAddressButLoopback)
{
    Session session;
    // The address comes from a range reserved for documentation, so no real host should answer
    // even if the library did try to reach it.
    ConnectionStartRecord record = MakeRecord(session, m_sim.Port(), "admin", "secret", "192.0.2.1");
    RSNetConnHandle handle = RSNetConnectionStartEx(&record);
    ASSERT_TRUE(session.WaitForCode(RSNetMsgConnectFail));
    RSNetConnectionStop(&handle);
    // The connection keeps trying until it is stopped, and a slow stop lets it try
    // again (the last try may be cut short): every try fails before it connects.
    const auto codes = session.Codes();
    ASSERT_GE(codes.size(), 2u);
    for (size_t n = 0; n < codes.size(); ++n) {
        // Even places open a try and odd places report its failure. A list such as 0, 2, 0 passes
        // too: there the stop cut off the second try. A 1 anywhere would mean a link was made, and
        // fails.
        EXPECT_EQ(codes[n], n % 2 == 0 ? 0u : 2u) << ::testing::PrintToString(codes);
    }
    EXPECT_EQ(m_sim.LoggedInCount(), 0u);
}

// Collects what the query callbacks deliver. It has no lock, because the callbacks run on the
// querying thread before the query returns; a test that reads it during a query from another
// thread would need one. The thread field holds the last callback's thread.
struct ParamAnswers {
    std::thread::id thread;
    std::vector<RSNetUserRightsEntry> rights;
    std::vector<uint8_t> result;
    int results = 0;
};
void OnEntry(const void* entry, void* user)
{
    auto* a = static_cast<ParamAnswers*>(user);
    a->thread = std::this_thread::get_id();
    RSNetUserRightsEntry e;
    // The entry is copied out, so nothing here points into the library's memory once the callback
    // has returned.
    std::memcpy(&e, entry, sizeof(e));
    a->rights.push_back(e);
}
void OnResult(const void* record, void* user)
{
    auto* a = static_cast<ParamAnswers*>(user);
    a->thread = std::this_thread::get_id();
    uint32_t size = 0;
    // A result record starts with its own length in bytes. That length decides how much is copied,
    // and the copy keeps the length field, so offsets in result are offsets in the record.
    std::memcpy(&size, record, 4);
    const auto* p = static_cast<const uint8_t*>(record);
    a->result.assign(p, p + size);
    ++a->results;
}

// The user-rights query over every channel (all is filled here), answers to answers.
RSNetParamRequest RightsRequest(RSNetChannelSelection& all, ParamAnswers& answers)
{
    all = RSNetChannelSelection{36, {}};
    std::memset(all.mask, 0xFF, sizeof(all.mask));
    RSNetParamRequest request{};
    request.kind = RSNET_PARAM_USER_RIGHTS;
    // The request holds bare pointers to the selection and the answers, so both must outlive the
    // query. That is why the caller passes them in instead of this function making them.
    request.channelSelection = &all;
    request.resultSize = 48;
    request.entrySize = 272;
    request.entryCallback = &OnEntry;
    request.user = &answers;
    return request;
}

// The recorder's general information (its clock), answers to answers.
RSNetParamRequest GeneralInfoRequest(ParamAnswers& answers)
{
    RSNetParamRequest request{};
    request.kind = RSNET_PARAM_GENERAL_INFO;
    request.resultSize = sizeof(RSNetGeneralInfo);
    request.resultCallback = &OnResult;
    request.user = &answers;
    return request;
}

TEST_F(RsNetConnectionTest, ParameterQueriesAnswerOnTheCallingThreadBeforeReturning)
{
    recsim::Config config = recsim::Config::Make(2, "admin", "secret");
    config.clockOffsetSeconds = 3600;  // the recorder's clock runs an hour ahead
    recsim::Account viewer;
    viewer.name = "viewer";
    viewer.password = "x";
    // Channel masks have one bit per channel from bit 0: the viewer may watch the first channel
    // live and play back the second. Different masks show up a mix-up of the two fields.
    viewer.liveChannels = 0x1;
    viewer.playbackChannels = 0x2;
    viewer.exportRight = false;
    config.accounts.push_back(viewer);
    recsim::RecorderSimulator sim(config);
    ASSERT_TRUE(sim.Start());
    Session session;
    RSNetConnHandle handle = Login(session, sim);

    RSNetChannelSelection all;
    ParamAnswers rights;
    RSNetParamRequest request = RightsRequest(all, rights);
    ASSERT_NE(RSNetQueryParam(handle, &request), 0);
    // One entry comes per account: the admin from Make, then the viewer added above at index 1.
    ASSERT_EQ(rights.rights.size(), 2u);
    EXPECT_EQ(rights.thread, std::this_thread::get_id());
    EXPECT_STREQ(rights.rights[1].userName, "viewer");
    EXPECT_EQ(rights.rights[1].liveChannels, 0x1u);
    EXPECT_EQ(rights.rights[1].playbackChannels, 0x2u);
    EXPECT_EQ(rights.rights[1].exportRight, 0);
    EXPECT_EQ(rights.rights[1].liveRight, 1);

    ParamAnswers general;
    // Starting from an empty request drops the channel selection and the entry callback of the
    // rights query, which this kind does not use.
    request = RSNetParamRequest{};
    request.kind = RSNET_PARAM_GENERAL_INFO;
    request.resultSize = 160;
    request.resultCallback = &OnResult;
    request.user = &general;
    ASSERT_NE(RSNetQueryParam(handle, &request), 0);
    ASSERT_EQ(general.result.size(), 160u);
    RSNetGeneralInfo info;
    std::memcpy(&info, general.result.data(), sizeof(info));
    EXPECT_EQ(info.StructSize, 160u);
    // The recorder's clock must show its one-hour offset from this machine's. Five seconds of
    // slack cover the time between the recorder's reading and this one.
    EXPECT_NEAR(static_cast<double>(Seconds(info.now)), static_cast<double>(std::time(nullptr) + 3600), 5.0);

    // The device configuration goes back as it came.
    ParamAnswers config711;
    // The request is used again, so the result callback set above still applies; the kind, the
    // size and the receiver change.
    request.kind = RSNET_PARAM_DEVICE_CONFIG;
    request.resultSize = 80;
    request.user = &config711;
    ASSERT_NE(RSNetQueryParam(handle, &request), 0);
    ASSERT_EQ(config711.result.size(), 80u);
    // One byte is changed before sending the record back, so that the comparison below sees the
    // new data and not just the configuration the recorder started with.
    config711.result[40] = 0x5A;
    RSNetSetParamRecord set{};
    set.kind = RSNET_PARAM_DEVICE_CONFIG;
    set.data = config711.result.data();
    ASSERT_NE(RSNetSetParam(handle, &set), 0);
    EXPECT_EQ(sim.DeviceConfig(), config711.result);

    // A kind the library does not know makes the query return 0.
    request.kind = 999;
    EXPECT_EQ(RSNetQueryParam(handle, &request), 0);
    EXPECT_EQ(RSNetQueryParam(handle + 1000, &request), 0);
    RSNetConnectionStop(&handle);
}

TEST_F(RsNetConnectionTest, StatusCommandsAreAnsweredLaterAsAlarmMessages)
{
    // Channels count from 0 here, so this is the second one. It comes back in the status report as
    // recordState[1] = 4 and as bit 1 of the motion mask, 0x2.
    m_sim.SetChannelRecordState(1, 4, true);
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    RSNetSimpleCmdRecord status{RSNET_CMD_MAIN_STATUS, RSNET_CMD_SUB_CHANNEL_STATUS, {0, 0}};
    RSNetSimpleCmdRecord info{RSNET_CMD_MAIN_STATUS, RSNET_CMD_SUB_CHANNEL_INFO, {0, 0}};
    // The handlers of these answers take the lock the caller holds here.
    {
        // While this lock is held no handler can add an alarm, so the empty check is certain and
        // not a matter of timing. A command that waited for its answer's handler would hang here,
        // so the commands must return before their answers are delivered.
        std::lock_guard<std::mutex> held(session.log.Mutex());
        EXPECT_NE(RSNetSimpleCmd(handle, &status), 0);
        EXPECT_NE(RSNetSimpleCmd(handle, &info), 0);
        EXPECT_TRUE(session.alarms.empty());
    }
    ASSERT_TRUE(session.log.WaitFor([&] { return session.alarms.size() == 2; }));
    const auto alarms = session.log.Read<std::vector<std::pair<uint32_t, std::vector<uint8_t>>>>([&] { return session.alarms; });
    ASSERT_EQ(alarms[0].first, 610u);
    ASSERT_GE(alarms[0].second.size(), sizeof(RSNetChannelStatus));
    RSNetChannelStatus st;
    std::memcpy(&st, alarms[0].second.data(), sizeof(st));
    // Four channels give four set bits, 0xF.
    EXPECT_EQ(st.playbackMask, 0xFu);
    EXPECT_EQ(st.motionMask, 0x2u);
    EXPECT_EQ(st.recordState[0], 1);
    EXPECT_EQ(st.recordState[1], 4);

    ASSERT_EQ(alarms[1].first, 611u);
    uint32_t entrySize = 0;
    std::memcpy(&entrySize, alarms[1].second.data(), 4);
    ASSERT_GE(entrySize, 48u);
    // The entries follow 8 leading bytes, the first four of which hold the entry size. The
    // division drops those 8: with 48-byte entries, 8 + 4 * 48 = 200, and 200 / 48 = 4.
    ASSERT_EQ(static_cast<int32_t>(alarms[1].second.size()) / static_cast<int32_t>(entrySize), 4);
    RSNetChannelInfoEntry e;
    // Steps by the entry size the report gives, not by sizeof, so entries longer than the struct
    // would still be found. Index 2 is the third channel, and the names count from 1, hence
    // "Camera 03".
    std::memcpy(&e, alarms[1].second.data() + 8 + 2 * entrySize, sizeof(e));
    EXPECT_STREQ(e.name, "Camera 03");
    EXPECT_EQ(e.state, 2);
    EXPECT_EQ(e.liveUnavailable, 0);
    EXPECT_EQ(e.flags & RSNET_CHANNEL_FLAG_SUB, RSNET_CHANNEL_FLAG_SUB);
    RSNetConnectionStop(&handle);
}

// A recorder slow to report its channels: the report asked for while it holds back
// comes once, when it stops holding back, and later requests are answered at once.
TEST_F(RsNetConnectionTest, HeldChannelReportComesOnceTheHoldEnds)
{
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    // Starts from the simulator's current faults, so that just the hold changes.
    recsim::Faults faults = m_sim.GetFaults();
    faults.holdChannelReports = true;
    m_sim.SetFaults(faults);
    RSNetSimpleCmdRecord info{RSNET_CMD_MAIN_STATUS, RSNET_CMD_SUB_CHANNEL_INFO, {0, 0}};
    RSNetSimpleCmdRecord status{RSNET_CMD_MAIN_STATUS, RSNET_CMD_SUB_CHANNEL_STATUS, {0, 0}};
    EXPECT_NE(RSNetSimpleCmd(handle, &info), 0);
    EXPECT_NE(RSNetSimpleCmd(handle, &info), 0);
    // The status report after them is not held: once it came, the two were taken.
    EXPECT_NE(RSNetSimpleCmd(handle, &status), 0);
    ASSERT_TRUE(session.log.WaitFor([&] { return session.alarms.size() == 1; }));
    const auto types = [&] {
        return session.log.Read<std::vector<uint32_t>>([&] {
            std::vector<uint32_t> out;
            for (const auto& alarm : session.alarms) {
                out.push_back(alarm.first);
            }
            return out;
        });
    };
    EXPECT_EQ(std::vector<uint32_t>({610u}), types());
    // Both requests reached the recorder and wait there, yet the list above shows no channel
    // report.
    EXPECT_EQ(2u, m_sim.ChannelReportsHeld());

    faults.holdChannelReports = false;
    m_sim.SetFaults(faults);
    // The two held requests bring one report: the count goes from 1 to 2. A report for each would
    // leave an extra 611 in the final list.
    ASSERT_TRUE(session.log.WaitFor([&] { return session.alarms.size() == 2; }));
    EXPECT_NE(RSNetSimpleCmd(handle, &info), 0);
    ASSERT_TRUE(session.log.WaitFor([&] { return session.alarms.size() == 3; }));
    EXPECT_EQ(std::vector<uint32_t>({610u, 611u, 611u}), types());
    RSNetConnectionStop(&handle);
}

TEST_F(RsNetConnectionTest, AlarmsCarryTheirChannelMask)
{
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    const uint32_t types[] = {187, 191, 192, 215, 216, 218, 251};
    for (uint32_t type : types) {
        // Mask 0x5 has bits 0 and 2 set, the first and third channels. A mask with a gap shows up
        // a channel number taken for a mask.
        m_sim.RaiseAlarm(type, 0x5, true);
    }
    m_sim.RaiseAlarm(191, 0x5, false);
    ASSERT_TRUE(session.log.WaitFor([&] { return session.alarms.size() == 8; }));
    const auto alarms = session.log.Read<std::vector<std::pair<uint32_t, std::vector<uint8_t>>>>([&] { return session.alarms; });
    // Alarms arrive in the order they were raised, so the index tells what to expect: 0 to 6 are
    // the types above switched on, and 7 is the second 191, switched off.
    for (size_t i = 0; i < alarms.size(); ++i) {
        ASSERT_EQ(alarms[i].second.size(), sizeof(RSNetAlarmData));
        RSNetAlarmData data;
        std::memcpy(&data, alarms[i].second.data(), sizeof(data));
        EXPECT_EQ(alarms[i].first, i < 7 ? types[i] : 191u);
        EXPECT_EQ(data.channelMask, 0x5u);
        EXPECT_EQ(data.state, i < 7 ? 1u : 0u);
    }
    RSNetConnectionStop(&handle);
}

TEST_F(RsNetConnectionTest, ScheduledAlarmsGoOnAndOff)
{
    recsim::Config config = recsim::Config::Make(2, "admin", "secret");
    config.alarmIntervalMs = 10;
    recsim::RecorderSimulator sim(config);
    ASSERT_TRUE(sim.Start());
    Session session;
    RSNetConnHandle handle = Login(session, sim);
    // Four alarms at 10 ms steps are enough for the schedule to have gone both on and off.
    ASSERT_TRUE(session.log.WaitFor([&] { return session.alarms.size() >= 4; }));
    RSNetConnectionStop(&handle);
    // Pairs of channel mask and state. Which of the two channels the schedule takes first is left
    // open, so the checks below accept either one, but both an on and an off must have been seen.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (const auto& a : session.log.Read<std::vector<std::pair<uint32_t, std::vector<uint8_t>>>>([&] { return session.alarms; })) {
        RSNetAlarmData data;
        ASSERT_EQ(a.second.size(), sizeof(data));
        std::memcpy(&data, a.second.data(), sizeof(data));
        EXPECT_EQ(a.first, 191u);
        seen.insert({data.channelMask, data.state});
    }
    EXPECT_TRUE(seen.count({1u, 1u}) || seen.count({2u, 1u}));
    EXPECT_TRUE(seen.count({1u, 0u}) || seen.count({2u, 0u}));
}

TEST_F(RsNetConnectionTest, StalledRecorderMakesQueriesFailAfterTheTimeout)
{
    // Short times, in milliseconds, keep the expected timeouts from slowing the test. They are set
    // before the login so that they hold for the whole connection.
    RSNetTiming timing{50, 200, 200, 200, 0};
    RSNetSetTiming(&timing);
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    // The stall begins after the login, so the link stays up and just the answers are missing. The
    // query must then fail by its timeout, and without calling the result callback.
    recsim::Faults faults;
    faults.stall = true;
    m_sim.SetFaults(faults);
    ParamAnswers general;
    RSNetParamRequest request = GeneralInfoRequest(general);
    EXPECT_EQ(RSNetQueryParam(handle, &request), 0);
    EXPECT_EQ(general.results, 0);
    m_sim.SetFaults(recsim::Faults{});
    EXPECT_NE(RSNetQueryParam(handle, &request), 0);
    // One result in all: the query that timed out delivers nothing late, and the same connection
    // still serves the next one.
    EXPECT_EQ(general.results, 1);
    RSNetConnectionStop(&handle);

    // A login that is never answered ends like a closed connection, and is tried again.
    m_sim.SetFaults(faults);
    Session unanswered;
    ConnectionStartRecord record = MakeRecord(unanswered, m_sim.Port(), "admin", "secret");
    handle = RSNetConnectionStartEx(&record);
    ASSERT_TRUE(unanswered.WaitForCode(RSNetMsgConnectClosed));
    // The stall is lifted once the first try has ended with its closed code, so the first four
    // codes are certain: 100, then 3, with no login outcome between them.
    m_sim.SetFaults(recsim::Faults{});
    ASSERT_TRUE(unanswered.WaitForCode(RSNetMsgLoginSuccess));
    const auto codes = unanswered.Codes();
    EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 4), (std::vector<uint32_t>{0, 1, 100, 3}));
    RSNetConnectionStop(&handle);
}

// A recorder far away may answer a parameter query as slowly as its login: an answer
// just inside the login's bound (far past the connect timeout) is taken, one that never
// comes fails at that bound, and the next query is answered again.
TEST_F(RsNetConnectionTest, ParameterQueriesWaitAsLongAsALogin)
{
    // The fourth time is the bound for logins and queries. It is ten times the 200 ms of the two
    // before it, so that a query wrongly held to a shorter time would fail.
    RSNetTiming timing{50, 200, 200, 2000, 0};
    RSNetSetTiming(&timing);
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    ParamAnswers general;
    RSNetParamRequest request = GeneralInfoRequest(general);
    recsim::Faults faults;
    // 1200 ms lies well past the 200 ms times and inside the 2000 ms bound, with room on both
    // sides for a slow machine.
    faults.answerDelayMs = 1200;
    m_sim.SetFaults(faults);
    EXPECT_NE(RSNetQueryParam(handle, &request), 0);
    EXPECT_EQ(general.results, 1);

    RSNetChannelSelection all;
    ParamAnswers rights;
    RSNetParamRequest rightsRequest = RightsRequest(all, rights);
    faults.answerDelayMs = 0;
    // The recorder leaves one rights query unanswered. The fault covers a single request: the
    // second query below succeeds with the faults unchanged.
    faults.ignoreUserRights = 1;
    m_sim.SetFaults(faults);
    EXPECT_EQ(RSNetQueryParam(handle, &rightsRequest), 0);
    // A query that fails at its bound must not have called the entry callback.
    EXPECT_TRUE(rights.rights.empty());
    EXPECT_NE(RSNetQueryParam(handle, &rightsRequest), 0);
    EXPECT_FALSE(rights.rights.empty());
    RSNetConnectionStop(&handle);
}

// A login its caller cannot use ends as a refused login does: no closed code, and after
// its pause the library connects and logs in again by itself, with the same handle.
TEST_F(RsNetConnectionTest, ReloginEndsTheLinkAsARefusedLoginDoesAndLogsInAgain)
{
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    EXPECT_NE(RSNetConnectionRelogin(handle), 0);
    ASSERT_TRUE(session.log.WaitFor([&] { return std::count(session.codes.begin(), session.codes.end(), 101u) == 2; }));
    // No 3 stands between the two logins. A dropped connection gives 101, 3, 0, so a caller can
    // tell its own relogin from a lost link.
    EXPECT_EQ(session.Codes(), (std::vector<uint32_t>{0, 1, 100, 101, 0, 1, 100, 101}));
    RSNetDeviceInfo info{};
    EXPECT_NE(RSNetGetDevInfo(handle, &info, sizeof(info)), 0);
    // The stop takes a pointer to the handle and may change it, so a copy is kept to ask for a
    // relogin on a connection that has ended.
    const RSNetConnHandle stopped = handle;
    RSNetConnectionStop(&handle);
    EXPECT_EQ(RSNetConnectionRelogin(stopped), 0);
    EXPECT_EQ(RSNetConnectionRelogin(0), 0);
}

TEST_F(RsNetConnectionTest, PtzCommandsReachTheRecorder)
{
    Session session;
    RSNetConnHandle handle = Login(session, m_sim);
    PtzCommandRecord ptz{};
    // The first word is the channel, counted from 0, so 2 is the third of the recorder's four.
    ptz.words[0] = 2;
    ptz.words[1] = 0;
    ptz.words[2] = 50;
    EXPECT_NE(RSNetPTZControl(handle, RSNET_PTZ_LEFT, &ptz), 0);
    ptz.words[0] = 9;  // no such channel
    EXPECT_EQ(RSNetPTZControl(handle, RSNET_PTZ_LEFT, &ptz), 0);
    // The log is read without waiting, so a successful return must mean that the recorder already
    // has the command. A single entry also shows that the refused command was not sent on.
    const auto log = m_sim.PtzLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command, static_cast<uint32_t>(RSNET_PTZ_LEFT));
    EXPECT_EQ(log[0].words[0], 2u);
    EXPECT_EQ(log[0].words[2], 50u);
    RSNetConnectionStop(&handle);
}

// Stops called from inside callbacks, and stops racing pending work.
struct StopInCallback {
    RSNetConnHandle handle = 0;
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};
    std::atomic<int> calls{0};
};
void StopOnLogin(uint32_t code, void* user)
{
    auto* s = static_cast<StopInCallback*>(user);
    // The flag is tested on entry and set after the stop has returned. The call that makes the
    // stop is therefore not counted, but a later one is.
    if (s->stopped.load()) {
        ++s->afterStop;
    }
    ++s->calls;
    if (code == RSNetMsgLoginSuccess) {
        RSNetConnectionStop(&s->handle);
        s->stopped.store(true);
    }
}

TEST_F(RsNetConnectionTest, NoCallbackAfterConnectionStopReturns)
{
    // Stopped from its own callback thread.
    StopInCallback inside;
    // The record is filled by hand instead of with MakeRecord, because its callback must be the
    // one that stops the connection.
    ConnectionStartRecord record{};
    record.address = "127.0.0.1";
    record.port = m_sim.Port();
    record.login = "admin";
    record.password = "secret";
    record.user = &inside;
    record.connectionCallback = &StopOnLogin;
    inside.handle = RSNetConnectionStartEx(&record);
    ASSERT_NE(inside.handle, 0u);
    ASSERT_TRUE(WaitUntil([&] { return inside.stopped.load(); }));
    m_sim.RaiseAlarm(191, 1, true);  // would reach a connection that still lives

    // Stopped while a connect is still pending, and while alarms are flowing.
    recsim::Faults faults;
    faults.refuseConnections = true;
    m_sim.SetFaults(faults);
    // The stop follows the start at once, so it may land before, during or after the refused
    // connect. Three rounds give it different moments.
    for (int i = 0; i < 3; ++i) {
        Session pending;
        ConnectionStartRecord r = MakeRecord(pending, m_sim.Port(), "admin", "secret");
        RSNetConnHandle h = RSNetConnectionStartEx(&r);
        RSNetConnectionStop(&h);
        const size_t seen = pending.Codes().size();
        // Another connection's full cycle passes; nothing more may arrive here.
        Session other;
        ConnectionStartRecord o = MakeRecord(other, m_sim.Port(), "admin", "secret");
        RSNetConnHandle oh = RSNetConnectionStartEx(&o);
        // The other connection's failure is the measure of time: it runs the same steps from start
        // to refusal, so a late callback of the stopped one has had time to arrive.
        ASSERT_TRUE(other.WaitForCode(RSNetMsgConnectFail));
        RSNetConnectionStop(&oh);
        EXPECT_EQ(pending.Codes().size(), seen);
    }
    m_sim.SetFaults(recsim::Faults{});
    Session busy;
    RSNetConnHandle bh = Login(busy, m_sim);
    // A burst of alarms, on for even i and off for odd, is still on its way when the stop is
    // called.
    for (int i = 0; i < 50; ++i) {
        m_sim.RaiseAlarm(191, 1, i % 2 == 0);
    }
    RSNetConnectionStop(&bh);
    const size_t seen = busy.log.Read<size_t>([&] { return busy.alarms.size(); });
    Session witness;
    RSNetConnHandle wh = Login(witness, m_sim);
    m_sim.RaiseAlarm(191, 1, true);
    // The alarm goes to the connections that are logged in. Once the witness has it, the stopped
    // connection would have had its chance to get it too, so its count must be unchanged.
    ASSERT_TRUE(witness.log.WaitFor([&] { return !witness.alarms.empty(); }));
    RSNetConnectionStop(&wh);
    EXPECT_EQ(busy.log.Read<size_t>([&] { return busy.alarms.size(); }), seen);
    // Checked at the end, so that the whole test gave a late callback time to show.
    EXPECT_EQ(inside.afterStop.load(), 0);
}

TEST_F(RsNetConnectionTest, ConnectionsStartAndStopFromManyThreadsAtOnce)
{
    // Each stop lands at a different moment of the connect and login; none may
    // be followed by a callback.
    std::atomic<int> afterStop{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                Session session;
                ConnectionStartRecord record = MakeRecord(session, m_sim.Port(), "admin", "secret");
                RSNetConnHandle handle = RSNetConnectionStartEx(&record);
                // Half of the rounds stop after a full login and half right after the start.
                // Adding t makes neighbouring threads differ: in round 0, threads 0 and 2 wait
                // while 1 and 3 stop at once.
                if ((i + t) % 2 == 0) {
                    session.WaitForCode(RSNetMsgLoginSuccess);
                }
                RSNetConnectionStop(&handle);
                // Counted after the stop has returned; from here on the list must not grow.
                const size_t seen = session.Codes().size();
                Session other;  // a full login elsewhere gives late callbacks time to show
                ConnectionStartRecord o = MakeRecord(other, m_sim.Port(), "admin", "secret");
                RSNetConnHandle oh = RSNetConnectionStartEx(&o);
                other.WaitForCode(RSNetMsgLoginSuccess);
                RSNetConnectionStop(&oh);
                if (session.Codes().size() != seen) {
                    ++afterStop;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(afterStop.load(), 0);
    // The recorder may notice the closed links a little after the stops return, so the test waits
    // for the count to reach zero instead of reading it once.
    EXPECT_TRUE(WaitUntil([&] { return m_sim.LoggedInCount() == 0; }));
}

// The user pointer must be a vector of exactly this pair type, as the cast is unchecked. The
// thread id is kept with each device so the test can tell where the callback ran.
int FoundCallback(const void* found, void* user)
{
    RSNetFoundDevice d;
    std::memcpy(&d, found, sizeof(d));
    static_cast<std::vector<std::pair<RSNetFoundDevice, std::thread::id>>*>(user)->emplace_back(d, std::this_thread::get_id());
    return 1;
}

TEST_F(RsNetConnectionTest, SearchFindsSimulatedRecordersOnLoopbackAndResolvesP2PIds)
{
    recsim::Config a = recsim::Config::Make(1, "admin", "secret");
    // Port 0 lets the system choose a free port, so two simulators can run side by side. The real
    // numbers are known after Start and are read below.
    a.discoveryPort = 0;
    a.name = "Recorder A";
    a.p2pId = "RSV0001";
    // b starts as a copy, so it needs its own name, id and hardware address to be told apart.
    recsim::Config b = a;
    b.name = "Recorder B";
    b.p2pId = "CHA0002";
    b.mac = std::string(recsim::kVendorMacPrefix) + "-00-00-02";
    recsim::RecorderSimulator simA(a);
    recsim::RecorderSimulator simB(b);
    ASSERT_TRUE(simA.Start());
    ASSERT_TRUE(simB.Start());
    const uint16_t ports[] = {simA.DiscoveryPort(), simB.DiscoveryPort()};
    // Points the search at the two simulators' ports. The setting belongs to no connection, so it
    // is put back at the end of the test; the id lookups below need it to stay in place until
    // then.
    RSNetSetSearchPorts(ports, 2);

    std::vector<std::pair<RSNetFoundDevice, std::thread::id>> found;
    RSNetSearchRecord search{&FoundCallback, &found};
    RSNetSearchDev(&search);
    // Read without a wait or a lock: the search calls back on this thread and returns when it is
    // done.
    ASSERT_EQ(found.size(), 2u);
    std::set<std::string> names;
    for (const auto& f : found) {
        EXPECT_STREQ(f.first.ip, "127.0.0.1");
        EXPECT_EQ(f.second, std::this_thread::get_id());
        names.insert(f.first.name);
        // The answers may come in either order, so the port is matched by the recorder's name and
        // not by its place in the list.
        EXPECT_EQ(f.first.port, std::string(f.first.name) == "Recorder A" ? simA.Port() : simB.Port());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Recorder A", "Recorder B"}));

    // A P2P id as stored (not upper-cased) reaches the recorder that announces it.
    Session session;
    // The port is 0 and the id stands in the address field, so the library must learn the real
    // address and port by discovery.
    ConnectionStartRecord record = MakeRecord(session, 0, "admin", "secret", "cha0002");
    record.connectionType = RSNET_CONNECTION_P2P_CHA;
    RSNetConnHandle handle = RSNetConnectionStartEx(&record);
    ASSERT_TRUE(session.WaitForCode(RSNetMsgLoginSuccess));
    // The login must land on the recorder that announced the id, not on the first one that
    // answered.
    EXPECT_EQ(simB.LoggedInCount(), 1u);
    EXPECT_EQ(simA.LoggedInCount(), 0u);
    RSNetConnectionStop(&handle);

    Session unknown;
    record = MakeRecord(unknown, 0, "admin", "secret", "RSV9999");
    record.connectionType = RSNET_CONNECTION_P2P_RSV;
    handle = RSNetConnectionStartEx(&record);
    // An id that no recorder announces ends like a connect that failed, with the same code.
    ASSERT_TRUE(unknown.WaitForCode(RSNetMsgConnectFail));
    RSNetConnectionStop(&handle);
    RSNetSetSearchPorts(nullptr, 0);
}

// Linux lists one entry per thread of the process in this directory. Names that begin with a dot
// are skipped, which leaves out "." and "..". If the directory cannot be opened the count is 0.
size_t ThreadCount()
{
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            n += e->d_name[0] != '.' ? 1 : 0;
        }
        closedir(d);
    }
    return n;
}

// A plain test and not the fixture, because it calls init and release itself and must count the
// threads before a simulator exists.
TEST(RsNetReleaseTest, LeavesNoThreadBehind)
{
    const size_t before = ThreadCount();
    {
        recsim::RecorderSimulator sim(recsim::Config::Make(1, "admin", "secret"));
        ASSERT_TRUE(sim.Start());
        ASSERT_NE(RSNetInit(), 0);
        Session session;
        ConnectionStartRecord record = MakeRecord(session, sim.Port(), "admin", "secret");
        RSNetConnHandle handle = RSNetConnectionStartEx(&record);
        ASSERT_TRUE(session.WaitForCode(RSNetMsgLoginSuccess));
        (void)handle;  // left running on purpose: the release stops it
        RSNetRelease();
        const size_t seen = session.Codes().size();
        // The session is still in scope here, so a callback after the release would be counted.
        // Stopping the recorder would bring a closed code to a connection that had survived.
        sim.Stop();
        EXPECT_EQ(session.Codes().size(), seen);
    }
    // Counted after the block, when the simulator is destroyed too, so that its threads do not add
    // to the number.
    EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
