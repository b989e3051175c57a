#include "RpcTestSupport.h"
#include "SlowOwnerSession.h"
#include "ZmqSupport.h"
#include "ZmtpRawPeer.h"

#include "Transport.pb.h"

#include <google/protobuf/stubs/logging.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>
#include <tuple>

extern char** environ;

namespace rpctest {
namespace {

typedef std::vector<std::string> Events;
typedef RpcTestPeer::Reply Reply;

class RpcHostilePeerTest : public RpcFixture
{
protected:
    // The next request after a row: answered, and only its own callback sees the answer.
    void ExpectNextRequestSucceeds(RecordingSession& session, RpcTestPeer& peer, ReplyLog& replies,
                                   std::size_t repliesBefore)
    {
        peer.Handle("rpc.quorel.ArchiveInfoRequest",
                    [](const RpcTestPeer::Envelope&) { return Reply::Of(rpc::quorel::ArchiveInfoResponse()); });
        session.SendRequest(rpc::quorel::ArchiveInfoRequest(), replies.Callback("next"));
        ASSERT_TRUE(replies.WaitFor(repliesBefore + 1));
        EXPECT_EQ("next:rpc.quorel.ArchiveInfoResponse", replies.Entries().back());
        ASSERT_TRUE(session.WaitForIdle());
        EXPECT_EQ(repliesBefore + 1, replies.Entries().size());
    }
};

std::string EnvelopeOf(const google::protobuf::Message& message)
{
    return Reply::Of(message).frames.front();
}

struct HostileRow
{
    const char* what;
    const char* requestType;  // what the row's request is; the session's own keep-alive too
    Reply reply;
    std::vector<const char*> logLines;
    std::size_t callbackReplies;  // replies the row's own callback gets, an empty one for an undecodable reply
};

TEST_F(RpcHostilePeerTest, HostileRepliesReachNoOtherCallbackAndTheNextRequestSucceeds)
{
    const std::string info = EnvelopeOf(ServerInfo());
    const std::vector<HostileRow> rows = {
        {"garbage bytes", "rpc.quorel.ServerInfoRequest", Reply::Raw({std::string("\xFF\xFE garbage \x01", 12)}),
         {"[ERROR] RpcParser: Parse error.", ": DoProcessMessage: nullptr message"}, 1},
        {"truncated envelope", "rpc.quorel.ServerInfoRequest", Reply::Raw({info.substr(0, info.size() - 5)}),
         {"[ERROR] RpcParser: Parse error.", ": DoProcessMessage: nullptr message"}, 1},
        {"unknown type", "rpc.quorel.ServerInfoRequest", Reply::Envelope("rpc.quorel.TimelineUpdateResponse", ""),
         {"Unknown message in RpcCall: rpc.quorel.TimelineUpdateResponse."}, 1},
        {"split reply", "rpc.quorel.ServerInfoRequest", Reply::Raw({info.substr(0, 7), info.substr(7)}),
         {"in 2 frames", ": DoProcessMessage: nullptr message"}, 1},
        {"repeated reply", "rpc.quorel.ServerInfoRequest", Reply::Of(ServerInfo()).Repeated(3),
         {"=> rpc.quorel.ServerInfoResponse"}, 1},
        {"wrong reply to the session's own request", "rpc.session.KeepAliveRequest", Reply::Of(ServerInfo()),
         {"ProcessDummyMessage called: rpc.quorel.ServerInfoResponse"}, 0},
    };
    for (const HostileRow& row : rows) {
        SCOPED_TRACE(row.what);
        RpcTestPeer peer;
        peer.HandleSession(COOKIE_A);
        auto session = MakeSession(peer.GetAddress());
        LogIn(*session);
        const int firstLine = static_cast<int>(m_log.Lines().size());
        ReplyLog replies;
        peer.Handle(row.requestType, [&row](const RpcTestPeer::Envelope&) { return row.reply; });
        const std::size_t before = peer.GetRequests().size();
        if (std::string(row.requestType) == "rpc.session.KeepAliveRequest")
            session->KeepAlive();
        else
            session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("row"));
        ASSERT_TRUE(peer.WaitForRequests(before + 1));
        ASSERT_TRUE(session->WaitForIdle());
        for (const char* line : row.logLines)
            EXPECT_NE(-1, m_log.WaitFind(line, firstLine)) << line;
        EXPECT_EQ(row.callbackReplies, replies.Entries().size());
        // A copy of the repeated reply, sent now, would reach no one either.
        ExpectNextRequestSucceeds(*session, peer, replies, row.callbackReplies);
        EXPECT_TRUE(session->IsAuthenticated());
    }
}

TEST_F(RpcHostilePeerTest, UnsolicitedReplyReachesNoCallback)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    auto session = MakeSession(peer.GetAddress());
    LogIn(*session);
    ReplyLog replies;
    peer.SendUnsolicited({EnvelopeOf(ServerInfo())});
    peer.SendUnsolicited({EnvelopeOf(ServerInfo())});
    // Answered late: the unsolicited replies are already waiting when this request goes.
    peer.Handle("rpc.quorel.ArchiveInfoRequest", [](const RpcTestPeer::Envelope&) {
        std::this_thread::sleep_for(milliseconds(50));
        return Reply::Of(rpc::quorel::ArchiveInfoResponse());
    });
    session->SendRequest(rpc::quorel::ArchiveInfoRequest(), replies.Callback("own"));
    ASSERT_TRUE(replies.WaitFor(1));
    ASSERT_TRUE(session->WaitForIdle());
    EXPECT_EQ((std::vector<std::string>{"own:rpc.quorel.ArchiveInfoResponse"}), replies.Entries());
    EXPECT_EQ(-1, m_log.Find("=> rpc.quorel.ServerInfoResponse"));
}

TEST_F(RpcHostilePeerTest, ShortNotificationIsIgnored)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    auto session = MakeSession(peer.GetAddress());
    LogIn(*session);
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    peer.Publish(std::string("\x03\x00", 2));
    peer.Publish(EncodeCode(4) + "tail");
    ASSERT_TRUE(session->WaitForEvent("Notification:4"));
    EXPECT_NE(-1, m_log.WaitFind("notification of 2 bytes ignored"));
    const Events events = session->Events();
    EXPECT_EQ("Notification:4", events.back());
    EXPECT_EQ(1, std::count_if(events.begin(), events.end(),
                               [](const std::string& e) { return e.compare(0, 13, "Notification:") == 0; }));
}

TEST_F(RpcHostilePeerTest, OversizedNotificationsDoNotDeafenTheListener)
{
    const std::vector<std::pair<const char*, std::size_t>> rows = {
        {"just over the limit", 1025},
        {"one mebibyte", 1024 * 1024},
    };
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    auto session = MakeSession(peer.GetAddress());
    LogIn(*session);
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    std::uint32_t code = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const std::size_t subscriptions = peer.GetSubscriptionCount();
        peer.Publish(EncodeCode(2) + std::string(row.second - 4, 'x'));
        // The listener subscribes again on a connection of its own, and hears the next code.
        ASSERT_TRUE(peer.WaitForSubscriptions(subscriptions + 1));
        code += 2;
        peer.PublishCode(code);
        ASSERT_TRUE(session->WaitForEvent("Notification:" + std::to_string(code)));
        EXPECT_FALSE(session->WaitForEvent("Notification:2", milliseconds(0)));
    }
    EXPECT_NE(-1, m_log.WaitFind(":" + std::to_string(peer.GetPublisherPort()) + ": receive error"));
    EXPECT_TRUE(session->IsAuthenticated());
}

// A notification is one frame with its code: one of several frames is no notification,
// hands no code on, and its subscription is made anew (with whatever the publisher had
// queued behind it). The codes around it still arrive.
TEST_F(RpcHostilePeerTest, NotificationOfSeveralFramesRebuildsTheSubscription)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> rows = {
        {"two codes in one message", {EncodeCode(2), EncodeCode(4)}},
        {"a code and many small frames", std::vector<std::string>(1000, std::string(8, 'x'))},
    };
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    // A long silence: only the broken message can make the subscription anew here.
    auto session = boost::make_shared<RecordingSession>(peer.GetAddress(), milliseconds(3000), 0, &m_context, nullptr,
                                                        milliseconds(10000), milliseconds(50), milliseconds(5000),
                                                        milliseconds(600000));
    LogIn(*session);
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    std::uint32_t code = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        session->ClearEvents();
        const std::size_t subscriptions = peer.GetSubscriptionCount();
        peer.PublishCode(code);
        peer.PublishFrames(row.second);
        ASSERT_TRUE(peer.WaitForSubscriptions(subscriptions + 1));
        EXPECT_NE(-1, m_log.WaitFind("notification of several frames, subscribing anew"));
        code += 2;
        peer.PublishCode(code);
        ASSERT_TRUE(session->WaitForEvent("Notification:" + std::to_string(code)));
        EXPECT_EQ((Events{"Notification:" + std::to_string(code - 2), "Notification:" + std::to_string(code)}),
                  session->Events());
        code += 2;
    }
    EXPECT_TRUE(session->IsAuthenticated());
}

TEST_F(RpcHostilePeerTest, SilenceResetsTheSessionAndDropsTheQueuedRequests)
{
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    auto session = MakeSession(peer.GetAddress(), milliseconds(150));
    LogIn(*session);
    session->ClearEvents();
    ReplyLog replies;
    peer.Handle("rpc.quorel.ServerInfoRequest", [](const RpcTestPeer::Envelope&) { return Reply::Withhold(); });
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("silent"));
    session->SendRequest(rpc::quorel::HardwareInfoRequest(), replies.Callback("queued 1"));
    session->SendRequest(rpc::quorel::ChannelInfoRequest(), replies.Callback("queued 2"));
    ASSERT_TRUE(session->WaitForEvent("Resolved:"));
    ASSERT_TRUE(session->WaitForIdle());
    EXPECT_EQ((Events{"LoggedOut", "Disconnected", "Resolved:"}), session->Events());
    EXPECT_NE(-1, m_log.WaitFind("rpc.quorel.ServerInfoRequest: ZMQ poll timeout"));
    EXPECT_NE(-1, m_log.WaitFind("rpc.quorel.HardwareInfoRequest: dropped"));
    EXPECT_NE(-1, m_log.WaitFind("rpc.quorel.ChannelInfoRequest: dropped"));
    // Each ends once, through its callback, without a reply.
    ASSERT_TRUE(replies.WaitFor(3));
    EXPECT_EQ((std::vector<std::string>{"silent:null", "queued 1:null", "queued 2:null"}), replies.Entries());

    session->ClearEvents();
    const std::size_t before = peer.GetRequests().size();
    session->KeepAlive();
    ASSERT_TRUE(session->WaitForEvent("Connected"));
    const std::vector<RpcTestPeer::Envelope> requests = peer.GetRequests();
    ASSERT_EQ(before + 1, requests.size());
    EXPECT_EQ("rpc.session.KeepAliveRequest", requests.back().name);
    EXPECT_FALSE(requests.back().hasCookie);
}

// A notification of each of these codes, one after another.
std::string NotificationsOf(std::uint32_t distinct)
{
    std::string unit;
    for (std::uint32_t code = 1; code <= distinct; ++code)
        unit += ZmtpRawPeer::ShortFrame(0, EncodeCode(code * 2));
    return unit;
}

// A publisher floods codes at the speed of the wire while the owner is busy with the first:
// a code waits once however often it comes, and of codes that are all new at most a
// bound's worth wait, the rest dropped with a count. The reply to the next request waits
// behind no more than that, and comes.
TEST_F(RpcHostilePeerTest, NotificationFloodBehindASlowOwnerWaitsBoundedAndStarvesNoRequest)
{
    const std::size_t bound = RpcClientSessionAbstract::MAX_WAITING_CODES;
    const std::vector<std::tuple<const char*, std::uint32_t, std::size_t, bool>> rows = {
        {"the same 64 codes again and again", 64, 64, false},
        {"more distinct codes than may wait", static_cast<std::uint32_t>(4 * bound), bound, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::get<0>(row));
        const int firstLine = static_cast<int>(m_log.Lines().size());
        ZmtpRawPeer publisher(ZmtpRawPeer::Role::Publisher,
                              ZmtpRawPeer::Script{std::string(), NotificationsOf(std::get<1>(row))},
                              std::uint64_t(4) << 30, milliseconds(90000));
        RpcTestPeer server;
        server.HandleSession(COOKIE_A);
        const int port = publisher.GetPort();
        server.Handle("rpc.session.AuthRequest",
                      [port](const RpcTestPeer::Envelope&) { return AuthSuccess(port, COOKIE_A); });
        server.Handle("rpc.quorel.ServerInfoRequest",
                      [](const RpcTestPeer::Envelope&) { return Reply::Of(ServerInfo()); });
        auto session = boost::make_shared<SlowOwnerSession>(server.GetAddress(), milliseconds(60000), 0, &m_context,
                                                            nullptr, milliseconds(10000), milliseconds(50));
        LogIn(*session);
        const auto deadline = std::chrono::steady_clock::now() + milliseconds(60000);
        while (session->Arrived() < 1000000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(10));
        ASSERT_GE(session->Arrived(), 1000000u);

        // The request's step queues behind the codes that wait, its reply behind those that
        // wait when it comes.
        ReplyLog replies;
        session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("next"));
        session->OpenGate();
        ASSERT_TRUE(replies.WaitFor(1, milliseconds(60000)));
        EXPECT_EQ((std::vector<std::string>{"next:rpc.quorel.ServerInfoResponse"}), replies.Entries());
        // The one at the gate and those that waited.
        EXPECT_LE(session->HandedAtBusy(), 1 + std::get<2>(row));
        const bool dropped = std::get<3>(row);
        EXPECT_EQ(dropped, m_log.Find("notification codes wait already, dropping the next", firstLine) != -1);
        session.reset();
        if (dropped) {
            EXPECT_NE(-1, m_log.WaitFind("notification codes dropped behind a slow owner", firstLine));
        }
    }
}

// Past the bound of waiting codes a restart code still waits for the slow owner: the
// owner hears of it behind the flood, and the session holds off and leaves its states.
TEST_F(RpcHostilePeerTest, RestartCodeBehindAFloodOfDistinctCodesIsNeverDropped)
{
    const std::size_t bound = RpcClientSessionAbstract::MAX_WAITING_CODES;
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    auto session = boost::make_shared<SlowOwnerSession>(peer.GetAddress(), milliseconds(3000), 0, &m_context, nullptr,
                                                        milliseconds(10000), milliseconds(50));
    LogIn(*session);
    ASSERT_TRUE(peer.WaitForSubscriptions(1));
    session->ClearEvents();
    // The first code holds the owner at its gate; twice the bound of other codes follow.
    std::size_t sent = 0;
    for (std::uint32_t code = 2; sent < 2 * bound + 1; code += 2, ++sent)
        peer.PublishCode(code);
    peer.PublishCode(3);
    ++sent;
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(30000);
    while (session->Arrived() < sent && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_EQ(sent, session->Arrived());
    EXPECT_NE(-1, m_log.Find("notification codes wait already, dropping the next"));

    session->OpenGate();
    ASSERT_TRUE(session->WaitForEvent("Disconnected", milliseconds(30000)));
    EXPECT_EQ((Events{"LoggedOut", "Disconnected"}), session->Events());
    EXPECT_EQ(std::vector<std::uint32_t>{3u}, session->Restarts());
    // The one at the gate, those that waited (the one at the gate among them when it was
    // handed on only after the flood had come), and the restart code.
    EXPECT_GE(session->Handed(), bound + 1);
    EXPECT_LE(session->Handed(), 1 + bound + 1);
}

std::size_t LinesWith(const LogCapture& log, const std::string& text, int firstLine)
{
    const std::vector<std::string> lines = log.Lines();
    return static_cast<std::size_t>(std::count_if(lines.begin() + std::min<std::size_t>(firstLine, lines.size()),
                                                  lines.end(), [&text](const std::string& line) {
                                                      return line.find(text) != std::string::npos;
                                                  }));
}

// Commands too short for their own names: none at all, in either form of the header, a
// name of no bytes, and a name longer than the command.
const std::vector<std::pair<const char*, std::string>>& CommandsTooShortForTheirNames()
{
    static const std::vector<std::pair<const char*, std::string>> rows = {
        {"a command of 0 bytes", std::string("\x04\x00", 2)},
        {"a command of 0 bytes, long form", std::string("\x06\0\0\0\0\0\0\0\0", 9)},
        {"a name of 0 bytes", std::string("\x04\x01\x00", 3)},
        {"a name longer than the command", std::string("\x04\x03\x05PI", 5)},
    };
    return rows;
}

const char* const TOO_SHORT = "too short for its name";

// Such a command is a broken frame from the peer: it ends the connection that brought it
// with one line, and nothing else. On the subscription: made anew after its pause.
TEST_F(RpcHostilePeerTest, CommandTooShortForItsNameEndsTheSubscriptionsConnectionOnly)
{
    for (const auto& row : CommandsTooShortForTheirNames()) {
        SCOPED_TRACE(row.first);
        const int firstLine = static_cast<int>(m_log.Lines().size());
        ZmtpRawPeer publisher(ZmtpRawPeer::Role::Publisher, ZmtpRawPeer::Script{std::string(), row.second}, 2,
                              milliseconds(60000));
        RpcTestPeer server;
        server.HandleSession(COOKIE_A);
        const int port = publisher.GetPort();
        server.Handle("rpc.session.AuthRequest",
                      [port](const RpcTestPeer::Envelope&) { return AuthSuccess(port, COOKIE_A); });
        auto session = MakeSession(server.GetAddress());
        LogIn(*session);
        // Refused, and made anew after the pause, to be refused again.
        ASSERT_TRUE(publisher.WaitForClosedByClient(2, milliseconds(30000)));
        EXPECT_NE(-1, m_log.WaitFind(": connection ended (a command of ", firstLine));
        const std::size_t lines = LinesWith(m_log, TOO_SHORT, firstLine);
        EXPECT_GE(lines, 1u);
        EXPECT_LE(lines, publisher.Connections().size());
        EXPECT_TRUE(session->IsAuthenticated());
    }
}

// To a request in flight: the request fails as on any transport error, and the owner's
// next keep-alive connects anew.
TEST_F(RpcHostilePeerTest, CommandTooShortForItsNameFailsTheRequestInFlightOnly)
{
    for (const auto& row : CommandsTooShortForTheirNames()) {
        SCOPED_TRACE(row.first);
        const int firstLine = static_cast<int>(m_log.Lines().size());
        ZmtpRawPeer router(ZmtpRawPeer::Role::Router, ZmtpRawPeer::Script{std::string(), row.second}, 2,
                           milliseconds(60000));
        auto session = MakeSession(router.GetAddress());
        session->KeepAlive();
        ASSERT_TRUE(session->WaitForEvent("Resolved:"));
        EXPECT_EQ((Events{"Resolved:" + router.GetAddress(), "Resolved:"}), session->Events());
        EXPECT_NE(-1, m_log.WaitFind("| <=> ?: ZMQ error: protocol error, a command of ", firstLine));
        EXPECT_EQ(1u, LinesWith(m_log, TOO_SHORT, firstLine));
        session->KeepAlive();
        EXPECT_TRUE(router.WaitForConnections(2, WAIT));
    }
}

// To an idle connection after its reply: the connection ends, and the next request goes
// on a new one and is answered; the session stays connected.
TEST_F(RpcHostilePeerTest, CommandTooShortForItsNameEndsAnIdleConnectionOnly)
{
    for (const auto& row : CommandsTooShortForTheirNames()) {
        SCOPED_TRACE(row.first);
        const int firstLine = static_cast<int>(m_log.Lines().size());
        ZmtpRawPeer::Script script{std::string(), row.second};
        script.answerFirst = true;
        ZmtpRawPeer router(ZmtpRawPeer::Role::Router, script, 2, milliseconds(60000));
        auto session = MakeSession(router.GetAddress());
        session->KeepAlive();
        ASSERT_TRUE(session->WaitForEvent("Connected"));
        ASSERT_TRUE(router.WaitForClosedByClient(1, WAIT));
        const std::string idleLine = "| => ?: connection ended while idle: protocol error, a command of ";
        const int first = m_log.WaitFind(idleLine, firstLine);
        EXPECT_NE(-1, first);
        EXPECT_EQ(1u, LinesWith(m_log, TOO_SHORT, firstLine));
        session->KeepAlive();
        ASSERT_TRUE(router.WaitForClosedByClient(2, WAIT));
        EXPECT_NE(-1, m_log.WaitFind(idleLine, first + 1));
        ASSERT_TRUE(session->WaitForIdle());
        EXPECT_EQ((Events{"Resolved:" + router.GetAddress(), "Connected"}), session->Events());
        EXPECT_EQ(2u, LinesWith(m_log, TOO_SHORT, firstLine));
    }
}

// A request the server refuses by its size (ZeroMQ's largest message) ends its connection:
// one that the connection's buffers take whole is refused after it went, and the wait for
// its reply ends in a transport error; a larger one cannot go whole. Each is told by its
// own line, and the session logs in again.
TEST_F(RpcHostilePeerTest, RequestTheServerRefusesEndsInATransportOrASendError)
{
    const std::vector<std::tuple<const char*, std::size_t, const char*>> rows = {
        {"taken whole by the buffers", 4 * 1024, "| <=> ?: ZMQ error: connection closed"},
        {"larger than the buffers", 64u << 20, "| <= rpc.quorel.ScheduleRecordActiveRequest: ZMQ send error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::get<0>(row));
        RpcTestPeer::Options options;
        options.maxRequestSize = 1024;
        RpcTestPeer peer(0, 0, 0, options);
        peer.HandleSession(COOKIE_A);
        auto session = MakeSession(peer.GetAddress(), milliseconds(20000));
        LogIn(*session);
        session->ClearEvents();
        rpc::quorel::ScheduleRecordActiveRequest request;
        request.set_active(std::string(std::get<1>(row), 'a'));
        ReplyLog replies;
        session->SendRequest(request, replies.Callback("refused"));
        ASSERT_TRUE(replies.WaitFor(1, milliseconds(30000)));
        EXPECT_EQ((std::vector<std::string>{"refused:null"}), replies.Entries());
        ASSERT_TRUE(session->WaitForEvent("Resolved:"));
        EXPECT_EQ((Events{"LoggedOut", "Disconnected", "Resolved:"}), session->Events());
        EXPECT_NE(-1, m_log.WaitFind("|" + peer.GetAddress() + std::get<2>(row)));
        LogIn(*session);
    }
}

// A frame of the given size that is an envelope of a registered reply.
std::string EnvelopeOfSize(std::size_t size)
{
    rpc::quorel::ServerInfoResponse info = ServerInfo();
    info.set_name(std::string(size, 'n'));
    return EnvelopeOf(info);
}

// An envelope of exactly this many bytes.
std::string EnvelopeOfExactSize(std::size_t target)
{
    std::size_t name = target - EnvelopeOfSize(0).size();
    std::string envelope = EnvelopeOfSize(name);
    for (int i = 0; i < 4 && envelope.size() != target; ++i) {
        name += target - envelope.size();
        envelope = EnvelopeOfSize(name);
    }
    return envelope;
}

// The largest reply the protocol allows comes whole; one byte more ends the connection as
// its frame's header arrives, the request ends once without a reply, and the session
// logs in again by itself.
TEST_F(RpcHostilePeerTest, LargestReplyComesAndOneByteMoreEndsTheConnectionAndTheSessionRecovers)
{
    const std::string largest = EnvelopeOfExactSize(rpcsupport::MAX_REPLY_SIZE);
    ASSERT_EQ(rpcsupport::MAX_REPLY_SIZE, largest.size());
    // One byte more is never decoded: what it holds does not matter.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"largest reply", largest},
        {"one byte more", largest + "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const bool inside = row.second.size() <= rpcsupport::MAX_REPLY_SIZE;
        RpcTestPeer peer;
        peer.HandleSession(COOKIE_A);
        const RpcTestPeer::Reply reply = Reply::Raw({row.second});
        peer.Handle("rpc.quorel.ServerInfoRequest", [&reply](const RpcTestPeer::Envelope&) { return reply; });
        // Time enough to carry and decode the largest reply on a busy machine: only the
        // bound may end the request.
        auto session = MakeSession(peer.GetAddress(), milliseconds(60000));
        LogIn(*session);
        session->ClearEvents();
        ReplyLog replies;
        session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("large"));
        ASSERT_TRUE(replies.WaitFor(1, milliseconds(60000)));
        ASSERT_TRUE(session->WaitForIdle(milliseconds(60000)));
        if (inside) {
            EXPECT_EQ((std::vector<std::string>{"large:rpc.quorel.ServerInfoResponse"}), replies.Entries());
            EXPECT_TRUE(session->IsAuthenticated());
            EXPECT_TRUE(session->Events().empty());
            continue;
        }
        EXPECT_EQ((std::vector<std::string>{"large:null"}), replies.Entries());
        ASSERT_TRUE(session->WaitForEvent("Resolved:"));
        EXPECT_EQ((Events{"LoggedOut", "Disconnected", "Resolved:"}), session->Events());
        EXPECT_NE(-1, m_log.WaitFind("| <=> ?: ZMQ error: frame too large"));
        LogIn(*session);
        ExpectNextRequestSucceeds(*session, peer, replies, 1);
    }
}

// A server that answers a request with a message it never ends, in frames small or large:
// the message is counted as it arrives and ends the connection at the bound of a reply,
// long before the wire has carried much more. The request ends once without a reply, and
// the next connection, to an honest server, carries the next request.
TEST_F(RpcHostilePeerTest, EndlessReplyIsCutOffAtItsBoundAndTheNextRequestSucceeds)
{
    const std::vector<std::pair<const char*, std::size_t>> rows = {
        {"frames of 8 bytes", 8},
        {"frames of 64 KiB", 64 * 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ZmtpRawPeer peer(ZmtpRawPeer::Role::Router, 256u << 20, milliseconds(120000), row.second, 1);
        // No probe and a long request timeout: only the bound can end the message.
        auto session = MakeSession(peer.GetAddress(), milliseconds(60000), 0, milliseconds(10000), milliseconds(0));
        session->KeepAlive();
        ASSERT_TRUE(session->WaitForEvent("Connected"));
        session->ClearEvents();
        ReplyLog replies;
        session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("endless"));
        ASSERT_TRUE(replies.WaitFor(1, milliseconds(60000)));
        EXPECT_EQ((std::vector<std::string>{"endless:null"}), replies.Entries());
        ASSERT_TRUE(peer.WaitForClosedByClient(1, milliseconds(60000)));
        ASSERT_TRUE(session->WaitForEvent("Resolved:"));
        EXPECT_EQ((Events{"Disconnected", "Resolved:"}), session->Events());
        EXPECT_NE(-1, m_log.WaitFind("| <=> ?: ZMQ error: message too large"));
        // What the wire carried: the bound's worth of frames and what the connection's
        // buffers took besides.
        EXPECT_LT(peer.Connections().front().bytesSent, rpcsupport::MAX_REPLY_MESSAGE + (32u << 20));

        session->KeepAlive();
        ASSERT_TRUE(session->WaitForEvent("Connected"));
        session->SendRequest(rpc::quorel::ArchiveInfoRequest(), replies.Callback("next"));
        ASSERT_TRUE(replies.WaitFor(2));
        EXPECT_EQ("next:rpc.quorel.ArchiveInfoResponse", replies.Entries().back());
        EXPECT_EQ(2u, replies.Entries().size());
    }
}

TEST_F(RpcHostilePeerTest, IdleClientHoldsFewUnsolicitedRepliesAndDropsThemWithACount)
{
    // The server queues at most one reply itself: every further one must find room in
    // the client, or the server's send waits and gives up.
    RpcTestPeer peer(0, 0, 1);
    peer.HandleSession(COOKIE_A);
    // Idle through the flood: no probe of its own would read the replies meanwhile.
    auto session = MakeSession(peer.GetAddress(), milliseconds(3000), 0, milliseconds(10000), milliseconds(0));
    LogIn(*session);
    const std::size_t offered = 100;
    const std::size_t taken = peer.Flood(EnvelopeOfSize(1024 * 1024), offered, milliseconds(2000));
    // What the client's queue takes, and what the loopback connection's buffers hold.
    EXPECT_LT(taken, 40u);
    EXPECT_GT(taken, 0u);

    ReplyLog replies;
    ExpectNextRequestSucceeds(*session, peer, replies, 0);
    EXPECT_NE(-1, m_log.Find("|" + peer.GetAddress() + "| => ?: " + std::to_string(taken) +
                             " replies not asked for dropped"));
    EXPECT_EQ(-1, m_log.Find("=> rpc.quorel.ServerInfoResponse"));
}

TEST_F(RpcHostilePeerTest, StaleRepliesAheadOfTheLoginReplyAreDroppedAndTheLoginSucceeds)
{
    RpcTestPeer peer(0, 0, 1);
    peer.HandleSession(COOKIE_A);
    const int port = peer.GetPublisherPort();
    const std::string stale = EnvelopeOfSize(64 * 1024);
    peer.Handle("rpc.session.AuthRequest",
                [port, stale](const RpcTestPeer::Envelope&) { return AuthSuccess(port, COOKIE_A).AfterStale(1000, stale); });
    auto session = MakeSession(peer.GetAddress(), milliseconds(20000));
    session->KeepAlive();
    ASSERT_TRUE(session->WaitForEvent("Connected"));
    session->Login("operator", PASSWORD);
    ASSERT_TRUE(session->WaitForEvent("Authenticated", milliseconds(30000)));
    EXPECT_NE(-1, m_log.Find("|" + peer.GetAddress() + "| => ?: 1000 replies not asked for dropped"));
}

// Standard error into a file of its own for the life of the object.
class StderrCapture
{
public:
    StderrCapture() : m_file(std::tmpfile()), m_saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        if (m_file)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        Restore();
        if (m_file)
            std::fclose(m_file);
    }
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    std::string Text()
    {
        std::string text;
        if (!m_file)
            return text;
        std::rewind(m_file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            text.append(buffer, n);
        return text;
    }

private:
    std::FILE* m_file;
    int m_saved;
};

std::size_t CountOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

TEST_F(RpcHostilePeerTest, InvalidUtf8InAReplyGivesAFewLogLinesAndACountOfTheRest)
{
    const int users = 20000;
    const int badStringsPerUser = 5;
    rpc::quorel::AccessInfoResponse access;
    for (int i = 0; i < users; ++i) {
        rpc::quorel::User* user = access.add_users();
        user->set_id(static_cast<std::uint32_t>(i));
        user->set_group(1);
        user->set_password_exp_date(0);
        user->set_login("\xC3\x28");
        user->set_first_name("\xFF");
        user->set_last_name("a\xFE");
        user->set_email("\xC0\xAF");
        user->set_phone("\xED\xA0\x80");
        user->set_fax("0");
    }
    std::string payload;
    {
        // Only the client's side of the test is to write lines.
        google::protobuf::LogSilencer quiet;
        payload = access.SerializeAsString();
    }
    RpcTestPeer peer;
    peer.HandleSession(COOKIE_A);
    peer.Handle("rpc.quorel.AccessInfoRequest", [&payload](const RpcTestPeer::Envelope&) {
        return Reply::Envelope("rpc.quorel.AccessInfoResponse", payload);
    });
    // 100,000 parse errors take seconds under the sanitizers on a busy machine.
    auto session = MakeSession(peer.GetAddress(), milliseconds(60000));
    LogIn(*session);
    ReplyLog replies;
    StderrCapture errors;
    session->SendRequest(rpc::quorel::AccessInfoRequest(), replies.Callback("access"));
    ASSERT_TRUE(replies.WaitFor(1, milliseconds(90000)));
    errors.Restore();
    EXPECT_EQ((std::vector<std::string>{"access:rpc.quorel.AccessInfoResponse"}), replies.Entries());
    EXPECT_EQ(0u, CountOf(errors.Text(), "UTF-8"));

    std::size_t written = 0;
    std::size_t leftOut = 0;
    const std::string countLine = " lines of the protocol library left out";
    for (const std::string& line : m_log.Lines()) {
        if (line.find("[ERROR] protobuf:") != std::string::npos && line.find("UTF-8") != std::string::npos)
            ++written;
        const std::size_t end = line.find(countLine);
        if (end != std::string::npos) {
            const std::size_t start = line.rfind(' ', end - 1) + 1;
            leftOut += std::stoul(line.substr(start, end - start));
        }
    }
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, 100u);
    EXPECT_EQ(static_cast<std::size_t>(users * badStringsPerUser), written + leftOut);
}

// The test server in a process of its own, killed with SIGKILL and started again.
class PeerProcess
{
public:
    explicit PeerProcess(int routerPort = 0, int publisherPort = 0)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string router = std::to_string(routerPort);
        const std::string publisher = std::to_string(publisherPort);
        char* argv[] = {const_cast<char*>(RPC_PEER_PROGRAM), const_cast<char*>(router.c_str()),
                        const_cast<char*>(publisher.c_str()), nullptr};
        if (posix_spawn(&m_pid, RPC_PEER_PROGRAM, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        ReadPorts(fds[0]);
        ::close(fds[0]);
    }
    ~PeerProcess() { Kill(); }

    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    bool Running() const { return m_pid > 0 && m_routerPort > 0; }
    int RouterPort() const { return m_routerPort; }
    int PublisherPort() const { return m_publisherPort; }

private:
    void ReadPorts(int fd)
    {
        std::string line;
        // A program built with the sanitizers may take many seconds to start on a busy machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd item = {fd, POLLIN, 0};
            if (::poll(&item, 1, 100) <= 0)
                continue;
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        std::istringstream in(line);
        in >> m_routerPort >> m_publisherPort;
    }

    pid_t m_pid = -1;
    int m_routerPort = 0;
    int m_publisherPort = 0;
};

TEST_F(RpcHostilePeerTest, IdleSessionHearsCodesAgainAfterTheServerIsKilledAndRestarted)
{
    std::unique_ptr<PeerProcess> server(new PeerProcess);
    ASSERT_TRUE(server->Running());
    const int routerPort = server->RouterPort();
    const int publisherPort = server->PublisherPort();
    auto session = MakeSession("tcp://127.0.0.1:" + std::to_string(routerPort));
    LogIn(*session);
    ASSERT_TRUE(session->WaitForEvent("Notification:2"));
    server->Kill();
    session->ClearEvents();
    server.reset(new PeerProcess(routerPort, publisherPort));
    ASSERT_TRUE(server->Running());
    ASSERT_TRUE(session->WaitForEvent("Notification:2"));
    EXPECT_TRUE(session->IsAuthenticated());
    EXPECT_EQ(-1, m_log.Find("127.0.0.1:" + std::to_string(publisherPort) + ": destroyed."));
}

// A server that answers, then starts a message it never ends: the idle session's own
// keep-alive reads it, counting its frames as they come, and ends the connection once the
// message passes the bound of a reply.
TEST_F(RpcHostilePeerTest, UnfinishedMessageToAnIdleSessionIsCutOffAtItsBoundByTheNextProbe)
{
    ZmtpRawPeer peer(ZmtpRawPeer::Role::Router, 256u << 20, milliseconds(90000));
    auto session = MakeSession(peer.GetAddress(), milliseconds(20000), 0, milliseconds(10000), milliseconds(300));
    session->KeepAlive();
    ASSERT_TRUE(session->WaitForEvent("Connected"));
    session->ClearEvents();
    ASSERT_TRUE(peer.WaitForClosedByClient(1, milliseconds(60000)));
    ASSERT_TRUE(session->WaitForEvent("Resolved:"));
    EXPECT_EQ((Events{"Disconnected", "Resolved:"}), session->Events());
    EXPECT_NE(-1, m_log.WaitFind("| <=> ?: ZMQ error: message too large")) << m_log.Text();
    const std::uint64_t sent = peer.Connections().front().bytesSent;
    EXPECT_GT(sent, rpcsupport::MAX_REPLY_SIZE / 2);
    EXPECT_LT(sent, 2 * rpcsupport::MAX_REPLY_MESSAGE);

    // The owner's next keep-alive connects anew.
    session->KeepAlive();
    EXPECT_TRUE(peer.WaitForConnections(2, WAIT));
}

TEST_F(RpcHostilePeerTest, RequestInFlightWhenTheServerDiesTimesOutAndTheNextLoginSucceeds)
{
    std::unique_ptr<PeerProcess> server(new PeerProcess);
    ASSERT_TRUE(server->Running());
    const int routerPort = server->RouterPort();
    const int publisherPort = server->PublisherPort();
    const std::string address = "tcp://127.0.0.1:" + std::to_string(routerPort);
    auto session = MakeSession(address, milliseconds(1000));
    LogIn(*session);
    session->ClearEvents();
    ReplyLog replies;
    // The program never answers this one.
    session->SendRequest(rpc::quorel::ServerInfoRequest(), replies.Callback("in flight"));
    server->Kill();
    server.reset(new PeerProcess(routerPort, publisherPort));
    ASSERT_TRUE(server->Running());
    ASSERT_TRUE(session->WaitForEvent("Resolved:"));
    Events events = session->Events();
    // The program publishes all the time; only the state hooks count here.
    events.erase(std::remove(events.begin(), events.end(), "Notification:2"), events.end());
    EXPECT_EQ((Events{"LoggedOut", "Disconnected", "Resolved:"}), events);
    session->ClearEvents();
    LogIn(*session);
    EXPECT_TRUE(session->IsAuthenticated());
    EXPECT_EQ((std::vector<std::string>{"in flight:null"}), replies.Entries());
}

}  // namespace
}  // namespace rpctest
