/*
 * Keeps one entry per connected recorder in the order they were added, and an entry's position is
 * also the server number inside its channels' uuids. Calls that name an endpoint or a channel find
 * the session by its endpoint string, turn the uuid into a channel index through the context
 * stored at login, and query over that session's connection. Playback requests go to the playback
 * manager's single instance instead. Session lookups work on a copy of the list taken under a
 * lock, so no lock is held while a recorder answers. The fixture at the end brings the libraries
 * up and takes them down in reverse order.
 */
#pragma once
// What the recordings tests share: simulated recorders on loopback with
// logged-in client sessions, and a small client that serves the media services
// over those sessions the way the client's own implementation does.

#include "RecordingListener.h"
#include "RsClientInterface.h"
#include "RsClientSession.h"
#include "RsNetTestSupport.h"
#include "RsPlayPool.h"
#include "RsPlaybackManager.h"
#include "RsRecordQuery.h"

#include "Conversions.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace playbacktest {

using namespace std::chrono_literals;

const char* const kLogin = "admin";
const char* const kPassword = "secret";

// Polls until the condition holds; false after the time-out.
inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s)
{
    // The steady clock keeps the wait the same length if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The deadline is looked at only after the condition has failed, so the condition runs at
        // least once even with a zero timeout. A condition that blocks can make the wait longer
        // than the timeout.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The channel's uuid: server number and channel index, so it reads back.
inline boost::uuids::uuid ChannelUuid(int server, int index)
{
    boost::uuids::uuid id{};
    // Adding one keeps the first server's first channel from getting the nil uuid: server 0,
    // channel 2 gives the bytes 1 and 3, the rest zero. Each number has one byte, so 0 to 254 stay
    // distinct and non-zero.
    id.data[0] = uint8_t(server + 1);
    id.data[1] = uint8_t(index + 1);
    return id;
}

// Serves the media services over real sessions: day and month queries,
// downloads and playback requests go through the network library to the
// simulated recorders.
class TestClient : public RsClientInterface
{
public:
    // Connects and logs in to each recorder; channels get their names from the
    // recorder's configuration, with the server's number in their uuids.
    bool AddServer(const std::string& name, recsim::RecorderSimulator& sim)
    {
        // The position this server will take in the list. It is added only after a login, so a
        // failed attempt uses up no number.
        const int number = int(m_servers.size());
        auto server = std::make_unique<Server>();
        const recsim::Config config = sim.GetConfig();
        const ServerConnectionInfoEx info("127.0.0.1", sim.Port(), "", "", name, kLogin, kPassword, 0,
                                          CONNECTION_METHOD_IP);
        // The session gets a raw pointer to the listener. The entry lives on the heap, so that
        // address stays valid when the entry is moved into the list below.
        server->session = boost::make_shared<RsClientSession>(info, true, &server->listener);
        const std::string endpoint = server->session->GetEndpoint();
        // Set before connecting, so that the login finds it in place. It takes copies and receives
        // the session as a parameter; capturing the session would keep it alive from its own
        // listener, and the wait for its end would run into the time-out.
        server->listener.onLogin = [config, number, endpoint](SessionPtr session) {
            auto context = boost::make_shared<RsClientContext::SessionContext>();
            for (size_t n = 0; n < config.channels.size(); ++n) {
                ChannelContext channel;
                channel.info.endpoint = endpoint;
                channel.info.id = ChannelUuid(number, int(n));
                channel.info.chan.set_index(uint32_t(n));
                channel.info.chan.set_name(config.channels[n].name);
                context->channels[channel.info.id] = channel;
            }
            session->GetContext()->RunLocked([&](RsClientContext& c) { c.sessionContext = context; });
        };
        if (server->session->Connect() == 0 || !server->listener.WaitForName("OnLogin", 20s)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_servers.push_back(std::move(server));
        return true;
    }

    // Throws for a number never added, and gives a null pointer once that server has been removed.
    SessionPtr Session(size_t n) const { return m_servers.at(n)->session; }
    ChannelFullId Channel(size_t server, int index) const
    {
        return ChannelFullId(ChannelUuid(int(server), index), Session(server)->GetEndpoint());
    }
    // Drops a server's session and waits until it is destroyed (on this thread,
    // unless a callback in flight holds it a little longer).
    void RemoveServer(size_t n)
    {
        SessionPtr session;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The entry stays in the list with an empty session, so later servers keep their
            // numbers: after removing 1 of 0, 1 and 2, the last is still 2. The session is
            // released outside the lock, so a callback that looks up sessions meanwhile is not
            // blocked.
            session.swap(m_servers.at(n)->session);
        }
        boost::weak_ptr<RsClientSession> watched = session;
        session.reset();
        // Gives up quietly after the time-out, which is what happens if the caller still holds a
        // pointer to this session.
        Eventually([&] { return watched.expired(); });
    }

    // Where download codes go.
    std::function<void(int code, int value)> onDownload;
    std::atomic<int> downloadsStarted{0};
    std::atomic<bool> lanMode{true};

    void RequestStreamUpdate() override {}
    void NotifyPlaybackResync() override {}
    void DisableStreamUpdates() override {}
    void EnableStreamUpdates() override {}
    bool RequestPlayback(int nextFramesCount, uint64_t requestId, int previousStreamMode, int streamMode,
                         int64_t positionMs, float speed, bool seek, bool reload) override
    {
        if (!Conversions::isValid(Conversions::fromMSecsToUtc(positionMs))) {
            // True means complete to the playback service, so a position that is no valid time is
            // not sent again and again.
            return true;
        }
        // The argument order differs from this method's own: position and speed come before the
        // two modes, and the LAN flag goes in inverted.
        return RsPlaybackManager::Instance().RequestPlayback(nextFramesCount, requestId, positionMs, speed,
                                                             previousStreamMode, streamMode, seek, !lanMode,
                                                             reload);
    }
    void PlayGivenUpAgain(uint64_t requestId, int64_t positionMs, float speed, const RoundGoesOn& goesOn) override
    {
        if (Conversions::isValid(Conversions::fromMSecsToUtc(positionMs))) {
            RsPlaybackManager::Instance().PlayGivenUpAgain(requestId, positionMs, speed, goesOn);
        }
    }
    bool IsRemoteConnection() override { return false; }
    void ExecuteInContext(const std::string& endpoint, const ContextJob& job) override
    {
        const SessionPtr session = GetSession(endpoint);
        if (session) {
            session->GetContext()->RunInSession([&](const SessionContextPtr& context) { job(context); });
        }
    }
    SessionPtr GetSession(const std::string& endpoint) override
    {
        for (const SessionPtr& session : Sessions()) {
            if (session->GetEndpoint() == endpoint) {
                return session;
            }
        }
        return SessionPtr();
    }
    bool QueryDayRecords(const ChannelFullId& channel, const QDateTime& day, RecordsList& out) override
    {
        int index = -1;
        const SessionPtr session = GetSession(channel.second);
        if (!session || !ChannelIndex(session, channel.first, index)) {
            return false;
        }
        return RsRecordQuery::QueryDayRecords(session->GetConnection(), index, day, out);
    }
    bool QueryCalendar(const std::string&, int, CalendarInfo&) override { return false; }
    void QueryCalendarMonth(const std::string& endpoint, int channelMask, int year, int month,
                            CalendarInfo& out) override
    {
        // Counted before the lookup, so a query for an unknown endpoint counts too, though it
        // leaves the result untouched.
        ++calendarQueries;
        const SessionPtr session = GetSession(endpoint);
        if (session) {
            RsRecordQuery::QueryCalendarMonth(session->GetConnection(), channelMask, year, month, out);
        }
    }
    void ForEachSession(const SessionJob& job) override
    {
        // The job runs without the list's lock and may itself look up sessions; the copied
        // pointers keep each one alive during the loop.
        for (const SessionPtr& session : Sessions()) {
            job(session);
        }
    }
    void ForEachContext(const ContextJob& job) override
    {
        for (const SessionPtr& session : Sessions()) {
            session->GetContext()->RunInSession([&](const SessionContextPtr& context) { job(context); });
        }
    }
    bool GetChannel(const ChannelFullId& id, ChannelInfo& out) override
    {
        const SessionPtr session = GetSession(id.second);
        bool found = false;
        if (session) {
            session->GetContext()->RunInSession([&](const SessionContextPtr& context) {
                const auto it = context->channels.find(id.first);
                if (it != context->channels.end()) {
                    out = it->second.info;
                    found = true;
                }
            });
        }
        return found;
    }
    // Whatever the interface answers for a download start (nothing, or whether it started).
    typedef decltype(std::declval<RsClientInterface&>().StartDownloadRecord(
        std::declval<const ChannelFullId&>(), nullptr, std::string())) DownloadStartResult;

    DownloadStartResult StartDownloadRecord(const ChannelFullId& channel, const RecordItem* record,
                                            const std::string& filePath) override
    {
        int index = -1;
        const SessionPtr session = GetSession(channel.second);
        if (record == nullptr || !session || !ChannelIndex(session, channel.first, index)) {
            // Written as a cast so that the same line compiles whether the interface returns a
            // bool or nothing.
            return DownloadStartResult(false);
        }
        // Held across the start, so a stop from another thread waits until the handle is stored.
        std::lock_guard<std::mutex> lock(m_downloadMutex);
        m_download = RsRecordQuery::StartDownload(session->GetConnection(), index, *record, filePath,
                                                  &TestClient::OnDownload, this);
        if (m_download != 0) {
            ++downloadsStarted;
        }
        return DownloadStartResult(m_download != 0);
    }
    void StopDownloadRecord() override
    {
        std::lock_guard<std::mutex> lock(m_downloadMutex);
        if (m_download != 0) {
            RSNetStopDownloadRecord(&m_download);
        }
    }
    int GetServerTimeBias(const std::string&) override { return -1; }
    // Overrides the interface's form with the bias as an out value, where it has one.
    bool GetServerTimeBias(const std::string&, int& bias)
    {
        bias = -1;
        return false;
    }
    bool QueryUserRights(const std::string&) override { return true; }
    bool QueryDeviceConfig(const std::string&) override { return true; }
    bool SetDeviceConfig(const ChannelFullId&) override { return true; }

    std::atomic<int> calendarQueries{0};

    ~TestClient()
    {
        // Stopped first, because the download runs over a session's connection and its callback
        // holds a raw pointer to this object.
        StopDownloadRecord();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_servers.clear();
    }

private:
    struct Server {
        // Declared before the session, so it is destroyed after it.
        RecordingListener listener;
        SessionPtr session;
        ~Server()
        {
            // A callback in flight may hold the session a little longer; the
            // listener must outlive it.
            boost::weak_ptr<RsClientSession> watched = session;
            session.reset();
            Eventually([&] { return watched.expired(); });
        }
    };

    std::vector<SessionPtr> Sessions() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<SessionPtr> sessions;
        for (const auto& server : m_servers) {
            // Passes over servers that were removed but keep their place.
            if (server->session) {
                sessions.push_back(server->session);
            }
        }
        return sessions;
    }

    static bool ChannelIndex(const SessionPtr& session, const boost::uuids::uuid& id, int& index)
    {
        // An unknown uuid leaves the index as the caller set it, so callers start from -1 and the
        // final check then gives false.
        return session->GetContext()->RunInSession([&](const SessionContextPtr& context) {
            const auto it = context->channels.find(id);
            if (it != context->channels.end()) {
                index = int(it->second.info.chan.index());
            }
        }) && index >= 0;
    }

    static void OnDownload(uint32_t code, int32_t value, void* user)
    {
        auto* self = static_cast<TestClient*>(user);
        // The pointer is the client handed over when the download started. Without a handler the
        // codes are dropped.
        if (self->onDownload) {
            self->onDownload(int(code), int(value));
        }
    }

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Server>> m_servers;
    std::mutex m_downloadMutex;
    RSNetDownloadHandle m_download = 0;
};

// The network library set up with short waits, and the player library's pool.
class RecorderTest : public rsnettest::RsNetTest
{
protected:
    void SetUp() override
    {
        rsnettest::RsNetTest::SetUp();
        RsPlayPool::Init();
    }
    void TearDown() override
    {
        // The manager's instance is shared by all tests in the process, so it is emptied here,
        // while the pool and the network library are still up.
        RsPlaybackManager::Instance().Clear();
        RsPlayPool::Destroy();
        rsnettest::RsNetTest::TearDown();
    }
};

}  // namespace playbacktest
