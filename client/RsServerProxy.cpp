/*
 * Answers the GUI's questions about one server and forwards its PTZ commands, working on the live
 * session data. Each call takes a strong reference from the weak session pointer, fetches the
 * context, locks its mutex and runs a small lambda; what the caller needs is copied out before the
 * lock is released. Two nested helpers do this: one needs just a session with a context, the other
 * also a session context, which exists while logged in. When either is missing the lambda does not
 * run and the caller's default answer stands.
 */
#include "RsServerProxy.h"

#include "RsClientInterface.h"
#include "RsClientSession.h"

namespace {

// The pointer aims into the context's own map, so use it only while the context mutex is held and
// copy out whatever must last longer. Null means the id is unknown.
const ChannelContext* FindChannel(const RsClientContext::SessionContext& context, const boost::uuids::uuid& id)
{
    const auto it = context.channels.find(id);
    return it == context.channels.end() ? nullptr : &it->second;
}

}  // namespace

// The client is held by a strong reference and lives at least as long as this proxy; the session
// is held weakly and may end between two calls.
RsServerProxy::RsServerProxy(boost::shared_ptr<RsClientInterface> client, boost::weak_ptr<RsClientSession> session)
    : QObject(nullptr)
    , m_client(std::move(client))
    , m_session(std::move(session))
{
}

RsServerProxy::~RsServerProxy() = default;

// True says that step ran, not that it found anything. The mutex is not recursive, so step must
// not call another method of this proxy that locks the same context.
template <typename Step>
bool RsServerProxy::WithContext(Step&& step) const
{
    // Declared before the lock: the session and context outlive the locked section,
    // so a last reference dropped here never tears down under the mutex.
    const boost::shared_ptr<RsClientSession> session = m_session.lock();
    if (!session) {
        return false;
    }
    const boost::shared_ptr<RsClientContext> context = session->GetContext();
    if (!context) {
        return false;
    }
    boost::lock_guard<boost::timed_mutex> lock(context->mutex);
    step(*session, *context);
    return true;
}

template <typename Step>
bool RsServerProxy::WithSessionContext(Step&& step) const
{
    // Kept outside the locked section, like the session and context: should step
    // replace the context's pointer, the old session context still goes after the mutex.
    RsClientContext::SessionContextPtr sessionContext;
    // The result can be ignored: if the session is gone the lambda does not run, the pointer stays
    // null and the method returns false.
    WithContext([&](RsClientSession& session, RsClientContext& context) {
        sessionContext = context.sessionContext;
        if (sessionContext) {
            step(session, *sessionContext);
        }
    });
    return static_cast<bool>(sessionContext);
}

bool RsServerProxy::GetChannel(const ChannelFullId& id, ChannelInfo& out) const
{
    // Tracked apart from the helper's result, which tells only that a session context exists, not
    // that the id was in it. On false, out is left as the caller passed it.
    bool found = false;
    WithSessionContext([&](RsClientSession&, RsClientContext::SessionContext& context) {
        if (const ChannelContext* channel = FindChannel(context, id.first)) {
            out.endpoint = channel->info.endpoint;
            out.id = channel->info.id;
            out.chan = channel->info.chan;
            found = true;
        }
    });
    return found;
}

bool RsServerProxy::HasChannel(const ChannelFullId& id) const
{
    ChannelInfo unused;
    return GetChannel(id, unused);
}

bool RsServerProxy::GetDevice(const boost::uuids::uuid& deviceId, DeviceInfo& out) const
{
    bool found = false;
    WithSessionContext([&](RsClientSession&, RsClientContext::SessionContext& context) {
        const auto it = context.devices.find(deviceId);
        if (it != context.devices.end()) {
            out = it->second;
            found = true;
        }
    });
    return found;
}

void RsServerProxy::GetDevicesAndChannels(std::map<boost::uuids::uuid, DeviceInfo>& devices,
                                          std::map<boost::uuids::uuid, ChannelInfo>& channels) const
{
    WithSessionContext([&](RsClientSession&, RsClientContext::SessionContext& context) {
        // Both maps are filled in one locked section, so they show the same moment. While logged
        // out neither is touched and earlier entries stay.
        devices = context.devices;
        for (const auto& channel : context.channels) {
            channels.insert(std::make_pair(channel.first, channel.second.info));
        }
    });
}

ServerInfo RsServerProxy::GetServerInfo() const
{
    ServerInfo info;
    WithContext([&](RsClientSession&, RsClientContext& context) { info = context.serverInfo; });
    return info;
}

bool RsServerProxy::HasChannels() const
{
    bool any = false;
    WithSessionContext(
        [&](RsClientSession&, RsClientContext::SessionContext& context) { any = !context.channels.empty(); });
    return any;
}

bool RsServerProxy::DeviceHasStreams(const boost::uuids::uuid& deviceId) const
{
    // The message holds the device id as raw bytes. The length is given explicitly because a uuid
    // may contain a zero byte, which would end a C string early.
    const std::string deviceBytes(reinterpret_cast<const char*>(deviceId.data), deviceId.size());
    bool streams = false;
    WithSessionContext([&](RsClientSession&, RsClientContext::SessionContext& context) {
        for (const auto& channel : context.channels) {
            const rpc::quorel::Channel& chan = channel.second.info.chan;
            if (chan.device_id() != deviceBytes) {
                continue;
            }
            // A stream counts only if its field is both present and true; one such channel settles
            // the answer.
            if ((chan.has_live_stream() && chan.live_stream()) ||
                (chan.has_playback_stream() && chan.playback_stream())) {
                streams = true;
                // Leaves only the lambda; the method itself goes on to return the flag.
                return;
            }
        }
    });
    return streams;
}

bool RsServerProxy::GetServerFlag() const
{
    bool flag = false;
    WithContext([&](RsClientSession&, RsClientContext& context) { flag = context.serverInfo.deviceFlag; });
    return flag;
}

void RsServerProxy::PtzControl(const ChannelFullId& channel, int command, int speed, bool start)
{
    // Lookup and command share one locked section, so the index sent belongs to the channel just
    // found.
    WithSessionContext([&](RsClientSession& session, RsClientContext::SessionContext& context) {
        if (const ChannelContext* found = FindChannel(context, channel.first)) {
            // A negative speed is out of range like one above the maximum.
            const unsigned checkedSpeed = speed < 0 ? RsClientSession::PTZ_MAX_SPEED + 1 : static_cast<unsigned>(speed);
            session.PtzControl(static_cast<int>(found->info.chan.index()), command, checkedSpeed, start);
        }
    });
}

void RsServerProxy::PtzCruise(const ChannelFullId& channel, unsigned cruiseIndex, bool start)
{
    WithSessionContext([&](RsClientSession& session, RsClientContext::SessionContext& context) {
        if (const ChannelContext* found = FindChannel(context, channel.first)) {
            session.PtzCruise(static_cast<int>(found->info.chan.index()), cruiseIndex, start);
        }
    });
}

void RsServerProxy::PtzPreset(const ChannelFullId& channel, int command, unsigned presetIndex)
{
    WithSessionContext([&](RsClientSession& session, RsClientContext::SessionContext& context) {
        if (const ChannelContext* found = FindChannel(context, channel.first)) {
            session.PtzPreset(static_cast<int>(found->info.chan.index()), command, presetIndex);
        }
    });
}
