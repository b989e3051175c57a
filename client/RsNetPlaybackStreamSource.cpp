#include "RsNetPlaybackStreamSource.h"

#include "Logging.h"
#include "RsClientStreamService.h"
#include "RsPlayPool.h"
#include "RsPlaybackManager.h"

#include <boost/uuid/random_generator.hpp>

#include <cstdio>

namespace {

boost::uuids::uuid NewId()
{
    boost::uuids::random_generator generator;
    return generator();
}

}  // namespace

RsNetPlaybackStreamSource::RsNetPlaybackStreamSource(const std::string& endpoint, RSNetConnHandle connection,
                                                     int channel, int streamType, bool audio, int speedControlKind)
    : RsNetStream(connection, audio, RsPlayPool::PLAYER_TYPE_PLAYBACK)
    , m_channel(channel)
    , m_id(NewId())
    , m_name(MakeName(endpoint, channel))
    , m_address(endpoint)
    , m_streamType(streamType)
    , m_speedControlKind(speedControlKind)
{
    RsPlaybackManager::Instance().AddSource(this);
}

RsNetPlaybackStreamSource::~RsNetPlaybackStreamSource()
{
    // The player's render thread calls back into this object (its name, its data
    // requests); those calls end before its members go, not in the base's destructor.
    SetMessageCallback(false);
    Stop(true, true);
    RsPlaybackManager::Instance().RemoveSource(this);
}

std::string RsNetPlaybackStreamSource::MakeName(const std::string& endpoint, int channel)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", channel);
    return endpoint + ":PLAYBACK:TCP:CH" + number;
}

void RsNetPlaybackStreamSource::Attach()
{
    RsPlaybackManager::Instance().RequestData(this);
}

int RsNetPlaybackStreamSource::PlayModeParam(int playMode, bool lan)
{
    switch (playMode) {
    case RSPLAY_MODE_FAST2: return 1000;
    case RSPLAY_MODE_FAST4: return lan ? 1000 : 2000;
    case RSPLAY_MODE_FAST8: return lan ? 1000 : 4000;
    case RSPLAY_MODE_FAST16: return lan ? 1000 : 8000;
    case RSPLAY_MODE_FAST32: return lan ? 1000 : 16000;
    default: return 0;
    }
}

const char* RsNetPlaybackStreamSource::StreamModeText(int streamMode)
{
    switch (streamMode) {
    case 0: return "PLAY";
    case 1: return "PAUSE";
    case 2: return "FRAME";
    default: return "?";
    }
}

void RsNetPlaybackStreamSource::SetPlayMode(int playMode, int, uint64_t requestId)
{
    const int param = PlayModeParam(playMode, RsClientStreamService::IsLanMode());
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (requestId != NO_REQUEST_ID) {
        m_requestId = requestId;
    }
    InternalSetPlayMode(playMode, param, "PLSRC::SetPlayMode");
}

void RsNetPlaybackStreamSource::PlayNextFrame()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // A single-frame step is an action, not a state: the player stays in that
    // mode after a step, and a mode that "has not changed" would step no more.
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: SetPlayMode: %s", GetName(), PlayModeText(RSPLAY_MODE_SINGLE_FRAME));
    const uint32_t res = RSPlaySetPlayMode(m_rsPlayerInstance, RSPLAY_MODE_SINGLE_FRAME, 0);
    LOG_ASSERT(res == 0);
    m_playMode = RSPLAY_MODE_SINGLE_FRAME;
    m_playModeParam = 0;
}

uint64_t RsNetPlaybackStreamSource::GetRequestId() const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_requestId;
}

boost::posix_time::ptime RsNetPlaybackStreamSource::GetPlaybackState(bool& ranOut, bool& notReady,
                                                                     bool& waitingFirstFrame, bool& deviceBusy,
                                                                     uint64_t& requestId) const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // Pictures still in the player's queue are to be shown yet, however long the
    // player waits before them (a gap between records, at a fast mode).
    ranOut = m_ranOut != 0 && RSPlayGetListFrameNum(m_rsPlayerInstance) == 0;
    notReady = m_notReady != 0 || IsWaiting();
    waitingFirstFrame = m_waitingFirstFrame;
    deviceBusy = m_deviceBusy != 0;
    requestId = m_requestId;
    return GetTimestamp();
}

bool RsNetPlaybackStreamSource::IsWaiting() const
{
    if (m_seekStarted == 0) {
        return true;
    }
    const uint64_t givenUpAt = m_takenAtGiveUp.load();
    if (givenUpAt == kNoneGivenUp) {
        return false;
    }
    // Pictures queued are not on show: a record play begun again to join the playing
    // tiles queues its first pictures while its player waits for the moment to show them.
    // A picture is counted once queued: one on its way into the queue keeps the wait
    // a moment longer, never shortens it.
    const uint64_t queued = uint64_t(GetQueuedPictureCount());
    return GetTakenPictureCount() <= givenUpAt + queued;
}

bool RsNetPlaybackStreamSource::HidesPicture() const
{
    return IsWaiting() || (m_ranOut != 0 && !HasTakenPictureOfPlay());
}

boost::posix_time::ptime RsNetPlaybackStreamSource::GetTimestampLocked() const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return IsSeekStarted() ? GetPlayedTime() : boost::posix_time::ptime();
}

bool RsNetPlaybackStreamSource::IsSeekRequestFinished() const
{
    return m_seekFinished != 0 || IsWaiting();
}

void RsNetPlaybackStreamSource::SetStartSeekingState(const QString& dbgFrom)
{
    SetRanOut(false, dbgFrom);
    SetNotReady(true, dbgFrom);
    SetSeekStarted(true, dbgFrom);
    SetSeekFinished(false, dbgFrom);
}

void RsNetPlaybackStreamSource::SetSuccessState(const QString& dbgFrom)
{
    SetNotReady(false, dbgFrom);
    SetDeviceBusy(false, dbgFrom);
    SetSeekFinished(true, dbgFrom);
}

void RsNetPlaybackStreamSource::SetFailState(const QString& dbgFrom)
{
    SetNotReady(true, dbgFrom);
    SetSeekFinished(true, dbgFrom);
}

void RsNetPlaybackStreamSource::SetStartReposingState(const QString& dbgFrom)
{
    SetRanOut(false, dbgFrom);
    SetNotReady(false, dbgFrom);
    SetDeviceBusy(false, dbgFrom);
}

void RsNetPlaybackStreamSource::SetNotReady(bool value, const QString&)
{
    m_notReady.exchange(value ? 1 : 0);
}

void RsNetPlaybackStreamSource::SetDeviceBusy(bool value, const QString&)
{
    m_deviceBusy.exchange(value ? 1 : 0);
}

void RsNetPlaybackStreamSource::SetSeekStarted(bool value, const QString&)
{
    // Once a seek has started the source never waits for its first one again.
    if (value) {
        m_seekStarted.exchange(1);
    }
}

void RsNetPlaybackStreamSource::SetSeekFinished(bool value, const QString&)
{
    m_seekFinished.exchange(value ? 1 : 0);
}

void RsNetPlaybackStreamSource::SetRanOut(bool value, const QString&)
{
    m_ranOut.exchange(value ? 1 : 0);
}

void RsNetPlaybackStreamSource::SetStartGivenUp(const QString& dbgFrom)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: the record play's start went unanswered [%s]", GetName(),
                dbgFrom.toStdString());
    m_takenAtGiveUp = GetTakenPictureCount();
}
