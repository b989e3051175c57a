#pragma once
// The player stream of one channel's recordings on one recorder. It neither
// starts nor stops record plays: it registers with the playback manager for its
// whole life, and the manager opens, restarts and closes its record play, sets
// its player's play mode and keeps its small state (seeking, failed, device
// busy, last request id) up to date.

#include "RsNetStream.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/uuid/uuid.hpp>

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

class RsNetPlaybackStreamSource : public RsNetStream
{
public:
    static constexpr uint64_t NO_REQUEST_ID = ~uint64_t(0);

    RsNetPlaybackStreamSource(const std::string& endpoint, RSNetConnHandle connection, int channel, int streamType,
                              bool audio, int speedControlKind);
    ~RsNetPlaybackStreamSource() override;

    const boost::uuids::uuid& GetId() const { return m_id; }
    std::string GetName() const override { return m_name; }
    // True until the first seek has started, and after a start the recorder did not
    // answer in time until a picture of a later start is on show: the player's picture
    // is of another time.
    bool IsWaiting() const override;
    // Also once the recorder said the record play holds nothing before a picture of it
    // came: what the player still shows is of the time before the play, not of the time
    // asked (past the recorder's clock, after the line's last record).
    bool HidesPicture() const override;
    // The player lacks data: ask the recorder for more.
    void Attach() override;

    // The speed-control value is not used; a request id of all ones keeps the stored one.
    void SetPlayMode(int playMode, int speedControl, uint64_t requestId);
    void PlayNextFrame();
    uint64_t GetRequestId() const;
    // flag 1: the record play has run out and the player holds none of its pictures; flag 2: not ready or waiting; flag 3:
    // waiting for the first frame; flag 4: device busy. Not-a-date-time while the picture is hidden.
    boost::posix_time::ptime GetPlaybackState(bool& ranOut, bool& notReady, bool& waitingFirstFrame,
                                              bool& deviceBusy, uint64_t& requestId) const;
    // The picture on show in the player, also while a start given up hides it.
    boost::posix_time::ptime GetTimestampLocked() const;
    bool IsSeekRequestFinished() const;

    void SetStartSeekingState(const QString& dbgFrom);
    void SetSuccessState(const QString& dbgFrom);
    void SetFailState(const QString& dbgFrom);
    void SetStartReposingState(const QString& dbgFrom);
    void SetNotReady(bool value, const QString& dbgFrom);
    void SetDeviceBusy(bool value, const QString& dbgFrom);
    void SetSeekStarted(bool value, const QString& dbgFrom);
    void SetSeekFinished(bool value, const QString& dbgFrom);
    // The recorder has sent all its record play holds, up to the end of the day
    // asked for: no more pictures come until the record play starts again.
    void SetRanOut(bool value, const QString& dbgFrom);
    // The recorder did not answer the start of the record play in time.
    void SetStartGivenUp(const QString& dbgFrom);
    // A new record play begins, the player's queue emptied: the pictures taken from now
    // on are its own.
    void SetPlayBegun() { m_takenAtPlayStart = GetTakenPictureCount(); }
    // The pictures the player had taken when the current record play began.
    uint64_t GetTakenAtPlayStart() const { return m_takenAtPlayStart; }
    // Whether the player has taken a picture of the current record play (queued or shown).
    bool HasTakenPictureOfPlay() const { return GetTakenPictureCount() != m_takenAtPlayStart; }
    bool IsNotReady() const { return m_notReady != 0; }
    bool IsDeviceBusy() const { return m_deviceBusy != 0; }
    bool IsSeekStarted() const { return m_seekStarted != 0; }
    bool IsSeekFinished() const { return m_seekFinished != 0; }
    bool HasRunOut() const { return m_ranOut != 0; }

    std::string GetAddress() const { return m_address; }
    int GetStreamType() const { return m_streamType; }
    int GetSpeedControlKind() const { return m_speedControlKind; }
    int GetChannel() const { return m_channel; }

    // The player's parameter for a play mode: x2 1000; x4 to x32 1000 on a local
    // network, else 2000, 4000, 8000, 16000; 0 for any other mode.
    static int PlayModeParam(int playMode, bool lan);
    static const char* StreamModeText(int streamMode);
    // "<endpoint>:PLAYBACK:TCP:CH<nn>".
    static std::string MakeName(const std::string& endpoint, int channel);

private:
    const int m_channel;
    const boost::uuids::uuid m_id;
    const std::string m_name;
    const std::string m_address;
    mutable boost::recursive_mutex m_mutex;
    uint64_t m_requestId = NO_REQUEST_ID;
    std::atomic<uint32_t> m_notReady{0};
    std::atomic<uint32_t> m_deviceBusy{0};
    std::atomic<uint32_t> m_seekStarted{0};
    std::atomic<uint32_t> m_seekFinished{0};
    std::atomic<uint32_t> m_ranOut{0};
    // The pictures the player had taken when a start was last given up; kNoneGivenUp
    // while none was.
    static constexpr uint64_t kNoneGivenUp = ~uint64_t(0);
    std::atomic<uint64_t> m_takenAtGiveUp{kNoneGivenUp};
    // The pictures the player had taken when the current record play began.
    std::atomic<uint64_t> m_takenAtPlayStart{0};
    const int m_streamType;
    const int m_speedControlKind;
};
