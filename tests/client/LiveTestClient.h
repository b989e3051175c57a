#pragma once
// The client as the stream service and the video output see it, over real
// recorder sessions, until the client facade exists: sessions by endpoint, the
// context jobs, and a stream-manager pass that a test runs when it wants one
// (open every source that a sink shows, release those only their slot holds).

#include "RecordingListener.h"
#include "RsClientContext.h"
#include "RsClientInterface.h"
#include "RsClientSession.h"
#include "RsClientStreamSource.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LiveTestClient : public RsClientInterface
{
public:
    // What the login completion does that the services rely on: the device
    // information and one channel record per channel of the recorder.
    static void CompleteLogin(const SessionPtr& session)
    {
        auto sessionContext = boost::make_shared<RsClientContext::SessionContext>();
        if (RSNetGetDevInfo(session->GetConnection(), sessionContext->deviceInfo, RsClientContext::kDeviceInfoSize) ==
            0) {
            return;
        }
        const boost::uuids::uuid serverId = MakeServerId(ReadBoundedText(sessionContext->deviceInfo + 80, 86));
        for (int n = 0; n < sessionContext->deviceInfo[166]; ++n) {
            ChannelContext channel;
            channel.info.endpoint = session->GetEndpoint();
            channel.info.id = MakeChannelId(serverId, n);
            channel.info.chan.set_index(static_cast<uint32_t>(n));
            sessionContext->channels[channel.info.id] = channel;
        }
        session->GetContext()->RunLocked([&](RsClientContext& c) {
            c.sessionContext = sessionContext;
            c.serverInfo.id = serverId;
            c.serverInfo.stateAuthentication = AUTHENTICATION_STATE_LOGGEDIN;
        });
    }

    LiveTestClient() { listener.onLogin = &LiveTestClient::CompleteLogin; }

    // Connects to a recorder on loopback and waits for the login; empty on failure.
    SessionPtr Connect(uint16_t port, const std::string& login, const std::string& password)
    {
        const ServerConnectionInfoEx info("127.0.0.1", port, "", "", "Simulated", login, password, 0,
                                          CONNECTION_METHOD_IP);
        auto session = boost::make_shared<RsClientSession>(info, true, &listener);
        if (session->Connect() == 0) {
            return SessionPtr();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!session->GetSessionContext()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return SessionPtr();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions[session->GetEndpoint()] = session;
        m_watched.push_back(session);
        return session;
    }

    // Drops every session and waits (bounded) until none is left; a callback in
    // flight may hold one a little longer, and the listener must outlive them.
    bool DropSessions()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sessions.clear();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (const auto& session : m_watched) {
            while (!session.expired()) {
                if (std::chrono::steady_clock::now() > deadline) {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return true;
    }

    // One stream-manager pass; answers the number of sources opened.
    int RunStreamPass()
    {
        int opened = 0;
        std::vector<RsClientStreamSource::StreamPtr> released;
        ForEachContext([&](SessionContextPtr sessionContext) {
            for (auto& channel : sessionContext->channels) {
                for (StreamInfo* record : {&channel.second.live, &channel.second.playback}) {
                    for (auto& slot : record->sources) {
                        if (!slot) {
                            continue;
                        }
                        if (slot.use_count() == 1) {
                            released.push_back(slot->ReleaseStream());
                            slot.reset();
                        } else {
                            slot->Open();
                            ++opened;
                        }
                    }
                }
            }
        });
        // The player streams end here, outside every context and source lock.
        released.clear();
        ++passes;
        return opened;
    }

    void RequestStreamUpdate() override { ++updateRequests; }
    void NotifyPlaybackResync() override { ++resyncs; }
    void DisableStreamUpdates() override { ++disabled; }
    void EnableStreamUpdates() override { --disabled; }
    bool RequestPlayback(int, uint64_t, int, int, int64_t, float, bool, bool) override { return true; }
    void PlayGivenUpAgain(uint64_t, int64_t, float, const RoundGoesOn&) override {}
    bool IsRemoteConnection() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_sessions.empty() && m_sessions.rbegin()->second->IsRemote();
    }
    void ExecuteInContext(const std::string& endpoint, const ContextJob& job) override
    {
        if (const SessionPtr session = GetSession(endpoint)) {
            session->GetContext()->RunInSession(job);
        }
    }
    SessionPtr GetSession(const std::string& endpoint) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sessions.find(endpoint);
        return it == m_sessions.end() ? SessionPtr() : it->second;
    }
    bool QueryDayRecords(const ChannelFullId&, const QDateTime&, RecordsList&) override { return false; }
    bool QueryCalendar(const std::string&, int, CalendarInfo&) override { return false; }
    void QueryCalendarMonth(const std::string&, int, int, int, CalendarInfo&) override {}
    void ForEachSession(const SessionJob& job) override
    {
        for (const auto& session : Sessions()) {
            job(session);
        }
    }
    void ForEachContext(const ContextJob& job) override
    {
        for (const auto& session : Sessions()) {
            session->GetContext()->RunInSession(job);
        }
    }
    bool GetChannel(const ChannelFullId&, ChannelInfo&) override { return false; }
    bool StartDownloadRecord(const ChannelFullId&, const RecordItem*, const std::string&) override { return false; }
    void StopDownloadRecord() override {}
    int GetServerTimeBias(const std::string&) override { return -1; }
    bool GetServerTimeBias(const std::string&, int&) override { return false; }
    bool QueryUserRights(const std::string&) override { return false; }
    bool QueryDeviceConfig(const std::string&) override { return false; }
    bool SetDeviceConfig(const ChannelFullId&) override { return false; }

    // A copy of the channel record, for looking; false when the server or channel is absent.
    bool ReadChannel(const std::string& endpoint, const boost::uuids::uuid& id, ChannelContext& out)
    {
        bool found = false;
        ExecuteInContext(endpoint, [&](SessionContextPtr sessionContext) {
            auto it = sessionContext->channels.find(id);
            if (it != sessionContext->channels.end()) {
                out = it->second;
                found = true;
            }
        });
        return found;
    }

    // The channels of a server in their number order.
    std::vector<ChannelInfo> Channels(const std::string& endpoint)
    {
        std::vector<ChannelInfo> channels;
        ExecuteInContext(endpoint, [&](SessionContextPtr sessionContext) {
            for (const auto& entry : sessionContext->channels) {
                channels.push_back(entry.second.info);
            }
        });
        std::sort(channels.begin(), channels.end(),
                  [](const ChannelInfo& a, const ChannelInfo& b) { return a.chan.index() < b.chan.index(); });
        return channels;
    }

    RecordingListener listener;
    std::atomic<int> updateRequests{0};
    std::atomic<int> resyncs{0};
    std::atomic<int> disabled{0};
    std::atomic<int> passes{0};

private:
    std::vector<SessionPtr> Sessions()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<SessionPtr> sessions;
        for (const auto& entry : m_sessions) {
            sessions.push_back(entry.second);
        }
        return sessions;
    }

    std::mutex m_mutex;
    std::map<std::string, SessionPtr> m_sessions;
    std::vector<boost::weak_ptr<RsClientSession>> m_watched;
};
