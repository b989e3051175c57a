#pragma once
// The client's service for live and recorded video of channels. Camera tiles
// register their video output sinks with it and ask it to play, stop and switch
// channels' streams; it keeps the per-channel stream sources in the servers'
// session contexts, attaches them to the sinks and wakes the stream manager,
// which opens and releases the recorder streams. It also holds the
// process-wide LAN flag.
//
// Every operation is called on the GUI thread; the signals are meant for
// queued connections.

#include "RSNet.h"
#include "RsClientContext.h"
#include "RsClientInterface.h"
#include "RsVideoOutputSink.h"
#include "Types.h"

#include <QObject>
#include <QSize>

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <map>
#include <string>

class RsClientStreamSource;

class RsClientStreamService : public QObject
{
    Q_OBJECT

public:
    typedef boost::shared_ptr<RsVideoOutputSink> SinkPtr;
    typedef boost::shared_ptr<RsClientInterface> ClientPtr;

    struct VideoPlayerInfo {
        ChannelInfo channel;
        QSize visibleSize{0, 0};
        bool playback = false;
        double scale = 1.0;
        // The login the sink was counted in as a viewer; a login that follows has
        // counts of its own, which this sink's removal must leave alone.
        boost::weak_ptr<RsClientContext::SessionContext> countedIn;
    };

    static const char* const LIVE_SUFFIX;
    static const char* const PLAYBACK_SUFFIX;

    explicit RsClientStreamService(const ClientPtr& client);
    ~RsClientStreamService() override;

    void AddVideoPlayer(const SinkPtr& sink, const ChannelInfo& channel);
    void RemoveVideoPlayer(const SinkPtr& sink);
    void UpdateVideoPlayer(const SinkPtr& sink, bool playback, const QSize& visibleSize, double scale);
    // address: a channel address as videoConnected delivers it. An address that
    // names no channel leaves the sink detached.
    void Play(const SinkPtr& sink, const std::string& endpoint, const std::string& address, bool playback,
              int streamType, int tileCount);
    void Stop(const SinkPtr& sink);
    void SetStreamType(const std::string& endpoint, const boost::uuids::uuid& id, bool playback, int streamType,
                       int tileCount);
    void DisableUpdates();
    void EnableUpdates();
    void SetStatisticsEnabled(bool on);
    bool IsStatisticsEnabled();
    // 0 by the servers' addresses, 1 local network, 2 wide area network; other values change nothing.
    void SetStreamingMode(int mode);
    static bool IsLanMode();
    void SetAspectRatioMode(bool on);
    // 0 main only, 1 main and sub, 2 main, sub and mobile; 0 for an absent channel.
    int GetSupportedStreams(bool playback, const std::string& endpoint, const boost::uuids::uuid& id);
    int GetStreamType(const std::string& endpoint, const boost::uuids::uuid& id, bool playback);
    bool IsAudioEnabled(const std::string& endpoint, const boost::uuids::uuid& id);
    bool IsAudioSupported(const ChannelInfo& channel);
    void SetAudioEnabled(const std::string& endpoint, const boost::uuids::uuid& id, bool on);
    // The sink's source plays sound (or not); every other source is silent.
    void SetAudio(const SinkPtr& sink, bool on);
    bool SetFisheyeMode(const ChannelFullId& id, int mode);
    // The values go on as they are: the position as fractions of the tile, the wheel's delta.
    void FisheyeControl(const ChannelFullId& id, int command, float value1, float value2, float value3);
    void UpdateFisheyeMode(const std::string& endpoint, const boost::uuids::uuid& id);
    bool RegisterChannelViewer(const std::string& endpoint, const boost::uuids::uuid& id, std::string& live,
                               std::string& playback, ChannelInfo& channel,
                               RsClientInterface::SessionContextPtr* countedIn = nullptr);
    void ResetZoomIfShared(const SinkPtr& sink);
    // The automatic stream choice by the number of tiles; -1 for a negative count.
    static int AutoStreamType(int tileCount);
    // The requested type (or the automatic one), capped by the kind's capabilities.
    static int ChooseStreamType(int requested, int tileCount, bool hasSub, bool hasMobile);
    // "tcp://<uuid>/live" and "tcp://<uuid>/playback".
    static std::string MakeChannelAddress(const boost::uuids::uuid& id, bool playback);

    // What is registered, for inspection.
    std::map<SinkPtr, VideoPlayerInfo, boost::owner_less<SinkPtr>> GetVideoPlayers();

signals:
    void videoConnected(ChannelInfo data, std::string live, std::string playback);
    void videoDisconnected(ChannelInfo channel);

private:
    typedef boost::shared_ptr<RsClientStreamSource> SourcePtr;

    // Runs job(sessionContext) on the endpoint's server while it is logged in;
    // false when it did not run.
    template <typename Job>
    bool RunOnServer(const std::string& endpoint, Job&& job);
    SourcePtr FindOrCreateSource(const std::string& endpoint, const std::string& address, bool playback,
                                 int streamType, int tileCount);
    static SourcePtr CreateSource(const std::string& endpoint, bool playback, RSNetConnHandle connection,
                                  const RsClientContext::SessionContext& sessionContext,
                                  const ChannelContext& channel, int streamType, bool udp);

    boost::mutex m_mutex;
    ClientPtr m_client;
    bool m_statisticsEnabled;
    std::map<SinkPtr, VideoPlayerInfo, boost::owner_less<SinkPtr>> m_videoPlayers;

    static std::atomic<bool> m_lanMode;
};
