/*
 * Drives a client session against a test server and keeps what came back for the test to assert
 * on. The fixture makes sessions on its own ZeroMQ context, and its login helper takes one through
 * connecting and then authenticating, waiting for an event after each step. Replies arrive through
 * callbacks that append to a mutex-guarded log and wake whoever waits on it. After each test the
 * captured log text is searched for the password and the cookies in hex.
 */
#pragma once
// What the RPC tests share: a ZeroMQ context, a test server, the captured log, sessions
// that record their hooks and callbacks that record their replies.

#include "LogCapture.h"
#include "RecordingSession.h"
#include "RpcTestPeer.h"

#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"

#include <gtest/gtest.h>

#include <zmq.hpp>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rpctest {

using std::chrono::milliseconds;

// Both sides of every wait are bounded by this; no test waits longer for anything.
constexpr milliseconds WAIT{5000};

const std::string COOKIE_A("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xF0\x01", 16);
// The bytes of COOKIE_A in lowercase hex (0xAA becomes "aa"). Change both together: TearDown's
// search is case-sensitive and looks for this spelling alone.
const std::string COOKIE_A_HEX = "112233445566778899aabbccddeef001";
const std::string COOKIE_B("\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F\x30", 16);
const std::string COOKIE_B_HEX = "2122232425262728292a2b2c2d2e2f30";
const char* const PASSWORD = "pa55-secret-word";

// Records the replies a callback got, with the thread each came on.
class ReplyLog
{
public:
    // The callback captures this log by pointer, so the log must outlive every session that may
    // still call it. A null reply is recorded too: tag "a" gives "a:null".
    RpcClientSessionAbstract::Callback Callback(const std::string& tag)
    {
        return [this, tag](const RpcClientSessionAbstract::ReplyPtr& reply) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.push_back(tag + ":" + (reply ? reply->GetTypeName() : std::string("null")));
            // Pushed under the same lock as the entry, so index i in Threads() belongs to index i
            // in Entries().
            m_threads.push_back(System::GetThreadName(System::GetCurrentThreadId()));
            m_changed.notify_all();
        };
    }
    bool WaitFor(std::size_t count, milliseconds timeout = WAIT)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // At least count entries are enough, so replies that came before the call are counted;
        // false means the time ran out.
        return m_changed.wait_for(lock, timeout, [&] { return m_entries.size() >= count; });
    }
    std::vector<std::string> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    std::vector<std::string> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
    std::vector<std::string> m_threads;
};

inline rpc::quorel::ServerInfoResponse ServerInfo()
{
    rpc::quorel::ServerInfoResponse info;
    info.set_name("server");
    info.set_software_version("1.0");
    info.set_id(std::string(16, '\x01'));
    info.set_timezone(0);
    info.set_events_limit(10);
    return info;
}

inline RpcTestPeer::Reply AuthSuccess(int port, const std::string& cookie)
{
    rpc::session::AuthSuccessResponse success;
    success.set_notification_port(static_cast<std::uint32_t>(port));
    return RpcTestPeer::Reply::Of(success, cookie);
}

class RpcFixture : public ::testing::Test
{
protected:
    boost::shared_ptr<RecordingSession> MakeSession(const std::string& address, milliseconds timeout = milliseconds(3000),
                                                  unsigned int queueLimit = 0,
                                                  milliseconds holdOff = milliseconds(10000),
                                                  milliseconds idleProbe = milliseconds(5000))
    {
        return boost::make_shared<RecordingSession>(address, timeout, queueLimit, &m_context, nullptr, holdOff,
                                                  milliseconds(50), idleProbe);
    }

    // Resolves, connects and logs the session in against the peer (which must answer).
    void LogIn(RecordingSession& session)
    {
        // A failed ASSERT here returns from LogIn only, and the calling test runs on unless it
        // checks HasFatalFailure().
        session.KeepAlive();
        ASSERT_TRUE(session.WaitForEvent("Connected"));
        session.Login("operator", PASSWORD);
        ASSERT_TRUE(session.WaitForEvent("Authenticated"));
    }

    void TearDown() override
    {
        const std::string text = m_log.Text();
        EXPECT_EQ(std::string::npos, text.find(PASSWORD));
        EXPECT_EQ(std::string::npos, text.find(COOKIE_A_HEX));
        EXPECT_EQ(std::string::npos, text.find(COOKIE_B_HEX));
    }

    LogCapture m_log;
    // Sessions from MakeSession are given a pointer to this context, so they must be gone before
    // the fixture is destroyed.
    zmq::context_t m_context{1};
};

}  // namespace rpctest
