#include "RsPlaybackManager.h"

#include "Conversions.h"
#include "LogThrottle.h"
#include "Logging.h"
#include "RsClientPlaybackService.h"
#include "RsNetPlaybackProxy.h"
#include "RsNetPlaybackStreamSource.h"
#include "System.h"

#include <boost/thread/mutex.hpp>
#include <boost/thread/reverse_lock.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

const char* const kClass = "RsPlaybackManager";

// The record plays that are open, by handle.
struct OpenHandles {
    boost::mutex mutex;
    std::set<uint32_t> handles;
};

OpenHandles& Handles()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static OpenHandles& handles = *new OpenHandles;
    return handles;
}

const void* HandleText(RSNetRecordPlayHandle handle)
{
    return reinterpret_cast<const void*>(uintptr_t(handle));
}

bool SameSecond(const SdkDateTime& a, const RSNetDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

RSNetDateTime ToNet(const SdkDateTime& t)
{
    RSNetDateTime out;
    static_assert(sizeof out == sizeof t, "the two date-time records have one layout");
    std::memcpy(&out, &t, sizeof out);
    return out;
}

// The second a request asks for.
SdkDateTime SecondOf(int64_t positionMs)
{
    return Conversions::ptimeToSdkTime(MicrosecondsToPtime(uint64_t(std::max<int64_t>(positionMs, 0)) * 1000));
}

// The time of the picture the source's player shows; not-a-date-time while it shows none.
boost::posix_time::ptime ShownPicture(const RsNetPlaybackStreamSource& source)
{
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    const boost::posix_time::ptime shown = source.GetTimestampLocked();
    return shown.is_special() || shown <= epoch ? boost::posix_time::ptime() : shown;
}

// Waits until the pictures of `pacer`, `last` shown a moment ago, reach `at` at `pace`.
// Each picture it is seen to change to tells when that moment is due; a picture shown
// late, or seen late, tells a later one: the earliest told is the pacer's own. A look
// that finds no picture of its play (a picture queued while its count is read, or a pacer
// that stopped) tells nothing. False when `goesOn` ended the wait first.
bool WaitForPictures(const RsPlaybackManager::PlaybackSource& pacer, int playMode, boost::posix_time::ptime last,
                     const boost::posix_time::ptime& at, double pace, const boost::function<bool()>& goesOn)
{
    const auto dueAfter = [&](const boost::posix_time::ptime& shown, std::chrono::steady_clock::time_point seen) {
        return seen + std::chrono::microseconds(int64_t(double((at - shown).total_microseconds()) / pace));
    };
    auto due = dueAfter(last, std::chrono::steady_clock::now());
    for (;;) {
        if (!goesOn()) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        boost::posix_time::ptime shown;
        if (pacer.ShowsItsPlay(playMode, shown) && shown != last) {
            last = shown;
            due = std::min(due, dueAfter(shown, now));
        }
        if (last >= at || now >= due) {
            return true;
        }
        const int64_t left = std::chrono::duration_cast<std::chrono::microseconds>(due - now).count();
        boost::this_thread::sleep(boost::posix_time::microseconds(std::min<int64_t>(left, 5000)));
    }
}

}  // namespace

boost::posix_time::ptime MicrosecondsToPtime(uint64_t microseconds)
{
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    const uint64_t perSecond = 1000000;
    const uint64_t perDay = 86400 * perSecond;
    return epoch + boost::gregorian::days(long(microseconds / perDay)) +
           boost::posix_time::seconds(long((microseconds % perDay) / perSecond)) +
           boost::posix_time::microseconds(int64_t(microseconds % perSecond));
}

// ------------------------------------------------------------------ record

RsPlaybackManager::PlaybackSource::PlaybackSource(RsNetPlaybackStreamSource* source)
    : m_playSource(source)
    , m_connection(source != nullptr ? source->GetSession() : 0)
{
    LOG_ASSERT(m_playSource);
    std::memset(&m_playParam, 0, sizeof m_playParam);
    m_playParam.channel = source->GetChannel();
    m_playParam.minusOne = -1;
    m_playParam.dataCallback = &RsNetPlaybackProxy::DataCallback;
    m_playParam.statusCallback = &RsNetPlaybackProxy::StatusCallback;
    m_playParam.streamType = uint8_t(source->GetStreamType());
}

RsPlaybackManager::PlaybackSource::~PlaybackSource()
{
    LOG_ASSERT(!m_rsPlaybackInstance);
    LOG_ASSERT(!m_playParam.UserParam);
}

RsNetPlaybackProxy* RsPlaybackManager::PlaybackSource::Proxy() const
{
    return static_cast<RsNetPlaybackProxy*>(m_playParam.UserParam);
}

bool RsPlaybackManager::PlaybackSource::Play(const SdkDateTime& begin, bool reload, uint64_t requestId, int playMode,
                                             bool trickRepeat, bool seek, bool placed, bool startPlayer)
{
    if (IsDetached() || IsBusy()) {
        return false;
    }
    m_busy = 1;
    // An interruption in the pause before a restart leaves the record idle again.
    struct BusyGuard {
        std::atomic<uint32_t>& busy;
        ~BusyGuard() { busy = 0; }
    };
    bool trick = false;
    bool changed = false;
    {
        BusyGuard guard{m_busy};
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        // Read again under the lock: a detach waits for it, and then leaves no source.
        RsNetPlaybackStreamSource* const source = m_playSource;
        if (source != nullptr) {
            const int current = source->GetCurrentRsPlayMode();
            // Without a position a record play begun here would show a moment nobody
            // asked for (the last one of a timeline gone) until the cursor's comes.
            trick = placed && RsNetStream::IsSpeedMode(playMode);
            changed = !SameSecond(begin, m_playParam.begin);
            // Only a seek asks for its second. Any other request (a pause, PLAY, a new
            // speed) carries the cursor's position, a moment behind the pictures and at
            // another second than the record play's begin once it has played on: begun
            // there, the pictures would jump back and play that moment again. A record
            // play whose start went unanswered is not begun by such a request either:
            // a pause would begin one at the recorder that holds its starts, and PLAY one
            // behind the pictures of the tiles that play; the asks between requests begin
            // it, in step with them.
            const bool open = m_rsPlaybackInstance != 0 || (m_givenUp && !seek);
            if (placed && (!open || reload || (changed && seek) || trick)) {
                // A record play always runs from the requested second to the end of that day.
                m_playParam.begin = ToNet(begin);
                m_playParam.end = m_playParam.begin;
                m_playParam.end.hour = 23;
                m_playParam.end.minute = 59;
                m_playParam.end.second = 59;
                source->SetRequestPending(true);
                m_beganAtSpeed = trick;
                DoSeek(lock);
                // A detach while the recorder was asked leaves no source to play.
                if (m_playSource != nullptr) {
                    if (startPlayer) {
                        source->StartPlay();
                    }
                    source->SetPlayMode(playMode, m_speedControl, requestId);
                }
            } else if (m_rsPlaybackInstance != 0 && (playMode != current || requestId != source->GetRequestId())) {
                source->SetPlayMode(playMode, m_speedControl, requestId);
            }
        }
    }
    if (m_closePending) {
        // The record left the list while this play held it: close what it opened.
        DoResetPlaybackInstance("RsPlaybackManager::PlaybackSource::Play");
    }
    return trick && (changed || !trickRepeat);
}

bool RsPlaybackManager::PlaybackSource::HasLeft(const SdkDateTime& asked, uint64_t requestId) const
{
    if (IsDetached() || IsBusy()) {
        return false;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const RsNetPlaybackStreamSource* const source = m_playSource;
    // A request handed over again is no new ask.
    if (source == nullptr || m_rsPlaybackInstance == 0 || source->GetRequestId() == requestId) {
        return false;
    }
    // No picture of this record play shown yet: it stands where it began.
    boost::posix_time::ptime shown;
    return ShowsPictureOfPlay(*source, shown) && !SameSecond(asked, ToNet(Conversions::ptimeToSdkTime(shown)));
}

bool RsPlaybackManager::PlaybackSource::ShowsPictureOfPlay(const RsNetPlaybackStreamSource& source,
                                                           boost::posix_time::ptime& shown) const
{
    // Counted, not judged by the picture's time alone: after a run of play, the picture
    // shown at the restart comes round again. The player takes one picture out at a time
    // and shows it once decoded: the first taken out may still be in its decoding, the
    // picture from before on show meanwhile; a second taken out means the first was shown.
    const uint64_t taken = source.GetTakenPictureCount() - source.GetTakenAtPlayStart();
    const uint64_t queued = uint64_t(source.GetQueuedPictureCount());
    const uint64_t takenOut = taken > queued ? taken - queued : 0;
    shown = ShownPicture(source);
    return !(takenOut == 0 || (takenOut == 1 && shown == m_shownAtRestart) || shown.is_not_a_date_time());
}

bool RsPlaybackManager::PlaybackSource::IsDueAgain() const
{
    if (IsDetached() || IsBusy()) {
        return false;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_givenUp && std::chrono::steady_clock::now() - m_givenUpAt >= std::chrono::milliseconds(START_AGAIN_MS);
}

bool RsPlaybackManager::PlaybackSource::ShowsItsPlay(int playMode, boost::posix_time::ptime& shown) const
{
    if (IsDetached() || IsBusy()) {
        return false;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // An open record play is one whose start was answered.
    const RsNetPlaybackStreamSource* const source = m_playSource;
    return source != nullptr && m_rsPlaybackInstance != 0 && source->GetCurrentRsPlayMode() == playMode &&
           ShowsPictureOfPlay(*source, shown);
}

bool RsPlaybackManager::PlaybackSource::PlayAgain(const SdkDateTime& begin, uint64_t requestId, int playMode)
{
    if (!IsDueAgain()) {
        return false;
    }
    // No record play is open: the play begins one.
    Play(begin, false, requestId, playMode, true, true, true, false);
    return GetHandle() != 0;
}

bool RsPlaybackManager::PlaybackSource::HoldsPictureOfPlay() const
{
    if (IsDetached() || IsBusy()) {
        return true;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const RsNetPlaybackStreamSource* const source = m_playSource;
    return source == nullptr || m_rsPlaybackInstance == 0 || source->HasTakenPictureOfPlay();
}

void RsPlaybackManager::PlaybackSource::ShowPlayedAgain(bool show)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (IsDetached() || m_playSource == nullptr || m_rsPlaybackInstance == 0) {
        return;
    }
    if (show) {
        m_playSource->StartPlay();
        return;
    }
    DoResetPlaybackInstance("RsPlaybackManager::PlaybackSource::ShowPlayedAgain");
    m_givenUp = true;
    m_givenUpAt = std::chrono::steady_clock::now();
    m_playSource->SetStartGivenUp("PLMANSRC:SHOW_PLAYED_AGAIN");
}

bool RsPlaybackManager::PlaybackSource::BeganAtSpeed() const
{
    if (IsDetached() || IsBusy()) {
        return false;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_rsPlaybackInstance != 0 && m_beganAtSpeed;
}

void RsPlaybackManager::PlaybackSource::Request()
{
    if (IsDetached() || IsBusy()) {
        return;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_playSource == nullptr || m_rsPlaybackInstance == 0) {
        return;
    }
    // The player asks again every few milliseconds while it is short; at the end
    // of a record play nothing will come, and asking at its pace only loads the
    // recorder and the log. A frame since the last request shows the recorder
    // still sends: then the player's pace is the right one.
    const uint64_t packets = m_playSource->GetReceivedPacketCount();
    const auto now = std::chrono::steady_clock::now();
    if (packets != m_packetsAtLastRequest) {
        m_unansweredRequests = 0;
    }
    if (m_unansweredRequests > 0) {
        const int doublings = std::min(m_unansweredRequests - 1, 16);
        const auto wait = std::chrono::milliseconds(
            std::min<int64_t>(int64_t(REQUEST_BACKOFF_FIRST_MS) << doublings, REQUEST_BACKOFF_LIMIT_MS));
        if (now - m_lastRequestAt < wait) {
            return;
        }
    }
    ReqRecordData("RsPlaybackManager::PlaybackSource::Request");
    m_packetsAtLastRequest = packets;
    m_lastRequestAt = now;
    ++m_unansweredRequests;
}

void RsPlaybackManager::PlaybackSource::DoSeek(boost::recursive_mutex::scoped_lock& lock)
{
    if (m_playSource == nullptr) {
        return;
    }
    if (System::IsHostName(m_playSource->GetAddress())) {
        // Peer-to-peer and named recorders need a pause between two record plays.
        boost::this_thread::sleep(boost::posix_time::milliseconds(1000));
    }
    m_playSource->SetStartSeekingState("PLMANSRC:DO_SEEK");
    DoResetPlaybackInstance("RsPlaybackManager::PlaybackSource::DoSeek");
    // Again once the old record play reaches the source no more: its "no data",
    // sent just before it closed, is not the new one's.
    m_playSource->SetRanOut(false, "PLMANSRC:DO_SEEK");
    m_playSource->Stop(true, false);
    // Between the two plays: the player's queue is empty and no picture of either can come.
    m_playSource->SetPlayBegun();
    m_shownAtRestart = ShownPicture(*m_playSource);
    DoInitPlaybackInstance(lock);
}

void RsPlaybackManager::PlaybackSource::DoInitPlaybackInstance(boost::recursive_mutex::scoped_lock& lock)
{
    LOG_ASSERT(!m_playParam.UserParam);
    m_playParam.UserParam = new RsNetPlaybackProxy(m_playSource);
    // A new record play has data to give: its requests start at the player's pace.
    m_unansweredRequests = 0;
    StartRecordPlay(lock, "RsPlaybackManager::PlaybackSource::DoInitPlaybackInstance");
    if (m_rsPlaybackInstance == 0) {
        // Refused: the player stops; the next change, reload or trick cycle tries again.
        // Unanswered: the recorder may be slow for a while only; the player's picture
        // is of the time before the restart and goes from the tile, and the record
        // play is asked again while playback runs (see PlayGivenUpAgain).
        if (m_playSource != nullptr) {
            m_playSource->Stop(true, false);
            if (m_givenUp) {
                m_playSource->SetStartGivenUp("PLMANSRC:DO_INIT");
            }
        }
        return;
    }
    boost::mutex::scoped_lock handlesLock(Handles().mutex);
    Handles().handles.insert(m_rsPlaybackInstance);
}

void RsPlaybackManager::PlaybackSource::DoResetPlaybackInstance(const QString& dbgFrom)
{
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        if (RsNetPlaybackProxy* const proxy = Proxy()) {
            proxy->ClearSource();
        }
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_starting) {
        // The recorder is still asked for the record play that would be closed: the
        // play that asks closes it once the answer is in. Only a purge on another thread
        // comes here, a session's going among the detaches: one whose check found the
        // record idle a moment before a play marked it busy, that play having passed
        // its own check for a detach a moment before the detach. Every other caller
        // runs on the play's thread, or leaves a busy record to the play.
        m_closePending = 1;
        return;
    }
    RsNetPlaybackProxy* const proxy = Proxy();
    if (m_rsPlaybackInstance != 0) {
        {
            boost::mutex::scoped_lock handlesLock(Handles().mutex);
            Handles().handles.erase(m_rsPlaybackInstance);
        }
        LOG_ASSERT(proxy);
        StopRecordPlay("RsPlaybackManager::PlaybackSource::DoResetPlaybackInstance");
    }
    // After the stop: no callback of the closed record play finds it gone.
    delete proxy;
    m_rsPlaybackInstance = 0;
    if (m_playSource != nullptr) {
        m_playSource->ClearFrameBuffer(dbgFrom + "->PLSRC::DoResetPlaybackInstance");
    }
    m_playParam.UserParam = nullptr;
}

void RsPlaybackManager::PlaybackSource::Detach()
{
    LOG_ASSERT(!IsDetached());
    m_detached = 1;
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_playSource != nullptr) {
        m_playSource->Stop(true, true);
    }
    if (RsNetPlaybackProxy* const proxy = Proxy()) {
        proxy->ClearSource();
    }
    m_playSource = nullptr;
}

void RsPlaybackManager::PlaybackSource::Suspend()
{
    if (IsBusy()) {
        return;
    }
    DoResetPlaybackInstance("RsPlaybackManager::PlaybackSource::Suspend");
}

void RsPlaybackManager::PlaybackSource::Purge(const QString& dbgFrom)
{
    // Whichever of this and the end of a Play sees the other's mark closes the
    // record play; both may, and the second finds nothing open.
    m_closePending = 1;
    if (!IsBusy()) {
        DoResetPlaybackInstance(dbgFrom);
    }
}

void RsPlaybackManager::PlaybackSource::PlayNextFrame()
{
    if (IsDetached() || IsBusy()) {
        return;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_playSource != nullptr) {
        m_playSource->PlayNextFrame();
    }
}

void RsPlaybackManager::PlaybackSource::SetPlayMode(uint64_t requestId, int playMode)
{
    if (IsDetached() || IsBusy()) {
        return;
    }
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_playSource != nullptr) {
        m_playSource->SetPlayMode(playMode, m_speedControl, requestId);
    }
}

bool RsPlaybackManager::PlaybackSource::DoRsRepos()
{
    if (IsDetached()) {
        return false;
    }
    ReposRecordData("RsPlaybackManager::PlaybackSource::DoRsRepos");
    return !IsDetached();
}

void RsPlaybackManager::PlaybackSource::DoRepos()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (IsDetached() || m_playSource == nullptr) {
        return;
    }
    m_playSource->SetStartReposingState("PLMANSRC:DO_REPOS");
    m_playSource->Stop(true, false);
    if (!IsDetached() && DoRsRepos() && !IsDetached()) {
        ReplayRecordData("RsPlaybackManager::PlaybackSource::DoRepos");
    }
}

bool RsPlaybackManager::PlaybackSource::DoControlPlaybackSpeed(int value)
{
    if (!ReqRecordPlayCtrol(value, "RsPlaybackManager::PlaybackSource::DoControlPlaybackSpeed")) {
        return false;
    }
    m_speedControl = value;
    return true;
}

bool RsPlaybackManager::PlaybackSource::ControlPlaybackSpeed(int playMode)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const int kind = m_playSource != nullptr ? m_playSource->GetSpeedControlKind() : 2;
    const int value = PlayModeToSpeedControl(playMode);
    if (m_speedControl > 0 && value <= 0) {
        return DoControlPlaybackSpeed(value);
    }
    switch (kind) {
    case 1:
        if (m_speedControl > 0) {
            return false;
        }
        return value > 0 && DoControlPlaybackSpeed(value);
    case 2:
        return value > 0 && DoControlPlaybackSpeed(value);
    default:
        // The recorder reports a kind this client does not know: no speed control.
        Logger::Log(LOG_WARN, kClass, "%s: unknown speed-control kind %d: speed control refused", GetAddress(), kind);
        return false;
    }
}

SdkDateTime RsPlaybackManager::PlaybackSource::GetBeginTime() const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    SdkDateTime out;
    std::memcpy(static_cast<void*>(&out), &m_playParam.begin, sizeof out);
    return out;
}

std::string RsPlaybackManager::PlaybackSource::GetAddress() const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_playSource != nullptr ? m_playSource->GetAddress() : std::string();
}

RSNetRecordPlayHandle RsPlaybackManager::PlaybackSource::GetHandle() const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_rsPlaybackInstance;
}

bool RsPlaybackManager::PlaybackSource::HasProxy() const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_playParam.UserParam != nullptr;
}

void RsPlaybackManager::PlaybackSource::StartRecordPlay(boost::recursive_mutex::scoped_lock& lock,
                                                        const QString& dbgFrom)
{
    LOG_ASSERT(!m_rsPlaybackInstance);
    const auto thread = boost::this_thread::get_id();
    Logger::Log(LOG_INFO, "DVR_PLB", "[%d][%s] RSNetStartRecordPlay[%s]", thread, HandleText(0), dbgFrom.toStdString());
    Logger::Log(LOG_INFO, "DVR_PLAY", "[%d][%s] RSNetStartRecordPlay[%s]", thread, HandleText(0), dbgFrom.toStdString());
    // The recorder's answer can take seconds. Meanwhile the record is not held: a detach
    // (a tile or a session going, on the window's thread among others) would wait for it.
    // The proxy is in place, so a detach cuts the new record play off the source; a close
    // asked for meanwhile is left to the play (see DoResetPlaybackInstance), whose shared
    // reference keeps the record alive.
    const RSNetRecordPlayParam param = m_playParam;
    m_starting = true;
    lock.unlock();
    const RSNetRecordPlayHandle handle = RSNetStartRecordPlayEx(m_connection, &param);
    const bool unanswered = handle == 0 && RSNetGetLastStartFailure() == RSNET_START_UNANSWERED;
    lock.lock();
    m_starting = false;
    m_rsPlaybackInstance = handle;
    m_givenUp = unanswered;
    m_givenUpAt = std::chrono::steady_clock::now();
    Logger::Log(LOG_INFO, "~DVR_PLB", "[%d][%s] ~RSNetStartRecordPlay ", thread, HandleText(m_rsPlaybackInstance));
    Logger::Log(LOG_INFO, "RSPLB", "[%d] PLAYBACK A_D_D_R_E_S_S =------------->%s<--------------- ", thread,
                HandleText(m_rsPlaybackInstance));
}

void RsPlaybackManager::PlaybackSource::StopRecordPlay(const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const auto thread = boost::this_thread::get_id();
    const void* handle = HandleText(m_rsPlaybackInstance);
    Logger::Log(LOG_INFO, "DVR_PLB_CLOSE", "[%d][%s] RSNetStopRecordPlay [%s]", thread, handle, dbgFrom.toStdString());
    Logger::Log(LOG_INFO, "DVR_PLAY", "[%d][%s] RSNetStopRecordPlay [%s]", thread, handle, dbgFrom.toStdString());
    RSNetStopRecordPlay(&m_rsPlaybackInstance);
    Logger::Log(LOG_INFO, "~DVR_PLB_CLOSE", "[%d][%s] ~RSNetStopRecordPlay", thread, handle);
}

void RsPlaybackManager::PlaybackSource::ReqRecordData(const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_rsPlaybackInstance == 0) {
        return;
    }
    // A playing record play asks for data many times a second, at fast modes
    // dozens: its lines go out a few at a time, with the count of those left out.
    static LogThrottle& requestLines = *new LogThrottle(10, std::chrono::seconds(10));
    int leftOut = 0;
    const bool logged = Logger::IsEnabled(LOG_INFO) && requestLines.Admit(leftOut);
    const auto thread = boost::this_thread::get_id();
    const void* handle = HandleText(m_rsPlaybackInstance);
    if (logged && leftOut == 0) {
        Logger::Log(LOG_INFO, "DVR_PLB", "[%d][%s] RSNetReqRecordData [%s]", thread, handle, dbgFrom.toStdString());
    } else if (logged) {
        Logger::Log(LOG_INFO, "DVR_PLB", "[%d][%s] RSNetReqRecordData [%s] (%d similar lines left out)", thread,
                    handle, dbgFrom.toStdString(), leftOut);
    }
    RSNetReqRecordData(m_rsPlaybackInstance);
    if (logged) {
        Logger::Log(LOG_INFO, "~DVR_PLB", "[%d][%s] ~RSNetReqRecordData", thread, handle);
    }
}

bool RsPlaybackManager::PlaybackSource::ReqRecordPlayCtrol(int value, const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_rsPlaybackInstance == 0) {
        return false;
    }
    const auto thread = boost::this_thread::get_id();
    const void* handle = HandleText(m_rsPlaybackInstance);
    Logger::Log(LOG_INFO, "DVR_PLB", "[%d][%s] RSNetReqRecordPlayCtrol [%s]", thread, handle, dbgFrom.toStdString());
    Logger::Log(LOG_INFO, "DVR_PLAY", "[%d][%s] RSNetReqRecordPlayCtrol [%s]", thread, handle, dbgFrom.toStdString());
    RSNetReqRecordPlayCtrol(m_rsPlaybackInstance, value);
    Logger::Log(LOG_INFO, "~DVR_PLB", "[%d][%s] ~RSNetReqRecordPlayCtrol", thread, handle);
    return true;
}

void RsPlaybackManager::PlaybackSource::ReposRecordData(const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const auto thread = boost::this_thread::get_id();
    const void* handle = HandleText(m_rsPlaybackInstance);
    RSNetReposRecord position;
    position.begin = m_playParam.begin;
    position.end = m_playParam.end;
    Logger::Log(LOG_INFO, "DVR_PLB", "[%d][%s] RSNetReposRecordData [%s]", thread, handle, dbgFrom.toStdString());
    Logger::Log(LOG_INFO, "DVR_PLAY", "[%d][%s] RSNetReposRecordData [%s]", thread, handle, dbgFrom.toStdString());
    RSNetReposRecordData(m_rsPlaybackInstance, &position);
    Logger::Log(LOG_INFO, "~DVR_PLB", "[%d][%s] ~RSNetReposRecordData", thread, handle);
}

void RsPlaybackManager::PlaybackSource::ReplayRecordData(const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const auto thread = boost::this_thread::get_id();
    const void* handle = HandleText(m_rsPlaybackInstance);
    Logger::Log(LOG_INFO, "DVR_PLB", "[%d][%s] RSNetReplayRecordData [%s]", thread, handle, dbgFrom.toStdString());
    Logger::Log(LOG_INFO, "DVR_PLAY", "[%d][%s] RSNetReplayRecordData [%s]", thread, handle, dbgFrom.toStdString());
    RSNetReplayRecordData(m_rsPlaybackInstance);
    Logger::Log(LOG_INFO, "~DVR_PLB", "[%d][%s] ~RSNetReplayRecordData", thread, handle);
}

// ------------------------------------------------------------------ manager

RsPlaybackManager& RsPlaybackManager::Instance()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static RsPlaybackManager& manager = *new RsPlaybackManager;
    return manager;
}

void RsPlaybackManager::AddSource(RsNetPlaybackStreamSource* that)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    LOG_ASSERT(!m_sourceList.count(that->GetId()));
    m_sourceList[that->GetId()] = boost::make_shared<PlaybackSource>(that);
}

RsPlaybackManager::PlaybackSourcePtr RsPlaybackManager::FindSource(const boost::uuids::uuid& id) const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const auto it = m_sourceList.find(id);
    return it != m_sourceList.end() ? it->second : PlaybackSourcePtr();
}

void RsPlaybackManager::RemoveSource(RsNetPlaybackStreamSource* that)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const auto it = m_sourceList.find(that->GetId());
    if (it == m_sourceList.end()) {
        // Normal after a clear during shutdown.
        Logger::Log(LOG_DEBUG, kClass, "RemoveSource: %s is not registered", that->GetName());
        return;
    }
    it->second->Detach();
}

void RsPlaybackManager::RequestData(RsNetPlaybackStreamSource* that)
{
    const PlaybackSourcePtr record = FindSource(that->GetId());
    if (!record) {
        Logger::Log(LOG_DEBUG, kClass, "RequestData: %s is not registered", that->GetName());
        return;
    }
    record->Request();
}

int RsPlaybackManager::SpeedToPlayMode(double speed, int streamMode)
{
    if (streamMode == 1 || streamMode == 2 || !(speed > 0)) {
        return RSPLAY_MODE_PAUSE;
    }
    if (speed >= 32) return RSPLAY_MODE_FAST32;
    if (speed >= 16) return RSPLAY_MODE_FAST16;
    if (speed >= 8) return RSPLAY_MODE_FAST8;
    if (speed >= 4) return RSPLAY_MODE_FAST4;
    if (speed >= 2) return RSPLAY_MODE_FAST2;
    if (speed >= 1) return RSPLAY_MODE_NORMAL;
    if (speed >= 0.5) return RSPLAY_MODE_SLOW2;
    if (speed >= 0.25) return RSPLAY_MODE_SLOW4;
    if (speed >= 0.125) return RSPLAY_MODE_SLOW8;
    return RSPLAY_MODE_SLOW16;
}

int RsPlaybackManager::PlayModeToSpeedControl(int playMode)
{
    switch (playMode) {
    case RSPLAY_MODE_FAST2: return 1;
    case RSPLAY_MODE_FAST4: return 2;
    case RSPLAY_MODE_FAST8: return 3;
    case RSPLAY_MODE_FAST16: return 5;
    case RSPLAY_MODE_FAST32: return 9;
    default: return 0;
    }
}

bool RsPlaybackManager::RequestPlayback(int nextFramesCount, uint64_t requestId, int64_t positionMs, double speed,
                                        int, int streamMode, bool seek, bool, bool reload)
{
    SuspendSources();
    if (nextFramesCount != 0) {
        PlayNextFrame();
        return true;
    }
    const int playMode = SpeedToPlayMode(speed, streamMode);
    const bool trick = RsNetStream::IsSpeedMode(playMode);
    // A seek to the second the record plays began at is the operator asking to see
    // that moment again once playback has gone on from it: then every record play
    // begins anew there, together, as at a reload. A picture still at that second
    // needs no restart, and a state handed over again asks for nothing new.
    const bool seekAgain = seek && !reload && HasPlaybackLeft(requestId, positionMs);
    // At a fast or slow mode each player paces its pictures from the moment the first
    // of its own record play came, and they came at different moments: every tile has
    // gained a lead of its own, which normal play would keep for good. Back at normal
    // play the record plays begin anew, together, at one second, as at a seek. A pause
    // keeps the picture on show; the PLAY after it does this.
    const bool leaveSpeed = playMode == RSPLAY_MODE_NORMAL && !reload && !seekAgain && HasPlayedAtSpeed();
    const bool again = PlaySources(requestId, positionMs, playMode, reload || seekAgain || leaveSpeed, seek);
    m_trickRepeat = trick && again;
    return !again;
}

void RsPlaybackManager::PlayNextFrame()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    for (const auto& entry : m_sourceList) {
        entry.second->PlayNextFrame();
    }
}

std::vector<RsPlaybackManager::PlaybackSourcePtr> RsPlaybackManager::Records() const
{
    // Other threads register, detach and purge while a record play restarts:
    // walk a copy, whose shared references keep each record alive for its turn.
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    std::vector<PlaybackSourcePtr> records;
    records.reserve(m_sourceList.size());
    for (const auto& entry : m_sourceList) {
        records.push_back(entry.second);
    }
    return records;
}

bool RsPlaybackManager::PlaySources(uint64_t requestId, int64_t positionMs, int playMode, bool reload, bool seek)
{
    const std::vector<PlaybackSourcePtr> records = Records();
    bool trickRepeat = false;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        trickRepeat = m_trickRepeat;
    }
    const SdkDateTime begin = SecondOf(positionMs);
    const bool placed = positionMs > RsClientPlaybackService::NO_POSITION;
    bool again = true;
    for (const PlaybackSourcePtr& record : records) {
        const bool r = record->Play(begin, reload, requestId, playMode, trickRepeat, seek, placed);
        again = again && r;
        boost::this_thread::interruption_point();
    }
    return again;
}

void RsPlaybackManager::PlayGivenUpAgain(uint64_t requestId, int64_t positionMs, double speed,
                                         const boost::function<bool()>& goesOn)
{
    const int playMode = SpeedToPlayMode(speed, STREAM_MODE_PLAY);
    const double pace = std::max(speed, 1.0 / 16);
    const std::vector<PlaybackSourcePtr> records = Records();
    // Begun at the cursor's second while no tile plays, one after another as the recorder
    // answers each: shown together at the end of the round, as at a seek, in step.
    std::vector<PlaybackSourcePtr> atCursor;
    bool goingOn = true;
    for (const PlaybackSourcePtr& record : records) {
        boost::this_thread::interruption_point();
        // A start can wait seconds for its answer: a pause, LIVE or a logout meanwhile
        // ends the round before the next.
        goingOn = goesOn();
        if (!goingOn) {
            break;
        }
        if (!record->IsDueAgain()) {
            continue;
        }
        boost::posix_time::ptime shown;
        const auto pacer = std::find_if(records.begin(), records.end(), [&](const PlaybackSourcePtr& other) {
            return other != record && other->ShowsItsPlay(playMode, shown);
        });
        if (pacer == records.end()) {
            // No tile plays: the cursor stands where playback stands.
            if (record->PlayAgain(SecondOf(positionMs), requestId, playMode)) {
                atCursor.push_back(record);
            }
            continue;
        }
        // A player paces from the moment it shows its first picture. Begun at the second
        // the playing tiles stand in, the tile would show it late by the part of that
        // second they have played, and keep that lag for good. Begun at a whole second
        // they reach a moment later, and shown when they reach it, it plays in step with
        // them, as if it had begun with them.
        const boost::posix_time::ptime lead = shown + boost::posix_time::microseconds(int64_t(JOIN_LEAD_MS * 1000 * pace));
        const boost::posix_time::ptime at =
            boost::posix_time::ptime(lead.date()) + boost::posix_time::seconds(lead.time_of_day().total_seconds() + 1);
        if (record->PlayAgain(Conversions::ptimeToSdkTime(at), requestId, playMode)) {
            // Waited for without the record: a detach or a purge meanwhile does not wait.
            // Its player, stopped, asks for no data.
            record->ShowPlayedAgain(WaitForPictures(**pacer, playMode, shown, at, pace, goesOn));
        }
    }
    // A player paces from the first picture it takes once started: one whose pictures
    // were not in yet would play behind the others by as long as they took, for good.
    // A record play with nothing to send (the cursor past its records) is not waited
    // for beyond the bound.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(FIRST_PICTURES_MS);
    while (goingOn && std::chrono::steady_clock::now() < until &&
           !std::all_of(atCursor.begin(), atCursor.end(),
                        [](const PlaybackSourcePtr& record) { return record->HoldsPictureOfPlay(); })) {
        boost::this_thread::sleep(boost::posix_time::milliseconds(5));
        goingOn = goesOn();
    }
    const bool show = goingOn && goesOn();
    for (const PlaybackSourcePtr& record : atCursor) {
        record->ShowPlayedAgain(show);
    }
}

bool RsPlaybackManager::HasPlaybackLeft(uint64_t requestId, int64_t positionMs) const
{
    const std::vector<PlaybackSourcePtr> records = Records();
    const SdkDateTime asked = SecondOf(positionMs);
    return std::any_of(records.begin(), records.end(),
                       [&](const PlaybackSourcePtr& record) { return record->HasLeft(asked, requestId); });
}

bool RsPlaybackManager::HasPlayedAtSpeed() const
{
    const std::vector<PlaybackSourcePtr> records = Records();
    return std::any_of(records.begin(), records.end(),
                       [](const PlaybackSourcePtr& record) { return record->BeganAtSpeed(); });
}

void RsPlaybackManager::SuspendSources()
{
    std::vector<PlaybackSourcePtr> purged;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        for (auto it = m_sourceList.begin(); it != m_sourceList.end();) {
            if (it->second->IsDetached()) {
                purged.push_back(it->second);
                it = m_sourceList.erase(it);
            } else {
                ++it;
            }
        }
        for (const PlaybackSourcePtr& record : purged) {
            record->Purge("RsPlaybackManager::PlaybackSource::Suspend");
        }
    }
}

void RsPlaybackManager::ReleaseSession(RSNetConnHandle)
{
    SuspendSources();
}

void RsPlaybackManager::Update()
{
    SuspendSources();
}

void RsPlaybackManager::Clear()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    for (const auto& entry : m_sourceList) {
        entry.second->Purge("RsPlaybackManager::PlaybackSource::Suspend");
    }
    m_sourceList.clear();
}

void RsPlaybackManager::SetPlayMode(uint64_t requestId, int playMode)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    for (const auto& entry : m_sourceList) {
        entry.second->SetPlayMode(requestId, playMode);
    }
}

int RsPlaybackManager::GetSourceCount() const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return int(m_sourceList.size());
}

int RsPlaybackManager::GetOpenHandleCount()
{
    boost::mutex::scoped_lock lock(Handles().mutex);
    return int(Handles().handles.size());
}
