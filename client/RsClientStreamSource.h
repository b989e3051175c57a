#pragma once
// The per-channel, per-kind source object kept in a channel's live or playback
// slot: it owns one player stream and forwards every request to it under one
// lock, so the GUI thread and the client's workers never meet inside a player
// stream's window and zoom state. The stream is taken out (ReleaseStream) to
// be destroyed outside this lock.

#include "RSNet.h"
#include "RSPlay.h"
#include "StreamSourceInterface.h"
#include "Types.h"
#include "VideoStreamSource.h"

#include <QString>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

class RsNetStream;
class RsNetLiveStreamSource;
class RsNetPlaybackStreamSource;

class RsClientStreamSource : public VideoStreamSource
{
public:
    typedef boost::shared_ptr<StreamSourceInterface> StreamPtr;
    typedef RSPlayDrawCallback DrawCallback;

    // With the playback flag the source carries a channel's recordings; the device
    // byte is then the recorder's speed-control kind. The UDP flag is not used:
    // live streams always travel over TCP.
    RsClientStreamSource(const std::string& endpoint, bool playback, RSNetConnHandle connection, int channel,
                         int streamType, bool udp, bool audio, int deviceByte);
    // A source over a stream made elsewhere (tests, later stream kinds).
    explicit RsClientStreamSource(const StreamPtr& stream);
    virtual ~RsClientStreamSource();
    RsClientStreamSource(const RsClientStreamSource&) = delete;
    RsClientStreamSource& operator=(const RsClientStreamSource&) = delete;

    std::pair<double, double> GetStreamStats() override;
    std::string GetName() override;
    void SetStats(bool on) override;

    void AddSink(RsWindow window, DrawCallback callback, void* user, const QString& dbgFrom);
    void RemoveSink(RsWindow window, const QString& dbgFrom);
    void SetAudio(bool on);
    bool IsAudioEnabled();
    std::pair<int, int> GetPictureSize();
    boost::posix_time::ptime GetTimestamp();
    // flags: four playback flags; value: a 64-bit value of the playback state (for
    // a recorded stream the id of the request that set its play mode).
    void GetPlaybackState(boost::posix_time::ptime& time, bool flags[4], int64_t& value);
    int GetStreamIndex();
    void SetStreamIndex(int streamType);
    // The shown picture's time in ms since 1970-01-01 UTC; 0 when nothing was
    // captured or the picture has no time.
    int64_t CaptureImage(const std::string& filename);
    void SetZoom(RsWindow window, int left, int top, int right, int bottom);
    void ResetZoom();
    void SetAspectRatio(const QString& dbgFrom);
    void SetFisheyeMode(int mode);
    bool HasFisheyeMode();
    bool FisheyeControl(int command, float value1, float value2, float value3);
    bool UpdateFisheyeMode();
    bool Refresh();
    bool IsWaitingFirstPicture();
    // Opens the stream once; a live stream whose preview the recorder refused is
    // asked for again, as RsNetLiveStreamSource::PrepareOpen chooses from smallest
    // and told. False while such a refused preview is still to be asked for.
    bool Open(int smallest = STREAM_MOBILE, bool told = true);
    // Moves the stream out to the caller; empty when there is none any more.
    StreamPtr ReleaseStream();

    // Whether the held stream is live; false without a stream.
    bool IsLive();
    // The held player stream; empty after ReleaseStream. A caller that keeps it
    // keeps the player (and a live preview) running.
    boost::shared_ptr<RsNetStream> GetPlayerStream();

    // (time - 1970-01-01 UTC) in milliseconds; 0 for a time that is not valid.
    static int64_t ToMilliseconds(const boost::posix_time::ptime& time);

private:
    StreamPtr ReleaseLocked();

    boost::mutex m_mutex;
    // Held by a live stream's open while it waits for the recorder's answer,
    // before m_mutex and without it; never taken on the GUI thread.
    boost::mutex m_openMutex;
    StreamPtr m_stream;
    // The held stream as what it is; both null without a stream.
    RsNetStream* m_net;
    RsNetLiveStreamSource* m_live;
    RsNetPlaybackStreamSource* m_playback;
    int m_fisheyeMode;
    // The windows registered with the held stream through this source. A stream let
    // go of may live on with another owner: what was registered through here leaves
    // it then, as its sinks can no longer reach it to leave by themselves.
    std::set<RsWindow> m_windows;
};
