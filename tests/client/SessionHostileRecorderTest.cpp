// A session against recorders written here to misbehave: the listener hears a
// consistent story whatever the recorder sends, through the real network library.

#include "LogCapture.h"
#include "RecordingListener.h"
#include "RsClientSession.h"
#include "RsNetHostilePeer.h"
#include "RsNetTestSupport.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

using rsnettest::HostilePeer;
using rsnettest::WaitUntil;

enum Misdeed { PREVIEW_CODE_AS_LOGIN_ANSWER, SECOND_LOGIN_SUCCESS, REFUSAL_AFTER_LOGIN, SILENCE_AFTER_LOGIN };

struct Case {
    const char* what;
    Misdeed misdeed;
    std::vector<std::string> names;  // what the listener hears first, in order
};

// Reads and drops messages until Receive reports the end, so after its misdeed the peer leaves it
// to the client to close the link.
void Drain(HostilePeer::Link& link)
{
    uint16_t type = 0;
    std::vector<uint8_t> body;
    while (link.Receive(type, body)) {
    }
}

// Serves the later connections with a handler that does nothing; the expected lists still end in
// OnLogin, so Serve itself answers the login.
void Idle(HostilePeer::Link& link)
{
    link.Serve([](uint16_t, rsnetwire::Reader&) {});
}

TEST(SessionHostileRecorder, TheListenerHearsOneConsistentStory)
{
    ASSERT_NE(RSNetInit(), 0);
    RSNetTiming timing{50, 2000, 200, 2000, 500};
    RSNetSetTiming(&timing);
    // Three misdeeds share this list: the first login stands, the connection is then reported
    // closed, and the second connection logs in again.
    const std::vector<std::string> lostAndBack = {"OnConnected",    "OnLogin",   "OnConnectClosed", "OnLogout",
                                                  "OnDisconnected", "OnConnected", "OnLogin"};
    const Case cases[] = {
        {"a preview code as the login answer", PREVIEW_CODE_AS_LOGIN_ANSWER,
         {"OnConnected", "OnLoginFail", "OnLogout", "OnConnected", "OnLogin"}},
        {"a second login success", SECOND_LOGIN_SUCCESS, lostAndBack},
        {"a refusal after the login", REFUSAL_AFTER_LOGIN, lostAndBack},
        {"silence after the login", SILENCE_AFTER_LOGIN, lostAndBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        RecordingListener listener;
        // Counts links over the whole case, so only the first one misbehaves. Declared before the
        // peer, whose handler refers to it, so it is destroyed after the peer.
        std::atomic<int> connections{0};
        HostilePeer peer([&](HostilePeer::Link& link) {
            if (++connections > 1) {
                Idle(link);
                return;
            }
            switch (c.misdeed) {
            case PREVIEW_CODE_AS_LOGIN_ANSWER:
                link.AnswerLogin(RSNetMsgPreviewOpenSuccess);
                break;
            case SECOND_LOGIN_SUCCESS:
                // The second answer goes out only if the first one was sent.
                link.AnswerLogin() && link.SendLoginResult(RSNetMsgLoginSuccess);
                break;
            case REFUSAL_AFTER_LOGIN:
                link.AnswerLogin() && link.SendLoginResult(RSNetMsgLoginPasswordError);
                break;
            case SILENCE_AFTER_LOGIN:
                link.AnswerLogin();
                // Holds the link open without reading or sending, so nothing but the missing
                // traffic can tell the client that something is wrong.
                while (!link.Closed() && link.Pause(std::chrono::milliseconds(20))) {
                }
                return;
            }
            Drain(link);
        });
        // Watches the session without owning it, so the wait below sees when the last owner has
        // let go.
        boost::weak_ptr<RsClientSession> watched;
        {
            const ServerConnectionInfoEx info("127.0.0.1", peer.Port(), "", "", "Hostile", "admin", "secret", 0,
                                              CONNECTION_METHOD_IP);
            const auto session = boost::make_shared<RsClientSession>(info, true, &listener);
            watched = session;
            ASSERT_NE(session->Connect(), 0u);
            ASSERT_TRUE(WaitUntil([&] { return listener.Names().size() >= c.names.size(); }));
        }
        // A listener call in flight may hold the session a little longer; the listener outlives it.
        ASSERT_TRUE(WaitUntil([&] { return watched.expired(); }));
        const std::vector<std::string> names = listener.Names();
        ASSERT_GE(names.size(), c.names.size()) << log.Text();
        // Compares only the beginning, since further calls may be recorded before the session is
        // gone.
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.names.size()), c.names);
        // Find gives -1 when no line matches: even a misplaced code must be one the session knows.
        EXPECT_EQ(log.Find("Unknown RsNet message"), -1) << log.Text();
    }
    RSNetRelease();
}

}  // namespace
