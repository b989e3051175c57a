/*
 * Keeps one session per recorder endpoint and turns what the network library reports about it into
 * signals of the facade. Session callbacks change the session's context under its lock, copy what
 * they need, and pass signals on through the event worker, the channel report coalescer or, for
 * refusals, directly. A login runs in stages: OnLogin fills the context, ReadLogin asks the
 * recorder on the session's worker, and EmitLogin or FailLogin ends it on the event worker. One
 * thread opens and releases streams, another polls the recorders' status. The destructor stops the
 * threads before it lets the sessions go.
 */
#include "RsClientImpl.h"

#include "Conversions.h"
#include "LogThrottle.h"
#include "Logging.h"
#include "RsClient.h"
#include "RsClientStreamService.h"
#include "RsClientStreamSource.h"
#include "RsPlaybackManager.h"
#include "RsRecordQuery.h"
#include "RsServerProxy.h"
#include "System.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <QDate>

#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Byte positions and field widths in the device information that RSNetGetDevInfo fills. The text
// fields lie end to end: the device text at 8 takes 36 bytes up to the model at 44, which takes 36
// up to the MAC at 80, which takes 86 up to the channel count at 166. The furthest byte read is
// 424, so kDeviceInfoSize must be greater than that.
const std::size_t kMacOffset = 80;
const std::size_t kMacWidth = 86;
const std::size_t kModelOffset = 44;
const std::size_t kModelWidth = 36;
const std::size_t kDeviceTextOffset = 8;
const std::size_t kDeviceTextWidth = 36;
const std::size_t kChannelCountOffset = 166;
const std::size_t kExtraFlagsOffset = 230;
const std::size_t kDeviceFlagsOffset = 232;
const std::size_t kDeviceConfigFlagOffset = 424;

// Record sizes that RunQueryParam announces to the library for its callbacks. The callbacks read
// at fixed offsets, so a size must cover the furthest one: a rights entry, for instance, is read
// up to byte 144 (a 32-byte name at 112), well within its 272.
const uint32_t kUserRightsResultSize = 48;
const uint32_t kUserRightsEntrySize = 272;
const uint32_t kGeneralInfoSize = 160;
const uint32_t kParam502Size = 620;
const uint32_t kDeviceConfigSize = 80;

// How long the end of the client waits for sessions that a network-library
// callback in flight still holds.
const std::chrono::seconds kSessionEndWait(10);

// Copied rather than read through a cast pointer, because the offsets in the library's records
// need not be aligned for a 32-bit value. The bytes are taken in this machine's own order.
uint32_t ReadU32(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The length is passed along because an id's bytes may contain zeros, at which a plain C string
// would end. The result is the 16 raw bytes, not the printed form of the id.
std::string BytesOf(const boost::uuids::uuid& id)
{
    return std::string(reinterpret_cast<const char*>(id.data), id.size());
}

// Servers are named at AddServer, so an empty name is a fault to report, never
// a reason to end the process.
void CheckName(const ServerInfo& info, const char* where)
{
    // The fault is logged and nothing more: the callers go on, and the signals that follow still
    // go out with the nameless server.
    if (info.connection.name.empty()) {
        Logger::Log(LOG_ERROR, "RsClientImpl", "%s: %s: server without a name", info.GetEndpoint(), where);
    }
}

// Several recorder states share one record type, and an unknown state counts as no recording.
// OnChannelsStatus passes 0 for a channel whose state byte lies beyond the end of the report, so
// such a channel shows as not recording.
int RecordTypeOfState(uint8_t state)
{
    switch (state) {
    case 1:
    case 2:
        return rpc::quorel::ARCHIVE_RECORD_TYPE_CONTINIOUS;
    case 3:
    case 5:
        return rpc::quorel::ARCHIVE_RECORD_TYPE_MOTION;
    case 4:
        return rpc::quorel::ARCHIVE_RECORD_TYPE_ALARM;
    default:
        return rpc::quorel::ARCHIVE_RECORD_TYPE_NONE;
    }
}

std::map<std::string, RsClientImpl::ModelCapabilities>& ModelTable()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static auto& table = *new std::map<std::string, RsClientImpl::ModelCapabilities>;
    // Lookups take no lock. That holds because the table is filled once, in a client's constructor
    // before it can have a session, and is read and not changed from then on.
    return table;
}

// Shared by the whole process, so a second client does not write the table again while the first
// one's sessions look models up in it.
std::once_flag g_modelTableFilled;

}  // namespace

// One parameter query's own result records: concurrent queries never share them.
struct RsClientImpl::ParamQuery {
    // Lets OnUserRightsEntry and OnDeviceConfig, which get nothing but this query as their user
    // pointer, reach the session. It also keeps the session alive for as long as the query runs.
    SessionPtr session;
    RSNetChannelSelection selection;
    union {
        uint8_t userRights[kUserRightsResultSize];
        uint8_t generalInfo[kGeneralInfoSize];
        uint8_t param502[kParam502Size];
    } result;
    RSNetGeneralInfo generalInfo;
    // Set by OnGeneralInfo. The record starts out as zeros, so this flag is what tells an answer
    // that came from one that did not.
    bool generalInfoTaken = false;
    int rightsEntries = 0;

    // The library's plain records are cleared as a whole before single fields are set, so that
    // fields nobody sets reach the library as zero. The memset of the selection must therefore
    // stay ahead of its size and mask.
    ParamQuery()
    {
        std::memset(&selection, 0, sizeof selection);
        selection.size = 36;
        std::memset(selection.mask, 0xFF, sizeof selection.mask);
        std::memset(&result, 0, sizeof result);
        std::memset(&generalInfo, 0, sizeof generalInfo);
    }
};

RsClientImpl::RsClientImpl(RsClient* facade, std::chrono::milliseconds sessionUpdatePeriod)
    : m_facade(facade),
      m_channelReports(boost::make_shared<ChannelReportCoalescer>(
          facade,
          [facade](const ChannelFullId& id, ChannelReportCoalescer::Kind kind, AlarmType alarm, int raises) {
              // An alarm carries its type and the number of raises gathered for it; the other kind
              // of report says no more than that the channel changed, and a listener reads the new
              // state itself.
              if (kind == ChannelReportCoalescer::KIND_ALARM) {
                  emit facade->channelAlarm(id, alarm, raises);
              } else {
                  emit facade->channelUpdated(id);
              }
          })),
      m_sessionUpdatePeriod(sessionUpdatePeriod),
      m_events([](boost::function0<void> event) { event(); }, ""),
      m_downloadHandle(0),
      m_updateRequested(false),
      m_disableStreamUpdates(0),
      m_playbackMode(false),
      m_threadsStopped(false)
{
    // The threads start in the body and not in the initializer list, because they use the maps,
    // mutexes and flags at once and these must have been constructed by then.
    m_idleThread = boost::thread(&RsClientImpl::IdleThread, this);
    m_updaterThread = boost::thread(&RsClientImpl::SessionUpdaterThread, this);
    m_streamManagerThread = boost::thread(&RsClientImpl::StreamManagerThread, this);
    // Filling the table after the threads have started does no harm: none of them reads it. Its
    // reader is OnChannelInfo, which needs a session, and there is none before the constructor has
    // returned.
    FillModelCapabilities();
}

RsClientImpl::~RsClientImpl()
{
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClientImpl");
    // The threads go first. They take copies of the session map and so hold sessions, and
    // ClearSessions waits until nobody holds one; events still queued could do the same.
    StopThreads();
    ClearSessions();
}

// Lists by model which smaller streams a recorder can play back, as sub and mobile. N9032 has
// both, N9000 has the sub stream alone, N8004 neither. A model that is not listed is treated like
// the last case in OnChannelInfo, so a new recorder needs a row here before its smaller playback
// streams are used.
void RsClientImpl::FillModelCapabilities()
{
    std::call_once(g_modelTableFilled, [] {
        struct Row {
            const char* model;
            bool sub;
            bool mobile;
        };
        static const Row rows[] = {
            {"N9000", true, false},   {"N9016", true, false},   {"N9032", true, true},    {"N8004", false, false},
            {"N8008", true, false},   {"N8016", true, false},   {"H7004", false, false},  {"H7008", true, false},
            {"H7016", true, true},    {"H7032", true, true},    {"D5004", false, false},  {"D5008", false, false},
            {"D5016", true, false},   {"I3100", true, true},    {"I3200", true, true},    {"I3300", true, false},
            {"I3400", false, false},  {"I3500", true, true},
        };
        for (const Row& row : rows) {
            ModelCapabilities capabilities;
            capabilities.model = row.model;
            capabilities.playbackSub = row.sub;
            capabilities.playbackMobile = row.mobile;
            ModelTable()[row.model] = capabilities;
        }
    });
}

const std::map<std::string, RsClientImpl::ModelCapabilities>& RsClientImpl::GetModelCapabilities()
{
    return ModelTable();
}

// ---------------------------------------------------------------- servers

RsClientImpl::SessionPtr RsClientImpl::AddServer(const ServerConnectionInfoEx& info)
{
    const std::string endpoint = info.GetEndpoint();
    // A session already held for this endpoint ends first and is reported as removed. The call
    // stands before the lock because RemoveServer takes m_mutex itself, and that mutex cannot be
    // taken twice by one thread.
    RemoveServer(endpoint, true);
    boost::lock_guard<boost::mutex> lock(m_mutex);
    const SessionPtr session = boost::make_shared<RsClientSession>(info, true, this);
    // Announced before connecting: the connection's own reports come from another
    // thread and must never reach the listeners ahead of the server itself.
    OnAdd(session, info);
    // In the map before it connects, since the later stages of a login look the session up by its
    // endpoint and would give up if they found none.
    m_sessions[endpoint] = session;
    session->Connect();
    return session;
}

// Reports the end from the inside out: OnLogout posts the channels and devices as removed, then
// comes the lost connection, then the server itself. The events run in that order, so a listener
// does not see a server go while its channels remain. An unknown endpoint is passed over without a
// signal.
void RsClientImpl::RemoveServer(const std::string& endpoint, bool permanently)
{
    SessionPtr removed;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        const auto it = m_sessions.find(endpoint);
        if (it == m_sessions.end()) {
            return;
        }
        removed = it->second;
        OnLogout(removed);
        OnDisconnected(removed);
        m_sessions.erase(it);
        OnRemove(endpoint, permanently);
    }
    // The session ends here, outside the client mutex: its destructor stops the
    // connection, which waits for the library's threads of that connection.
}

// The copied pointers keep the sessions alive while a caller walks through them without m_mutex. A
// session removed in the meantime therefore ends only when the last such copy goes, perhaps on the
// caller's thread.
RsClientImpl::SessionMap RsClientImpl::CopySessions()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_sessions;
}

// Drops the map's sessions and waits until they are really gone. Weak pointers do the watching, so
// the wait itself holds nothing, and the swapped-out map dies at the end of its block, outside
// m_mutex. No signals are posted for these sessions, unlike in RemoveServer.
void RsClientImpl::ClearSessions()
{
    std::vector<boost::weak_ptr<RsClientSession>> watched;
    {
        SessionMap sessions;
        {
            boost::lock_guard<boost::mutex> lock(m_mutex);
            sessions.swap(m_sessions);
        }
        for (const auto& entry : sessions) {
            watched.push_back(entry.second);
        }
    }
    // One deadline for all the sessions together: with three of them held, the wait still ends
    // after about ten seconds, not thirty. Sessions held beyond it are left to whoever holds them.
    const auto deadline = std::chrono::steady_clock::now() + kSessionEndWait;
    for (const auto& session : watched) {
        while (!session.expired()) {
            if (std::chrono::steady_clock::now() > deadline) {
                Logger::Log(LOG_ERROR, LOG_CLASS, "a session is still held after %d s", kSessionEndWait.count());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// May be called more than once. The mutex is kept until the joins are over, so a second caller
// returns only when the threads have really ended, not merely when the flag is set.
void RsClientImpl::StopThreads()
{
    boost::lock_guard<boost::mutex> lock(m_stopMutex);
    if (m_threadsStopped) {
        return;
    }
    m_threadsStopped = true;
    for (boost::thread* thread : {&m_idleThread, &m_updaterThread, &m_streamManagerThread}) {
        // An interrupt takes effect at the thread's next interruption point. A stream manager that
        // is waiting for a recorder to answer a stream's start finishes that start first, and the
        // join waits for it.
        thread->interrupt();
        if (thread->joinable()) {
            thread->join();
        }
    }
    // The event worker ends after the three threads are joined, so none of them can still post to
    // a worker that has stopped.
    m_events.StopAndJoin();
}

// Events run one at a time in the order they were pushed. The order of added, logged, updated and
// removed signals rests on this, so a signal that belongs to that sequence must go through here
// and not be emitted directly.
void RsClientImpl::Post(boost::function0<void> event)
{
    m_events.Push(std::move(event));
}

// ---------------------------------------------------------------- events

void RsClientImpl::OnAdd(SessionPtr session, const ServerConnectionInfoEx& info)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: OnAdd", info.GetEndpoint());
    ServerInfo copy;
    // Works only while a boost::shared_ptr owns the client, so no server can be added from within
    // the constructor.
    const boost::shared_ptr<RsClientInterface> self = shared_from_this();
    session->GetContext()->RunLocked([&](RsClientContext& context) {
        // The proxy lives in the session's context and gets the session as a weak pointer. A
        // shared one would keep the session alive through its own context, and ClearSessions would
        // wait for it in vain.
        context.proxy = boost::make_shared<RsServerProxy>(self, boost::weak_ptr<RsClientSession>(session));
        context.serverInfo.connection = info;
        // Taken under the context's lock, so that the event later reads a consistent state of its
        // own while the callbacks go on changing the original.
        copy = context.serverInfo;
    });
    RsClient* facade = m_facade;
    Post([facade, copy] {
        CheckName(copy, "serverAdded");
        emit facade->serverUpdated(copy);
        emit facade->serverAdded(copy.connection);
    });
}

// Posts instead of emitting because RemoveServer calls it with m_mutex held: a slot run on the
// spot that asked for a session would wait for that mutex for ever.
void RsClientImpl::OnRemove(const std::string& endpoint, bool permanently)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: OnRemove", endpoint);
    RsClient* facade = m_facade;
    Post([facade, endpoint, permanently] { emit facade->serverRemoved(endpoint, permanently); });
}

void RsClientImpl::OnConnected(SessionPtr session)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: OnConnected", session->GetEndpoint());
    PostConnectionState(session, CONNECTION_STATE_CONNECTED);
}

void RsClientImpl::OnDisconnected(SessionPtr session)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: OnDisconnected", session->GetEndpoint());
    PostConnectionState(session, CONNECTION_STATE_DISCONNECTED);
}

void RsClientImpl::PostConnectionState(const SessionPtr& session, int state)
{
    const boost::shared_ptr<RsClientContext> context = session->GetContext();
    if (!context) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s: OnDisconnected: Context is dead", session->GetEndpoint());
        return;
    }
    ServerInfo copy;
    context->RunLocked([&](RsClientContext& c) {
        c.serverInfo.stateConnection = state;
        // Reset on both changes, connected as well as disconnected: a new connection is not logged
        // in until OnLogin says so, and a lost one no longer is.
        c.serverInfo.stateAuthentication = AUTHENTICATION_STATE_NONE;
        copy = c.serverInfo;
    });
    RsClient* facade = m_facade;
    Post([facade, copy] {
        CheckName(copy, "serverUpdated");
        emit facade->serverUpdated(copy);
    });
}

void RsClientImpl::OnLogin(SessionPtr session)
{
    const std::string endpoint = session->GetEndpoint();
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: OnLogin", endpoint);
    Logger::Log(LOG_INFO, "ONLOGIN", "--------------------------LOGIN %s-------------------------------", endpoint);

    // Read into a local buffer, so that the library is called and the MAC checked before the
    // context is locked; the block is copied into the session context once the login is accepted.
    uint8_t deviceInfo[RsClientContext::kDeviceInfoSize];
    std::memset(deviceInfo, 0, sizeof deviceInfo);
    if (RSNetGetDevInfo(session->GetConnection(), deviceInfo, sizeof deviceInfo) == 0) {
        // The session's callbacks wait for its handle, so the library refuses
        // only when the login is already lost again: it reports the connection
        // closed and logs in anew, and this runs again then.
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s: OnLogin: the device information could not be read", endpoint);
        return;
    }
    const std::string mac = ReadBoundedText(deviceInfo + kMacOffset, kMacWidth);
    // An unknown device ends here, before a session context exists. It stays connected but gets no
    // channels, no queries and no logged-in signal.
    if (!HasKnownMacPrefix(mac)) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: OnLogin: device %s is not supported", endpoint, mac);
        return;
    }
    // Made from the MAC and not from the endpoint, and the channel ids below are made from this id
    // and the channel's number.
    const boost::uuids::uuid serverId = MakeServerId(mac);

    std::vector<ChannelInfo> channels;
    std::vector<DeviceInfo> devices;
    ServerInfo copy;
    session->GetContext()->RunLocked([&](RsClientContext& context) {
        // The context already there stays. Replacing it would drop its channels without the
        // removal signals and the stopping of streams that OnLogout takes care of.
        if (context.sessionContext) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "%s: OnLogin: already logged in, the second login is ignored",
                        endpoint);
            return;
        }
        // This object stands for one login. The later stages hold it weakly and take its expiry as
        // the sign that the login is over, so a reconnection must get a new object and not reuse
        // the old one.
        const auto sessionContext = boost::make_shared<RsClientContext::SessionContext>();
        context.sessionContext = sessionContext;
        Logger::Log(LOG_INFO, "ONLOGIN", "----SET LOGIN_RSP for %s----", endpoint);
        // Kept for as long as the login lasts: the status polls and IsChannelKindPending read the
        // device type from it, and OnChannelInfo the model.
        std::memcpy(sessionContext->deviceInfo, deviceInfo, sizeof deviceInfo);

        ServerInfo& info = context.serverInfo;
        info.stateAuthentication = AUTHENTICATION_STATE_LOGGEDIN;
        info.connection.mac = mac;
        info.id = serverId;
        info.deviceText = CleanRecorderText(ReadBoundedText(deviceInfo + kDeviceTextOffset, kDeviceTextWidth));
        info.deviceFlag = (deviceInfo[kDeviceFlagsOffset] & 0x02) != 0;
        info.supportsDeviceConfig = deviceInfo[kDeviceConfigFlagOffset] != 0;

        const int channelCount = deviceInfo[kChannelCountOffset];
        for (int n = 0; n < channelCount; ++n) {
            DeviceInfo device;
            device.endpoint = endpoint;
            device.id = serverId;
            sessionContext->devices[serverId] = device;
            devices.push_back(device);

            const boost::uuids::uuid channelId = MakeChannelId(serverId, n);
            std::string name = info.connection.GetChannelName(channelId);
            if (name.empty()) {
                info.connection.SetChannelName(channelId, MakeDefaultChannelName(n));
            }
            // A camera nobody named shows what its recorder last called it until the
            // report of this login comes (a restarted recorder may be slow to send it);
            // only the placeholder stays held, so that report still replaces the name.
            if (name.empty() || IsDefaultChannelName(name, n)) {
                name = info.connection.GetReportedChannelName(channelId);
            }
            // Reached with an empty name only for a camera that nobody named and that its recorder
            // has not reported a name for either.
            if (name.empty()) {
                name = MakeDefaultChannelName(n);
            }
            ChannelContext channel;
            channel.info.endpoint = endpoint;
            channel.info.id = channelId;
            rpc::quorel::Channel& chan = channel.info.chan;
            chan.set_id(BytesOf(channelId));
            chan.set_device_id(BytesOf(serverId));
            chan.set_index(static_cast<uint32_t>(n));
            // Full permission is no more than a starting value. What the account may see is
            // decided in EmitLogin, once its rights have been read.
            chan.set_permission(0xFFFFFFFFu);
            // These values stand until OnChannelsStatus or OnChannelInfo brings the recorder's
            // own. The fisheye flag is left unset: IsChannelKindPending and the stream manager
            // take its absence to mean that the recorder has not described the channel yet, so a
            // default here would mislead both.
            chan.set_active(false);
            chan.set_motion(false);
            chan.set_live_stream(false);
            chan.set_playback_stream(false);
            chan.set_record(rpc::quorel::ARCHIVE_RECORD_TYPE_NONE);
            chan.set_description("");
            chan.set_live_picture_uri("");
            chan.set_name(name);
            sessionContext->channels[channelId] = channel;
            channels.push_back(channel.info);
        }
        copy = info;
        // The job holds the client and the login weakly. It may wait long behind a slow recorder,
        // and by the time it runs either may be gone; it then does nothing, and it delays the end
        // of neither.
        const boost::weak_ptr<RsClientImpl> weakSelf = shared_from_this();
        const boost::weak_ptr<RsClientContext::SessionContext> loginContext = sessionContext;
        // The queries wait on this recorder alone: on the session's own worker, so
        // that a slow or mute recorder holds up no other recorder's login.
        session->PostQuery([weakSelf, endpoint, copy, channels, devices, loginContext] {
            if (const boost::shared_ptr<RsClientImpl> self = weakSelf.lock()) {
                self->ReadLogin(endpoint, copy, channels, devices, loginContext);
            }
        });
        RequestDeviceStatus(session, deviceInfo, true, true, "EsClientImpl::OnLogin");
    });
}

// Runs on the session's worker and may block on the recorder. The order matters: the rights come
// first, because EmitLogin filters the channels by them and without them the login fails. The
// device configuration and the clock follow, and a failure of either lets the login go on.
void RsClientImpl::ReadLogin(const std::string& endpoint, const ServerInfo& info,
                             const std::vector<ChannelInfo>& channels, const std::vector<DeviceInfo>& devices,
                             const boost::weak_ptr<RsClientContext::SessionContext>& loginContext)
{
    bool rightsRead = false;
    for (int attempt = 1; attempt <= USER_RIGHTS_ATTEMPTS && !rightsRead; ++attempt) {
        if (loginContext.expired()) {
            return;  // logged out meanwhile: its logout has been reported
        }
        // The pause stands before each repeat and not after a failure, so the last failed attempt
        // is followed by FailLogin without a further wait.
        if (attempt > 1) {
            // This recorder's own worker: the pause holds up no one else.
            std::this_thread::sleep_for(std::chrono::milliseconds(USER_RIGHTS_RETRY_PAUSE_MS));
        }
        rightsRead = QueryUserRights(endpoint);
        if (!rightsRead) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "%s: the user's rights could not be read (attempt %d of %d)", endpoint,
                        attempt, USER_RIGHTS_ATTEMPTS);
        }
    }
    const boost::weak_ptr<RsClientImpl> weakSelf = shared_from_this();
    if (!rightsRead) {
        // Reported from the event worker, which the client's end stops: this worker is not.
        Post([weakSelf, endpoint, loginContext] {
            if (const boost::shared_ptr<RsClientImpl> self = weakSelf.lock()) {
                self->FailLogin(endpoint, loginContext);
            }
        });
        return;
    }
    // Locked for this short step alone, because a context held for longer would look like a login
    // still in progress to the other stages. A query that succeeded counts as known even when no
    // entry matched the account; OnUserRightsEntry has then stored nothing.
    if (const boost::shared_ptr<RsClientContext::SessionContext> context = loginContext.lock()) {
        if (const SessionPtr session = GetSession(endpoint)) {
            session->GetContext()->RunLocked([&](RsClientContext&) { context->rightsKnown = true; });
            Logger::Log(LOG_DEBUG, LOG_CLASS, "%s: the account's rights are known", endpoint);
        }
    }
    if (info.supportsDeviceConfig) {
        QueryDeviceConfig(endpoint);
    }
    // The recorder's clock, known before its channels are shown: the first replay of a
    // channel then plays the recorder's last seconds, not this machine's.
    int bias = 0;
    // When the clock cannot be read, clockKnown is not set, and the channels are announced all the
    // same.
    if (GetServerTimeBias(endpoint, bias)) {
        if (const boost::shared_ptr<RsClientContext::SessionContext> context = loginContext.lock()) {
            const SessionPtr session = GetSession(endpoint);
            if (session) {
                session->GetContext()->RunLocked([&](RsClientContext&) {
                    // Both values change under one hold of the lock, so a reader under it does not
                    // find the clock marked as known with an old bias.
                    context->clockKnown = true;
                    context->clockBias = bias;
                });
            }
        }
    }
    // The signals go out on the event worker, in order with the connection's other
    // reports (a logout that came meanwhile among them).
    Post([weakSelf, endpoint, info, channels, devices, loginContext] {
        if (const boost::shared_ptr<RsClientImpl> self = weakSelf.lock()) {
            self->EmitLogin(endpoint, info, channels, devices, loginContext);
        }
    });
}

// Runs on the event worker and announces a finished login from the outside in: the server, its
// devices, then its channels one by one, and last their list. By now the rights are stored, and
// the signals can be emitted directly because the event worker itself is the one ordering them.
void RsClientImpl::EmitLogin(const std::string& endpoint, const ServerInfo& info,
                             const std::vector<ChannelInfo>& channels, const std::vector<DeviceInfo>& devices,
                             const boost::weak_ptr<RsClientContext::SessionContext>& loginContext)
{
    if (loginContext.expired()) {
        return;  // logged out meanwhile: its logout has been reported
    }
    CheckName(info, "serverLogged");
    emit m_facade->serverLogged(info);
    emit m_facade->serverUpdated(info);
    for (const DeviceInfo& device : devices) {
        emit m_facade->deviceAdded(device);
    }
    const DeviceUserRights rights = m_facade->GetUserRights(endpoint);
    ChannelFullIdList logged;
    for (const ChannelInfo& channel : channels) {
        // A channel the account may not view live is not announced at all, neither singly nor in
        // the list below.
        if (!rights.CanLive(static_cast<int>(channel.chan.index()))) {
            continue;
        }
        emit m_facade->channelUpdated(channel.GetFullId());
        emit m_facade->channelAdded(channel);
        logged.append(channel.GetFullId());
    }
    // Sent even when no channel passed the check, with an empty list, so that it marks the end of
    // the login's channels in that case too.
    emit m_facade->channelsAddedLogged(logged);
}

// Ends a login whose rights could not be read, as if the recorder had refused it. It runs on the
// event worker some time after the failure, so the session, the login or both may have changed
// since.
void RsClientImpl::FailLogin(const std::string& endpoint,
                             const boost::weak_ptr<RsClientContext::SessionContext>& loginContext)
{
    const SessionPtr session = GetSession(endpoint);
    if (!session) {
        return;
    }
    // Only the login that failed ends here, not a newer one of a reconnection.
    bool current = false;
    session->GetContext()->RunLocked([&](RsClientContext& context) {
        // The first test is needed: an expired login locks to a null pointer, which would
        // otherwise equal the empty context of a session that is already logged out.
        current = context.sessionContext && context.sessionContext == loginContext.lock();
    });
    if (!current) {
        return;
    }
    Logger::Log(LOG_ERROR, LOG_CLASS, "%s: login failed: the user's rights could not be read", endpoint);
    // The failure comes before the logout. It writes the login error into the server's record, so
    // the copy that OnLogout takes and sends with serverUpdated already carries the reason.
    OnLoginFail(session);
    OnLogout(session);
    // The connection stays up, so nothing else would log in again: the library ends
    // the link as after a refused login, and its reconnect cycle tries again.
    if (RSNetConnectionRelogin(session->GetConnection()) != 0) {
        Logger::Log(LOG_INFO, LOG_CLASS, "%s: logging in again", endpoint);
    }
}

// Picks the status commands for the kind of device. At a login both flags are set: a recorder that
// sends channel reports is asked for the status and then the channel information, and for 612 and
// 613 if bit 0x40 of its extra flags is set. The periodic poll sets neither flag, so such a
// recorder gets the channel information alone. A device of type DEV_IPC is asked for its status in
// both cases.
void RsClientImpl::RequestDeviceStatus(const SessionPtr& session, const uint8_t* deviceInfo, bool first, bool second,
                                       const char* dbgFrom)
{
    const auto command = [&](uint32_t sub, const std::string& from) {
        RSNetSimpleCmdRecord record;
        std::memset(&record, 0, sizeof record);
        record.mainCode = RSNET_CMD_MAIN_STATUS;
        record.subCode = sub;
        SimpleCmd(session, record, from.c_str());
    };
    const int type = RsClientSession::DecodeDeviceType(deviceInfo);
    const std::string from(dbgFrom);
    if (SendsChannelReport(type)) {
        if (first) {
            command(RSNET_CMD_SUB_CHANNEL_STATUS, from + " Request 2");
        }
        command(RSNET_CMD_SUB_CHANNEL_INFO, from + " Request 1");
    } else if (type == DEV_IPC) {
        command(RSNET_CMD_SUB_CHANNEL_STATUS, from + " Request 2");
    }
    if (second && (deviceInfo[kExtraFlagsOffset] & 0x40) != 0) {
        command(RSNET_CMD_SUB_612, "OnLogin 3");
        command(RSNET_CMD_SUB_613, "OnLogin 4");
    }
}

// Sends a command and does not wait for what it asks: the recorder's reports arrive through
// callbacks such as OnChannelsStatus. The log lines on both sides of the call show, when the
// second is missing, that the library has not returned.
void RsClientImpl::SimpleCmd(const SessionPtr& session, const RSNetSimpleCmdRecord& command, const char* dbgFrom)
{
    Logger::Log(LOG_INFO, "DVR_LOG+", "[%s][%s] RSNetSimpleCmd | Main=%d | Sub=%d [from %s]", session->GetEndpoint(),
                session->GetConnection(), command.mainCode, command.subCode, dbgFrom);
    RSNetSimpleCmd(session->GetConnection(), &command);
    Logger::Log(LOG_INFO, "~DVR_LOG+", "[%s] ~RSNetSimpleCmd Main=%d | Sub=%d", session->GetEndpoint(),
                command.mainCode, command.subCode);
}

// Empties the session's context under its lock, then stops streams and posts the removals outside
// it. It is also called for sessions that never logged in, as RemoveServer does not ask; those end
// without signals.
void RsClientImpl::OnLogout(SessionPtr session)
{
    const std::string endpoint = session->GetEndpoint();
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: OnLogout", endpoint);
    bool wasLoggedIn = false;
    std::vector<boost::uuids::uuid> channels;
    std::vector<boost::uuids::uuid> devices;
    // Taken out under the mutex, ended outside it: the channels' player streams
    // stop when the dropped session context goes.
    RsClientContext::SessionContextPtr dropped;
    std::map<boost::uuids::uuid, ChannelContext> goneChannels;
    ServerInfo copy;
    session->GetContext()->RunLocked([&](RsClientContext& context) {
        if (context.sessionContext) {
            wasLoggedIn = true;
            for (const auto& channel : context.sessionContext->channels) {
                channels.push_back(channel.first);
            }
            for (const auto& device : context.sessionContext->devices) {
                devices.push_back(device.first);
            }
            // The channels are taken out separately because another thread may hold the session
            // context for a moment longer. Their streams then stop here and now, not whenever that
            // thread lets go.
            goneChannels.swap(context.sessionContext->channels);
            context.sessionContext->devices.clear();
        }
        dropped.swap(context.sessionContext);
        context.serverInfo.stateAuthentication = AUTHENTICATION_STATE_NONE;
        copy = context.serverInfo;
    });
    for (auto& channel : goneChannels) {
        channel.second.ReleaseStreams();
    }
    goneChannels.clear();
    dropped.reset();
    CheckName(copy, "OnLogout");
    if (!wasLoggedIn) {
        return;
    }
    RsClient* facade = m_facade;
    // Children before parents again: the channels, the devices, then the server's new state. The
    // event works on ids copied beforehand, since the context they came from is gone.
    Post([facade, endpoint, channels, devices, copy] {
        for (const auto& id : channels) {
            emit facade->channelRemoved(endpoint, id);
        }
        for (const auto& id : devices) {
            emit facade->deviceRemoved(endpoint, id);
        }
        emit facade->serverUpdated(copy);
    });
}

// The report starts with a mask of channels, one bit for each, followed by a 32-bit value that is
// 1 when motion begins. A mask of 5 therefore concerns channels 0 and 2. Shorter data than these
// eight bytes is ignored.
void RsClientImpl::OnMotion(SessionPtr session, const void* data, int length)
{
    if (data == nullptr || length < 8) {
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t mask = ReadU32(bytes);
    const bool on = ReadU32(bytes + 4) == 1;
    // A recorder may raise thousands a second: a line each would roll the log over in minutes.
    static LogThrottle motionLines(10, std::chrono::seconds(1));
    motionLines.Log(LOG_INFO, LOG_CLASS, "%s: OnMotion: %s", session->GetEndpoint(), mask);
    // The ids are gathered under the context's lock and reported after it, so the coalescer is not
    // called while the lock is held.
    std::vector<ChannelFullId> alarmed;
    session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
        for (auto& entry : sessionContext->channels) {
            const uint32_t index = entry.second.info.chan.index();
            // The range is tested first because shifting a 32-bit value by 32 or more is
            // undefined. Channels from number 32 on have no bit in this report and keep their
            // motion state.
            if (index >= 32 || (mask & (1u << index)) == 0) {
                continue;
            }
            entry.second.info.chan.set_motion(on);
            alarmed.push_back(entry.second.info.GetFullId());
        }
    });
    for (const ChannelFullId& id : alarmed) {
        m_channelReports->Report(id, ChannelReportCoalescer::KIND_UPDATED);
        // Reported for the end of motion as well, with on being false then, so a listener learns
        // of both edges.
        m_channelReports->Report(id, ChannelReportCoalescer::KIND_ALARM, ALARM_TYPE_MOTION, on);
    }
}

void RsClientImpl::OnChannelsStatus(SessionPtr session, const void* data, int length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The last mask read starts at byte 32 and is four bytes long, hence the least length of 36.
    // The state bytes further back may be missing and are checked one by one.
    if (bytes == nullptr || length < 36) {
        return;
    }
    const uint32_t playbackMask = ReadU32(bytes + 8);
    const uint32_t motionMask = ReadU32(bytes + 20);
    const uint32_t liveUnavailableMask = ReadU32(bytes + 32);
    std::vector<ChannelFullId> updated;
    session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
        sessionContext->statusKnown = true;
        for (auto& entry : sessionContext->channels) {
            rpc::quorel::Channel& chan = entry.second.info.chan;
            const uint32_t index = chan.index();
            // Channel 3, for example, has the bit value 8 and its record state at byte 303. From
            // channel 32 on the bit is 0, so motion, live and playback all come out false, while
            // the record state is still read from its own byte.
            const uint32_t bit = index < 32 ? (1u << index) : 0u;
            chan.set_motion((motionMask & bit) != 0);
            const int stateOffset = 300 + static_cast<int>(index);
            const uint8_t state = stateOffset < length ? bytes[stateOffset] : 0;
            chan.set_record(static_cast<rpc::quorel::RecordType>(RecordTypeOfState(state)));
            // This mask works the other way round: a set bit means no live picture. The test for a
            // zero bit keeps a channel beyond the mask from passing as live merely because no bit
            // denies it.
            chan.set_live_stream(bit != 0 && (liveUnavailableMask & bit) == 0);
            chan.set_playback_stream((playbackMask & bit) != 0);
            chan.set_active(chan.live_stream() || chan.playback_stream());
            updated.push_back(entry.second.info.GetFullId());
        }
    });
    Logger::Log(LOG_DEBUG, LOG_CLASS, "%s: the status of %d channels", session->GetEndpoint(),
                static_cast<int>(updated.size()));
    for (const ChannelFullId& id : updated) {
        m_channelReports->Report(id, ChannelReportCoalescer::KIND_UPDATED);
    }
}

void RsClientImpl::OnChannelInfo(SessionPtr session, int index, const void* entry, int entrySize)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(entry);
    // The flags are the four bytes from 44 on, so an entry needs 48. A negative index must be
    // refused here, before the cast below would turn it into a large unsigned number.
    if (bytes == nullptr || entrySize < 48 || index < 0) {
        return;
    }
    bool found = false;
    ChannelFullId id;
    session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
        for (auto& channelEntry : sessionContext->channels) {
            ChannelContext& channel = channelEntry.second;
            if (channel.info.chan.index() != static_cast<uint32_t>(index)) {
                continue;
            }
            const uint32_t flags = ReadU32(bytes + 44);
            channel.info.chan.set_active(bytes[28] == 2);
            channel.hasAudio = (flags & RSNET_CHANNEL_FLAG_AUDIO) != 0;
            channel.liveSub = (flags & RSNET_CHANNEL_FLAG_SUB) != 0;
            channel.liveMobile = (flags & RSNET_CHANNEL_FLAG_MOBILE) != 0;
            channel.spareFlag = true;
            const std::string model = ReadBoundedText(sessionContext->deviceInfo + kModelOffset, kModelWidth);
            // Live streams go by the flags in the report, playback streams by the recorder's
            // model. A model without a row in the table gets no smaller playback stream.
            const auto row = ModelTable().find(model);
            channel.playbackSub = row != ModelTable().end() && row->second.playbackSub;
            channel.playbackMobile = row != ModelTable().end() && row->second.playbackMobile;
            // Setting the flag, even to false, also marks the channel as described: has_fisheye
            // then holds, IsChannelKindPending turns false, and the stream manager trusts the
            // stream flags set above.
            channel.info.chan.set_fisheye((flags & RSNET_CHANNEL_FLAG_FISHEYE) != 0);
            channel.info.chan.set_live_stream(bytes[33] == 0);
            channel.info.chan.set_playback_stream(true);
            // The recorder's name only stands in for the one the client made up at the
            // login: a name the operator gave the camera (stored with the recorder, or
            // given in a rename since) is theirs, and a later report keeps it.
            const std::string name = CleanRecorderText(ReadBoundedText(bytes + 8, 20));
            ServerConnectionInfoEx& connection = session->GetContext()->serverInfo.connection;
            const std::string held = connection.GetChannelName(channel.info.id);
            // A name held as "Gate" counts as the operator's and stays, whatever the recorder
            // sends. An empty name or the placeholder for this index gives way to a reported name.
            const bool givenByOperator = !held.empty() && !IsDefaultChannelName(held, index);
            if (!name.empty() && !givenByOperator) {
                channel.info.chan.set_name(name);
            }
            // Kept for the next login, which shows it until the recorder reports again.
            connection.SetReportedChannelName(channel.info.id, name);
            id = channel.info.GetFullId();
            found = true;
            // The report lists the channels in order: with the last one every active
            // flag is the recorder's word.
            if (static_cast<std::size_t>(index) + 1 >= sessionContext->channels.size()) {
                sessionContext->statusKnown = true;
            }
            break;
        }
    });
    // Nothing is reported for an index the login did not list, nor for a report that arrives after
    // the logout.
    if (found) {
        m_channelReports->Report(id, ChannelReportCoalescer::KIND_UPDATED);
    }
}

namespace {

// A refusal: the login error stays in the server's record and is reported
// with a copy of it.
template <typename Emit>
void ReportRefusal(const RsClientSessionListener::SessionPtr& session, int loginError, Emit emitSignal)
{
    ServerInfo copy;
    session->GetContext()->RunLocked([&](RsClientContext& context) {
        // Without an error of its own the call leaves the stored one alone. A connection that
        // closes after a refused password is thus still reported with the password error.
        if (loginError != LOGIN_ERROR_NONE) {
            context.serverInfo.loginError = loginError;
        }
        copy = context.serverInfo;
    });
    // Emitted on the thread that brought the refusal and not through the event worker, but after
    // the lock is released, so a slot may use the context itself.
    emitSignal(copy);
}

}  // namespace

void RsClientImpl::OnOverMaxUser(SessionPtr session)
{
    ReportRefusal(session, LOGIN_ERROR_MAX_USERS, [this](const ServerInfo& info) { emit m_facade->serverMaxUsers(info); });
}

void RsClientImpl::OnLoginPasswordError(SessionPtr session)
{
    ReportRefusal(session, LOGIN_ERROR_PASSWORD,
                  [this](const ServerInfo& info) { emit m_facade->serverPasswordError(info); });
}

void RsClientImpl::OnLoginFail(SessionPtr session)
{
    ReportRefusal(session, LOGIN_ERROR_FAILED, [this](const ServerInfo& info) { emit m_facade->serverLoginFail(info); });
}

void RsClientImpl::OnLoginNoRight(SessionPtr session)
{
    ReportRefusal(session, LOGIN_ERROR_NO_RIGHT,
                  [this](const ServerInfo& info) { emit m_facade->serverUserHasNoRights(info); });
}

void RsClientImpl::OnConnectClosed(SessionPtr session)
{
    ReportRefusal(session, LOGIN_ERROR_NONE,
                  [this](const ServerInfo& info) { emit m_facade->serverConnectClosed(info); });
}

// ---------------------------------------------------------------- services' requests

void RsClientImpl::RequestStreamUpdate()
{
    {
        boost::lock_guard<boost::mutex> lock(m_streamMutex);
        // Set under the mutex that the stream manager waits with, so a request cannot fall between
        // its check and its wait. Several requests before a pass starts are served by that one
        // pass.
        m_updateRequested = true;
    }
    m_streamCondition.notify_all();
}

void RsClientImpl::NotifyPlaybackResync()
{
    m_facade->ResyncPlayback("RsClientImpl::NotifyPlaybackResync");
}

// Holds nest: with two disables, updates go on only after the second enable, so each disable needs
// its enable. The atomic flag repeats the count's state for StreamManagerPass, which reads it
// while holding a context's lock and without taking m_streamMutex there.
void RsClientImpl::DisableStreamUpdates()
{
    boost::lock_guard<boost::mutex> lock(m_streamMutex);
    ++m_disableStreamUpdates;
    m_streamUpdatesHeld.store(true);
}

void RsClientImpl::EnableStreamUpdates()
{
    boost::lock_guard<boost::mutex> lock(m_streamMutex);
    LOG_ASSERT(m_disableStreamUpdates);
    --m_disableStreamUpdates;
    // The waiting stream manager is not woken from here. It looks again within 200 ms by itself
    // and then starts the pass that was held back.
    m_streamUpdatesHeld.store(m_disableStreamUpdates != 0);
}

bool RsClientImpl::PlaysBackAt(int64_t positionMs) const
{
    return m_playbackMode && Conversions::isValid(Conversions::fromMSecsToUtc(positionMs));
}

// The result is also true when there is nothing to play, because the client is live or the
// position is no valid time, and when the manager throws. True therefore does not prove that a
// playback was requested.
bool RsClientImpl::RequestPlayback(int nextFramesCount, uint64_t requestId, int previousStreamMode, int streamMode,
                                   int64_t positionMs, float speed, bool seek, bool reload)
{
    try {
        const bool lan = RsClientStreamService::IsLanMode();
        if (!PlaysBackAt(positionMs)) {
            return true;
        }
        // Frame-by-frame mode needs either a seek or a number of frames to step; one without both
        // would ask for nothing.
        LOG_ASSERT((seek && streamMode == STREAM_MODE_FRAME) || streamMode != STREAM_MODE_FRAME || nextFramesCount);
        return RsPlaybackManager::Instance().RequestPlayback(nextFramesCount, requestId, positionMs, speed,
                                                             previousStreamMode, streamMode, seek, !lan, reload);
    } catch (const std::exception& e) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s", e.what());
        return true;
    }
}

// Hands the manager a condition rather than an answer, since the mode may change during the round.
// Both parts must hold: the client still plays back at that position, and the caller still wants
// the round. An exception is logged and does not reach the caller.
void RsClientImpl::PlayGivenUpAgain(uint64_t requestId, int64_t positionMs, float speed, const RoundGoesOn& goesOn)
{
    try {
        // Read before every record play: LIVE comes while a start waits for its answer,
        // and after it no record play is to begin.
        RsPlaybackManager::Instance().PlayGivenUpAgain(requestId, positionMs, speed, [&] {
            return PlaysBackAt(positionMs) && goesOn();
        });
    } catch (const std::exception& e) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "%s", e.what());
    }
}

bool RsClientImpl::IsRemoteConnection()
{
    bool remote = false;
    ForEachSession([&](SessionPtr session) { remote = session->IsRemote(); });
    return remote;
}

// The job is skipped without notice when the server is unknown or not logged in. A caller that
// must know whether it ran sets a flag inside the job, as GetChannel does.
void RsClientImpl::ExecuteInContext(const std::string& endpoint, const ContextJob& job)
{
    const SessionPtr session = GetSession(endpoint);
    if (session) {
        session->GetContext()->RunInSession(job);
    }
}

// Gives a null pointer for an unknown endpoint. The pointer keeps the session alive after a
// removal, so holding it for long puts off the end of the connection.
RsClientImpl::SessionPtr RsClientImpl::GetSession(const std::string& endpoint)
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    const auto it = m_sessions.find(endpoint);
    return it == m_sessions.end() ? SessionPtr() : it->second;
}

// Works on a copy of the map, so the job runs without m_mutex and may look up, add or remove
// servers itself. It may also meet a session that was removed after the copy was taken.
void RsClientImpl::ForEachSession(const SessionJob& job)
{
    for (const auto& entry : CopySessions()) {
        job(entry.second);
    }
}

void RsClientImpl::ForEachContext(const ContextJob& job)
{
    for (const auto& entry : CopySessions()) {
        entry.second->GetContext()->RunInSession(job);
    }
}

// The output is written only when the channel is found; on false the caller's values are as
// before.
bool RsClientImpl::GetChannel(const ChannelFullId& id, ChannelInfo& out)
{
    const SessionPtr session = GetSession(id.second);
    bool found = false;
    if (session) {
        session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
            const auto it = sessionContext->channels.find(id.first);
            if (it != sessionContext->channels.end()) {
                out.endpoint = it->second.info.endpoint;
                out.id = it->second.info.id;
                out.chan = it->second.info.chan;
                found = true;
            }
        });
    }
    return found;
}

// True while the recorder has yet to describe the channel, for devices that send such a
// description. For other devices the answer is false although no flag was set, because waiting for
// a report they do not send would not end. An unknown channel also gives false.
bool RsClientImpl::IsChannelKindPending(const ChannelFullId& id)
{
    const SessionPtr session = GetSession(id.second);
    bool pending = false;
    if (session) {
        session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
            const auto it = sessionContext->channels.find(id.first);
            pending = it != sessionContext->channels.end() && !it->second.info.chan.has_fisheye() &&
                      SendsChannelReport(RsClientSession::DecodeDeviceType(sessionContext->deviceInfo));
        });
    }
    return pending;
}

// Translates a channel's id into the number the library's calls use. It fails after a logout,
// since the numbers live in the session context, and leaves the index untouched then.
bool RsClientImpl::FindChannelIndex(const SessionPtr& session, const boost::uuids::uuid& id, int& index)
{
    bool found = false;
    session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
        const auto it = sessionContext->channels.find(id);
        if (it != sessionContext->channels.end()) {
            index = static_cast<int>(it->second.info.chan.index());
            found = true;
        }
    });
    return found;
}

bool RsClientImpl::QueryDayRecords(const ChannelFullId& channel, const QDateTime& day, RecordsList& out)
{
    const SessionPtr session = GetSession(channel.second);
    int index = -1;
    if (!session || !FindChannelIndex(session, channel.first, index)) {
        return false;
    }
    return RsRecordQuery::QueryDayRecords(session->GetConnection(), index, day, out);
}

void RsClientImpl::QueryCalendarMonth(const std::string& endpoint, int channelMask, int year, int month,
                                      CalendarInfo& out)
{
    const SessionPtr session = GetSession(endpoint);
    if (session) {
        RsRecordQuery::QueryCalendarMonth(session->GetConnection(), channelMask, year, month, out);
    }
}

bool RsClientImpl::QueryCalendar(const std::string& endpoint, int channel, CalendarInfo& out)
{
    const QDate today = QDate::currentDate();
    // Both ends of the range are the first of a month, so stepping by months cannot land on a day
    // that a shorter month lacks. On 30 May the months from January to May are asked for; on 31
    // May June is added.
    QDate last(today.year(), today.month(), 1);
    if (today.day() == today.daysInMonth()) {
        last = last.addMonths(1);
    }
    for (QDate month = QDate(today.year(), today.month(), 1).addMonths(-4); month <= last;
         month = month.addMonths(1)) {
        QueryCalendarMonth(endpoint, channel, month.year(), month.month(), out);
    }
    return false;
}

// Waits for the recorder's answer without holding m_downloadMutex, so that a stop can come in
// between. To notice one, the start takes a number and leaves it in m_downloadStartAwaited: if
// start 5 finds 0 there afterwards instead of 5, it was stopped meanwhile. False means that no
// download runs.
bool RsClientImpl::StartDownloadRecord(const ChannelFullId& channel, const RecordItem* record,
                                       const std::string& filePath)
{
    uint64_t start = 0;
    {
        // The download before has ended: the service starts the next only then.
        boost::lock_guard<boost::mutex> lock(m_downloadMutex);
        m_downloadHandle = 0;
        start = ++m_downloadStarts;
        m_downloadStartAwaited = start;
    }
    const SessionPtr session = GetSession(channel.second);
    int index = -1;
    RSNetDownloadHandle handle = 0;
    // Without a record, a session or a known channel the handle stays 0, and the function goes on
    // to the common end, where the awaited number is cleared and false returned.
    if (record != nullptr && session && FindChannelIndex(session, channel.first, index)) {
        // The path bound is checked before anything is copied into the record.
        handle = RsRecordQuery::StartDownload(session->GetConnection(), index, *record, filePath,
                                              &RsClientImpl::OnDownloadStatus, m_facade);
    }
    bool stopped = false;
    {
        boost::lock_guard<boost::mutex> lock(m_downloadMutex);
        // Compared and cleared under one hold of the mutex. A stop thus comes either before, and
        // this start ends its own download, or after, and finds the handle to end.
        stopped = m_downloadStartAwaited != start;
        if (!stopped) {
            m_downloadStartAwaited = 0;
            m_downloadHandle = handle;
        }
    }
    if (stopped && handle != 0) {
        // Stopped while its answer was awaited: it ends at the recorder now,
        // and its file goes with it.
        RSNetStopDownloadRecord(&handle);
        return false;
    }
    return handle != 0;
}

// Taking the handle and setting it to 0 in one step under the mutex lets one of two simultaneous
// stops end the download, and not both. The library is called after the mutex is released.
void RsClientImpl::StopDownloadRecord()
{
    RSNetDownloadHandle handle = 0;
    {
        boost::lock_guard<boost::mutex> lock(m_downloadMutex);
        handle = m_downloadHandle;
        m_downloadHandle = 0;
        // A start still waiting for its answer stops its download itself.
        m_downloadStartAwaited = 0;
    }
    if (handle != 0) {
        RSNetStopDownloadRecord(&handle);
    }
}

// A static function, as the C library needs one. The user pointer is the facade given at the
// download's start, so the facade must live for as long as a download can still report.
void RsClientImpl::OnDownloadStatus(uint32_t code, int32_t value, void* user)
{
    LOG_ASSERT(user != nullptr && "pService");
    static_cast<RsClient*>(user)->OnDownloadStatus(code, value);
}

// Failure is told as -1, which is also the honest answer for a recorder one second behind. A
// caller that must tell them apart uses the form with the output parameter.
int RsClientImpl::GetServerTimeBias(const std::string& endpoint)
{
    int bias = -1;
    return GetServerTimeBias(endpoint, bias) ? bias : -1;
}

bool RsClientImpl::GetServerTimeBias(const std::string& endpoint, int& bias)
{
    const SessionPtr session = GetSession(endpoint);
    if (!session) {
        return false;
    }
    ParamQuery query;
    query.session = session;
    // Three things must hold: the library accepted the query, its callback brought a record, and
    // that record is not an empty one. Otherwise the zeroed fields would be taken for a time.
    if (!RunQueryParam(session, RSNET_PARAM_GENERAL_INFO, query) || !query.generalInfoTaken ||
        query.generalInfo.StructSize == 0) {
        return false;
    }
    const RSNetDateTime& now = query.generalInfo.now;
    SdkDateTime clock;
    clock.year = now.year;
    clock.month = now.month;
    clock.day = now.day;
    clock.hour = now.hour;
    clock.minute = now.minute;
    clock.second = now.second;
    const QDateTime recorderTime = Conversions::sdkTimeToDateTime(clock);
    if (!recorderTime.isValid()) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: the recorder reported no valid time", endpoint);
        return false;
    }
    // Recorder time minus this machine's, in seconds: a recorder showing 12:00:30 when it is
    // 12:00:00 here gives 30, and one running behind gives a negative value. The time the query
    // itself took is part of the result.
    bias = static_cast<int>(QDateTime::currentDateTimeUtc().secsTo(recorderTime));
    return true;
}

bool RsClientImpl::QueryUserRights(const std::string& endpoint)
{
    return QueryParam(endpoint, RSNET_PARAM_USER_RIGHTS);
}

bool RsClientImpl::QueryDeviceConfig(const std::string& endpoint)
{
    return QueryParam(endpoint, RSNET_PARAM_DEVICE_CONFIG);
}

// Of the id only the endpoint counts: what is sent is the whole device configuration the session
// holds, not something of the one channel.
bool RsClientImpl::SetDeviceConfig(const ChannelFullId& id)
{
    return SetParam(id.second, RSNET_PARAM_DEVICE_CONFIG);
}

bool RsClientImpl::QueryParam(const std::string& endpoint, uint32_t kind)
{
    const SessionPtr session = GetSession(endpoint);
    if (!session) {
        return false;
    }
    // The query lives on this stack frame and the callbacks write to it through a plain pointer,
    // so they must be over when RSNetQueryParam returns. What is to last, the rights or the
    // configuration, they store in the session.
    ParamQuery query;
    query.session = session;
    return RunQueryParam(session, kind, query);
}

// The kind decides which record sizes and callbacks the library gets. A new kind needs a case
// here, with a size that matches what its callback reads. The result says whether the query went
// through, not whether the callback found something useful.
bool RsClientImpl::RunQueryParam(const SessionPtr& session, uint32_t kind, ParamQuery& query)
{
    RSNetParamRequest request;
    std::memset(&request, 0, sizeof request);
    request.kind = kind;
    request.channelSelection = &query.selection;
    request.user = &query;
    switch (kind) {
    case RSNET_PARAM_502:
        request.resultSize = kParam502Size;
        request.resultCallback = &RsClientImpl::OnParamIgnored;
        break;
    case RSNET_PARAM_USER_RIGHTS:
        request.resultSize = kUserRightsResultSize;
        request.resultCallback = &RsClientImpl::OnParamIgnored;
        request.entrySize = kUserRightsEntrySize;
        request.entryCallback = &RsClientImpl::OnUserRightsEntry;
        break;
    case RSNET_PARAM_GENERAL_INFO:
        request.resultSize = kGeneralInfoSize;
        request.resultCallback = &RsClientImpl::OnGeneralInfo;
        break;
    case RSNET_PARAM_DEVICE_CONFIG:
        request.resultSize = kDeviceConfigSize;
        request.resultCallback = &RsClientImpl::OnDeviceConfig;
        break;
    default:
        LOG_ASSERT(0 && "Unexpected param query");
        return false;
    }
    return RSNetQueryParam(session->GetConnection(), &request) != 0;
}

bool RsClientImpl::SetParam(const std::string& endpoint, uint32_t kind)
{
    const SessionPtr session = GetSession(endpoint);
    if (!session) {
        return false;
    }
    RSNetSetParamRecord record;
    std::memset(&record, 0, sizeof record);
    record.kind = kind;
    if (kind == RSNET_PARAM_DEVICE_CONFIG) {
        // For other kinds the data pointer stays null from the clearing above.
        record.data = session->GetDeviceConfig();
    }
    return RSNetSetParam(session->GetConnection(), &record) != 0;
}

// For queries whose main record is not needed. The user rights, for instance, arrive entry by
// entry through OnUserRightsEntry.
void RsClientImpl::OnParamIgnored(const void*, void*) {}

void RsClientImpl::OnGeneralInfo(const void* record, void* user)
{
    if (record == nullptr || user == nullptr) {
        return;
    }
    ParamQuery& query = *static_cast<ParamQuery*>(user);
    // Copies as many bytes as the structure has, so kGeneralInfoSize, the size asked of the
    // library, must not be smaller than it.
    std::memcpy(&query.generalInfo, record, sizeof query.generalInfo);
    query.generalInfoTaken = true;
}

// Called with an entry for each account; the one whose name equals the session's login is kept,
// compared exactly. The name is looked for at byte 24 and, if that field is empty, at byte 112.
void RsClientImpl::OnUserRightsEntry(const void* entry, void* user)
{
    if (entry == nullptr || user == nullptr) {
        return;
    }
    ParamQuery& query = *static_cast<ParamQuery*>(user);
    const uint8_t* bytes = static_cast<const uint8_t*>(entry);
    std::string name = ReadBoundedText(bytes + 24, 16);
    if (name.empty()) {
        name = ReadBoundedText(bytes + 112, 32);
    }
    if (name.empty() || name != query.session->GetLogin()) {
        return;
    }
    DeviceUserRights rights;
    // Four channel masks of four bytes each run from 44 to 59, and the four general rights follow
    // as single bytes from 60 to 63.
    rights.liveChannels = ReadU32(bytes + 44);
    rights.playbackChannels = ReadU32(bytes + 48);
    rights.exportChannels = ReadU32(bytes + 52);
    rights.ptzChannels = ReadU32(bytes + 56);
    rights.liveRight = bytes[60] != 0;
    rights.playbackRight = bytes[61] != 0;
    rights.exportRight = bytes[62] != 0;
    rights.ptzRight = bytes[63] != 0;
    // An answer that comes after the logout finds no session context: ignored.
    query.session->GetContext()->RunInSession(
        [&](const RsClientContext::SessionContextPtr& sessionContext) { sessionContext->rights = rights; });
}

void RsClientImpl::OnDeviceConfig(const void* record, void* user)
{
    if (record == nullptr || user == nullptr) {
        return;
    }
    static_cast<ParamQuery*>(user)->session->StoreDeviceConfig(record);
}

// ---------------------------------------------------------------- threads

bool RsClientImpl::StreamManagerPass()
{
    {
        boost::lock_guard<boost::mutex> lock(m_streamMutex);
        // Cleared before the work and not after it, so a request that comes during the pass sets
        // it again and leads to another pass.
        m_updateRequested = false;
    }
    bool playbackGone = false;
    bool refused = false;
    bool held = false;
    std::vector<RsClientStreamSource::StreamPtr> released;
    std::vector<std::string> endpoints;
    // The names are copied and the sessions let go again. Each session is then looked up when its
    // turn comes, so one removed during a long pass is simply skipped.
    for (const auto& entry : CopySessions()) {
        endpoints.push_back(entry.first);
    }
    // What the recorder has told of a live stream's channel, for a preview it refuses.
    struct Opening {
        boost::shared_ptr<RsClientStreamSource> source;
        int smallest;
        bool told;
    };
    for (const std::string& endpoint : endpoints) {
        std::vector<Opening> opening;
        {
            // Not held while its streams open: a logout meanwhile ends the session,
            // and its connection with the start on it, at once.
            const SessionPtr session = GetSession(endpoint);
            if (!session) {
                continue;
            }
            session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
                for (auto& channel : sessionContext->channels) {
                    for (int type = 0; type < StreamInfo::SLOT_COUNT; ++type) {
                        for (StreamInfo* record : {&channel.second.playback, &channel.second.live}) {
                            boost::shared_ptr<RsClientStreamSource>& slot = record->sources[type];
                            if (!slot) {
                                continue;
                            }
                            // Updates disabled while this pass was on its way hold it where it is:
                            // a stream played after the disable opens only after the enable. Read
                            // after the slot, under the context mutex that its play took.
                            if (m_streamUpdatesHeld.load()) {
                                held = true;
                                continue;
                            }
                            // A count of one means that the slot alone holds the source and nobody
                            // plays it any more. Its player stream is moved to the list, as ending
                            // it here would happen under the context's lock.
                            if (slot.use_count() == 1) {
                                released.push_back(slot->ReleaseStream());
                                slot.reset();
                                playbackGone = playbackGone || record == &channel.second.playback;
                            } else {
                                // The smallest stream the channel offers goes along: mobile before
                                // sub, sub before main. A channel with a sub stream but no mobile
                                // one gives STREAM_SUB.
                                const ChannelContext& context = channel.second;
                                // Only the channel information sets the fisheye flag: without it the
                                // stream flags are the assumed ones.
                                opening.push_back({slot,
                                                   context.liveMobile ? STREAM_MOBILE
                                                   : context.liveSub  ? STREAM_SUB
                                                                      : STREAM_MAIN,
                                                   context.info.chan.has_fisheye()});
                            }
                        }
                    }
                }
            });
        }
        // Opened outside the context mutex: a preview's start waits for the
        // recorder's answer, seconds on a slow link, while the GUI thread takes
        // that mutex to add, play and remove its tiles.
        for (const Opening& entry : opening) {
            // Between two starts the thread can be stopped, so the client's end waits for one
            // recorder's answer at most and not for the whole list.
            boost::this_thread::interruption_point();
            // (One that nobody holds any more, its session gone meanwhile, is not asked for.)
            if (entry.source.use_count() > 1 && !entry.source->Open(entry.smallest, entry.told)) {
                refused = true;
            }
        }
    }
    if (held) {
        // What the hold left undone is done by the pass that follows the enable.
        boost::lock_guard<boost::mutex> lock(m_streamMutex);
        m_updateRequested = true;
    }
    // The released player streams end here, outside every context mutex.
    released.clear();
    // One resync serves the whole pass, however many playback streams it released, and comes after
    // they have ended.
    if (playbackGone) {
        m_facade->ResyncPlayback("RsClientImpl::StreamManagerThread");
    }
    return refused;
}

void RsClientImpl::StreamManagerThread()
{
    System::SetThreadName("RsStreamManager");
    // A refused preview would otherwise be asked for again only when some other stream change
    // wakes this thread, and its tile could wait for ever: a pass comes by itself after a
    // pause that doubles while the recorder keeps refusing, up to a bound.
    const boost::posix_time::time_duration firstRetry = boost::posix_time::milliseconds(500);
    const boost::posix_time::time_duration lastRetry = boost::posix_time::seconds(8);
    boost::posix_time::time_duration retry = firstRetry;
    try {
        for (;;) {
            const bool refused = StreamManagerPass();
            boost::posix_time::ptime retryAt;  // not a date: no pass of its own
            if (refused) {
                retryAt = boost::posix_time::microsec_clock::universal_time() + retry;
                // With a recorder that keeps refusing, the pauses are 0.5, 1, 2, 4 and then 8
                // seconds each time. One pass without a refusal brings the pause back to half a
                // second.
                retry = std::min(retry * 2, lastRetry);
            } else {
                retry = firstRetry;
            }
            boost::unique_lock<boost::mutex> lock(m_streamMutex);
            // A pass needs a reason, a request or a retry that is due, and no hold on updates.
            // During a hold neither reason counts, but both are kept and take effect when it ends.
            while ((!m_updateRequested &&
                    (retryAt.is_not_a_date_time() || boost::posix_time::microsec_clock::universal_time() < retryAt)) ||
                   m_disableStreamUpdates != 0) {
                // The short timeout is needed because nothing signals this condition when a retry
                // falls due or when updates are enabled again; both are noticed at the next look.
                m_streamCondition.timed_wait(lock, boost::posix_time::milliseconds(200));
                boost::this_thread::interruption_point();
            }
        }
    } catch (const boost::thread_interrupted&) {
    }
}

// Asks the logged-in recorders for their state, at once and then after each pause. Sessions
// without a login are passed over. The pause is counted from the end of a round, so a slow round
// moves the next one back.
void RsClientImpl::SessionUpdaterThread()
{
    System::SetThreadName("RsSessionUpdater");
    try {
        for (;;) {
            for (const auto& entry : CopySessions()) {
                const SessionPtr& session = entry.second;
                session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& sessionContext) {
                    // The commands are sent under the context's lock, which keeps the device
                    // information in place while it is read.
                    RequestDeviceStatus(session, sessionContext->deviceInfo, false, false, "RsClientImpl::Update");
                });
            }
            boost::this_thread::sleep(boost::posix_time::milliseconds(m_sessionUpdatePeriod.count()));
        }
    } catch (const boost::thread_interrupted&) {
    }
}

void RsClientImpl::IdleThread()
{
    System::SetThreadName("RsIdle");
    try {
        for (;;) {
            boost::this_thread::sleep(boost::posix_time::milliseconds(5000));
        }
    } catch (const boost::thread_interrupted&) {
    }
}
