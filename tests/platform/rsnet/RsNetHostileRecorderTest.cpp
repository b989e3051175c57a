// The library against recorders that cannot be trusted: answers with codes
// meant for something else, answers that do not fit the caller's records,
// logins answered twice, recorders that go silent or trickle bytes, and floods
// that a slow consumer cannot take. Each peer is written here, in the test.

#include "PacedWriteGate.h"
#include "RsNetHostilePeer.h"
#include "RsNetTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace rsnettest;
using namespace rsnetwire;

namespace {

// Every code with the user data it came with.
struct CodeLog {
    // The callbacks fill the vectors below while the test's own thread reads them, so each access
    // goes through this member's Add, Read or WaitFor. A new vector needs the same treatment; the
    // frame counters are atomics and are read directly.
    CallbackLog log;
    std::vector<std::pair<uint32_t, void*>> codes;
    std::vector<uint32_t> alarms;
    std::atomic<int> previewFrames{0};
    std::atomic<int> playFrames{0};
    std::vector<uint32_t> downloadCodes;

    // While set, the connection callback holds the delivery thread at the login.
    std::atomic<bool> holdAtLogin{false};
    // The hold is a handshake: the test sets holdAtLogin before it connects, waits for held to
    // know that the delivery thread sits in the callback, and sets release to let it go on.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};

    static void OnCode(uint32_t code, void* user);
    static void OnAlarm(uint32_t type, const void*, int32_t, void* user)
    {
        // The user data is the address of a Tag, whose first member is the pointer to the log, so
        // reading it as a pointer to a log pointer finds the log without knowing which tag it was.
        CodeLog* self = *static_cast<CodeLog**>(user);
        self->log.Add([&] { self->alarms.push_back(type); });
    }

    // Filters by the address of the user data and keeps the order of arrival, so a test can
    // compare one receiver's whole sequence with an expected list.
    std::vector<uint32_t> CodesWith(void* user)
    {
        return log.Read<std::vector<uint32_t>>([&] {
            std::vector<uint32_t> out;
            for (const auto& c : codes) {
                if (c.second == user) {
                    out.push_back(c.first);
                }
            }
            return out;
        });
    }
    // Counts the code over the whole life of the log, not from the moment of the call: waiting for
    // a second login success means two in all, the first included.
    bool WaitForCodeWith(void* user, uint32_t code, int times = 1)
    {
        return log.WaitFor([&] {
            return std::count(codes.begin(), codes.end(), std::make_pair(code, user)) >= times;
        });
    }
};

void CodeLog::OnCode(uint32_t code, void* user)
{
    // The preview's user data points at the same log: the pair tells who was meant.
    CodeLog* self = *static_cast<CodeLog**>(user);
    // The code is noted before the hold below, so a test can wait for the login success while the
    // delivery thread is still kept in this callback. The held rows of the download test rely on
    // that order.
    self->log.Add([&] { self->codes.emplace_back(code, user); });
    if (code == RSNetMsgLoginSuccess && self->holdAtLogin.load()) {
        self->held.store(true);
        WaitUntil([&] { return self->release.load(); });
    }
}

// The user data of the connection and of a preview: each begins with the log.
struct Tag {
    // Has to stay the first member, as the callbacks read the user data as a pointer to this
    // pointer.
    CodeLog* log;
};

// The tag's address becomes the connection's user data, so the tag has to outlive the connection.
// The fixture's members do: they live until after TearDown has stopped it.
ConnectionStartRecord Record(Tag& tag, uint16_t port)
{
    ConnectionStartRecord record{};
    record.address = "127.0.0.1";
    record.port = port;
    record.login = "admin";
    record.password = "secret";
    record.user = &tag;
    record.alarmCallback = &CodeLog::OnAlarm;
    record.connectionCallback = &CodeLog::OnCode;
    return record;
}

// Tests that loop over cases call SetUp and TearDown themselves in each round, besides the calls
// the framework makes. SetUp therefore runs twice before the first case and TearDown twice after
// the last, and both have to bear it; TearDown leaves the log in place because its second run
// still uses it.
class HostileRecorderTest : public RsNetTest {
protected:
    void SetUp() override
    {
        RsNetTest::SetUp();
        // Each round gets an empty log, so codes of an earlier case cannot satisfy a later wait.
        // The tags keep their addresses and have to be pointed at the new log.
        log.reset(new CodeLog);
        connectionTag.log = log.get();
        previewTag.log = log.get();
        playTag.log = log.get();
    }
    void TearDown() override
    {
        // Comes before the stop, so that a callback still waiting at the login can return; a test
        // that failed halfway may have left one there.
        log->release.store(true);
        RSNetConnectionStop(&handle);
        RsNetTest::TearDown();
        // The library's defaults for the tests that follow in this process.
        RSNetTiming timing{0, 0, 0, 10000, 3 * kKeepAliveIntervalMs};
        RSNetSetTiming(&timing);
    }
    // An ASSERT in a helper leaves the helper alone, not the test that called it: after a failure
    // here the test's body goes on, and its next wait fails too.
    void Start(HostilePeer& peer)
    {
        ASSERT_NE(peer.Port(), 0);
        ConnectionStartRecord record = Record(connectionTag, peer.Port());
        handle = RSNetConnectionStartEx(&record);
        ASSERT_NE(handle, 0u);
    }
    std::vector<uint32_t> ConnectionCodes() { return log->CodesWith(&connectionTag); }
    // After the second login: one login, one close, then the reconnect's login.
    void ExpectLostOnceAndLoggedInAgain()
    {
        ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgLoginSuccess, 2));
        // Stopping first closes the sequence before it is read. Just the first nine codes are
        // compared, so what a stop may add behind the second login is left open, while a repeated
        // close would shift the second login and fail the comparison.
        RSNetConnectionStop(&handle);
        const auto codes = ConnectionCodes();
        ASSERT_GE(codes.size(), 9u);
        EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 9),
                  (std::vector<uint32_t>{0, 1, 100, 101, 3, 0, 1, 100, 101}));
    }

    // One log takes the codes of all three tags. Since the tags have different addresses,
    // CodesWith can still tell whether a code went to the connection, the preview or the record
    // play.
    std::unique_ptr<CodeLog> log;
    Tag connectionTag;
    Tag previewTag;
    Tag playTag;
    RSNetConnHandle handle = 0;
};

// Holds every connection after the first until the peer stops.
void Idle(HostilePeer::Link& link)
{
    // The handler ignores what it gets, but Serve answers the login first, so the library's second
    // connection reaches its login success, and reading on notices when the library closes.
    link.Serve([](uint16_t, Reader&) {});
}

// Sends one login answer per row and checks what the caller is told. A code that does not belong
// to a login answer has to come out as a plain login failure, as does a success without device
// information, while the two genuine refusals at the end of the table pass through unchanged.
TEST_F(HostileRecorderTest, LoginAnswersWithForeignCodesAreLoginFailures)
{
    struct Case {
        uint32_t sent;
        bool withDeviceInfo;
        uint32_t reported;
    } cases[] = {
        {RSNetMsgPreviewWaitLogin, true, RSNetMsgLoginFail},
        {RSNetMsgPreviewOpenSuccess, true, RSNetMsgLoginFail},
        {RSNetMsgPreviewMaxPrevNumErr, true, RSNetMsgLoginFail},
        {RSNetMsgConnectSuccess, true, RSNetMsgLoginFail},
        {RSNetMsgConnectClosed, true, RSNetMsgLoginFail},
        {RSNetMsgRecordPlayClosed, true, RSNetMsgLoginFail},
        {0xFFFFFFFFu, true, RSNetMsgLoginFail},
        {RSNetMsgLoginSuccess, false, RSNetMsgLoginFail},  // a success without its device information
        {RSNetMsgLoginPasswordError, true, RSNetMsgLoginPasswordError},
        {RSNetMsgNotSupportLoginType, true, RSNetMsgNotSupportLoginType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        SetUp();
        // The peer is local to the round, so its destructor runs after the round's TearDown: the
        // library's connection is stopped before the peer joins its threads.
        HostilePeer peer([&](HostilePeer::Link& link) {
            uint16_t type = 0;
            std::vector<uint8_t> body;
            if (!link.Receive(type, body)) {
                return;
            }
            if (c.withDeviceInfo) {
                link.SendLoginResult(c.sent);
            } else {
                // The body ends after the code, so the library finds a success with nothing behind
                // it where the device information should be.
                Writer w(MSG_LOGIN_RESULT);
                w.U32(c.sent);
                link.Send(w.Finish());
            }
            // Returning from the script would shut the link down at once. Reading on keeps it open
            // until the library closes it, so that the failure reported comes from the answer and
            // not from a lost link.
            while (link.Receive(type, body)) {
            }
        });
        Start(peer);
        ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, c.reported));
        RSNetConnectionStop(&handle);
        const auto codes = ConnectionCodes();
        // Guards the range below, which would run past the end of a shorter list. The first
        // attempt has to read 0, 1, 100 and then the row's reported code: the row that sends
        // 0xFFFFFFFF, for instance, ends in RSNetMsgLoginFail.
        ASSERT_GE(codes.size(), 4u);
        EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 4),
                  (std::vector<uint32_t>{0, 1, 100, c.reported}));
        // Runs over the whole list, beyond the four codes compared above, so that a foreign code
        // passed on later, by another attempt for example, is caught as well.
        for (uint32_t code : codes) {
            EXPECT_FALSE(code >= 200 && code <= 208) << "a preview code reached the connection's user data";
            EXPECT_NE(code, static_cast<uint32_t>(RSNetMsgLoginSuccess));
        }
        TearDown();
    }
}

// The peer answers a preview's start and then sends status messages with codes of other kinds, 199
// and 209 among them, which lie just outside the range of 200 to 208. The one genuine preview code
// comes last and marks the end: messages on a link arrive in order, so once it is seen the foreign
// ones have been dealt with.
TEST_F(HostileRecorderTest, PreviewStatusCarriesPreviewCodesOnly)
{
    const uint32_t sent[] = {RSNetMsgLoginSuccess, RSNetMsgConnectClosed, 0, RSNetMsgRecordPlayClosed, 199, 209,
                             RSNetMsgPreviewOpenSuccess};
    HostilePeer peer([&](HostilePeer::Link& link) {
        link.Serve([&](uint16_t type, Reader& r) {
            if (type != MSG_PREVIEW_START) {
                return;
            }
            const uint32_t request = r.U32();
            const uint32_t id = r.U32();
            // The answer goes out before the status codes, as RSNetStartPreview waits for it.
            link.Accept(request);
            for (uint32_t code : sent) {
                Writer w(MSG_PREVIEW_STATUS);
                w.U32(id).U32(code);
                link.Send(w.Finish());
            }
        });
    });
    Start(peer);
    ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgLoginSuccess));
    RSNetPreviewRecord preview{};
    preview.one = 1;
    preview.user = &previewTag;
    RSNetPreviewHandle previewHandle = RSNetStartPreview(handle, &preview);
    ASSERT_NE(previewHandle, 0u);
    ASSERT_TRUE(log->WaitForCodeWith(&previewTag, RSNetMsgPreviewOpenSuccess));
    RSNetStopPreview(handle, &previewHandle);
    // RSNetMsgPreviewOpening is not among the codes the peer sends, so the library adds it itself.
    // All the others but the last are gone without a trace.
    EXPECT_EQ(log->CodesWith(&previewTag),
              (std::vector<uint32_t>{RSNetMsgPreviewOpening, RSNetMsgPreviewOpenSuccess}));
    // The login success and the close that came as preview status must not show here either: the
    // connection's user data still has one login and no loss.
    EXPECT_EQ(ConnectionCodes(), (std::vector<uint32_t>{0, 1, 100, 101}));
}

// The first connection gets a second login answer right behind the good one. Whatever its code,
// even another success, the library has to drop the link, report one close and log in again.
TEST_F(HostileRecorderTest, ALoginAnswerAfterTheLoginEndsTheConnectionOnce)
{
    const uint32_t second[] = {RSNetMsgLoginSuccess, RSNetMsgLoginPasswordError, RSNetMsgPreviewOpenSuccess};
    for (uint32_t code : second) {
        SCOPED_TRACE(code);
        SetUp();
        std::atomic<int> connections{0};
        HostilePeer peer([&](HostilePeer::Link& link) {
            // Each connection runs the script on a thread of its own, hence the atomic counter.
            // The first one misbehaves and every later one is idle, so the reconnect stays up and
            // the sequence ends there.
            if (++connections > 1) {
                Idle(link);
                return;
            }
            if (link.AnswerLogin()) {
                link.SendLoginResult(code);
                uint16_t type = 0;
                std::vector<uint8_t> body;
                // Keeps the peer's end open, so the loss has to come from the library's own
                // decision to close.
                while (link.Receive(type, body)) {
                }
            }
        });
        Start(peer);
        ExpectLostOnceAndLoggedInAgain();
        // Two in all: the connection that was lost and one reconnect. A library that lost the
        // second one too would show more here.
        EXPECT_EQ(peer.Accepted(), 2);
        TearDown();
    }
}

// ------------------------------------------------------------ parameter answers

struct ParamCase {
    // One answer and what should become of it. The first sizes describe what the peer sends, the
    // caller's sizes what the request has room for, and the last two fields the expected outcome.
    const char* what;
    uint32_t resultBytes;      // what the recorder sends
    uint32_t entrySize;
    uint32_t entryBytes;
    uint32_t callerResultSize; // what the caller's records hold
    uint32_t callerEntrySize;
    bool accepted;
    size_t entries;
};

// Entries are taken if their size equals the caller's, and whole ones alone count: 372 bytes at
// 272 each give one entry, and the last 100 bytes are dropped. With entries of 300 bytes the
// answer is refused, though its 900 bytes would hold three of 272. The result may be shorter or
// longer than the caller's record without a refusal.
const ParamCase kParamCases[] = {
    {"exact sizes", 48, 272, 2 * 272, 48, 272, true, 2},
    {"result shorter than the caller's record", 8, 272, 272, 48, 272, true, 1},
    {"result longer than the caller's record", 4096, 272, 272, 48, 272, true, 1},
    {"entries larger than the caller's", 48, 300, 3 * 300, 48, 272, false, 0},
    {"entries smaller than the caller's", 48, 16, 2 * 272, 48, 272, false, 0},
    {"entry size zero with entries", 48, 0, 272, 48, 272, false, 0},
    {"a part of an entry at the end", 48, 272, 272 + 100, 48, 272, true, 1},
    {"no result, no entries", 0, 0, 0, 48, 272, true, 0},
};

struct ParamCopies {
    // Has to be set before the query, as both callbacks take the number of bytes to copy from it.
    const ParamCase* c = nullptr;
    std::vector<std::vector<uint8_t>> results;
    std::vector<std::vector<uint8_t>> entries;
};

void CopyResult(const void* record, void* user)
{
    auto* copies = static_cast<ParamCopies*>(user);
    const auto* p = static_cast<const uint8_t*>(record);
    // Copies the caller's full size however little the peer sent. For the row with an 8-byte
    // result this reads 48 bytes, so the library has to hand over a record of the caller's size
    // and not its receive buffer.
    copies->results.emplace_back(p, p + copies->c->callerResultSize);
}

void CopyEntry(const void* entry, void* user)
{
    auto* copies = static_cast<ParamCopies*>(user);
    const auto* p = static_cast<const uint8_t*>(entry);
    copies->entries.emplace_back(p, p + copies->c->callerEntrySize);
}

TEST_F(HostileRecorderTest, ParameterAnswersAreBoundByTheCallersSizes)
{
    // The request's kind names the case the peer answers with.
    HostilePeer peer([&](HostilePeer::Link& link) {
        link.Serve([&](uint16_t type, Reader& r) {
            if (type != MSG_QUERY_PARAM) {
                return;
            }
            const uint32_t request = r.U32();
            // The loop below sets the kind to the row's index, so it stays within the table. The
            // reads have to keep the order of the message: the request's number first, then the
            // kind.
            const ParamCase& c = kParamCases[r.U32()];
            // Results and entries are filled with different bytes, neither of them zero, so that
            // the checks can tell bytes that were sent from the zeros the library adds.
            std::vector<uint8_t> result(c.resultBytes, 0xA5);
            std::vector<uint8_t> entries(c.entryBytes, 0x5A);
            Writer w(MSG_REPLY);
            w.U32(request).U32(1).Bytes(result.data(), result.size()).U32(c.entrySize).Bytes(entries.data(),
                                                                                             entries.size());
            link.Send(w.Finish());
        });
    });
    Start(peer);
    ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgLoginSuccess));
    for (uint32_t index = 0; index < sizeof kParamCases / sizeof kParamCases[0]; ++index) {
        const ParamCase& c = kParamCases[index];
        SCOPED_TRACE(c.what);
        ParamCopies copies;
        copies.c = &c;
        RSNetParamRequest request{};
        request.kind = index;
        request.resultSize = c.callerResultSize;
        request.resultCallback = &CopyResult;
        request.entrySize = c.callerEntrySize;
        request.entryCallback = &CopyEntry;
        request.user = &copies;
        // The copies are examined right after the call, without a wait, so this also relies on the
        // callbacks having run by the time the query returns.
        EXPECT_EQ(RSNetQueryParam(handle, &request) != 0, c.accepted);
        EXPECT_EQ(copies.entries.size(), c.entries);
        if (!c.accepted) {
            // For an accepted answer without a result nothing is checked about the result
            // callback, whether it ran or not.
            EXPECT_TRUE(copies.results.empty()) << "a refused answer calls no callback";
        } else if (c.resultBytes != 0) {
            ASSERT_EQ(copies.results.size(), 1u);
            const std::vector<uint8_t>& got = copies.results[0];
            // With 8 bytes sent for a record of 48, the first 8 must be 0xA5 and the other 40
            // zero. With 4096 sent the minimum is 48, the whole record is 0xA5 and the zero part
            // is empty.
            const size_t sent = std::min(c.resultBytes, c.callerResultSize);
            EXPECT_EQ(std::count(got.begin(), got.begin() + sent, 0xA5), static_cast<long>(sent));
            EXPECT_EQ(std::count(got.begin() + sent, got.end(), 0), static_cast<long>(got.size() - sent))
                << "the rest of the caller's record is zero";
        }
    }
    // A callback without room for its record is refused before anything is asked.
    ParamCopies none;
    // In both requests below the callback is set and its size is left at zero. The case is filled
    // in all the same, so that a callback that ran by mistake would leave a copy to be found
    // instead of reading through a null pointer.
    none.c = &kParamCases[0];
    RSNetParamRequest request{};
    request.resultCallback = &CopyResult;
    request.user = &none;
    EXPECT_EQ(RSNetQueryParam(handle, &request), 0);
    request = RSNetParamRequest{};
    request.entryCallback = &CopyEntry;
    request.user = &none;
    EXPECT_EQ(RSNetQueryParam(handle, &request), 0);
    EXPECT_TRUE(none.results.empty() && none.entries.empty());
}

// ------------------------------------------------------------ lost recorders

enum Silence { SILENT, DRIBBLING, KEEPALIVES_THEN_SILENT };

// What counts as a sign of life is a whole message: keep-alives hold the connection, single bytes
// do not. In each case the loss has to be reported once and be followed by a new login.
TEST_F(HostileRecorderTest, ARecorderSilentAfterTheLoginIsLostAndReconnected)
{
    const struct {
        const char* what;
        Silence how;
    } cases[] = {
        {"silent", SILENT},
        {"one byte per interval", DRIBBLING},
        {"keep-alives, an alarm, then silence", KEEPALIVES_THEN_SILENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The last value is the silence the library bears, 1000 ms. The thirty keep-alives below,
        // 100 ms apart, cover three such periods, and single bytes at 200 ms come five times as
        // often as the limit asks.
        RSNetTiming timing{50, 2000, 200, 2000, 1000};
        RSNetSetTiming(&timing);
        std::atomic<int> connections{0};
        HostilePeer peer([&](HostilePeer::Link& link) {
            // The new connection is served on its own thread while the script of the lost one may
            // still be running, so the first link's loop does not delay the second login.
            if (++connections > 1 || !link.AnswerLogin()) {
                Idle(link);
                return;
            }
            if (c.how == KEEPALIVES_THEN_SILENT) {
                // Three silence periods, kept alive by keep-alives alone.
                for (int i = 0; i < 30; ++i) {
                    Writer keepAlive(MSG_KEEPALIVE);
                    if (!link.Send(keepAlive.Finish()) || !link.Pause(std::chrono::milliseconds(100))) {
                        return;
                    }
                }
                // Sent after three seconds of keep-alives, it shows that the connection was still
                // up by then: the check at the end expects this one alarm in this case and none in
                // the others.
                Writer alarm(MSG_ALARM);
                const uint32_t data[2] = {1, 1};
                alarm.U32(RSNetAlarmMotion).Bytes(data, sizeof data);
                link.Send(alarm.Finish());
            }
            Writer alarm(MSG_ALARM);
            alarm.U32(RSNetAlarmMotion).U32(0);
            const std::vector<uint8_t> message = alarm.Finish();
            for (size_t i = 0; !link.Closed(); ++i) {
                // The message is an alarm, so completing it would show up in the log. Its two
                // words alone are eight bytes, and the last of those leaves no earlier than 1.4
                // seconds after the first, past the silence limit of 1000 ms.
                if (c.how == DRIBBLING && i < message.size()) {
                    link.SendRaw(&message[i], 1);
                }
                if (!link.Pause(std::chrono::milliseconds(200))) {
                    return;
                }
            }
        });
        Start(peer);
        ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgConnectClosed));
        ASSERT_TRUE(peer.WaitForConnections(2)) << "the library connects again";
        ExpectLostOnceAndLoggedInAgain();
        const auto alarms = log->log.Read<std::vector<uint32_t>>([&] { return log->alarms; });
        EXPECT_EQ(alarms.size(), c.how == KEEPALIVES_THEN_SILENT ? 1u : 0u) << "keep-alives reach no callback";
        TearDown();
    }
}

// The login has a limit of its own that arriving bytes do not extend. Both without an answer and
// with one that trickles in, the connection must end in a close, with no login code, and be tried
// again.
TEST_F(HostileRecorderTest, ALoginNeverFinishedEndsAtItsDeadline)
{
    for (bool dribble : {false, true}) {
        SCOPED_TRACE(dribble ? "answer trickled a byte at a time" : "no answer");
        SetUp();
        // Each byte comes well within the connect time-out, the whole answer never.
        RSNetTiming timing{50, 2000, 200, 500, 1000};
        RSNetSetTiming(&timing);
        HostilePeer peer([&](HostilePeer::Link& link) {
            uint16_t type = 0;
            std::vector<uint8_t> body;
            if (!link.Receive(type, body)) {
                return;
            }
            RSNetDeviceInfo info{};
            Writer w(MSG_LOGIN_RESULT);
            w.U32(RSNetMsgLoginSuccess).Bytes(&info, sizeof info);
            const std::vector<uint8_t> answer = w.Finish();
            for (size_t i = 0; !link.Closed(); ++i) {
                if (dribble && i < answer.size()) {
                    link.SendRaw(&answer[i], 1);
                }
                if (!link.Pause(std::chrono::milliseconds(100))) {
                    return;
                }
            }
        });
        Start(peer);
        ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgConnectClosed));
        ASSERT_TRUE(peer.WaitForConnections(2));
        RSNetConnectionStop(&handle);
        const auto codes = ConnectionCodes();
        // The first attempt goes straight from 100 to the close: an answer that was never whole
        // yields neither a success nor a failure of the login.
        EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 4), (std::vector<uint32_t>{0, 1, 100, 3}));
        EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<uint32_t>(RSNetMsgLoginSuccess)), 0);
        TearDown();
    }
}

// ------------------------------------------------------------ queue bounds

enum Flood { LIVE_FRAMES, PLAY_FRAMES, ALARMS, PREVIEW_STATUS };

struct FloodCase {
    const char* what;
    Flood kind;
    uint32_t count;
    uint32_t bytes;  // payload of each
};

// The rows press on different bounds. 6000 frames of 64 bytes are many events but 384,000 bytes in
// all, while 100 frames of 1 MiB are few events and 100 MiB. Status codes carry no payload, so
// their number alone can fill the queue.
const FloodCase kFloods[] = {
    {"many small live frames", LIVE_FRAMES, 6000, 64},
    {"large live frames", LIVE_FRAMES, 100, 1024 * 1024},
    {"record-play frames", PLAY_FRAMES, 100, 1024 * 1024},
    {"alarms", ALARMS, 6000, 8},
    {"preview status codes", PREVIEW_STATUS, 3000, 0},
};

int64_t CountFrame(const uint8_t*, uint32_t, void* user)
{
    // The arrow binds before the increment, so this raises the counter in the log and not the
    // pointer in the tag. The user data has to be a Tag.
    ++(*static_cast<CodeLog**>(user))->previewFrames;
    return 0;
}

int32_t CountPlayFrame(const uint8_t*, uint32_t, void* user)
{
    ++(*static_cast<CodeLog**>(user))->playFrames;
    return 1;
}

void DownloadCode(uint32_t code, int32_t, void* user)
{
    // Here the user data is the log itself, unlike in the other callbacks, so a download must be
    // given log.get() and not a tag.
    auto* self = static_cast<CodeLog*>(user);
    self->log.Add([&] { self->downloadCodes.push_back(code); });
}

uint64_t Dropped(const RSNetQueueStats& s)
{
    return s.droppedLiveFrames + s.droppedPlayFrames + s.droppedPictures + s.droppedAlarms + s.droppedStatus;
}

// The ids a peer is asked to start and to stop, in the order asked.
struct StartsAndStops {
    // Guards both lists: the peer's script threads add to them while the test's thread compares
    // them.
    std::mutex mutex;
    std::vector<uint32_t> started;
    std::vector<uint32_t> stopped;

    // Notes a start or a stop of one kind of stream: true for a start, whose request
    // and id it reads; a stop or any other message is left unanswered.
    bool TakeStart(uint16_t type, Reader& r, uint16_t startType, uint16_t stopType, uint32_t& request, uint32_t& id)
    {
        // A stop carries just the stream's id, a start the request's number and then the id, so
        // the two are read differently. After false the caller's request and id are unchanged and
        // must not be used.
        if (type == stopType) {
            std::lock_guard<std::mutex> lock(mutex);
            stopped.push_back(r.U32());
            return false;
        }
        if (type != startType) {
            return false;
        }
        request = r.U32();
        id = r.U32();
        std::lock_guard<std::mutex> lock(mutex);
        started.push_back(id);
        return true;
    }
};

// Keeps the link busy for three seconds, past the library's wait for an answer:
// false where the link went meanwhile.
bool KeepAliveForThreeSeconds(HostilePeer::Link& link)
{
    // The handler that calls this reads nothing from the link meanwhile. A stop the library sends
    // after its two seconds waits in the socket and is taken up after the handler has returned.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        Writer alive(MSG_KEEPALIVE);
        if (!link.Send(alive.Finish()) || !link.Pause(std::chrono::milliseconds(100))) {
            return false;
        }
    }
    return true;
}

// The delivery thread is held in the login callback while the peer sends a flood. The library has
// to keep reading, bound what it stores, count what it drops under the right kind, and deliver the
// rest once the callback returns.
TEST_F(HostileRecorderTest, ASlowConsumerLosesWhatArrivesNotMemory)
{
    for (const FloodCase& c : kFloods) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::atomic<bool> sent{false};
        HostilePeer peer([&](HostilePeer::Link& link) {
            link.Serve([&](uint16_t type, Reader& r) {
                const uint32_t request = r.U32();
                const uint32_t id = r.U32();
                if (type != MSG_PREVIEW_START && type != MSG_PLAY_START) {
                    return;
                }
                // The start call returns on this answer. The flood follows from the same handler,
                // so it is already on its way while the test goes on to wait for sent.
                link.Accept(request);
                const std::vector<uint8_t> payload(c.bytes, 0x11);
                for (uint32_t n = 0; n < c.count; ++n) {
                    // Indexed by the row's Flood value, so the order has to match the enum; the
                    // array of counters near the end of the test relies on the same order.
                    const uint16_t kinds[] = {MSG_PREVIEW_FRAME, MSG_PLAY_FRAME, MSG_ALARM, MSG_PREVIEW_STATUS};
                    Writer w(kinds[c.kind]);
                    if (c.kind == ALARMS) {
                        w.U32(RSNetAlarmMotion).Bytes(payload.data(), payload.size());
                    } else if (c.kind == PREVIEW_STATUS) {
                        w.U32(id).U32(RSNetMsgPreviewDeviceOnline);
                    } else {
                        w.U32(id).Bytes(payload.data(), payload.size());
                    }
                    if (!link.Send(w.Finish())) {
                        return;
                    }
                }
                // Reached if every send went through, which shows that a held consumer does not
                // hold up the recorder's link: the library went on reading and dropped instead.
                sent.store(true);
            });
        });
        // Set before connecting, as the login success may arrive at any moment afterwards and the
        // hold happens in that one callback.
        log->holdAtLogin.store(true);
        Start(peer);
        ASSERT_TRUE(WaitUntil([&] { return log->held.load(); }));

        RSNetPreviewRecord preview{};
        preview.one = 1;
        preview.dataCallback = &CountFrame;
        preview.user = &previewTag;
        RSNetRecordPlayParam play{};
        play.minusOne = -1;
        play.dataCallback = &CountPlayFrame;
        play.UserParam = &playTag;
        RSNetPreviewHandle previewHandle = 0;
        RSNetRecordPlayHandle playHandle = 0;
        switch (c.kind) {
        case LIVE_FRAMES:
        case ALARMS:
        case PREVIEW_STATUS:
            previewHandle = RSNetStartPreview(handle, &preview);
            ASSERT_NE(previewHandle, 0u);
            break;
        case PLAY_FRAMES:
            playHandle = RSNetStartRecordPlayEx(handle, &play);
            ASSERT_NE(playHandle, 0u);
            break;
        }
        ASSERT_TRUE(WaitUntil([&] { return sent.load(); }));

        // The peer sent more than the queue holds: what did not fit is counted.
        RSNetQueueStats stats{};
        ASSERT_TRUE(WaitUntil([&] {
            RSNetGetQueueStats(handle, &stats);
            return Dropped(stats) > 0;
        }));
        EXPECT_LE(stats.queuedEvents, RSNET_QUEUE_MAX_DATA_EVENTS + RSNET_QUEUE_MAX_STATUS_EVENTS);

        // Everything sent is delivered or counted as dropped, once the consumer goes on.
        log->release.store(true);
        // Fetches fresh numbers at each call, so the sums below follow a queue that is still
        // draining. Each sum has to reach the count exactly: of 100 frames sent, 60 delivered go
        // with 40 dropped.
        auto dropped = [&] {
            RSNetGetQueueStats(handle, &stats);
            return Dropped(stats);
        };
        switch (c.kind) {
        case LIVE_FRAMES:
            ASSERT_TRUE(WaitUntil([&] { return log->previewFrames.load() + dropped() == c.count; }));
            break;
        case PLAY_FRAMES:
            ASSERT_TRUE(WaitUntil([&] { return log->playFrames.load() + dropped() == c.count; }));
            break;
        case ALARMS:
            ASSERT_TRUE(WaitUntil([&] {
                return log->log.Read<size_t>([&] { return log->alarms.size(); }) + dropped() == c.count;
            }));
            break;
        case PREVIEW_STATUS:
            ASSERT_TRUE(WaitUntil([&] {
                // Counts one code for the preview's user data alone, so that the codes of the
                // login and of the preview's opening do not enter the sum.
                const auto online = log->log.Read<long>([&] {
                    return std::count(log->codes.begin(), log->codes.end(),
                                      std::make_pair(uint32_t(RSNetMsgPreviewDeviceOnline),
                                                     static_cast<void*>(&previewTag)));
                });
                return online + dropped() == c.count;
            }));
            break;
        }
        ASSERT_TRUE(WaitUntil([&] {
            RSNetGetQueueStats(handle, &stats);
            return stats.queuedBytes == 0;
        }));
        EXPECT_LE(stats.peakQueuedBytes, RSNET_QUEUE_MAX_DATA_BYTES);
        // Works because all payloads of a row have the same size: 40 dropped frames of 1 MiB make
        // 40 MiB. For status codes, which have no payload, the dropped bytes must stay zero.
        EXPECT_EQ(stats.droppedBytes, uint64_t(c.bytes) * Dropped(stats));
        const uint64_t byKind[] = {stats.droppedLiveFrames, stats.droppedPlayFrames, stats.droppedAlarms,
                                   stats.droppedStatus};
        // The total also includes dropped pictures, which no row sends, so equality means that no
        // other kind was charged.
        EXPECT_EQ(byKind[c.kind], Dropped(stats)) << "counted as what it was";
        // Each row opened one of the two streams, so one of these calls gets a handle that is
        // still zero.
        RSNetStopPreview(handle, &previewHandle);
        RSNetStopRecordPlay(&playHandle);
        TearDown();
    }
}

// A download that meets a full queue holds its link until the file has taken
// what waits, and loses nothing: a recorder at wire speed and a disk that
// takes nothing for a while, with live pictures on the recorder's connection.
TEST_F(HostileRecorderTest, ADownloadPastAFullQueueHoldsTheLinkAndIsWrittenWhole)
{
    // More than the queue and the sockets' buffers hold together (the kernel may
    // give a loopback receiver 32 MiB).
    const uint32_t kPictures = 160;
    const uint32_t kPictureBytes = 1024 * 1024;
    const std::string path = ::testing::TempDir() + "rsnet-held-" + std::to_string(::getpid()) + ".avi";
    std::atomic<bool> sent{false};
    std::atomic<uint32_t> liveSent{0};
    HostilePeer peer([&](HostilePeer::Link& link) {
        uint32_t previewId = 0;
        link.Serve([&](uint16_t type, Reader& r) {
            const uint32_t request = r.U32();
            const uint32_t id = r.U32();
            if (type == MSG_PREVIEW_START) {
                previewId = id;
                link.Accept(request);
                const std::vector<uint8_t> frame(512, 0x44);
                for (uint32_t n = 0; n < kPictures; ++n) {
                    Writer live(MSG_PREVIEW_FRAME);
                    live.U32(previewId).Bytes(frame.data(), frame.size());
                    if (!link.Send(live.Finish())) {
                        return;
                    }
                    // Counts frames whose send succeeded, which is the number the sum of delivered
                    // and dropped frames is held against at the end.
                    ++liveSent;
                }
                return;
            }
            if (type != MSG_DOWNLOAD_START) {
                return;
            }
            link.Accept(request);
            std::vector<uint8_t> picture(kPictureBytes, 0x33);
            // FF D8 is the start marker of a JPEG picture; the rest of the buffer is filler.
            picture[0] = 0xFF;
            picture[1] = 0xD8;
            for (uint32_t n = 0; n < kPictures; ++n) {
                Writer w(MSG_DOWNLOAD_PICTURE);
                // The percentage is computed in integers: with 160 pictures the first gives 0, the
                // eightieth 50 and the last 100.
                w.U32(id).I32(static_cast<int32_t>((n + 1) * 100 / kPictures)).U16(64).U16(48).U32(25);
                w.Bytes(picture.data(), picture.size());
                if (!link.Send(w.Finish())) {
                    return;
                }
            }
            Writer end(MSG_DOWNLOAD_END);
            end.U32(id).U32(RSNetMsgDownloadRecordComplete);
            link.Send(end.Finish());
            sent.store(true);
        });
    });
    log->holdAtLogin.store(true);
    Start(peer);
    ASSERT_TRUE(WaitUntil([&] { return log->held.load(); }));
    RSNetPreviewRecord preview{};
    preview.one = 1;
    preview.dataCallback = &CountFrame;
    preview.user = &previewTag;
    RSNetPreviewHandle previewHandle = RSNetStartPreview(handle, &preview);
    ASSERT_NE(previewHandle, 0u);
    // An hour's record: its length bounds nothing that comes.
    RSNetRecordItem item{};
    item.begin = SdkTime(1772409600);  // 2026-03-02 00:00:00
    item.end = SdkTime(1772409600 + 3599);
    RSNetDownloadRecord download{};
    download.record = &item;
    std::snprintf(download.pathText, sizeof download.pathText, "%s", path.c_str());
    download.path = download.pathText;
    download.callback = &DownloadCode;
    download.user = log.get();
    auto disk = PacedWriteGate::Install();
    // Held before the download starts, so that not even its first write gets through and the
    // pictures have to pile up in the queue.
    disk->Hold();
    RSNetDownloadHandle downloadHandle = RSNetStartDownloadRecord(handle, &download);
    ASSERT_NE(downloadHandle, 0u);

    // The queue fills while the disk is held; the recorder is then held too.
    RSNetQueueStats stats{};
    ASSERT_TRUE(WaitUntil([&] {
        RSNetGetQueueStats(handle, &stats);
        // Full means that one more picture would not fit. The queue need not reach its bound
        // exactly, so waiting for equality could last for ever.
        return stats.queuedBytes + kPictureBytes > RSNET_QUEUE_MAX_DATA_BYTES;
    }));
    // Has to be checked before anything is released: from then on the pictures drain and the peer
    // can finish.
    EXPECT_FALSE(sent.load()) << "the recorder could not send more than the queue and the sockets hold";
    log->release.store(true);
    disk->Release();
    PacedWriteGate::Uninstall();

    // Waits for the last word on the download, which is any code other than progress or complete.
    // A failure ends the wait too and is then shown by the comparisons below, instead of as a
    // time-out.
    ASSERT_TRUE(log->log.WaitFor([&] {
        return !log->downloadCodes.empty() && log->downloadCodes.back() != RSNetMsgDownloadProgress &&
               log->downloadCodes.back() != RSNetMsgDownloadRecordComplete;
    }));
    const auto codes = log->log.Read<std::vector<uint32_t>>([&] { return log->downloadCodes; });
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], uint32_t(RSNetMsgDownloadRecordComplete));
    EXPECT_EQ(codes.back(), uint32_t(RSNetMsgDownloadFinished));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The pictures alone are 160 MiB, and the file adds its own structure to them, so a whole file
    // is strictly larger.
    EXPECT_GT(uint64_t(st.st_size), uint64_t(kPictures) * kPictureBytes);
    // Live pictures still go the way of a flood: taken or counted as dropped.
    ASSERT_TRUE(WaitUntil([&] {
        RSNetGetQueueStats(handle, &stats);
        return uint64_t(log->previewFrames.load()) + stats.droppedLiveFrames == liveSent.load();
    }));
    // Pictures of a download must not be dropped as live frames may be: a full queue delays them
    // instead.
    EXPECT_EQ(stats.droppedPictures, 0u);
    EXPECT_LE(stats.peakQueuedBytes, RSNET_QUEUE_MAX_DATA_BYTES);
    RSNetStopDownloadRecord(&downloadHandle);
    RSNetStopPreview(handle, &previewHandle);
    std::remove(path.c_str());
}

// A download's start is answered behind whatever the link still carries: while
// the recorder's messages keep coming the start waits for its answer, and a start
// left unanswered is stopped at the recorder, which may have taken it.
TEST_F(HostileRecorderTest, ADownloadStartWaitsForItsAnswerBehindABusyLinkAndOneNeverAnsweredIsStopped)
{
    struct Case {
        const char* what;
        bool answered;
    };
    // The answer comes after more than the library's answer time-out of two seconds.
    const Case cases[] = {
        {"answered after three seconds of other messages", true},
        {"never answered", false},
    };
    const std::string path = ::testing::TempDir() + "rsnet-late-start-" + std::to_string(::getpid()) + ".avi";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Declared before the peer and so destroyed after it: the peer's destructor joins the
        // script threads that still use these lists.
        StartsAndStops asked;
        HostilePeer peer([&](HostilePeer::Link& link) {
            link.Serve([&](uint16_t type, Reader& r) {
                uint32_t request = 0;
                uint32_t id = 0;
                if (!asked.TakeStart(type, r, MSG_DOWNLOAD_START, MSG_DOWNLOAD_STOP, request, id)) {
                    return;
                }
                if (!c.answered) {
                    return;
                }
                // Runs inside the handler, so the answer goes out behind some thirty keep-alives
                // on the same link, a second after the library's wait would have ended on a quiet
                // one.
                if (!KeepAliveForThreeSeconds(link)) {
                    return;
                }
                link.Accept(request);
                std::vector<uint8_t> picture(4096, 0x55);
                picture[0] = 0xFF;
                picture[1] = 0xD8;
                for (int n = 1; n <= 2; ++n) {
                    Writer w(MSG_DOWNLOAD_PICTURE);
                    w.U32(id).I32(n * 50).U16(64).U16(48).U32(25).Bytes(picture.data(), picture.size());
                    link.Send(w.Finish());
                }
                Writer end(MSG_DOWNLOAD_END);
                end.U32(id).U32(RSNetMsgDownloadRecordComplete);
                link.Send(end.Finish());
            });
        });
        Start(peer);
        ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgLoginSuccess));
        RSNetRecordItem item{};
        item.begin = SdkTime(1772409600);  // 2026-03-02 00:00:00
        item.end = SdkTime(1772409600 + 59);
        RSNetDownloadRecord download{};
        download.record = &item;
        std::snprintf(download.pathText, sizeof download.pathText, "%s", path.c_str());
        download.path = download.pathText;
        download.callback = &DownloadCode;
        download.user = log.get();
        // Blocks until the answer comes or the wait is given up, so the first case spends about
        // three seconds here.
        RSNetDownloadHandle downloadHandle = RSNetStartDownloadRecord(handle, &download);
        struct stat st;
        if (c.answered) {
            ASSERT_NE(downloadHandle, 0u);
            ASSERT_TRUE(log->log.WaitFor([&] {
                return !log->downloadCodes.empty() && log->downloadCodes.back() == RSNetMsgDownloadFinished;
            }));
            EXPECT_EQ(::stat(path.c_str(), &st), 0);
            // Looked at before the download's handle is stopped below, as that call may send a
            // stop of its own.
            std::lock_guard<std::mutex> lock(asked.mutex);
            EXPECT_TRUE(asked.stopped.empty());
        } else {
            EXPECT_EQ(downloadHandle, 0u);
            EXPECT_NE(::stat(path.c_str(), &st), 0) << "no file is left";
            ASSERT_TRUE(WaitUntil([&] {
                std::lock_guard<std::mutex> lock(asked.mutex);
                return !asked.stopped.empty();
            })) << "the recorder is told to stop what it may have started";
            std::lock_guard<std::mutex> lock(asked.mutex);
            // Compares whole lists, so the one id that was started must have been stopped exactly
            // once.
            EXPECT_EQ(asked.stopped, asked.started);
        }
        RSNetStopDownloadRecord(&downloadHandle);
        TearDown();
        std::remove(path.c_str());
    }
}

// A start of a preview or a record play that the recorder answers too late is given
// up, and stopped at the recorder: once when the wait ends, for a recorder that may
// have taken it, and again when its answer comes and says it was taken, for one that
// opened the stream after it read the first stop. Nothing of that stream reaches the
// caller. A refusal stops nothing. The caller learns which it was.
TEST_F(HostileRecorderTest, AStartAnsweredLateOrNeverIsStoppedAtTheRecorder)
{
    enum Answer { LATE, NEVER, REFUSED };
    // Holds the message types in which the two streams differ, so that one script and one set of
    // checks serve both.
    struct Kind {
        const char* what;
        uint16_t start, stop, status, frame;
        uint32_t opened;  // the code of a stream that opened
    };
    const Kind kinds[] = {
        {"preview", MSG_PREVIEW_START, MSG_PREVIEW_STOP, MSG_PREVIEW_STATUS, MSG_PREVIEW_FRAME,
         RSNetMsgPreviewOpenSuccess},
        {"record play", MSG_PLAY_START, MSG_PLAY_STOP, MSG_PLAY_STATUS, MSG_PLAY_FRAME,
         RSNetMsgRecordPlayOpenStreamSuccess},
    };
    struct Case {
        const char* what;
        Answer answer;
        int32_t failure;
        size_t stops;  // that the recorder takes
    };
    // The library waits two seconds for an answer.
    const Case cases[] = {
        {"taken, answered after three seconds", LATE, RSNET_START_UNANSWERED, 2},
        {"never answered", NEVER, RSNET_START_UNANSWERED, 1},
        {"refused at once", REFUSED, RSNET_START_REFUSED, 0},
    };
    for (const Kind& k : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.what) + ", " + c.what);
            SetUp();
            StartsAndStops asked;
            std::atomic<bool> after{false};  // everything sent for the late stream is on its way
            HostilePeer peer([&](HostilePeer::Link& link) {
                link.Serve([&](uint16_t type, Reader& r) {
                    uint32_t request = 0;
                    uint32_t id = 0;
                    if (!asked.TakeStart(type, r, k.start, k.stop, request, id)) {
                        return;
                    }
                    // The zero after the request's number is what makes it a refusal; Accept
                    // writes a one there. Both this case and the one never answered then leave at
                    // the next check, without opening a stream.
                    if (c.answer == REFUSED) {
                        Writer no(MSG_REPLY);
                        no.U32(request).U32(0).U32(0).U32(0).U32(0);
                        link.Send(no.Finish());
                    }
                    if (c.answer != LATE) {
                        return;
                    }
                    if (!KeepAliveForThreeSeconds(link)) {
                        return;
                    }
                    // By now the library has given up. This late yes is what should bring the
                    // second stop, and the status and the frame behind it belong to a stream
                    // nobody owns, so both have to vanish.
                    link.Accept(request);
                    Writer opened(k.status);
                    opened.U32(id).U32(k.opened);
                    link.Send(opened.Finish());
                    const std::vector<uint8_t> frame(512, 0x11);
                    Writer w(k.frame);
                    w.U32(id).Bytes(frame.data(), frame.size());
                    link.Send(w.Finish());
                    // Reaches the caller after whatever went before it.
                    Writer alarm(MSG_ALARM);
                    alarm.U32(RSNetAlarmMotion).U32(0);
                    link.Send(alarm.Finish());
                    after.store(true);
                });
            });
            Start(peer);
            ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgLoginSuccess));
            // Remembers which user data the stream was started with, so that the checks below can
            // be the same for both kinds.
            Tag* tag = nullptr;
            if (k.start == MSG_PREVIEW_START) {
                RSNetPreviewRecord preview{};
                preview.one = 1;
                preview.dataCallback = &CountFrame;
                preview.user = tag = &previewTag;
                EXPECT_EQ(RSNetStartPreview(handle, &preview), 0u);
            } else {
                RSNetRecordPlayParam play{};
                play.minusOne = -1;
                play.begin = play.end = SdkTime(1772409600);  // 2026-03-02 00:00:00
                play.dataCallback = &CountPlayFrame;
                play.statusCallback = &CodeLog::OnCode;
                play.UserParam = tag = &playTag;
                EXPECT_EQ(RSNetStartRecordPlayEx(handle, &play), 0u);
            }
            // Tells of the most recent start, so it is read before anything else is started.
            EXPECT_EQ(RSNetGetLastStartFailure(), c.failure);
            if (c.stops != 0) {
                EXPECT_TRUE(WaitUntil([&] {
                    std::lock_guard<std::mutex> lock(asked.mutex);
                    return asked.stopped.size() >= c.stops;
                })) << "the recorder is told to stop what it took";
            }
            if (c.answer == LATE) {
                ASSERT_TRUE(WaitUntil([&] { return after.load(); }));
                ASSERT_TRUE(log->log.WaitFor([&] { return !log->alarms.empty(); }));
                // The alarm was sent behind the late frame and has been delivered by now, so a
                // frame passed on by mistake would already have been counted.
                EXPECT_EQ(log->previewFrames.load() + log->playFrames.load(), 0);
                const auto codes = log->CodesWith(tag);
                EXPECT_EQ(std::count(codes.begin(), codes.end(), k.opened), 0);
            }
            {
                std::lock_guard<std::mutex> lock(asked.mutex);
                ASSERT_EQ(asked.started.size(), 1u);
                // The expected list is the one started id repeated: twice after a late answer,
                // once after none, and an empty list after a refusal. The wait above stops at
                // enough stops; this comparison also rejects one too many or a wrong id.
                EXPECT_EQ(asked.stopped, std::vector<uint32_t>(c.stops, asked.started[0]));
            }
            TearDown();
        }
    }
}

// A recorder that sends a record's pictures and then says it is complete,
// whatever size it declared for the record and whatever its length can hold.
TEST_F(HostileRecorderTest, ADownloadFarPastItsDeclaredSizeOrItsLengthFailsAsAStoreFailureAndLeavesNoFile)
{
    const size_t kPictureBytes = 32 * 1024;
    const uint32_t kMinute = 300;  // pictures of a minute's record: 9.4 MiB, as a recorder's high bitrate
    const uint32_t sent = uint32_t(kMinute * kPictureBytes);
    // A second's record may bring 8 MiB and 16 MiB more: 768 pictures.
    const uint32_t kWithinASecond = 700;
    const uint32_t kPastASecond = 800;
    struct Case {
        const char* what;
        uint32_t declared;
        int seconds;        // the record's length
        uint32_t pictures;  // what the recorder sends
        bool complete;
        // The consumer is held until the queue is full: the flood meets a held
        // link, not a file that keeps up.
        bool held = false;
    };
    // More than the queue holds.
    const uint32_t kPastTheQueue = 2 * RSNET_QUEUE_MAX_DATA_BYTES / kPictureBytes;
    // Two bounds are at work. A declared size may be somewhat too low: 8,847,360 bytes declared
    // for 9,830,400 sent is taken, a third of it is not. The record's length bounds the download
    // whatever was declared: 50 MiB declared does not help a second's record that brings 25 MiB.
    // Zero and 0xFFFFFFFF count as no declaration.
    const Case cases[] = {
        {"declared 4 KiB", 4096, 60, kMinute, false},
        {"declared a third of what comes", sent / 3, 60, kMinute, false},
        {"declared what comes", sent, 60, kMinute, true},
        {"declared a little less than comes, as an estimate may be", sent - sent / 10, 60, kMinute, true},
        {"not declared", 0, 60, kMinute, true},
        {"declared 4 GiB or more", 0xFFFFFFFFu, 60, kMinute, true},
        {"not declared, a second's record at the most its length holds", 0, 1, kWithinASecond, true},
        {"not declared, a second's record past what its length holds", 0, 1, kPastASecond, false},
        {"declared 4 GiB or more, a second's record past what its length holds", 0xFFFFFFFFu, 1, kPastASecond, false},
        {"declared more than comes, a second's record past what its length holds", kPastASecond * 2 * kPictureBytes, 1,
         kPastASecond, false},
        {"declared 4 KiB, past what the queue holds, the consumer held", 4096, 60, kPastTheQueue, false, true},
        {"not declared, a second's record past what the queue holds, the consumer held", 0, 1, kPastTheQueue, false,
         true},
    };
    const std::string path = ::testing::TempDir() + "rsnet-declared-" + std::to_string(::getpid()) + ".avi";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::atomic<bool> stopped{false};
        HostilePeer peer([&](HostilePeer::Link& link) {
            link.Serve([&](uint16_t type, Reader& r) {
                if (type == MSG_DOWNLOAD_STOP) {
                    stopped.store(true);
                    return;
                }
                if (type != MSG_DOWNLOAD_START) {
                    return;
                }
                const uint32_t request = r.U32();
                const uint32_t id = r.U32();
                link.Accept(request);
                std::vector<uint8_t> picture(kPictureBytes, 0x22);
                picture[0] = 0xFF;
                picture[1] = 0xD8;
                // The flag is shared by the scripts of all the peer's links, so a stop read on
                // another link ends the sending here. A send that fails ends it as well.
                for (uint32_t n = 0; n < c.pictures && !stopped.load(); ++n) {
                    Writer w(MSG_DOWNLOAD_PICTURE);
                    w.U32(id).I32(int32_t((n + 1) * 100 / c.pictures)).U16(64).U16(48).U32(25);
                    w.Bytes(picture.data(), picture.size());
                    if (!link.Send(w.Finish())) {
                        return;
                    }
                }
                Writer end(MSG_DOWNLOAD_END);
                end.U32(id).U32(RSNetMsgDownloadRecordComplete);
                link.Send(end.Finish());
            });
        });
        log->holdAtLogin.store(c.held);
        // Installed and removed in each row, held or not, so that no row inherits a gate from the
        // one before.
        auto disk = PacedWriteGate::Install();
        if (c.held) {
            disk->Hold();
        }
        Start(peer);
        // Works in the held rows too, since OnCode notes the success before it starts to wait.
        ASSERT_TRUE(log->WaitForCodeWith(&connectionTag, RSNetMsgLoginSuccess));
        RSNetRecordItem item{};
        item.size = c.declared;
        item.begin = SdkTime(1772409600);  // 2026-03-02 00:00:00
        // The end is the record's last second, included in its length: 60 seconds end at begin
        // plus 59, and a record of one second begins and ends at the same time.
        item.end = SdkTime(1772409600 + c.seconds - 1);
        RSNetDownloadRecord download{};
        download.record = &item;
        std::snprintf(download.pathText, sizeof download.pathText, "%s", path.c_str());
        download.path = download.pathText;
        download.callback = &DownloadCode;
        download.user = log.get();
        RSNetDownloadHandle downloadHandle = RSNetStartDownloadRecord(handle, &download);
        ASSERT_NE(downloadHandle, 0u);
        if (c.held) {
            RSNetQueueStats stats{};
            // Lets go once the next picture would not fit, so the library meets the size bound
            // while its queue is full and the link is held back.
            ASSERT_TRUE(WaitUntil([&] {
                RSNetGetQueueStats(handle, &stats);
                return stats.queuedBytes + kPictureBytes > RSNET_QUEUE_MAX_DATA_BYTES;
            }));
            log->release.store(true);
            disk->Release();
        }
        PacedWriteGate::Uninstall();
        ASSERT_TRUE(log->log.WaitFor([&] {
            return !log->downloadCodes.empty() && log->downloadCodes.back() != RSNetMsgDownloadProgress &&
                   log->downloadCodes.back() != RSNetMsgDownloadRecordComplete;
        }));
        const auto codes = log->log.Read<std::vector<uint32_t>>([&] { return log->downloadCodes; });
        struct stat st;
        if (c.complete) {
            ASSERT_GE(codes.size(), 2u);
            EXPECT_EQ(codes[codes.size() - 2], uint32_t(RSNetMsgDownloadRecordComplete));
            EXPECT_EQ(codes.back(), uint32_t(RSNetMsgDownloadFinished));
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_GT(uint64_t(st.st_size), uint64_t(c.pictures) * kPictureBytes);
        } else {
            // The recorder is told to stop, nothing counts the record as written,
            // and no file is left, whole or not.
            EXPECT_EQ(codes.back(), uint32_t(RSNetMsgDownloadStoreFailed));
            // The peer may well have sent its completion, but after a store failure it must not
            // reach the caller, who would take the record as written.
            EXPECT_EQ(std::count(codes.begin(), codes.end(), uint32_t(RSNetMsgDownloadRecordComplete)), 0);
            EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }));
            EXPECT_NE(::stat(path.c_str(), &st), 0) << "no file is left";
        }
        RSNetStopDownloadRecord(&downloadHandle);
        TearDown();
        // The rows share one path. A file left by a completed row would make the next failing
        // row's check for no file fail.
        std::remove(path.c_str());
    }
}

}  // namespace
