#pragma once
// Shared helpers of the library's contract tests: an in-process simulated
// recorder, and a log of callbacks that tests wait on with time-outs.

#include "RSNet.h"
#include "RecorderSimulator.h"
#include "RsNetDateTime.h"
#include "RsNetWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rsnettest {

// Generous: the library and the peers run under the sanitizers, on a busy machine.
constexpr auto kWait = std::chrono::seconds(60);

// For states that no callback of ours announces: looks again every few
// milliseconds until the condition holds or the time-out passes.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Everything a connection reports, in order, with the thread it came on.
class CallbackLog {
public:
    void Add(const std::function<void()>& change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change();
        m_cv.notify_all();
    }
    bool WaitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kWait, condition);
    }
    template <typename T>
    T Read(const std::function<T()>& read)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return read();
    }
    std::mutex& Mutex() { return m_mutex; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

struct Session {
    CallbackLog log;
    std::vector<uint32_t> codes;
    std::vector<std::thread::id> codeThreads;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> alarms;
    std::vector<std::thread::id> alarmThreads;
    // Preview status codes arrive through the connection callback with the preview's user data.
    struct Preview {
        Session* session = nullptr;
        std::vector<uint32_t> codes;
        std::vector<std::vector<uint8_t>> frames;
        bool stopped = false;
        int afterStop = 0;
    };

    static void OnCode(uint32_t code, void* user);
    static void OnAlarm(uint32_t type, const void* data, int32_t length, void* user);
    static int64_t OnPreviewData(const uint8_t* frame, uint32_t length, void* user);

    bool WaitForCode(uint32_t code)
    {
        return log.WaitFor([&] { return std::find(codes.begin(), codes.end(), code) != codes.end(); });
    }
    std::vector<uint32_t> Codes()
    {
        return log.Read<std::vector<uint32_t>>([&] { return codes; });
    }
};

inline void Session::OnCode(uint32_t code, void* user)
{
    // Preview status codes carry the preview's user data, all others the session's.
    auto* tagged = static_cast<Session::Preview*>(user);
    if (code >= 200 && code < 300) {
        Session* s = tagged->session;
        s->log.Add([&] {
            if (tagged->stopped) {
                ++tagged->afterStop;
            }
            tagged->codes.push_back(code);
        });
        return;
    }
    auto* s = static_cast<Session*>(user);
    s->log.Add([&] {
        s->codes.push_back(code);
        s->codeThreads.push_back(std::this_thread::get_id());
    });
}

inline void Session::OnAlarm(uint32_t type, const void* data, int32_t length, void* user)
{
    auto* s = static_cast<Session*>(user);
    const auto* p = static_cast<const uint8_t*>(data);
    s->log.Add([&] {
        s->alarms.emplace_back(type, std::vector<uint8_t>(p, p + (length > 0 ? length : 0)));
        s->alarmThreads.push_back(std::this_thread::get_id());
    });
}

inline int64_t Session::OnPreviewData(const uint8_t* frame, uint32_t length, void* user)
{
    auto* preview = static_cast<Session::Preview*>(user);
    preview->session->log.Add([&] {
        if (preview->stopped) {
            ++preview->afterStop;
        }
        preview->frames.emplace_back(frame, frame + length);
    });
    return 0;
}

inline ConnectionStartRecord MakeRecord(Session& session, uint16_t port, const char* login, const char* password,
                                        const char* address = "127.0.0.1")
{
    ConnectionStartRecord record{};
    record.address = address;
    record.port = port;
    record.login = login;
    record.password = password;
    record.user = &session;
    record.sessionFlag = 1;
    record.alarmCallback = &Session::OnAlarm;
    record.alarmFlag = 1;
    record.connectionCallback = &Session::OnCode;
    record.connectionType = RSNET_CONNECTION_IP;
    return record;
}

// Starts the library with short timings; releases it at the end.
class RsNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(RSNetInit(), 0);
        // Short waits; the login and silence limits as the library has them.
        RSNetTiming timing{50, 2000, 200, 10000, 3 * rsnetwire::kKeepAliveIntervalMs};
        RSNetSetTiming(&timing);
    }
    void TearDown() override { RSNetRelease(); }

    // A logged-in connection to the simulator.
    RSNetConnHandle Login(Session& session, recsim::RecorderSimulator& sim)
    {
        ConnectionStartRecord record = MakeRecord(session, sim.Port(), "admin", "secret");
        const RSNetConnHandle handle = RSNetConnectionStartEx(&record);
        EXPECT_NE(handle, 0u);
        EXPECT_TRUE(session.WaitForCode(RSNetMsgLoginSuccess));
        return handle;
    }
};

}  // namespace rsnettest
