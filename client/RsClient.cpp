/*
 * Ties the recorder client together: it starts the network and play libraries, owns the services,
 * and turns library callbacks into Qt signals. Many queries find a session by endpoint, read its
 * context in a step given to RunLocked, and hand back copies. Validation runs apart from this, on
 * a queue whose worker opens a trial connection and waits for flags set by a callback. The export
 * and playback pointers are loaded and replaced atomically, because calls may arrive while the
 * destructor clears them. Teardown stops the users of the network library before releasing it.
 */
#include "RsClient.h"

#include "ClientEventService.h"
#include "Logging.h"
#include "RsClientExportService.h"
#include "RsClientImpl.h"
#include "RsClientPlaybackService.h"
#include "RsClientSession.h"
#include "RsClientStreamService.h"
#include "RsClientTimelineService.h"
#include "RsNetPlaybackProxy.h"
#include "RsPlayPool.h"
#include "RsPlaybackManager.h"
#include "RsServerProxy.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// Byte positions in a search reply. The last three texts lie end to end: 204 + 36 = 240 and 240 +
// 42 = 282, so a changed width moves what follows.
const std::size_t kFoundAddressOffset = 0;
const std::size_t kFoundAddressWidth = 116;
const std::size_t kFoundPortOffset = 116;
const std::size_t kFoundNameOffset = 204;
const std::size_t kFoundNameWidth = 36;
const std::size_t kFoundMacOffset = 240;
const std::size_t kFoundMacWidth = 42;
const std::size_t kFoundP2pOffset = 282;
const std::size_t kFoundP2pWidth = 64;

// Qt can carry a signal's arguments across threads in a queued connection only when their types
// are registered. call_once keeps this to a single run even if several clients are made.
void RegisterMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<boost::uuids::uuid>("boost::uuids::uuid");
        qRegisterMetaType<ServerInfo>("ServerInfo");
        qRegisterMetaType<ServerConnectionInfoEx>("ServerConnectionInfoEx");
        qRegisterMetaType<ServerInfoList>("ServerInfoList");
        qRegisterMetaType<DeviceInfo>("DeviceInfo");
        qRegisterMetaType<ChannelInfo>("ChannelInfo");
        qRegisterMetaType<ChannelFullId>("ChannelFullId");
        qRegisterMetaType<ChannelFullIdList>("ChannelFullIdList");
        qRegisterMetaType<ArchiveInfo>("ArchiveInfo");
        qRegisterMetaType<AlarmType>("AlarmType");
        qRegisterMetaType<ChannelPermissionsList>("ChannelPermissionsList");
        qRegisterMetaType<rpc::quorel::GroupPermission>("rpc::quorel::GroupPermission");
    });
}

}  // namespace

// One validation's state, on the validation worker's stack; the connection's
// callback writes the flags and wakes the worker.
struct RsClient::ValidationState {
    std::mutex mutex;
    std::condition_variable condition;
    bool connected = false;
    bool authenticated = false;
    // Set together with the wake-up. The worker waits on this flag and not on the bare signal, so
    // an answer that comes before the wait, or a spurious wake-up, is handled correctly.
    bool done = false;
};

RsClient::RsClient() : RsClient(Timing()) {}

RsClient::RsClient(const Timing& timing)
    : QObject(nullptr),
      m_timing(timing),
      m_pImpl(boost::make_shared<RsClientImpl>(this, timing.sessionUpdatePeriod)),
      m_validation([this](ServerConnectionInfoEx info) { DoValidation(info); }, "")
{
    // Comes before the services are made and the signal is connected, so the types are known
    // before a queued signal needs them.
    RegisterMetaTypes();
    const boost::shared_ptr<RsClientInterface> client = m_pImpl;
    m_timelineService = boost::make_shared<RsClientTimelineService>(client);
    m_streamService = boost::make_shared<RsClientStreamService>(client);
    m_exportService = boost::make_shared<RsClientExportService>(client);
    m_playbackService = boost::make_shared<RsClientPlaybackService>(client);
    // Made without an RPC client, so its notify returns at once.
    m_eventService = boost::make_shared<ClientEventService>();
    const int32_t result = RSNetInit();
    LOG_ASSERT(result);
    RSNetSetEncription(1);
    RsPlayPool::Init();
    connect(this, &RsClient::channelsAddedLogged, m_timelineService.get(), &RsClientTimelineService::OnLoggedChannels);
}

// Takes the client down in order: the threads first, then the services, the sessions, the
// validation worker and last the libraries. A step moved up could take away something that a later
// one still uses.
RsClient::~RsClient()
{
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClient");
    m_pImpl->StopThreads();
    m_playbackService->StopUpdateThread();
    // A download's progress may still arrive on the network library's thread.
    boost::atomic_store(&m_exportService, boost::shared_ptr<RsClientExportService>());
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClient killed export");
    m_timelineService.reset();
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClient killed timeline");
    m_streamService.reset();
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClient killed streams");
    // Replaced atomically because ResyncPlayback loads the same pointer. A call that already holds
    // a copy keeps the service alive until it returns.
    boost::atomic_store(&m_playbackService, boost::shared_ptr<RsClientPlaybackService>());
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClient killed playback");
    m_eventService.reset();
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClient killed event");
    Logger::Log(LOG_INFO, LOG_CLASS, "~RsClient: Services were killed");
    RsPlaybackManager::Instance().Clear();
    m_pImpl->StopThreads();
    m_pImpl->ClearSessions();
    m_pImpl.reset();
    // The worker calls the network library and emits a signal of this object, so it has to end
    // before RSNetRelease and before the members go.
    m_validation.StopAndJoin();
    RsPlayPool::Destroy();
    RsNetPlaybackProxy::Shutdown();
    RSNetRelease();
}

void RsClient::AddServer(const ServerConnectionInfoEx& info)
{
    // A copy, since the caller's info is const and the name may have to be filled in.
    ServerConnectionInfoEx named(info);
    const std::string endpoint = named.GetEndpoint();
    if (endpoint.empty()) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: AddServer: Unable to add.", endpoint);
        return;
    }
    if (named.name.empty()) {
        named.name = endpoint;
    }
    const RsClientImpl::SessionPtr session = m_pImpl->AddServer(named);
    if (session) {
        Logger::Log(LOG_INFO, LOG_CLASS, "%s: AddServer: Server added.", endpoint);
    } else {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: AddServer: Unable to add.", endpoint);
    }
}

void RsClient::RemoveServer(const std::string& endpoint, bool permanently)
{
    m_pImpl->RemoveServer(endpoint, permanently);
}

void RsClient::ValidateServer(const ServerConnectionInfoEx& info)
{
    m_validation.Push(info);
}

// Tries one connection on the validation worker and reports the outcome by signal. The sequence is
// start, wait for the callback, read the device information if logged in, stop, emit. The signal
// is emitted on a timeout too, so each validation gets an answer.
void RsClient::DoValidation(const ServerConnectionInfoEx& info)
{
    ValidationState state;
    ConnectionStartRecord record;
    std::memset(&record, 0, sizeof record);
    RsClientSession::FillConnectionTarget(record, info);
    // The callback gets a pointer into this stack frame, which is why the connection is stopped
    // before the method returns.
    record.user = &state;
    record.sessionFlag = 0;
    record.alarmCallback = nullptr;
    record.alarmFlag = 0;
    record.connectionCallback = &RsClient::ValidationCallback;
    RSNetConnHandle handle = RSNetConnectionStartEx(&record);

    bool connected = false;
    bool authenticated = false;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        // Ends at the final answer or after validationWait. With the default of 2000 ms, a
        // recorder that connects but does not answer the login in time is reported as connected
        // and not authenticated.
        state.condition.wait_for(lock, m_timing.validationWait, [&] { return state.done; });
        // Copied under the lock, because the callback may still write the flags until the
        // connection is stopped.
        connected = state.connected;
        authenticated = state.authenticated;
    }
    bool supported = false;
    // The device is asked for its information only after a login. If that call returns 0,
    // supported stays false.
    if (connected && authenticated) {
        uint8_t deviceInfo[RsClientContext::kDeviceInfoSize];
        std::memset(deviceInfo, 0, sizeof deviceInfo);
        if (RSNetGetDevInfo(handle, deviceInfo, sizeof deviceInfo) != 0) {
            supported = HasKnownMacPrefix(ReadBoundedText(deviceInfo + 80, 86));
        }
    }
    Logger::Log(LOG_INFO, LOG_CLASS, "DoValidation: RSNetConnectionStop");
    RSNetConnectionStop(&handle);
    handle = 0;
    Logger::Log(LOG_INFO, LOG_CLASS, "DoValidation: ~RSNetConnectionStop");
    emit serverValidated(info, connected, authenticated, supported);
}

void RsClient::ValidationCallback(uint32_t code, void* user)
{
    LOG_ASSERT(user != nullptr && "client");
    ValidationState& state = *static_cast<ValidationState*>(user);
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        switch (code) {
        case RSNetMsgConnectSuccess:
            // No wake-up here: the login answer is still to come, and waking now would end the
            // wait too early.
            state.connected = true;
            break;
        case RSNetMsgConnectFail:
            state.connected = false;
            state.done = wake = true;
            break;
        case RSNetMsgLoginSuccess:
            state.authenticated = true;
            state.done = wake = true;
            break;
        case RSNetMsgLoginFail:
            // Leaves connected as it was, so a refused login can be told from a failed connection.
            state.done = wake = true;
            break;
        default:
            break;
        }
    }
    if (wake) {
        state.condition.notify_all();
    }
}

void RsClient::SearchServers()
{
    Logger::Log(LOG_INFO, "DVR_LOG", "RSNetSearchDev [RsClient::SearchServers]");
    RSNetSearchRecord search;
    std::memset(&search, 0, sizeof search);
    search.callback = &RsClient::FoundDeviceCallback;
    search.user = this;
    RSNetSearchDev(&search);
    Logger::Log(LOG_INFO, "~DVR_LOG", "~RSNetSearchDev");
}

// Turns one search reply into a serverFound signal. Every path returns 1, so a skipped reply looks
// to the library like an accepted one.
int32_t RsClient::FoundDeviceCallback(const void* record, void* user)
{
    if (record == nullptr || user == nullptr) {
        return 1;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    // Shown in the search's list as they stand: cleaned first.
    const std::string address = CleanRecorderText(ReadBoundedText(bytes + kFoundAddressOffset, kFoundAddressWidth));
    uint16_t port = 0;
    // Copied bytewise, so the record needs no particular alignment; the port is taken in the
    // host's byte order.
    std::memcpy(&port, bytes + kFoundPortOffset, sizeof port);
    const std::string name = CleanRecorderText(ReadBoundedText(bytes + kFoundNameOffset, kFoundNameWidth));
    const std::string mac = CleanRecorderText(ReadBoundedText(bytes + kFoundMacOffset, kFoundMacWidth));
    const std::string p2pId = CleanRecorderText(ReadBoundedText(bytes + kFoundP2pOffset, kFoundP2pWidth));
    // Checked as an IP connection, the same method the info below is built with.
    if (!ServerConnectionInfoEx::IsValidCombination(CONNECTION_METHOD_IP, address, p2pId, port)) {
        Logger::Log(LOG_WARN, "RsClient", "search reply without address or port skipped (name \"%s\", mac %s)", name,
                    mac);
        return 1;
    }
    const ServerConnectionInfoEx info(address, port, mac, p2pId, name, "", "", 1, CONNECTION_METHOD_IP);
    emit static_cast<RsClient*>(user)->serverFound(info);
    return 1;
}

// Runs a step on the context of the endpoint's session, or returns false without running it when
// there is no session. The steps write to the caller's locals by reference, so they must have
// finished when RunLocked returns. The local session pointer keeps the session alive meanwhile.
template <typename Step>
bool RsClient::RunOnContext(const std::string& endpoint, Step&& step)
{
    LOG_ASSERT(m_pImpl);
    const RsClientImpl::SessionPtr session = m_pImpl->GetSession(endpoint);
    if (!session) {
        return false;
    }
    session->GetContext()->RunLocked(step);
    return true;
}

boost::shared_ptr<RsServerProxy> RsClient::GetServerProxy(const std::string& endpoint, const char*)
{
    boost::shared_ptr<RsServerProxy> proxy;
    // Copies the shared pointer, so the caller can go on using the proxy after the step. An
    // unknown endpoint leaves it empty.
    RunOnContext(endpoint, [&](RsClientContext& context) { proxy = context.proxy; });
    return proxy;
}

ChannelInfo RsClient::GetChannelById(const ChannelFullId& id)
{
    // Returned with its default values when the server has no proxy.
    ChannelInfo channel;
    const boost::shared_ptr<RsServerProxy> proxy = GetServerProxy(id.second, "RsClient::GetChannelById");
    if (proxy) {
        proxy->GetChannel(id, channel);
    }
    return channel;
}

bool RsClient::IsChannelKindPending(const ChannelFullId& id)
{
    return m_pImpl->IsChannelKindPending(id);
}

DeviceUserRights RsClient::GetUserRights(const std::string& endpoint)
{
    DeviceUserRights rights;
    RunOnContext(endpoint, [&](RsClientContext& context) {
        if (context.sessionContext) {
            rights = context.sessionContext->rights;
        }
    });
    return rights;
}

bool RsClient::IsUserRightsPending(const std::string& endpoint)
{
    bool pending = false;
    RunOnContext(endpoint, [&](RsClientContext& context) {
        // Connected without a session context also counts as pending, since the rights cannot be
        // known yet. A server that is not connected gives false.
        pending = context.serverInfo.IsConnected() && !(context.sessionContext && context.sessionContext->rightsKnown);
    });
    return pending;
}

bool RsClient::IsChannelStatusPending(const std::string& endpoint)
{
    bool pending = false;
    RunOnContext(endpoint, [&](RsClientContext& context) {
        // Unlike the rights, a missing session context means not pending here.
        pending = context.sessionContext && !context.sessionContext->statusKnown;
    });
    return pending;
}

void RsClient::GetServers(ServerInfoList& out)
{
    // Walks a copy of the session list and enters one context at a time. Entries are appended, so
    // whatever the caller's list already held stays in it.
    for (const auto& entry : m_pImpl->CopySessions()) {
        entry.second->GetContext()->RunLocked([&](RsClientContext& context) { out.append(context.serverInfo); });
    }
}

ServerInfoList RsClient::GetServers()
{
    ServerInfoList servers;
    GetServers(servers);
    return servers;
}

// Writes the name in two places: the live channel, if the session has it, and the connection
// entry, which also serves when nobody is logged in. A nil id or an empty name changes nothing and
// emits no signal.
void RsClient::SetChannelName(const ChannelFullId& id, const std::string& name)
{
    if (id.first.is_nil() || name.empty()) {
        return;
    }
    RunOnContext(id.second, [&](RsClientContext& context) {
        if (context.sessionContext) {
            const auto it = context.sessionContext->channels.find(id.first);
            if (it != context.sessionContext->channels.end()) {
                it->second.info.chan.set_name(name);
            }
        }
        context.serverInfo.connection.SetChannelName(id.first, name);
    });
    // The tree, the tiles and the timeline show the new name now, not at the
    // recorder's next report; the tiles of a recorder that is away too, from the
    // name kept with its entry.
    emit channelUpdated(id);
}

void RsClient::SetPlaybackMode(bool playback, const QString& dbgFrom)
{
    Logger::Log(LOG_DEBUG, LOG_CLASS, "SetPlaybackMode(%d) [from %s]", playback ? 1 : 0, dbgFrom.toStdString());
    m_pImpl->SetPlaybackMode(playback);
}

int RsClient::GetDeviceType(const std::string& endpoint)
{
    const RsClientImpl::SessionPtr session = m_pImpl->GetSession(endpoint);
    if (!session) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: device type of an unknown server", endpoint);
        return DEV_UNKNOWN;
    }
    return session->GetDeviceType();
}

uint8_t RsClient::GetDeviceInfoFlag(const std::string& endpoint)
{
    const RsClientImpl::SessionPtr session = m_pImpl->GetSession(endpoint);
    if (!session) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: device information of an unknown server", endpoint);
        return 0;
    }
    return session->GetDeviceInfoFlag();
}

std::vector<uint8_t> RsClient::GetDeviceConfig(const std::string& endpoint)
{
    std::vector<uint8_t> config(RsClientSession::kDeviceConfigSize, 0);
    const RsClientImpl::SessionPtr session = m_pImpl->GetSession(endpoint);
    if (session) {
        // Reads exactly kDeviceConfigSize bytes, the size the vector was given above; the two must
        // stay equal.
        std::memcpy(config.data(), session->GetDeviceConfig(), config.size());
    }
    return config;
}

std::vector<uint8_t> RsClient::GetDeviceInfo(const std::string& endpoint)
{
    std::vector<uint8_t> info;
    RunOnContext(endpoint, [&](RsClientContext& context) {
        if (context.sessionContext) {
            const uint8_t* bytes = context.sessionContext->deviceInfo;
            // Copied inside the step, because the bytes belong to the session context and may go
            // with it.
            info.assign(bytes, bytes + RsClientContext::kDeviceInfoSize);
        }
    });
    return info;
}

int RsClient::GetLoggedInCount()
{
    int count = 0;
    for (const ServerInfo& info : GetServers()) {
        count += info.IsLoggedIn() ? 1 : 0;
    }
    return count;
}

bool RsClient::HasLoggedIn()
{
    return GetLoggedInCount() > 0;
}

uint32_t RsClient::GetSessionFlags()
{
    uint32_t flags = 0;
    // Joins the flags of all visited contexts bit by bit: 1 and 4 give 5. With no contexts the
    // result is 0.
    m_pImpl->ForEachContext(
        [&](const RsClientContext::SessionContextPtr& sessionContext) { flags |= sessionContext->flags; });
    return flags;
}

void RsClient::ResyncPlayback(const char* dbgFrom)
{
    // The local pointer holds the service for the whole call, even if the destructor clears the
    // member meanwhile. Once cleared, the call does nothing.
    if (const boost::shared_ptr<RsClientPlaybackService> service = boost::atomic_load(&m_playbackService)) {
        service->Resync(dbgFrom);
    }
}

void RsClient::OnDownloadStatus(uint32_t code, int32_t value)
{
    // Progress may come on the network library's thread during teardown; after the export service
    // is cleared it is dropped.
    if (const boost::shared_ptr<RsClientExportService> service = boost::atomic_load(&m_exportService)) {
        service->OnDownloadStatus(static_cast<int>(code), value);
    }
}
