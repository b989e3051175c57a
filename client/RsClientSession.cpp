/*
 * Turns what the network library reports about one recorder connection into listener calls, and
 * carries PTZ commands the other way. The constructor fills the start record with this object as
 * user data and registers it in a process-wide set; Connect then hands the record to the library.
 * Library callbacks arrive through two static functions, which find the session from the user
 * data, wait until the handle is stored, and pass the message to a member function that checks it
 * and calls the listener. During those calls a shared reference keeps the session alive. The
 * destructor runs in a fixed order: context, record plays, connection, query worker, and last the
 * entry in the set.
 */
#include "RsClientSession.h"

#include "Logging.h"
#include "RsNetStream.h"
#include "RsPlaybackManager.h"
#include "System.h"

#include <boost/thread/thread.hpp>

#include <cctype>
#include <cstring>
#include <mutex>
#include <set>

namespace {

const char* const kClass = "RsClientSession";

// Minimum sizes of the alarm payloads: the fixed fields the client reads.
constexpr int32_t kAlarmDataSize = 8;          // channel mask, state
constexpr int32_t kChannelStatusSize = 36;     // masks up to the live-unavailable mask at 32
constexpr int32_t kChannelInfoHeaderSize = 8;  // entry size, then entries from byte 8
// The flags word starts at byte 44 and takes 4 bytes, so an entry must have at least 44 + 4 = 48.
constexpr int32_t kChannelInfoEntryMinSize = 48;  // flags word at 44

// The sessions that exist: the connection callback tells by its user data, not
// by the code, whether it speaks to a session or to a preview's stream.
std::mutex& LiveSessionsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<const void*>& LiveSessions()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static auto& sessions = *new std::set<const void*>;
    return sessions;
}

// Compares the address and never dereferences it, so a preview's stream pointer can be asked about
// as well as a session's.
bool IsLiveSession(const void* user)
{
    std::lock_guard<std::mutex> lock(LiveSessionsMutex());
    return LiveSessions().count(user) != 0;
}

// Both ends are included, and the test relies on the preview codes forming one unbroken range.
bool IsPreviewCode(uint32_t code)
{
    return code >= RSNetMsgPreviewWaitLogin && code <= RSNetMsgPreviewMaxPrevNumErr;
}

uint32_t ConnectionTypeForP2pId(const std::string& p2pId)
{
    // The upper-case copy serves the prefix tests alone, so "sn12" and "SN12" both give the SN
    // type while the record keeps the id as it was written.
    std::string id = p2pId;
    for (char& c : id) {
        // toupper is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes; the cast to unsigned char prevents that.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // compare clamps the length to the text, so an id shorter than the prefix, even an empty one,
    // simply does not match and ends at the general type below.
    if (id.compare(0, 2, "SN") == 0) {
        return RSNET_CONNECTION_P2P_SN;
    }
    if (id.compare(0, 3, "CHA") == 0) {
        return RSNET_CONNECTION_P2P_CHA;
    }
    if (id.compare(0, 3, "RSV") == 0) {
        return RSNET_CONNECTION_P2P_RSV;
    }
    return RSNET_CONNECTION_P2P;
}

// A PTZ command's record: the channel, then the command's own values; the rest zero.
int SendPtz(RSNetConnHandle connection, uint32_t command, int channel, uint32_t first, uint32_t second)
{
    PtzCommandRecord record;
    std::memset(&record, 0, sizeof record);
    record.words[0] = static_cast<uint32_t>(channel);
    record.words[1] = first;
    record.words[2] = second;
    return RSNetPTZControl(connection, command, &record);
}

}  // namespace

const char* const RsClientSession::P2P_RELAY_SERVER = "relay.p2p.quorel";

RsClientSession::RsClientSession(const ServerConnectionInfoEx& info, bool sessionFlag,
                                 RsClientSessionListener* listener)
    : m_info(info)
    , m_endpoint(info.GetEndpoint())
    , m_listener(listener)
    , m_context(new RsClientContext())
    , m_connection(0)
    , m_connectDone(false)
    , m_stopping(false)
    , m_login(info.login)
{
    // Until StoreDeviceConfig is given a record, GetDeviceConfig shows zeros.
    std::memset(m_deviceConfig, 0, sizeof m_deviceConfig);
    // Clears the whole record first, so fields that are not set below reach the library as zero.
    std::memset(&m_params, 0, sizeof m_params);
    // ConnectionCallback and AlarmCallback cast this pointer back to RsClientSession, so it must
    // be stored as exactly that type.
    m_params.user = this;
    m_params.sessionFlag = sessionFlag ? 1 : 0;
    m_params.alarmCallback = &RsClientSession::AlarmCallback;
    m_params.alarmFlag = 1;
    m_params.connectionCallback = &RsClientSession::ConnectionCallback;
    // Filled from the member and not from the parameter: the record keeps bare pointers into the
    // texts, and the caller's info may be gone by the time Connect uses them.
    FillConnectionTarget(m_params, m_info);
    m_queries.reset(new MessageQueue<std::function<void()>>([](std::function<void()> job) { job(); },
                                                            m_endpoint + " queries"));
    // Registered as the last step, so a session found in the set has all its members set up.
    std::lock_guard<std::mutex> lock(LiveSessionsMutex());
    LiveSessions().insert(this);
}

void RsClientSession::FillConnectionTarget(ConnectionStartRecord& record, const ServerConnectionInfoEx& info)
{
    record.login = info.login.c_str();
    record.password = info.password.c_str();
    // Stays null for IP addresses and for the other peer-to-peer types; the SN branch alone
    // replaces it.
    record.relayServer = nullptr;
    if (info.connectionMethod == CONNECTION_METHOD_P2PID) {
        record.address = info.p2pId.c_str();
        record.port = static_cast<uint32_t>(info.port);
        record.connectionType = ConnectionTypeForP2pId(info.p2pId);
        // The configured port is overridden here: id "SN123" with port 9000 goes out as port 0
        // plus the relay server, while "CHA123" with port 9000 keeps 9000 and has no relay.
        if (record.connectionType == RSNET_CONNECTION_P2P_SN) {
            record.port = 0;
            record.relayServer = P2P_RELAY_SERVER;
        }
    } else {
        record.connectionType = RSNET_CONNECTION_IP;
        record.address = info.address.c_str();
        record.port = static_cast<uint32_t>(info.port);
    }
}

RsClientSession::~RsClientSession()
{
    // Comes first so that SelfForListener gives out no reference from here on, and callbacks
    // arriving during the teardown no longer reach the listener.
    m_stopping = true;
    Logger::Log(LOG_INFO, kClass, "[%s] ~RsClientSession: %s", boost::this_thread::get_id(), m_endpoint);

    // The channels and devices go with the session context. It is taken out under
    // the mutex, so no reader sees it half-gone, and torn down after the mutex is free.
    RsClientContext::SessionContextPtr sessionContext;
    {
        boost::lock_guard<boost::timed_mutex> lock(m_context->mutex);
        sessionContext.swap(m_context->sessionContext);
    }
    sessionContext.reset();

    // Playback sources released with the channels above are detached; their
    // record plays are closed now, while the connection still exists.
    RsPlaybackManager::Instance().ReleaseSession(m_connection);

    Logger::Log(LOG_INFO, kClass, "~RsClientSession: STOPPING CONNECTION");
    // The handle is 0 when Connect was never called or the library could not start; then there is
    // nothing to stop.
    if (m_connection != 0) {
        RSNetConnectionStop(&m_connection);
    }
    m_connection = 0;
    // A query in progress has failed with the connection; on the worker itself (a
    // job that held the last reference) this only stops it.
    m_queries->StopAndJoin();

    Logger::Log(LOG_INFO, kClass, "~RsClientSession: RESETING CONTEXT");
    // Drops this session's reference only; whoever took the context through GetContext keeps it
    // alive.
    m_context.reset();
    {
        // No callback of the connection runs any more.
        std::lock_guard<std::mutex> lock(LiveSessionsMutex());
        // Must stay behind the connection stop. While callbacks can still come, the entry makes
        // ConnectionCallback treat this pointer as a session; without it, a preview code would
        // have the pointer cast to a stream.
        LiveSessions().erase(this);
    }
    Logger::Log(LOG_INFO, kClass, "~RsClientSession [FINISHED]");
}

RSNetConnHandle RsClientSession::Connect()
{
    // Held across the whole start call, so a callback that arrives before the handle is assigned
    // blocks in AwaitConnection.
    std::lock_guard<std::mutex> lock(m_connectMutex);
    // One start per session: a second call would overwrite a handle that still has to be stopped.
    LOG_ASSERT(!m_connection);
    m_connection = RSNetConnectionStartEx(&m_params);
    // Set after the handle, so a callback that sees true also sees the handle. It is set on
    // failure too, when the handle is 0.
    m_connectDone = true;
    return m_connection;
}

void RsClientSession::AwaitConnection() const
{
    // Fast path once Connect has stored its result; before that, taking and releasing the mutex
    // below is the wait itself.
    if (m_connectDone) {
        return;
    }
    // The library calls back without holding any of its locks, and the start
    // call waits for no callback: this cannot block Connect.
    std::lock_guard<std::mutex> lock(m_connectMutex);
}

bool RsClientSession::IsRemote() const
{
    return System::ClassifyAddress(m_endpoint) == ADDRESS_OTHER;
}

RsClientContext::SessionContextPtr RsClientSession::GetSessionContext() const
{
    // The pointer is copied under the mutex, and the caller then works without it. The copy keeps
    // the session context alive even if the destructor swaps it out meanwhile.
    boost::lock_guard<boost::timed_mutex> lock(m_context->mutex);
    return m_context->sessionContext;
}

int RsClientSession::GetDeviceType() const
{
    const RsClientContext::SessionContextPtr sessionContext = GetSessionContext();
    if (!sessionContext) {
        Logger::Log(LOG_WARN, kClass, "%s: device type asked while not logged in", m_endpoint);
        return DEV_UNKNOWN;
    }
    return DecodeDeviceType(sessionContext->deviceInfo);
}

uint8_t RsClientSession::GetDeviceInfoFlag() const
{
    const RsClientContext::SessionContextPtr sessionContext = GetSessionContext();
    if (!sessionContext) {
        Logger::Log(LOG_WARN, kClass, "%s: device information asked while not logged in", m_endpoint);
        return 0;
    }
    return sessionContext->deviceInfo[282];
}

void RsClientSession::PostQuery(std::function<void()> job)
{
    m_queries->Push(std::move(job));
}

void RsClientSession::StoreDeviceConfig(const void* record)
{
    // A null record leaves the former configuration in place; any other must hold at least the 80
    // bytes copied here.
    if (record != nullptr) {
        std::memcpy(m_deviceConfig, record, sizeof m_deviceConfig);
    }
}

void RsClientSession::LockContext()
{
    m_context->LockContext(m_endpoint);
}

int RsClientSession::PtzControl(int channel, int command, unsigned speed, bool start)
{
    // Speed is unsigned and its minimum is 0, so the upper bound is enough: 100 passes, 101 is
    // refused, and a negative value converted by the caller becomes huge and is refused too.
    if (speed > PTZ_MAX_SPEED) {
        Logger::Log(LOG_ERROR, kClass, "%s: PTZ speed %d out of range %d-%d, command %d refused", m_endpoint, speed,
                    PTZ_MIN_SPEED, PTZ_MAX_SPEED, command);
        return 0;
    }
    // The second word is inverted against the parameter: 0 starts the movement and 1 stops it. The
    // speed goes in the third word.
    return SendPtz(m_connection, static_cast<uint32_t>(command), channel, start ? 0 : 1, speed);
}

int RsClientSession::PtzCruise(int channel, unsigned cruiseIndex, bool start)
{
    // Indexes 0 to 63 pass and 64 is refused, without anything being sent.
    if (cruiseIndex > PTZ_MAX_CRUISE) {
        Logger::Log(LOG_ERROR, kClass, "%s: PTZ cruise %d out of range %d-%d, refused", m_endpoint, cruiseIndex,
                    PTZ_MIN_CRUISE, PTZ_MAX_CRUISE);
        return 0;
    }
    // Same layout as PtzControl, with the cruise index in the place of the speed.
    return SendPtz(m_connection, PTZ_COMMAND_CRUISE, channel, start ? 0 : 1, cruiseIndex);
}

int RsClientSession::PtzPreset(int channel, int command, unsigned presetIndex)
{
    // Presets count from 1, so unlike speed and cruise the lower bound needs its own test: 0 is
    // refused.
    if (presetIndex < PTZ_MIN_PRESET || presetIndex > PTZ_MAX_PRESET) {
        Logger::Log(LOG_ERROR, kClass, "%s: PTZ preset %d out of range %d-%d, command %d refused", m_endpoint,
                    presetIndex, PTZ_MIN_PRESET, PTZ_MAX_PRESET, command);
        return 0;
    }
    // Here the second word carries the preset index instead of a start flag, and the third stays
    // 0.
    return SendPtz(m_connection, static_cast<uint32_t>(command), channel, presetIndex, 0);
}

int RsClientSession::DecodeDeviceType(uint32_t /*word0*/, uint32_t word1)
{
    // For a word of 0x1A3F the shift gives 0x1A and the mask leaves 0xA, type 10. The mask limits
    // the result to 0-15, so it cannot be negative and one upper check suffices.
    const int type = static_cast<int>((word1 >> 8) & 0xF);
    if (type > DEV_HDVR) {
        Logger::Log(LOG_WARN, kClass, "Unknown device type %d", type);
        return DEV_UNKNOWN;
    }
    return type;
}

int RsClientSession::DecodeDeviceType(const void* deviceInfo)
{
    uint32_t words[2];
    // Copied rather than read through a cast pointer, because the information is a byte buffer
    // with no promised alignment. At least 8 bytes must be readable.
    std::memcpy(words, deviceInfo, sizeof words);
    return DecodeDeviceType(words[0], words[1]);
}

boost::shared_ptr<RsClientSession> RsClientSession::SelfForListener()
{
    if (m_stopping) {
        return boost::shared_ptr<RsClientSession>();
    }
    // lock gives an empty pointer when no shared owner is left, where shared_from_this would throw
    // into the library's thread.
    return weak_from_this().lock();
}

void RsClientSession::ConnectionCallback(uint32_t code, void* user)
{
    // The user data says who is spoken to: a session for its connection's codes,
    // a preview's stream for that preview's codes. A code that does not belong
    // to what it came with is never read as the other kind.
    if (IsLiveSession(user)) {
        auto* session = static_cast<RsClientSession*>(user);
        if (IsPreviewCode(code)) {
            Logger::Log(LOG_WARN, kClass, "%s: preview message %s is no message of the connection, ignored",
                        session->m_endpoint, code);
            return;
        }
        // Waits only after preview codes have been turned away, so the listener calls made from
        // here find the handle in GetConnection.
        session->AwaitConnection();
        session->OnConnectionCode(code);
        return;
    }
    if (IsPreviewCode(code)) {
        // Preview status codes carry the preview's own user data: its stream.
        OnPreviewCode(code, static_cast<RsNetStream*>(user));
        return;
    }
    LOG_ASSERT(user);
    Logger::Log(LOG_WARN, kClass, "RsNet message %s came without a session, ignored", code);
}

void RsClientSession::OnConnectionCode(uint32_t code)
{
    struct Entry {
        uint32_t code;
        const char* text;
        int level;
        // Up to three listener calls, made in array order. Slots an entry leaves out are null and
        // skipped, so an entry with {} is just logged.
        void (RsClientSessionListener::*calls[3])(SessionPtr);
    };
    typedef RsClientSessionListener L;
    static const Entry table[] = {
        {RSNetMsgConnectStart, "%s: RSNetMsgConnectStart", LOG_INFO, {}},
        {RSNetMsgConnectSuccess, "%s: RSNetMsgConnectSuccess", LOG_INFO, {&L::OnConnected}},
        {RSNetMsgConnectFail, "%s: RSNetMsgConnectFail", LOG_INFO, {&L::OnLogout, &L::OnDisconnected}},
        {RSNetMsgConnectClosed, "%s: RSNetMsgConnectClosed", LOG_WARN,
         {&L::OnConnectClosed, &L::OnLogout, &L::OnDisconnected}},
        {RSNetMsgLoginRequest, "%s: RSNetMsgLoginRequest", LOG_INFO, {}},
        {RSNetMsgLoginSuccess, "%s: RSNetMsgLoginSuccess", LOG_INFO, {&L::OnLogin}},
        {RSNetMsgLoginUserLogined, "%s: RSNetMsgLoginUserLogined", LOG_INFO, {}},
        {RSNetMsgLoginNoUserName, "%s: RSNetMsgLoginNoUserName", LOG_WARN, {}},
        {RSNetMsgLoginPasswordError, "%s: RSNetMsgLoginPasswordError", LOG_ERROR, {&L::OnLoginPasswordError}},
        {RSNetMsgLoginFail, "%s: RSNetMsgLoginFail", LOG_ERROR, {&L::OnLoginFail, &L::OnLogout}},
        {RSNetMsgLoginNoRight, "%s: RSNetMsgLoginNoRight", LOG_WARN, {&L::OnLoginNoRight, &L::OnLogout}},
        {RSNetMsgIpFilter, "%s: RSNetMsgIpFilter", LOG_WARN, {}},
        {RSNetMsgOverMaxUser, "%s: RSNetMsgOverMaxUser", LOG_WARN, {&L::OnOverMaxUser, &L::OnLogout}},
        {RSNetMsgNotSupportLoginType, "%s: RSNetMsgNotSupportLoginType", LOG_WARN, {}},
    };
    for (const Entry& entry : table) {
        if (entry.code != code) {
            continue;
        }
        Logger::Log(entry.level, kClass, entry.text, m_endpoint);
        // Taken once for all the calls of the entry: if the listener lets its reference go in
        // OnConnectClosed, the session still lives for OnLogout and OnDisconnected.
        const SessionPtr self = SelfForListener();
        if (!self) {
            return;
        }
        for (auto call : entry.calls) {
            if (call) {
                (m_listener->*call)(self);
            }
        }
        return;
    }
    if (code == RSNetMsgRecordPlayOpenStream) {
        Logger::Log(LOG_INFO, kClass, "RSNetMsgRecordPlayOpenStream");
        return;
    }
    // Both ends of the range are included; these codes are dropped here so that they do not reach
    // the warning for unknown messages.
    if (code >= RSNetMsgRecordPlayClosed && code <= RSNetMsgRecordPlayOpenStreamFail) {
        return;  // record play reports through its own status callback
    }
    Logger::Log(LOG_WARN, kClass, "Unknown RsNet message: %s", code);
}

void RsClientSession::OnPreviewCode(uint32_t code, RsNetStream* stream)
{
    // Leaves before the stream is touched, so this code does not need a valid stream pointer.
    if (code == RSNetMsgPreviewOpenFail) {
        return;
    }
    LOG_ASSERT(stream);
    const std::string name = stream->GetName();
    switch (code) {
    case RSNetMsgPreviewWaitLogin:
        Logger::Log(LOG_INFO, kClass, "%s: Wait login", name);
        return;
    case RSNetMsgPreviewOpening:
        Logger::Log(LOG_INFO, kClass, "%s: Opening preview stream", name);
        return;
    // Success codes do more than log: playing begins when the library confirms the opening, and
    // the stream is stopped when it confirms the closing.
    case RSNetMsgPreviewOpenSuccess:
        Logger::Log(LOG_INFO, kClass, "%s: Open preview stream success", name);
        stream->StartPlay();
        return;
    case RSNetMsgPreviewCloseSuccess:
        Logger::Log(LOG_INFO, kClass, "%s: Close preview stream success", name);
        stream->Stop(true, true);
        return;
    case RSNetMsgPreviewDeviceOffline:
        Logger::Log(LOG_INFO, kClass, "%s: Device offline", name);
        return;
    case RSNetMsgPreviewDeviceOnline:
        Logger::Log(LOG_INFO, kClass, "%s: Device online", name);
        return;
    case RSNetMsgPreviewCloseVideo:
        Logger::Log(LOG_INFO, kClass, "%s: Close video", name);
        return;
    case RSNetMsgPreviewMaxPrevNumErr:
        Logger::Log(LOG_WARN, kClass, "%s: RSNetMsgPreviewMaxPrevNumErr", name);
        return;
    // Remaining codes inside the preview range are ignored without a log line.
    default:
        return;
    }
}

void RsClientSession::AlarmCallback(uint32_t type, const void* data, int32_t length, void* user)
{
    LOG_ASSERT(user);
    auto* session = static_cast<RsClientSession*>(user);
    session->AwaitConnection();
    // Only the low 16 bits name the alarm: 0x0001002A is handled as 0x002A, which is 42.
    session->OnAlarm(static_cast<uint16_t>(type & 0xFFFF), static_cast<const uint8_t*>(data), length);
}

void RsClientSession::OnAlarm(uint16_t type, const uint8_t* data, int32_t length)
{
    switch (type) {
    case RSNetAlarmPir:
    case RSNetAlarmMotion:
    case RSNetAlarmIO:
    case RSNetAlarmIntelIpcPea:
    case RSNetAlarmIpcOSC:
    case RSNetAlarmIntelIpcPeaArea:
    case RSNetAlarmIntManage: {
        // Checked before the listener sees the data, as it reads the fixed fields by offset. The
        // length is signed, so a negative one is refused as well.
        if (data == nullptr || length < kAlarmDataSize) {
            Logger::Log(LOG_WARN, kClass, "%s: Alarm message %d too short (%d bytes), ignored", m_endpoint, type,
                        length);
            return;
        }
        // These alarm types share one listener call, which is not told the type. The reference
        // lives until the call returns.
        if (const SessionPtr self = SelfForListener()) {
            m_listener->OnMotion(self, data, length);
        }
        return;
    }
    case RSNetAlarmChannelStatus: {
        // The last mask starts at byte 32 and takes 4 bytes, so 36 bytes pass and 35 are refused.
        if (data == nullptr || length < kChannelStatusSize) {
            Logger::Log(LOG_WARN, kClass, "%s: Channel status message too short (%d bytes), ignored", m_endpoint,
                        length);
            return;
        }
        if (const SessionPtr self = SelfForListener()) {
            m_listener->OnChannelsStatus(self, data, length);
        }
        return;
    }
    case RSNetAlarmChannelInfo:
        OnChannelInfoList(data, length);
        return;
    // These numbers are dropped silently; without the cases they would each be logged as unknown
    // by the default branch.
    case 188:
    case 189:
    case 190:
    case 194:
    case 207:
    case 211:
    case 212:
    case 214:
    case 252:
        return;
    default:
        Logger::Log(LOG_WARN, kClass, "%s: Unknown alarm message: %s", m_endpoint, type);
        return;
    }
}

void RsClientSession::OnChannelInfoList(const uint8_t* data, int32_t length)
{
    if (data == nullptr || length < kChannelInfoHeaderSize) {
        Logger::Log(LOG_WARN, kClass, "%s: Channel information message too short (%d bytes), ignored", m_endpoint,
                    length);
        return;
    }
    int32_t entrySize = 0;
    // The entry size is the first 4 bytes of the 8-byte header; the other 4 are not read here.
    std::memcpy(&entrySize, data, sizeof entrySize);
    // Also protects the division below: a size of 0 or a negative one ends here.
    if (entrySize < kChannelInfoEntryMinSize) {
        Logger::Log(LOG_WARN, kClass, "%s: Channel information entry size %d too small, ignored", m_endpoint,
                    entrySize);
        return;
    }
    // One reference for the whole list: the owner may let the session go while
    // the list is read (a removal, the client's end), and the session must then
    // outlive the loop; it ends on this thread once the list is done.
    const SessionPtr self = SelfForListener();
    if (!self) {
        return;
    }
    // Only whole entries after the header are read.
    const int32_t count = (length - kChannelInfoHeaderSize) / entrySize;
    const uint8_t* entry = data + kChannelInfoHeaderSize;
    // Steps by the size the recorder sent, not by the minimum, so longer entries stay aligned. The
    // index is the entry's place in the list, counted from 0.
    for (int32_t index = 0; index < count; ++index, entry += entrySize) {
        m_listener->OnChannelInfo(self, index, entry, entrySize);
    }
}
