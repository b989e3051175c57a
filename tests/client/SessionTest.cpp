// The session's own rules, driven through the same callbacks the network library
// calls: the connection start record, every connection code, the alarm messages
// with their bounds, PTZ ranges, device types and the teardown.

#include "LogCapture.h"
#include "RecordingListener.h"
#include "RsClientContext.h"
#include "RsClientSession.h"
#include "RsNetStream.h"
#include "RsPlayPool.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <memory>

namespace {

ServerConnectionInfoEx IpRecord(const std::string& address = "10.0.0.5", uint16_t port = 9000)
{
    return ServerConnectionInfoEx(address, port, "", "", "Recorder", "admin", "pa55word", 0, CONNECTION_METHOD_IP);
}

// The address stays empty and the id takes its place in the start record.
ServerConnectionInfoEx P2pRecord(const std::string& id, uint16_t port = 6000)
{
    return ServerConnectionInfoEx("", port, "", id, "Recorder", "admin", "pa55word", 0, CONNECTION_METHOD_P2PID);
}

// The session is never connected. The tests call the static callbacks themselves, with the session
// as user data, so the listener has heard its calls when the callback returns and no test has to
// wait.
class SessionCallbacks : public ::testing::Test
{
protected:
    // A shared pointer has to own the session, or the callbacks would reach no listener.
    void SetUp() override { session = boost::make_shared<RsClientSession>(IpRecord(), true, &listener); }

    void Code(uint32_t code) { RsClientSession::ConnectionCallback(code, session.get()); }
    void Alarm(uint32_t type, const void* data, int32_t length)
    {
        RsClientSession::AlarmCallback(type, data, length, session.get());
    }

    // Members are destroyed in reverse order: the session goes first, while its listener and the
    // log capture still exist.
    LogCapture log;
    RecordingListener listener;
    boost::shared_ptr<RsClientSession> session;
};

}  // namespace

TEST(SessionStartRecord, ConnectionTypeFollowsTheP2pIdPrefix)
{
    struct Case {
        ServerConnectionInfoEx info;
        uint32_t type;
        uint32_t port;
        bool relay;
        const char* address;
    };
    // The prefix of the id decides, in either case of letters. "SN" alone is enough and gives port
    // 0 with the relay server, while "S" is too short and "CH12" lacks the third letter of "cha",
    // so both are plain P2P. For an IP record the prefix is not looked at, as "SN-looking.host"
    // shows.
    const Case cases[] = {
        {IpRecord("10.0.0.5", 9000), RSNET_CONNECTION_IP, 9000, false, "10.0.0.5"},
        {IpRecord("SN-looking.host", 1), RSNET_CONNECTION_IP, 1, false, "SN-looking.host"},
        {P2pRecord("sn0123"), RSNET_CONNECTION_P2P_SN, 0, true, "sn0123"},
        {P2pRecord("SN"), RSNET_CONNECTION_P2P_SN, 0, true, "SN"},
        {P2pRecord("cha42"), RSNET_CONNECTION_P2P_CHA, 6000, false, "cha42"},
        {P2pRecord("CH12"), RSNET_CONNECTION_P2P, 6000, false, "CH12"},
        {P2pRecord("Rsv9"), RSNET_CONNECTION_P2P_RSV, 6000, false, "Rsv9"},
        {P2pRecord("S"), RSNET_CONNECTION_P2P, 6000, false, "S"},
        {P2pRecord("ABCDEF"), RSNET_CONNECTION_P2P, 6000, false, "ABCDEF"},
    };
    RecordingListener listener;
    for (const Case& c : cases) {
        for (bool sessionFlag : {true, false}) {
            const auto session = boost::make_shared<RsClientSession>(c.info, sessionFlag, &listener);
            const ConnectionStartRecord& r = session->GetStartRecord();
            EXPECT_EQ(r.connectionType, c.type) << c.address;
            EXPECT_EQ(r.port, c.port) << c.address;
            EXPECT_STREQ(r.address, c.address);
            if (c.relay) {
                EXPECT_STREQ(r.relayServer, RsClientSession::P2P_RELAY_SERVER);
            } else {
                EXPECT_EQ(r.relayServer, nullptr) << c.address;
            }
            EXPECT_STREQ(r.login, "admin");
            EXPECT_STREQ(r.password, "pa55word");
            // The raw session pointer travels as user data; it is how the static callbacks find
            // their session again.
            EXPECT_EQ(r.user, session.get());
            EXPECT_EQ(r.sessionFlag, sessionFlag ? 1u : 0u);
            EXPECT_EQ(r.alarmFlag, 1u);
            EXPECT_EQ(r.alarmCallback, &RsClientSession::AlarmCallback);
            EXPECT_EQ(r.connectionCallback, &RsClientSession::ConnectionCallback);
            // The OR of the three is zero only if each one is zero.
            EXPECT_EQ(r.reserved1 | r.reserved2 | r.reserved3, 0u);
            // Building the session does not connect it, so there is no handle yet.
            EXPECT_EQ(session->GetConnection(), 0u);
            EXPECT_EQ(session->GetLogin(), "admin");
        }
    }
    // Nine cases with two flags make 18 sessions built and destroyed, and none of them may call
    // the listener.
    EXPECT_TRUE(listener.Calls().empty());
}

TEST(SessionStartRecord, TextsOutliveTheCallersRecord)
{
    RecordingListener listener;
    // Kept on the heap so that it can be destroyed before the start record is read; the texts must
    // then come from the session's own storage.
    std::unique_ptr<ServerConnectionInfoEx> info(new ServerConnectionInfoEx(P2pRecord("rsv-temporary-id")));
    const auto session = boost::make_shared<RsClientSession>(*info, true, &listener);
    info.reset();
    EXPECT_STREQ(session->GetStartRecord().address, "rsv-temporary-id");
    EXPECT_STREQ(session->GetStartRecord().password, "pa55word");
    EXPECT_EQ(session->GetEndpoint(), "p2p://rsv-temporary-id:6000");
}

TEST_F(SessionCallbacks, EveryConnectionCodeReachesItsListenerCalls)
{
    struct Case {
        uint32_t code;
        const char* logLine;
        std::vector<std::string> calls;
    };
    // Codes 105, 106 and 108 end in OnLogout, while 104 reports the password error alone. Code 303
    // is logged without the endpoint. The numbers 42, 250 and 306 belong to no known message and
    // only leave a warning.
    const Case cases[] = {
        {0, "[INFO] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgConnectStart", {}},
        {1, "[INFO] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgConnectSuccess", {"OnConnected"}},
        {2, "[INFO] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgConnectFail", {"OnLogout", "OnDisconnected"}},
        {3, "[WARN] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgConnectClosed",
         {"OnConnectClosed", "OnLogout", "OnDisconnected"}},
        {100, "[INFO] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgLoginRequest", {}},
        {101, "[INFO] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgLoginSuccess", {"OnLogin"}},
        {102, "[INFO] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgLoginUserLogined", {}},
        {103, "[WARN] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgLoginNoUserName", {}},
        {104, "[ERROR] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgLoginPasswordError", {"OnLoginPasswordError"}},
        {105, "[ERROR] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgLoginFail", {"OnLoginFail", "OnLogout"}},
        {106, "[WARN] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgLoginNoRight", {"OnLoginNoRight", "OnLogout"}},
        {107, "[WARN] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgIpFilter", {}},
        {108, "[WARN] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgOverMaxUser", {"OnOverMaxUser", "OnLogout"}},
        {109, "[WARN] RsClientSession: tcp://10.0.0.5:9000: RSNetMsgNotSupportLoginType", {}},
        {303, "[INFO] RsClientSession: RSNetMsgRecordPlayOpenStream", {}},
        {42, "[WARN] RsClientSession: Unknown RsNet message: 42", {}},
        {250, "[WARN] RsClientSession: Unknown RsNet message: 250", {}},
        {306, "[WARN] RsClientSession: Unknown RsNet message: 306", {}},
    };
    for (const Case& c : cases) {
        listener.Clear();
        // The line count before the call is where the search starts, so a matching line left by an
        // earlier case cannot satisfy this one.
        const int before = static_cast<int>(log.Lines().size());
        Code(c.code);
        EXPECT_EQ(listener.Names(), c.calls) << c.code;
        EXPECT_GE(log.Find(c.logLine, before), before) << c.code << "\n" << log.Text();
    }
    // These codes are known and passed over in silence: no listener call and not even a log line,
    // unlike the unknown numbers above.
    for (uint32_t ignored : {300u, 301u, 302u, 304u, 305u}) {
        listener.Clear();
        const std::size_t before = log.Lines().size();
        Code(ignored);
        EXPECT_TRUE(listener.Calls().empty()) << ignored;
        EXPECT_EQ(log.Lines().size(), before) << ignored;
    }
}

TEST_F(SessionCallbacks, MotionAlarmsPassTheirDataWithItsLength)
{
    const uint32_t alarm[2] = {0x5, 1};
    // The last value, 0x100BF, is 191 with bit 16 set as well, and must be treated as motion like
    // 191 itself.
    for (uint32_t type : {187u, 191u, 192u, 215u, 216u, 218u, 251u, 0x100BFu}) {
        listener.Clear();
        Alarm(type, alarm, sizeof alarm);
        const auto calls = listener.Calls();
        ASSERT_EQ(calls.size(), 1u) << type;
        EXPECT_EQ(calls[0].name, "OnMotion");
        // The listener gets the caller's own pointer, not a copy, so the data is only good for the
        // length of the call.
        EXPECT_EQ(calls[0].address, alarm);
        EXPECT_EQ(calls[0].data.size(), sizeof alarm);
    }
    // Known alarm types without a listener call leave no trace, whereas the unknown type 999 below
    // is logged as a warning.
    for (uint32_t type : {188u, 189u, 190u, 194u, 207u, 211u, 212u, 214u, 252u}) {
        listener.Clear();
        const std::size_t before = log.Lines().size();
        Alarm(type, alarm, sizeof alarm);
        EXPECT_TRUE(listener.Calls().empty()) << type;
        EXPECT_EQ(log.Lines().size(), before) << type;
    }
    listener.Clear();
    Alarm(999, alarm, sizeof alarm);
    EXPECT_TRUE(listener.Calls().empty());
    EXPECT_GE(log.Find("[WARN] RsClientSession: tcp://10.0.0.5:9000: Unknown alarm message: 999"), 0);
}

TEST_F(SessionCallbacks, ShortPayloadsAreLoggedAndIgnored)
{
    uint8_t bytes[400] = {};
    struct Case {
        uint32_t type;
        const void* data;
        int32_t length;
    };
    // Type 191 needs 8 bytes, 610 needs 36 and 611 needs 8, so 7 and 35 are each one short. A null
    // pointer is refused even with a length that would do. The negative lengths must be compared
    // as signed numbers, since read as unsigned they would look huge.
    const Case cases[] = {
        {191, bytes, 7}, {191, bytes, 0}, {191, bytes, -8}, {191, nullptr, 8},
        {610, bytes, 35}, {610, nullptr, 364}, {610, bytes, -1},
        {611, bytes, 7}, {611, nullptr, 100},
    };
    for (const Case& c : cases) {
        listener.Clear();
        const int before = static_cast<int>(log.Lines().size());
        Alarm(c.type, c.data, c.length);
        EXPECT_TRUE(listener.Calls().empty()) << c.type << " " << c.length;
        EXPECT_GE(log.Find("[WARN] RsClientSession: tcp://10.0.0.5:9000:", before), before) << c.type;
    }
    listener.Clear();
    // Exactly 36 bytes is the smallest message that passes, and it reaches the listener in its
    // full length.
    Alarm(610, bytes, 36);
    ASSERT_EQ(listener.Names(), std::vector<std::string>{"OnChannelsStatus"});
    EXPECT_EQ(listener.Calls()[0].data.size(), 36u);
}

TEST_F(SessionCallbacks, ChannelInformationEntriesStayInsideTheMessage)
{
    struct Case {
        int32_t entrySize;
        int32_t length;
        int expectedCount;
    };
    // The entries follow an 8-byte header, and only whole ones count: 308 - 8 = 300 bytes hold
    // three entries of 100, while 307 leaves 299 and so two. A size below 48 gives none, which
    // also keeps zero and negative sizes from driving the walk through the message.
    const Case cases[] = {
        {100, 308, 3},  // entries at 8, 108, 208
        {100, 307, 2},  // the third would run past the end
        {64, 8 + 64 * 4, 4},
        {64, 8 + 64 * 4 - 1, 3},
        {48, 8 + 48, 1},
        {47, 400, 0},  // too small to hold the flags word
        {0, 400, 0},
        {-64, 400, 0},
        {64, 8, 0},
    };
    // Larger than the longest length used, 400, so the lengths in the cases stay inside the
    // buffer.
    std::vector<uint8_t> message(512, 0);
    for (const Case& c : cases) {
        // The first four bytes of the message give the entry size.
        std::memcpy(message.data(), &c.entrySize, sizeof c.entrySize);
        listener.Clear();
        Alarm(611, message.data(), c.length);
        const auto calls = listener.Calls();
        ASSERT_EQ(static_cast<int>(calls.size()), c.expectedCount) << c.entrySize << " " << c.length;
        for (int i = 0; i < c.expectedCount; ++i) {
            EXPECT_EQ(calls[static_cast<std::size_t>(i)].name, "OnChannelInfo");
            EXPECT_EQ(calls[static_cast<std::size_t>(i)].index, i);
            // Entries are handed over in place. With a size of 100, index 1 starts at 8 + 100 =
            // 108.
            EXPECT_EQ(calls[static_cast<std::size_t>(i)].address, message.data() + 8 + i * c.entrySize);
            EXPECT_EQ(static_cast<int>(calls[static_cast<std::size_t>(i)].data.size()), c.entrySize);
        }
    }
}

TEST(SessionCallbacksUnowned, ASessionNoSharedPointerHoldsReachesNoListener)
{
    LogCapture log;
    RecordingListener listener;
    // On the stack no shared pointer owns the session, so a callback cannot take a share in it to
    // keep it alive during the listener call. A session whose last owner has just let go is in the
    // same state when a late callback comes.
    RsClientSession session(IpRecord(), true, &listener);
    const uint32_t alarm[2] = {1, 1};
    RsClientSession::ConnectionCallback(RSNetMsgConnectSuccess, &session);
    RsClientSession::AlarmCallback(191, alarm, sizeof alarm, &session);
    EXPECT_TRUE(listener.Calls().empty());
    // The code is still logged; only the listener is left out.
    EXPECT_GE(log.Find("RSNetMsgConnectSuccess"), 0);
}

TEST(SessionPtz, ValuesOutOfRangeAreRefused)
{
    LogCapture log;
    RecordingListener listener;
    const auto session = boost::make_shared<RsClientSession>(IpRecord(), true, &listener);
    // Speeds run up to 100, cruise numbers up to 63 and presets from 1 to 255, so the values here
    // lie just outside their ranges.
    EXPECT_EQ(session->PtzControl(0, RSNET_PTZ_UP, 101, true), 0);
    // As an unsigned value -1 becomes the largest one, so the upper limit catches it and no check
    // for negative speeds is needed.
    EXPECT_EQ(session->PtzControl(0, RSNET_PTZ_UP, static_cast<unsigned>(-1), true), 0);
    EXPECT_EQ(session->PtzCruise(0, 64, true), 0);
    EXPECT_EQ(session->PtzPreset(0, 30, 0), 0);
    EXPECT_EQ(session->PtzPreset(0, 30, 256), 0);
    // The session has no connection, so a result of 0 alone would not show why the call failed.
    // Counting the error lines proves that each of the five was refused for its range.
    int refusals = 0;
    for (const std::string& line : log.Lines()) {
        // The comparison adds 1 for a matching line and 0 for another.
        refusals += line.find("[ERROR] RsClientSession") != std::string::npos &&
                    line.find("out of range") != std::string::npos;
    }
    EXPECT_EQ(refusals, 5) << log.Text();
}

TEST(SessionDeviceType, DecodedFromTheSecondWordWithUnknownValuesRefused)
{
    LogCapture log;
    // The type is taken from the bits above the low byte: 0x300 gives 3, DEV_NVR. The low byte and
    // the upper half do not matter, so 0xFFFF03FF gives the same. The value 5 is passed on as a
    // plain number, while 7 becomes DEV_UNKNOWN with a warning.
    const std::pair<uint32_t, int> cases[] = {
        {0x000, DEV_DVR}, {0x100, DEV_MVR}, {0x300, DEV_NVR},        {0x400, DEV_IPC},     {0x600, DEV_HDVR},
        {0x500, 5},       {0x7FF, DEV_UNKNOWN}, {0xF00, DEV_UNKNOWN}, {0xFFFF03FF, DEV_NVR},
    };
    for (const auto& c : cases) {
        // The first word is all ones in each case, so a decoder that let it into the result would
        // be noticed.
        EXPECT_EQ(RsClientSession::DecodeDeviceType(0xFFFFFFFF, c.first), c.second) << std::hex << c.first;
    }
    EXPECT_GE(log.Find("[WARN] RsClientSession: Unknown device type 7"), 0);

    RecordingListener listener;
    const auto session = boost::make_shared<RsClientSession>(IpRecord(), true, &listener);
    EXPECT_EQ(session->GetDeviceType(), DEV_UNKNOWN);  // not logged in
    EXPECT_EQ(session->GetDeviceInfoFlag(), 0);
    auto sessionContext = boost::make_shared<RsClientContext::SessionContext>();
    const uint32_t typeWord = 0x0400;
    // Byte 4 is where the second 32-bit word of the device information starts, the one the type is
    // decoded from; 0x0400 gives DEV_IPC.
    std::memcpy(sessionContext->deviceInfo + 4, &typeWord, sizeof typeWord);
    // The info flag is read from this single byte.
    sessionContext->deviceInfo[282] = 2;
    session->GetContext()->sessionContext = sessionContext;
    EXPECT_EQ(session->GetDeviceType(), DEV_IPC);
    EXPECT_EQ(session->GetDeviceInfoFlag(), 2);
}

TEST(SessionContextAccess, SharedSessionContextOutlivesLogout)
{
    RecordingListener listener;
    const auto session = boost::make_shared<RsClientSession>(IpRecord(), true, &listener);
    EXPECT_FALSE(session->GetSessionContext());
    session->GetContext()->sessionContext = boost::make_shared<RsClientContext::SessionContext>();
    // A second owner of the session context, standing for code that is still using it when the
    // logout comes.
    const RsClientContext::SessionContextPtr held = session->GetSessionContext();
    ASSERT_TRUE(held);
    // The reset gives up the context's own share only; the object lives on until the held pointer
    // goes too.
    session->GetContext()->RunLocked([](RsClientContext& context) { context.ResetSessionContext(); });
    EXPECT_FALSE(session->GetSessionContext());
    held->flags = 7;  // still a live object
    EXPECT_EQ(held->flags, 7u);

    uint8_t config[RsClientSession::kDeviceConfigSize];
    for (std::size_t i = 0; i < sizeof config; ++i) {
        // Neighbouring bytes differ, so a copy that is shifted or cut short would fail the
        // comparison.
        config[i] = static_cast<uint8_t>(i);
    }
    session->StoreDeviceConfig(config);
    EXPECT_EQ(std::memcmp(session->GetDeviceConfig(), config, sizeof config), 0);
    EXPECT_FALSE(session->IsRemote());  // 10.0.0.5 is private
    EXPECT_FALSE(session->IsStopping());
}

TEST(SessionTeardown, LogsItsStepsInOrderAndReleasesTheChannels)
{
    LogCapture log;
    RecordingListener listener;
    auto session = boost::make_shared<RsClientSession>(IpRecord(), true, &listener);
    auto sessionContext = boost::make_shared<RsClientContext::SessionContext>();
    sessionContext->channels[MakeChannelId(MakeServerId("m"), 0)] = ChannelContext();
    sessionContext->channels[MakeChannelId(MakeServerId("m"), 1)] = ChannelContext();
    session->GetContext()->sessionContext = sessionContext;
    // Gives up the test's share, so the context is the last owner and the channels are cleared
    // during the session's teardown, where the log lines are expected.
    sessionContext.reset();
    // Keeps the context alive past the session, so its emptied state can still be looked at.
    const boost::shared_ptr<RsClientContext> context = session->GetContext();

    session.reset();

    EXPECT_FALSE(context->sessionContext);
    // The session context has to be cleared before the connection is stopped, and the context is
    // reset after that. The first line holds a thread id that changes from run to run, so only its
    // beginning is matched here and the rest of it is checked after the loop.
    const char* const steps[] = {
        "[INFO] RsClientSession: [",  // thread id, then the endpoint
        "[INFO] RsClientContext::SessionContext: SessionContext::~SessionContext: Clearing 2 channels...",
        "[INFO] RsClientContext::SessionContext: SessionContext::~SessionContext: Done",
        "[INFO] RsClientSession: ~RsClientSession: STOPPING CONNECTION",
        "[INFO] RsClientSession: ~RsClientSession: RESETING CONTEXT",
        "[INFO] RsClientSession: ~RsClientSession [FINISHED]",
    };
    int at = -1;
    for (const char* step : steps) {
        const int found = log.Find(step, at + 1);
        EXPECT_GT(found, at) << step << "\n" << log.Text();
        at = found;
    }
    EXPECT_GE(log.Find("] ~RsClientSession: tcp://10.0.0.5:9000"), 0);
    // Tearing down a session that was never connected is not reported to the listener.
    EXPECT_TRUE(listener.Calls().empty());
}

TEST(ContextRecords, InitialValuesAndSteps)
{
    RsClientContext context;
    EXPECT_FALSE(context.proxy);
    EXPECT_FALSE(context.sessionContext);
    EXPECT_EQ(context.serverInfo.GetEndpoint(), "");

    const ChannelContext channel;
    EXPECT_TRUE(channel.hasAudio && channel.liveSub && channel.liveMobile && channel.spareFlag &&
                channel.playbackSub && channel.playbackMobile);
    EXPECT_EQ(channel.viewers, 0);
    EXPECT_EQ(channel.liveStreamType, STREAM_AUTO);
    EXPECT_EQ(channel.playbackStreamType, STREAM_AUTO);
    EXPECT_FALSE(channel.audioOn);
    EXPECT_TRUE(channel.live.streamAddress.empty());

    RsClientContext::SessionContext fresh;
    EXPECT_EQ(fresh.flags, 0u);
    // A new session context grants nothing: not even the first channel may be viewed live before
    // rights are filled in.
    EXPECT_FALSE(fresh.rights.CanLive(0));
    for (uint8_t byte : fresh.deviceInfo) {
        ASSERT_EQ(byte, 0);
    }

    // Without a session context the step is not run and the result is false, so callers can tell
    // that nothing happened.
    bool ran = context.RunInSession([](const RsClientContext::SessionContextPtr&) { FAIL() << "not logged in"; });
    EXPECT_FALSE(ran);
    // Puts a session context in place, so that the same call now runs its step and returns true.
    context.RunLocked([](RsClientContext& c) { c.sessionContext = boost::make_shared<RsClientContext::SessionContext>(); });
    ran = context.RunInSession([&](const RsClientContext::SessionContextPtr& session) {
        EXPECT_FALSE(context.mutex.try_lock());  // the step runs under the mutex
        session->flags = 3;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(context.sessionContext->flags, 3u);
    context.LockContext("tcp://127.0.0.1:1");  // free: returns at once
    // LockContext does not keep the mutex once it returns, so it can be taken here; this lock is
    // then released by hand.
    EXPECT_TRUE(context.mutex.try_lock());
    context.mutex.unlock();
}

TEST(ContextRecordsDeathTest, AStuckContextMutexEndsTheProcess)
{
    // In this style the child process runs the test binary afresh instead of going on from a bare
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RsClientContext context(boost::posix_time::milliseconds(50));
            context.mutex.lock();
            context.LockContext("tcp://127.0.0.1:5");
        },
        "Assertion failed: locked, file RsClientContext, line 9: tcp://127.0.0.1:5: context mutex locked for more "
        "than 4000 msec");
}

namespace {

// A live stream as the preview status codes reach it, named for the log.
class NamedStream : public RsNetStream
{
public:
    NamedStream()
        : RsNetStream(1, false, 2)
    {
    }
    // A fixed name gives the log checks below a known prefix.
    std::string GetName() const override { return "LIVE-CH3"; }
};

}  // namespace

TEST(SessionPreviewCodes, OpenAndCloseStartAndStopTheStream)
{
    // The pool is set up before the stream exists, and the inner block makes sure the stream is
    // destroyed before the pool is.
    RsPlayPool::Init();
    {
        LogCapture log;
        NamedStream stream;
        struct Case {
            uint32_t code;
            const char* logLine;  // nullptr: no line
            bool startedAfter;
        };
        // The codes run one after another on the same stream, so startedAfter depends on the rows
        // before it. Only the open success starts the stream and only the close success stops it;
        // a device going offline or a closed video leaves it started. A failed open is passed over
        // without a log line.
        const Case cases[] = {
            {RSNetMsgPreviewWaitLogin, "[INFO] RsClientSession: LIVE-CH3: Wait login", false},
            {RSNetMsgPreviewOpening, "[INFO] RsClientSession: LIVE-CH3: Opening preview stream", false},
            {RSNetMsgPreviewOpenFail, nullptr, false},
            {RSNetMsgPreviewOpenSuccess, "[INFO] RsClientSession: LIVE-CH3: Open preview stream success", true},
            {RSNetMsgPreviewDeviceOffline, "[INFO] RsClientSession: LIVE-CH3: Device offline", true},
            {RSNetMsgPreviewDeviceOnline, "[INFO] RsClientSession: LIVE-CH3: Device online", true},
            {RSNetMsgPreviewCloseVideo, "[INFO] RsClientSession: LIVE-CH3: Close video", true},
            {RSNetMsgPreviewMaxPrevNumErr, "[WARN] RsClientSession: LIVE-CH3: RSNetMsgPreviewMaxPrevNumErr", true},
            {RSNetMsgPreviewCloseSuccess, "[INFO] RsClientSession: LIVE-CH3: Close preview stream success", false},
        };
        for (const Case& c : cases) {
            const int before = static_cast<int>(log.Lines().size());
            // The user data is the stream here, not a session, and that is what sends the code to
            // the stream.
            RsClientSession::ConnectionCallback(c.code, &stream);
            if (c.logLine) {
                EXPECT_GE(log.Find(c.logLine, before), before) << c.code << "\n" << log.Text();
            } else {
                EXPECT_EQ(static_cast<int>(log.Lines().size()), before) << c.code;
            }
            EXPECT_EQ(stream.IsStarted(), c.startedAfter) << c.code;
        }
        // After the close success the stream's play mode is back at stop as well.
        EXPECT_EQ(stream.GetCurrentRsPlayMode(), RSPLAY_MODE_STOP);
    }
    RsPlayPool::Destroy();
}

TEST(SessionPreviewCodes, ACodeIsReadByWhatItCameWithNeverByItsNumberAlone)
{
    // A preview code with the session's own user data, and a connection code
    // with a stream's: each is logged and ignored, neither read as the other kind.
    RsPlayPool::Init();
    {
        LogCapture log;
        RecordingListener listener;
        const auto session = boost::make_shared<RsClientSession>(IpRecord(), true, &listener);
        NamedStream stream;
        struct Case {
            uint32_t code;
            void* user;
            const char* logLine;
        };
        // The preview codes 200, 202 and 204 come with the session, the connection codes 101 and 3
        // with the stream. The first kind can name the endpoint in its warning, while the second
        // cannot, as there is no session to ask.
        const Case cases[] = {
            {RSNetMsgPreviewOpenSuccess, session.get(),
             "[WARN] RsClientSession: tcp://10.0.0.5:9000: preview message 202 is no message of the connection"},
            {RSNetMsgPreviewCloseSuccess, session.get(),
             "[WARN] RsClientSession: tcp://10.0.0.5:9000: preview message 204 is no message of the connection"},
            {RSNetMsgPreviewWaitLogin, session.get(),
             "[WARN] RsClientSession: tcp://10.0.0.5:9000: preview message 200 is no message of the connection"},
            {RSNetMsgLoginSuccess, &stream, "[WARN] RsClientSession: RsNet message 101 came without a session"},
            {RSNetMsgConnectClosed, &stream, "[WARN] RsClientSession: RsNet message 3 came without a session"},
        };
        for (const Case& c : cases) {
            const int before = static_cast<int>(log.Lines().size());
            RsClientSession::ConnectionCallback(c.code, c.user);
            EXPECT_GE(log.Find(c.logLine, before), before) << c.code << "\n" << log.Text();
            // Neither side may react: a login success that came with a stream must not reach the
            // listener, and an open success that came with the session must not start the stream.
            EXPECT_TRUE(listener.Calls().empty()) << c.code;
            EXPECT_FALSE(stream.IsStarted()) << c.code;
        }
        // The same codes with their own user data still act.
        RsClientSession::ConnectionCallback(RSNetMsgPreviewOpenSuccess, &stream);
        EXPECT_TRUE(stream.IsStarted());
        // No earlier row reached the listener, so OnLogin must now be the only name recorded.
        RsClientSession::ConnectionCallback(RSNetMsgLoginSuccess, session.get());
        EXPECT_EQ(listener.Names(), std::vector<std::string>{"OnLogin"});
        // The stream was started just above, so it is stopped before it is destroyed and the pool
        // is taken down.
        stream.Stop(true, true);
    }
    RsPlayPool::Destroy();
}
