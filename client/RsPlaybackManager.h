#pragma once
// The one process-wide owner of the recorder side of playback. Every playback
// source registers here for its whole life; for each the manager keeps a record
// holding the source's record play: its parameter record, its handle and the
// lock around every network-library call on it. The playback service's update
// thread hands one playback state to all sources at once, so that channels
// played together get the same second, play mode and request id in one cycle.

#include "RSNet.h"
#include "SdkDateTime.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/uuid/uuid.hpp>

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class RsNetPlaybackProxy;
class RsNetPlaybackStreamSource;
class RsClientSession;

// Microseconds since 1970-01-01 00:00:00 as a date-time; no time-zone conversion.
boost::posix_time::ptime MicrosecondsToPtime(uint64_t microseconds);

class RsPlaybackManager : private boost::noncopyable
{
public:
    // The wait after the first data request that brought nothing, and the most
    // a wait grows to.
    static constexpr int REQUEST_BACKOFF_FIRST_MS = 100;
    static constexpr int REQUEST_BACKOFF_LIMIT_MS = 5000;
    // The least time between a record play's start the recorder left unanswered and
    // the next, while playback runs.
    static constexpr int START_AGAIN_MS = 3000;
    // A record play asked again beside tiles that play begins at the first whole second
    // their pictures reach this long from then, at 1x: its pictures are in by then.
    static constexpr int JOIN_LEAD_MS = 1000;
    // How long record plays asked again together wait for each one's first picture
    // before their players start.
    static constexpr int FIRST_PICTURES_MS = 2000;
    class PlaybackSource : private boost::noncopyable
    {
    public:
        explicit PlaybackSource(RsNetPlaybackStreamSource* source);
        ~PlaybackSource();

        bool IsDetached() const { return m_detached != 0; }
        bool IsBusy() const { return m_busy != 0; }
        // Brings the record play to the requested second and the player to the
        // mode; true when the manager must send the request again. A request that
        // is no seek (a pause, a new speed) asks for no second: the pictures go on
        // from where they stand. Without a second asked for (`placed` false: the
        // timeline has no cursor yet, or no more), no record play is opened or moved;
        // one already open only takes the mode. A record whose last start went unanswered
        // is begun by a seek, a reload or a fast or slow mode only: else it is left to
        // PlayGivenUpAgain. `startPlayer` false leaves the player of a record play begun
        // stopped, its pictures queued, for ShowPlayedAgain to start.
        bool Play(const SdkDateTime& begin, bool reload, uint64_t requestId, int playMode, bool trickRepeat,
                  bool seek, bool placed = true, bool startPlayer = true);
        // Whether request `requestId` is new to this source while its player shows a
        // picture of the open record play at another second than `asked`: playback has
        // gone on from where the record play began.
        bool HasLeft(const SdkDateTime& asked, uint64_t requestId) const;
        // Whether the open record play began at a fast or slow mode.
        bool BeganAtSpeed() const;
        // Whether its last start went unanswered START_AGAIN_MS or more ago.
        bool IsDueAgain() const;
        // Whether its player shows a picture of its open record play, at `shown`, in
        // `playMode`: a tile that plays.
        bool ShowsItsPlay(int playMode, boost::posix_time::ptime& shown) const;
        // When IsDueAgain: begins the record play at the second, mode and request id
        // given, its player stopped; true when the recorder answered.
        bool PlayAgain(const SdkDateTime& begin, uint64_t requestId, int playMode);
        // Whether its player holds a picture of the record play begun last (queued or
        // shown), or the record play is gone.
        bool HoldsPictureOfPlay() const;
        // After PlayAgain: starts the player, or (`show` false: the round was ended
        // meanwhile) closes the record play begun and leaves the record as one whose
        // start went unanswered.
        void ShowPlayedAgain(bool show);
        // Asks for more data; while earlier requests brought nothing (the record
        // play has run out, or the recorder does not answer), the next one waits
        // twice as long as the last, up to REQUEST_BACKOFF_LIMIT_MS.
        void Request();
        // With the record's lock held once by `lock`, which the recorder's answer to
        // the start is awaited without.
        void DoSeek(boost::recursive_mutex::scoped_lock& lock);
        void DoInitPlaybackInstance(boost::recursive_mutex::scoped_lock& lock);
        void DoResetPlaybackInstance(const QString& dbgFrom);
        void Detach();
        void Suspend();
        void PlayNextFrame();
        void SetPlayMode(uint64_t requestId, int playMode);
        bool DoRsRepos();
        void DoRepos();
        bool DoControlPlaybackSpeed(int value);
        bool ControlPlaybackSpeed(int playMode);
        // The record left the list: its record play is closed now, or by the
        // Play that holds it busy when it ends.
        void Purge(const QString& dbgFrom);

        SdkDateTime GetBeginTime() const;
        int GetSpeedControl() const { return m_speedControl; }
        std::string GetAddress() const;
        RSNetRecordPlayHandle GetHandle() const;
        bool HasProxy() const;
        const RSNetRecordPlayParam& GetPlayParam() const { return m_playParam; }

    private:
        // Wrappers of the network-library calls; each under m_mutex, with its log lines. A
        // start awaits the recorder's answer without it.
        void StartRecordPlay(boost::recursive_mutex::scoped_lock& lock, const QString& dbgFrom);
        void StopRecordPlay(const QString& dbgFrom);
        void ReqRecordData(const QString& dbgFrom);
        bool ReqRecordPlayCtrol(int value, const QString& dbgFrom);
        void ReposRecordData(const QString& dbgFrom);
        void ReplayRecordData(const QString& dbgFrom);
        RsNetPlaybackProxy* Proxy() const;
        // Whether the source's player shows a picture of the open record play, at `shown`.
        // Under m_mutex.
        bool ShowsPictureOfPlay(const RsNetPlaybackStreamSource& source, boost::posix_time::ptime& shown) const;

        RsNetPlaybackStreamSource* m_playSource;
        // Data requests of the open record play that no frame has followed yet,
        // when the last was sent, and the source's frame count then; under m_mutex.
        int m_unansweredRequests = 0;
        std::chrono::steady_clock::time_point m_lastRequestAt;
        uint64_t m_packetsAtLastRequest = 0;
        std::atomic<uint32_t> m_detached{0};
        std::atomic<uint32_t> m_busy{0};
        std::atomic<uint32_t> m_closePending{0};
        // While a start awaits the recorder's answer without the lock; under m_mutex.
        bool m_starting = false;
        // The last start went unanswered, and when it was given up; under m_mutex.
        bool m_givenUp = false;
        std::chrono::steady_clock::time_point m_givenUpAt;
        RSNetRecordPlayParam m_playParam;
        mutable boost::recursive_mutex m_mutex;
        RSNetRecordPlayHandle m_rsPlaybackInstance = 0;
        int m_speedControl = 0;
        // The picture the player showed when the record play was last (re)started: the
        // pictures taken since (the source counts from then), less those it still holds,
        // are pictures of this record play it has taken out to show. Until one is shown,
        // the player still shows the picture from before the restart, whose time may come
        // round again after a run of play. Under m_mutex.
        boost::posix_time::ptime m_shownAtRestart;
        // Set by a (re)start at a fast or slow mode, cleared by one at any other; under m_mutex.
        bool m_beganAtSpeed = false;
        const RSNetConnHandle m_connection;
    };

    typedef boost::shared_ptr<PlaybackSource> PlaybackSourcePtr;

    static RsPlaybackManager& Instance();

    void AddSource(RsNetPlaybackStreamSource* that);
    void RemoveSource(RsNetPlaybackStreamSource* that);
    void RequestData(RsNetPlaybackStreamSource* that);
    // True when the request is complete, false when it is to be sent again.
    bool RequestPlayback(int nextFramesCount, uint64_t requestId, int64_t positionMs, double speed,
                         int previousStreamMode, int streamMode, bool seek, bool wan, bool reload);
    void PlayNextFrame();
    bool PlaySources(uint64_t requestId, int64_t positionMs, int playMode, bool reload, bool seek);
    // Whether any source's playback has gone on from the second asked by a new request.
    bool HasPlaybackLeft(uint64_t requestId, int64_t positionMs) const;
    // Whether any source's open record play began at a fast or slow mode.
    bool HasPlayedAtSpeed() const;
    // Between requests, while playback runs at `speed` with the cursor at positionMs: the
    // record plays whose start the recorder left unanswered begin again, each at most
    // once every START_AGAIN_MS, so that their tiles play again once it answers: beside
    // tiles that play, in step with their pictures; while none plays, at the cursor's
    // second, all shown together once the round is through. Before each record play, and
    // while one waits to join the others, the round goes on only while `goesOn` holds.
    void PlayGivenUpAgain(uint64_t requestId, int64_t positionMs, double speed,
                          const boost::function<bool()>& goesOn);
    void SuspendSources();
    void ReleaseSession(RSNetConnHandle session);
    void Update();
    void Clear();
    void SetPlayMode(uint64_t requestId, int playMode);
    int GetSourceCount() const;
    static int GetOpenHandleCount();
    // The record of a registered source; empty when it is not (or no longer) listed.
    PlaybackSourcePtr FindSource(const boost::uuids::uuid& id) const;

    // Speed and stream mode to the player's play mode. A speed of 0 or below (or
    // not a number) pauses; one below 1/16 plays at the slowest mode.
    static int SpeedToPlayMode(double speed, int streamMode);
    static int PlayModeToSpeedControl(int playMode);

private:
    RsPlaybackManager() = default;
    // The records listed now.
    std::vector<PlaybackSourcePtr> Records() const;

    mutable boost::recursive_mutex m_mutex;
    std::map<boost::uuids::uuid, PlaybackSourcePtr> m_sourceList;
    bool m_trickRepeat = false;
};
