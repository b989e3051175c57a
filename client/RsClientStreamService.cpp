/*
 * Connects video sinks to stream sources that are shared per channel, kind (live or playback) and
 * stream type, and kept in the server's session context. AddVideoPlayer must count a viewer in
 * first, since Play makes no source for a channel without viewers; Play and SetStreamType then
 * choose a type, find or create the source in its slot and attach it. RemoveVideoPlayer detaches
 * the sink and takes its viewer off. Nothing is opened here: the client is asked for a stream
 * update instead. m_mutex guards the table of sinks and the statistics flag, while channel data is
 * reached inside callbacks run on a session context.
 */
#include "RsClientStreamService.h"

#include "Logging.h"
#include "RsClientSession.h"
#include "RsClientStreamSource.h"
#include "RsNetStream.h"
#include "Uri.h"

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <vector>

// Shared by all service objects and true until SetStreamingMode says otherwise, so the automatic
// choice starts with the LAN limits.
std::atomic<bool> RsClientStreamService::m_lanMode{true};
const char* const RsClientStreamService::LIVE_SUFFIX = "/live";
const char* const RsClientStreamService::PLAYBACK_SUFFIX = "/playback";

namespace {

typedef boost::lock_guard<boost::mutex> Lock;
typedef RsClientInterface::SessionContextPtr SessionContextPtr;

// Byte of the device information that recorded streams are made with.
constexpr std::size_t kPlaybackDeviceByte = 282;

// The pointer leads into the context's own channel map, so callers use it only inside the callback
// that gave them the context. Null means the server has no such channel.
ChannelContext* FindChannel(const SessionContextPtr& sessionContext, const boost::uuids::uuid& id)
{
    auto it = sessionContext->channels.find(id);
    return it == sessionContext->channels.end() ? nullptr : &it->second;
}

StreamInfo& StreamRecord(ChannelContext& channel, bool playback)
{
    return playback ? channel.playback : channel.live;
}

// Every source of every channel of a server, live and playback.
template <typename Visit>
void ForEachSource(const SessionContextPtr& sessionContext, Visit&& visit)
{
    for (auto& entry : sessionContext->channels) {
        for (StreamInfo* record : {&entry.second.live, &entry.second.playback}) {
            // A slot stays empty until a player asks for its stream type, hence the null check.
            // The visitor may change a source but must not remove channels while these loops stand
            // on them.
            for (const auto& source : record->sources) {
                if (source) {
                    visit(entry.second, *source);
                }
            }
        }
    }
}

}  // namespace

RsClientStreamService::RsClientStreamService(const ClientPtr& client)
    : m_client(client)
    , m_statisticsEnabled(false)
{
    // Queued connections copy signal arguments through Qt's meta-type system, so the types carried
    // by videoConnected and videoDisconnected are registered by name before anyone connects.
    qRegisterMetaType<ChannelInfo>("ChannelInfo");
    qRegisterMetaType<std::string>("std::string");
}

RsClientStreamService::~RsClientStreamService()
{
    Lock lock(m_mutex);
    m_videoPlayers.clear();
    m_client.reset();
}

template <typename Job>
bool RsClientStreamService::RunOnServer(const std::string& endpoint, Job&& job)
{
    // The callback captures locals by reference and the flag is read right after the call, so this
    // relies on ExecuteInContext finishing the callback before it returns. If the callback is not
    // run, callers keep the defaults they set beforehand.
    bool ran = false;
    m_client->ExecuteInContext(endpoint, [&](SessionContextPtr sessionContext) {
        ran = true;
        job(sessionContext);
    });
    return ran;
}

std::string RsClientStreamService::MakeChannelAddress(const boost::uuids::uuid& id, bool playback)
{
    return "tcp://" + boost::uuids::to_string(id) + (playback ? PLAYBACK_SUFFIX : LIVE_SUFFIX);
}

int RsClientStreamService::AutoStreamType(int tileCount)
{
    if (tileCount < 0) {
        return STREAM_AUTO;
    }
    // Read once, so both limits belong to the same mode. On a LAN up to 4 tiles get main, 5 to 16
    // sub and 17 mobile; otherwise 1 tile gets main, 2 to 9 sub and 10 mobile.
    const bool lan = m_lanMode;
    if (tileCount <= (lan ? 4 : 1)) {
        return STREAM_MAIN;
    }
    if (tileCount <= (lan ? 16 : 9)) {
        return STREAM_SUB;
    }
    return STREAM_MOBILE;
}

int RsClientStreamService::ChooseStreamType(int requested, int tileCount, bool hasSub, bool hasMobile)
{
    int chosen = requested;
    if (chosen == STREAM_AUTO && tileCount >= 0) {
        chosen = AutoStreamType(tileCount);
    }
    const int supported = hasMobile ? STREAM_MOBILE : hasSub ? STREAM_SUB : STREAM_MAIN;
    // Types rise from main (0) through sub (1) to mobile (2), so the smaller number keeps the wish
    // within the capability. Nine tiles on a LAN ask for sub; a channel with neither sub nor
    // mobile has a cap of 0 and gets main.
    const int finalStreamType = std::min(chosen, supported);
    // STREAM_AUTO lies below the real types and passes through the minimum unchanged. Callers must
    // not combine it with a negative tile count, because the result selects a slot among the
    // channel's sources.
    LOG_ASSERT(finalStreamType != STREAM_AUTO);
    return finalStreamType;
}

// Each successful call adds one viewer, also for a repeated request; the matching decrement is in
// RemoveVideoPlayer. For an unknown channel or a server that is not logged in it returns false and
// leaves the output arguments as they were.
bool RsClientStreamService::RegisterChannelViewer(const std::string& endpoint, const boost::uuids::uuid& id,
                                                  std::string& live, std::string& playback, ChannelInfo& channel,
                                                  SessionContextPtr* countedIn)
{
    bool found = false;
    RunOnServer(endpoint, [&](const SessionContextPtr& sessionContext) {
        ChannelContext* context = FindChannel(sessionContext, id);
        if (context == nullptr) {
            return;
        }
        found = true;
        // The first viewer writes both addresses; later ones find the count above zero and receive
        // the same strings.
        if (context->viewers++ == 0) {
            context->live.streamAddress = MakeChannelAddress(id, false);
            context->playback.streamAddress = MakeChannelAddress(id, true);
        }
        live = context->live.streamAddress;
        playback = context->playback.streamAddress;
        channel = context->info;
        if (countedIn) {
            *countedIn = sessionContext;
        }
    });
    return found;
}

// A null sink is still counted and announced but gets no table entry. A sink whose channel could
// not be registered gets an entry with an empty countedIn, so its removal lowers no count.
void RsClientStreamService::AddVideoPlayer(const SinkPtr& sink, const ChannelInfo& channel)
{
    std::string live;
    std::string playback;
    ChannelInfo found;
    SessionContextPtr countedIn;
    const bool registered = RegisterChannelViewer(channel.endpoint, channel.id, live, playback, found, &countedIn);
    if (sink) {
        Lock lock(m_mutex);
        VideoPlayerInfo& info = m_videoPlayers[sink];
        // Adding a sink again starts from defaults: size, scale and playback flag of its earlier
        // registration do not carry over.
        info = VideoPlayerInfo();
        info.channel = channel;
        info.countedIn = countedIn;
    }
    // Emitted with the lock released, since a directly connected slot might call Play, which takes
    // the same non-recursive mutex.
    if (registered) {
        emit videoConnected(found, live, playback);
    }
}

void RsClientStreamService::RemoveVideoPlayer(const SinkPtr& sink)
{
    if (!sink) {
        Logger::Log(LOG_WARN, LOG_CLASS, "RemoveVideoPlayer without a sink");
        return;
    }
    ChannelInfo channel;
    SessionContextPtr countedIn;
    {
        Lock lock(m_mutex);
        sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
        auto it = m_videoPlayers.find(sink);
        LOG_ASSERT(it != m_videoPlayers.end());
        channel = it->second.channel;
        // Null once that login's context is gone. While this pointer holds the context, a newer
        // one cannot occupy its address, so the comparison below cannot confuse two logins.
        countedIn = it->second.countedIn.lock();
        m_videoPlayers.erase(it);
    }
    bool last = false;
    RunOnServer(channel.endpoint, [&](const SessionContextPtr& sessionContext) {
        // A sink counted in an earlier login (or in none) is no viewer of this one:
        // taking it off here would end the stream of the tiles that are.
        ChannelContext* context = sessionContext == countedIn ? FindChannel(sessionContext, channel.id) : nullptr;
        if (context == nullptr) {
            return;
        }
        if (context->viewers > 0) {
            --context->viewers;
        }
        // With two tiles on one channel, the first removal leaves one viewer and stays quiet; the
        // second reaches zero and leads to videoDisconnected.
        last = context->viewers == 0;
    });
    if (last) {
        emit videoDisconnected(channel);
    }
    // Requested even when no count changed, because the sink has been detached and its former
    // source may have nobody watching.
    m_client->RequestStreamUpdate();
}

void RsClientStreamService::UpdateVideoPlayer(const SinkPtr& sink, bool playback, const QSize& visibleSize,
                                              double scale)
{
    Lock lock(m_mutex);
    // A missing entry is created here with a default channel, so AddVideoPlayer has to come first
    // for the entry to name the right one.
    VideoPlayerInfo& info = m_videoPlayers[sink];
    info.playback = playback;
    info.visibleSize = visibleSize;
    info.scale = scale;
}

RsClientStreamService::SourcePtr RsClientStreamService::CreateSource(
    const std::string& endpoint, bool playback, RSNetConnHandle connection,
    const RsClientContext::SessionContext& sessionContext, const ChannelContext& channel, int streamType, bool udp)
{
    // Only playback reads this byte, so deviceInfo must reach past index 282 for recorded streams;
    // live sources get -1.
    const int deviceByte = playback ? sessionContext.deviceInfo[kPlaybackDeviceByte] : -1;
    return boost::make_shared<RsClientStreamSource>(endpoint, playback, connection,
                                                    static_cast<int>(channel.info.chan.index()), streamType, udp,
                                                    channel.audioOn, deviceByte);
}

// Play holds m_mutex during this call, so nothing in here may lock it. The result is null for an
// address without a valid id, a server without session or context, an unknown channel and a
// channel nobody is counted in for.
RsClientStreamService::SourcePtr RsClientStreamService::FindOrCreateSource(const std::string& endpoint,
                                                                           const std::string& address, bool playback,
                                                                           int streamType, int tileCount)
{
    const Uri uri(address);
    boost::uuids::uuid id;
    try {
        id = boost::lexical_cast<boost::uuids::uuid>(uri.GetHost());
    } catch (const boost::bad_lexical_cast&) {
        // Only addresses from videoConnected are expected here; anything else
        // names no channel.
        Logger::Log(LOG_WARN, LOG_CLASS, "Play: %s names no channel", address);
        return SourcePtr();
    }
    SourcePtr source;
    // Fetched directly and not through RunOnServer, because a new source also needs the session's
    // connection handle.
    const boost::shared_ptr<RsClientSession> session = m_client->GetSession(endpoint);
    const boost::shared_ptr<RsClientContext> context = session ? session->GetContext() : nullptr;
    if (context) {
        const bool udp = playback && uri.GetScheme() == "udp";
        context->RunInSession([&](const SessionContextPtr& sessionContext) {
            ChannelContext* channel = FindChannel(sessionContext, id);
            if (channel == nullptr || channel->viewers == 0) {
                return;
            }
            const int chosen = playback
                                   ? ChooseStreamType(streamType, tileCount, channel->playbackSub,
                                                      channel->playbackMobile)
                                   : ChooseStreamType(streamType, tileCount, channel->liveSub, channel->liveMobile);
            // Only the playback choice is recorded here; the live one is written by SetStreamType.
            if (playback) {
                channel->playbackStreamType = chosen;
            }
            // A reference to the slot itself: filling it lets the next player of the same kind and
            // type share this source instead of creating another.
            SourcePtr& slot = StreamRecord(*channel, playback).sources[chosen];
            if (!slot) {
                slot = CreateSource(endpoint, playback, session->GetConnection(), *sessionContext, *channel, chosen,
                                    udp);
            }
            source = slot;
        });
    }
    m_client->RequestStreamUpdate();
    return source;
}

void RsClientStreamService::Play(const SinkPtr& sink, const std::string& endpoint, const std::string& address,
                                 bool playback, int streamType, int tileCount)
{
    {
        Lock lock(m_mutex);
        const SourcePtr source = FindOrCreateSource(endpoint, address, playback, streamType, tileCount);
        if (source) {
            // A new source has missed earlier SetStatisticsEnabled calls. As the flag is read
            // under m_mutex after the source is in its slot, a later change of the flag finds the
            // source there.
            source->SetStats(m_statisticsEnabled);
        }
        // Detaching comes first whatever the lookup gave, so a failed Play does not leave the
        // previous channel's picture attached.
        sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
        if (source) {
            sink->SetVideoSource(source);
        }
    }
    m_client->NotifyPlaybackResync();
    m_client->RequestStreamUpdate();
}

// The table entry and the viewer count stay, so the sink can play again without another
// AddVideoPlayer.
void RsClientStreamService::Stop(const SinkPtr& sink)
{
    {
        Lock lock(m_mutex);
        sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
    }
    m_client->RequestStreamUpdate();
}

void RsClientStreamService::SetStreamType(const std::string& endpoint, const boost::uuids::uuid& id, bool playback,
                                          int streamType, int tileCount)
{
    std::vector<std::pair<SinkPtr, VideoPlayerInfo>> players;
    {
        Lock lock(m_mutex);
        // Matching entries are copied so that m_mutex is free before the session is entered; the
        // copies also keep the sinks alive until the switch is done.
        for (const auto& entry : m_videoPlayers) {
            if (entry.first && entry.second.channel.Equals(endpoint, id) && entry.second.playback == playback) {
                players.push_back(entry);
            }
        }
    }
    const boost::shared_ptr<RsClientSession> session = m_client->GetSession(endpoint);
    const boost::shared_ptr<RsClientContext> context = session ? session->GetContext() : nullptr;
    if (!context) {
        return;
    }
    context->RunInSession([&](const SessionContextPtr& sessionContext) {
        ChannelContext* channel = FindChannel(sessionContext, id);
        if (channel == nullptr) {
            return;
        }
        Lock lock(m_mutex);
        for (const auto& player : players) {
            // The inputs do not differ between players, so all of them get the same type. It is
            // recorded as soon as one matching player is registered, even a stopped one; without
            // any, the recorded type stays.
            const int chosen = playback
                                   ? ChooseStreamType(streamType, tileCount, channel->playbackSub,
                                                      channel->playbackMobile)
                                   : ChooseStreamType(streamType, tileCount, channel->liveSub, channel->liveMobile);
            (playback ? channel->playbackStreamType : channel->liveStreamType) = chosen;
            if (!player.first->GetVideoSource()) {
                // A stopped player (a tile nobody sees) stays stopped; its next play
                // asks for the type itself.
                continue;
            }
            SourcePtr& slot = StreamRecord(*channel, playback).sources[chosen];
            if (!slot) {
                slot = CreateSource(endpoint, playback, session->GetConnection(), *sessionContext, *channel, chosen,
                                    false);
            }
            // A player already on the chosen source is left attached, so asking for the current
            // type does not interrupt it. The cast brings both pointers to the same base class
            // before they are compared.
            if (player.first->GetVideoSource().get() != static_cast<VideoStreamSource*>(slot.get())) {
                player.first->SetVideoSource(RsVideoOutputSink::SourcePtr());
                player.first->SetVideoSource(slot);
            }
        }
    });
    m_client->RequestStreamUpdate();
}

void RsClientStreamService::DisableUpdates()
{
    m_client->DisableStreamUpdates();
}

void RsClientStreamService::EnableUpdates()
{
    m_client->EnableStreamUpdates();
}

void RsClientStreamService::SetStatisticsEnabled(bool on)
{
    {
        Lock lock(m_mutex);
        // Stored before the existing sources are told: a Play that follows reads the flag, and the
        // walk below reaches sources already in their slots.
        m_statisticsEnabled = on;
    }
    m_client->ForEachContext([on](SessionContextPtr sessionContext) {
        ForEachSource(sessionContext, [on](ChannelContext&, RsClientStreamSource& source) { source.SetStats(on); });
    });
}

bool RsClientStreamService::IsStatisticsEnabled()
{
    Lock lock(m_mutex);
    return m_statisticsEnabled;
}

void RsClientStreamService::SetStreamingMode(int mode)
{
    switch (mode) {
    case 0:
        // Evaluated at this moment only; servers connected later do not change the mode until it
        // is set to 0 again.
        m_lanMode = !m_client->IsRemoteConnection();
        break;
    case 1:
        m_lanMode = true;
        break;
    case 2:
        m_lanMode = false;
        break;
    default:
        break;
    }
}

bool RsClientStreamService::IsLanMode()
{
    return m_lanMode;
}

void RsClientStreamService::SetAspectRatioMode(bool on)
{
    // Must precede the loop, because the sources are told to look again without being given the
    // new value.
    RsNetStream::SetKeepAspectRatio(on);
    m_client->ForEachContext([](SessionContextPtr sessionContext) {
        ForEachSource(sessionContext, [](ChannelContext&, RsClientStreamSource& source) {
            source.SetAspectRatio("RsClientStreamService::SetAspectRatio");
        });
    });
}

int RsClientStreamService::GetSupportedStreams(bool playback, const std::string& endpoint,
                                               const boost::uuids::uuid& id)
{
    // An absent channel or login thus looks like a channel with main only. The rest follows the
    // cap in ChooseStreamType.
    int supported = STREAM_MAIN;
    RunOnServer(endpoint, [&](const SessionContextPtr& sessionContext) {
        if (const ChannelContext* channel = FindChannel(sessionContext, id)) {
            const bool sub = playback ? channel->playbackSub : channel->liveSub;
            const bool mobile = playback ? channel->playbackMobile : channel->liveMobile;
            supported = mobile ? STREAM_MOBILE : sub ? STREAM_SUB : STREAM_MAIN;
        }
    });
    return supported;
}

int RsClientStreamService::GetStreamType(const std::string& endpoint, const boost::uuids::uuid& id, bool playback)
{
    // STREAM_AUTO is the answer without a channel or login; otherwise it is the type last recorded
    // for the channel, which a live Play does not update.
    int type = STREAM_AUTO;
    RunOnServer(endpoint, [&](const SessionContextPtr& sessionContext) {
        if (const ChannelContext* channel = FindChannel(sessionContext, id)) {
            type = playback ? channel->playbackStreamType : channel->liveStreamType;
        }
    });
    return type;
}

bool RsClientStreamService::IsAudioEnabled(const std::string& endpoint, const boost::uuids::uuid& id)
{
    bool on = false;
    RunOnServer(endpoint, [&](const SessionContextPtr& sessionContext) {
        if (const ChannelContext* channel = FindChannel(sessionContext, id)) {
            on = channel->audioOn;
        }
    });
    return on;
}

bool RsClientStreamService::IsAudioSupported(const ChannelInfo&)
{
    return true;
}

// Changes just the flag that CreateSource hands to new sources; existing ones keep their sound
// until SetAudio is called.
void RsClientStreamService::SetAudioEnabled(const std::string& endpoint, const boost::uuids::uuid& id, bool on)
{
    RunOnServer(endpoint, [&](const SessionContextPtr& sessionContext) {
        if (ChannelContext* channel = FindChannel(sessionContext, id)) {
            channel->audioOn = on;
        }
    });
}

void RsClientStreamService::SetAudio(const SinkPtr& sink, bool on)
{
    sink->SetAudio(on);
    // Only compared, never dereferenced. A sink without a source gives null, which matches
    // nothing, so every source is silenced.
    const VideoStreamSource* const own = sink->GetVideoSource().get();
    m_client->ForEachContext([own](SessionContextPtr sessionContext) {
        ForEachSource(sessionContext, [own](ChannelContext&, RsClientStreamSource& source) {
            if (static_cast<const VideoStreamSource*>(&source) != own) {
                source.SetAudio(false);
            }
        });
        for (auto& entry : sessionContext->channels) {
            // Cleared for the sink's own channel as well, so any source created afterwards is made
            // with sound off unless SetAudioEnabled raises the flag again.
            entry.second.audioOn = false;
        }
    });
}

bool RsClientStreamService::SetFisheyeMode(const ChannelFullId& id, int mode)
{
    bool found = false;
    RunOnServer(id.second, [&](const SessionContextPtr& sessionContext) {
        if (ChannelContext* channel = FindChannel(sessionContext, id.first)) {
            // True means the channel exists, even when it has no live source to take the mode.
            // Playback sources are not touched.
            found = true;
            for (const auto& source : channel->live.sources) {
                if (source) {
                    source->SetFisheyeMode(mode);
                }
            }
        }
    });
    return found;
}

// Reaches the channel's live sources of all stream types. Their results are dropped, so the caller
// does not learn of an absent channel or a refused command.
void RsClientStreamService::FisheyeControl(const ChannelFullId& id, int command, float value1, float value2,
                                           float value3)
{
    RunOnServer(id.second, [&](const SessionContextPtr& sessionContext) {
        if (ChannelContext* channel = FindChannel(sessionContext, id.first)) {
            for (const auto& source : channel->live.sources) {
                if (source) {
                    source->FisheyeControl(command, value1, value2, value3);
                }
            }
        }
    });
}

void RsClientStreamService::UpdateFisheyeMode(const std::string& endpoint, const boost::uuids::uuid& id)
{
    RunOnServer(endpoint, [&](const SessionContextPtr& sessionContext) {
        if (ChannelContext* channel = FindChannel(sessionContext, id)) {
            for (const auto& source : channel->live.sources) {
                if (source) {
                    source->UpdateFisheyeMode();
                }
            }
        }
    });
}

void RsClientStreamService::ResetZoomIfShared(const SinkPtr& sink)
{
    std::vector<SinkPtr> sharing;
    {
        Lock lock(m_mutex);
        const RsVideoOutputSink::SourcePtr shown = sink->GetVideoSource();
        // Stopped sinks all have a null source; without this return they would count as sharing
        // one.
        if (!shown) {
            return;
        }
        for (const auto& entry : m_videoPlayers) {
            if (entry.first && entry.first != sink && entry.first->GetVideoSource() == shown) {
                sharing.push_back(entry.first);
            }
        }
    }
    // Notified after the lock is released, so a sink's handler may call back into the service. The
    // collected pointers keep the sinks alive meanwhile.
    for (const SinkPtr& other : sharing) {
        other->NotifyResetZoom();
    }
}

std::map<RsClientStreamService::SinkPtr, RsClientStreamService::VideoPlayerInfo,
         boost::owner_less<RsClientStreamService::SinkPtr>>
RsClientStreamService::GetVideoPlayers()
{
    // The copy can be walked without the lock, and it keeps its sinks alive even if they are
    // removed meanwhile.
    Lock lock(m_mutex);
    return m_videoPlayers;
}
