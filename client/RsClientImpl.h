#pragma once
// What stands behind the RsClient facade: the sessions by endpoint, the turning
// of their events into the facade's signals, the services' requests and the
// client's own threads (stream manager, session updater, idle loop).
//
// Events that change a server's life are posted onto the client event queue,
// whose one worker emits the facade's signals in order; refusals, alarms,
// channel status and channel information are emitted on the network library's
// thread that reported them, the per-channel ones (channel updated, channel
// alarm) through a coalescer that keeps at most one of each channel and kind
// on its way to the facade's thread.
//
// Locks: the client mutex guards the session map only and is never taken while
// a context mutex is held; only adding and removing a server take a context
// mutex under it. The stream-manager mutex is never held while a context mutex
// is taken.

#include "ChannelReportCoalescer.h"
#include "MessageQueue.h"
#include "RSNet.h"
#include "RsClientInterface.h"
#include "RsClientSession.h"
#include "RsClientSessionListener.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/weak_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

class RsClient;

class RsClientImpl : public RsClientSessionListener,
                     public RsClientInterface,
                     public boost::enable_shared_from_this<RsClientImpl>
{
public:
    typedef RsClientSessionListener::SessionPtr SessionPtr;
    typedef std::map<std::string, SessionPtr> SessionMap;

    // A model's recorded sub and mobile streams.
    struct ModelCapabilities {
        std::string model;
        bool playbackSub = false;
        bool playbackMobile = false;
    };

    // sessionUpdatePeriod: the pause between two rounds of the session updater.
    RsClientImpl(RsClient* facade, std::chrono::milliseconds sessionUpdatePeriod);
    ~RsClientImpl() override;
    RsClientImpl(const RsClientImpl&) = delete;
    RsClientImpl& operator=(const RsClientImpl&) = delete;

    // Replaces a server already known under the endpoint; the session comes back
    // connected (or empty when no session could be made).
    SessionPtr AddServer(const ServerConnectionInfoEx& info);
    // Nothing for an unknown endpoint.
    void RemoveServer(const std::string& endpoint, bool permanently);
    SessionMap CopySessions();
    // Empties the session map and waits (bounded) until every session has ended,
    // so no network-library call reaches this listener afterwards.
    void ClearSessions();
    // Interrupts and joins the idle loop, the session updater and the stream
    // manager, then stops the event queue without draining. Idempotent.
    void StopThreads();
    void SetPlaybackMode(bool playback) { m_playbackMode = playback; }
    bool GetPlaybackMode() const { return m_playbackMode; }

    // RsClientSessionListener
    void OnAdd(SessionPtr session, const ServerConnectionInfoEx& info) override;
    void OnRemove(const std::string& endpoint, bool permanently) override;
    void OnConnected(SessionPtr session) override;
    void OnDisconnected(SessionPtr session) override;
    void OnLogin(SessionPtr session) override;
    void OnLogout(SessionPtr session) override;
    void OnMotion(SessionPtr session, const void* data, int length) override;
    void OnChannelsStatus(SessionPtr session, const void* data, int length) override;
    void OnChannelInfo(SessionPtr session, int index, const void* entry, int entrySize) override;
    void OnOverMaxUser(SessionPtr session) override;
    void OnConnectClosed(SessionPtr session) override;
    void OnLoginFail(SessionPtr session) override;
    void OnLoginPasswordError(SessionPtr session) override;
    void OnLoginNoRight(SessionPtr session) override;

    // RsClientInterface
    void RequestStreamUpdate() override;
    void NotifyPlaybackResync() override;
    void DisableStreamUpdates() override;
    void EnableStreamUpdates() override;
    bool RequestPlayback(int nextFramesCount, uint64_t requestId, int previousStreamMode, int streamMode,
                         int64_t positionMs, float speed, bool seek, bool reload) override;
    void PlayGivenUpAgain(uint64_t requestId, int64_t positionMs, float speed, const RoundGoesOn& goesOn) override;
    bool IsRemoteConnection() override;
    void ExecuteInContext(const std::string& endpoint, const ContextJob& job) override;
    SessionPtr GetSession(const std::string& endpoint) override;
    bool QueryDayRecords(const ChannelFullId& channel, const QDateTime& day, RecordsList& out) override;
    bool QueryCalendar(const std::string& endpoint, int channel, CalendarInfo& out) override;
    void QueryCalendarMonth(const std::string& endpoint, int channelMask, int year, int month,
                            CalendarInfo& out) override;
    void ForEachSession(const SessionJob& job) override;
    void ForEachContext(const ContextJob& job) override;
    bool GetChannel(const ChannelFullId& id, ChannelInfo& out) override;
    // Whether the kind of the channel's camera is still to come with its recorder's
    // channel report (see RsClient::IsChannelKindPending).
    bool IsChannelKindPending(const ChannelFullId& id);
    // Whether recorders of this device type send the channel report (names, kinds of
    // camera) that the status requests ask for.
    static bool SendsChannelReport(int deviceType) { return deviceType == DEV_NVR || deviceType == DEV_HDVR; }
    bool StartDownloadRecord(const ChannelFullId& channel, const RecordItem* record,
                             const std::string& filePath) override;
    void StopDownloadRecord() override;
    int GetServerTimeBias(const std::string& endpoint) override;
    bool GetServerTimeBias(const std::string& endpoint, int& bias) override;
    bool QueryUserRights(const std::string& endpoint) override;
    bool QueryDeviceConfig(const std::string& endpoint) override;
    bool SetDeviceConfig(const ChannelFullId& id) override;

    // The status requests of a login (first and second true) and of a session
    // update (both false), by device type: 610 and 611 for NVR and HDVR (610
    // only on the first), 610 for IPC; 612 and 613 on the second when bit 6 of
    // byte 230 of the device information is set.
    void RequestDeviceStatus(const SessionPtr& session, const uint8_t* deviceInfo, bool first, bool second,
                             const char* dbgFrom);
    static void SimpleCmd(const SessionPtr& session, const RSNetSimpleCmdRecord& command, const char* dbgFrom);
    // Asks the recorder for a parameter record; the answer is handed to the
    // kind's callback before this returns. False for an unknown endpoint or a
    // refusal.
    bool QueryParam(const std::string& endpoint, uint32_t kind);
    bool SetParam(const std::string& endpoint, uint32_t kind);

    static const std::map<std::string, ModelCapabilities>& GetModelCapabilities();

private:
    struct ParamQuery;

    // In playback, at a position that is a time: what the record plays are asked for.
    bool PlaysBackAt(int64_t positionMs) const;

    void Post(boost::function0<void> event);
    // Connected or disconnected, not logged in: stored and posted.
    void PostConnectionState(const SessionPtr& session, int state);
    bool RunQueryParam(const SessionPtr& session, uint32_t kind, ParamQuery& query);
    // Finds the channel's number while the server is logged in; false otherwise.
    bool FindChannelIndex(const SessionPtr& session, const boost::uuids::uuid& id, int& index);
    // The rights are asked for a few times before the login counts as failed:
    // a login that cannot tell what its user may see would show a recorder
    // without cameras as if that were all there is.
    static constexpr int USER_RIGHTS_ATTEMPTS = 3;
    static constexpr int USER_RIGHTS_RETRY_PAUSE_MS = 500;
    // On the session's worker: the queries of the login, then EmitLogin on the event worker.
    void ReadLogin(const std::string& endpoint, const ServerInfo& info, const std::vector<ChannelInfo>& channels,
                   const std::vector<DeviceInfo>& devices,
                   const boost::weak_ptr<RsClientContext::SessionContext>& loginContext);
    void EmitLogin(const std::string& endpoint, const ServerInfo& info, const std::vector<ChannelInfo>& channels,
                   const std::vector<DeviceInfo>& devices,
                   const boost::weak_ptr<RsClientContext::SessionContext>& loginContext);
    // Reports the login as refused, logs the server out and has the library log in
    // again, unless a newer login came meanwhile.
    void FailLogin(const std::string& endpoint, const boost::weak_ptr<RsClientContext::SessionContext>& loginContext);
    // True when a preview the recorder refused is to be asked for again.
    bool StreamManagerPass();
    void StreamManagerThread();
    void SessionUpdaterThread();
    void IdleThread();
    static void FillModelCapabilities();

    static void OnGeneralInfo(const void* record, void* user);
    static void OnUserRightsEntry(const void* entry, void* user);
    static void OnDeviceConfig(const void* record, void* user);
    static void OnParamIgnored(const void* record, void* user);
    static void OnDownloadStatus(uint32_t code, int32_t value, void* user);

    RsClient* const m_facade;
    const boost::shared_ptr<ChannelReportCoalescer> m_channelReports;
    const std::chrono::milliseconds m_sessionUpdatePeriod;
    MessageQueue<boost::function0<void>> m_events;
    // Guards the download handle and the start under way, and is never held
    // while the library is called: a stop must not wait for a start's answer,
    // which a busy slow link can hold back for half a minute.
    boost::mutex m_downloadMutex;
    RSNetDownloadHandle m_downloadHandle;
    uint64_t m_downloadStarts = 0;
    // The number of the start whose answer is awaited; 0 when none is, or when
    // a stop came for it meanwhile.
    uint64_t m_downloadStartAwaited = 0;
    bool m_updateRequested;
    unsigned m_disableStreamUpdates;
    // m_disableStreamUpdates != 0, for a pass already on its way (which holds no stream mutex).
    std::atomic<bool> m_streamUpdatesHeld{false};
    SessionMap m_sessions;
    boost::mutex m_mutex;
    boost::mutex m_streamMutex;
    boost::condition_variable m_streamCondition;
    boost::thread m_idleThread;
    boost::thread m_updaterThread;
    boost::thread m_streamManagerThread;
    std::atomic<bool> m_playbackMode;
    boost::mutex m_stopMutex;
    bool m_threadsStopped;
};
