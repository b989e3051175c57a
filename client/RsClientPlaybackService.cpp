/*
 * Turns the user's playback commands into requests to the recorder, sent by a thread of its own.
 * Commands only change the wanted state under the mutex and mark it changed; about every 200 ms
 * the thread copies that state, clears the mark and makes the blocking call with the mutex free.
 * Commands given between two rounds therefore merge into one request carrying the latest state.
 * While playback runs and nothing changed, the round instead retries record plays that got no
 * answer. The mutex is recursive because the commands call helpers that lock it again.
 */
#include "RsClientPlaybackService.h"

#include "Logging.h"
#include "RsPlaybackManager.h"

#include <boost/date_time/posix_time/posix_time_io.hpp>

#include <sstream>

namespace {

const char* const kClass = "PLAYBACK_S";

std::string PositionText(qint64 position)
{
    // The position is in milliseconds and the conversion takes microseconds, so 1500 becomes
    // 1500000.
    std::ostringstream text;
    text << MicrosecondsToPtime(uint64_t(position) * 1000);
    return text.str();
}

}  // namespace

RsClientPlaybackService::RsClientPlaybackService(boost::shared_ptr<RsClientInterface> client)
    : m_client(std::move(client))
{
    // Started in the body, after the client pointer is set, because the thread uses it from its
    // first round.
    m_updateThread = boost::thread([this] { UpdateThread(); });
}

RsClientPlaybackService::~RsClientPlaybackService()
{
    // The thread must be joined before the client is released, as it calls through that pointer
    // without a lock.
    StopUpdateThread();
    m_client.reset();
}

void RsClientPlaybackService::StopUpdateThread()
{
    // The interruption takes effect at the thread's next interruption point, such as the one
    // before the request or the wait between rounds, so the join can last as long as a network
    // call under way. A second call finds nothing to join and does no harm.
    m_updateThread.interrupt();
    if (m_updateThread.joinable()) {
        m_updateThread.join();
    }
}

void RsClientPlaybackService::Play(qint64 position, float speed, bool pause, bool seek, const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    InternalPlay(position, speed, pause, seek, false, dbgFrom + "->Play->");
}

void RsClientPlaybackService::Reload(qint64 position, float speed, bool pause, const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    InternalPlay(position, speed, pause, true, true, dbgFrom + "->Reload->");
}

void RsClientPlaybackService::SeekExit(qint64 position, float speed, bool pause, const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    InternalPlay(position, speed, pause, true, false, dbgFrom + "->SeekExit->");
}

void RsClientPlaybackService::InternalPlay(qint64 position, float speed, bool pause, bool seek, bool reload,
                                           const QString& dbgFrom)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    Logger::Log(LOG_INFO, kClass, "InternalPlay: $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$: @ %s : x%.2f %s  SEEK=%s [%s]",
                PositionText(position), double(speed), pause ? "PAUSE" : "UNPAUSE", seek ? "Y" : "N",
                dbgFrom.toStdString());
    // A play, pause or resume drops the single-frame steps counted so far.
    m_nextFrames = 0;
    // Only ever set here, so a plain play that follows before the thread's next round does not
    // cancel the reload.
    if (reload) {
        m_reload = true;
    }
    const int old = m_state;
    // The position a pause or a resume carries is the cursor's, within a picture or
    // two of the pictures; the one held from the last report is up to seconds behind
    // them. Whatever restarts a record play next (a fast mode, a tile attached) begins
    // where the pictures stand.
    switch (m_state) {
    case STREAM_MODE_PLAY:
        SetPosition(position, "InternalPlay: PLAY");
        if (!pause) {
            m_prevState = STREAM_MODE_PLAY;
            m_speed = speed;
        } else {
            m_prevState = STREAM_MODE_PLAY;
            m_state = STREAM_MODE_PAUSE;
            // A pause leaving normal play wakes the thread at once instead of waiting out the rest
            // of its 200 ms.
            m_sendNow = true;
            m_sendNowChanged.notify_all();
        }
        // A seek not yet taken by the thread survives a later command without one: SeekExit
        // followed at once by Play still goes out with the seek set. Once the thread has taken it,
        // the same Play clears the flag.
        m_seek = seek || m_seekUnsent;
        break;
    case STREAM_MODE_PAUSE:
        if (!pause) {
            SetPosition(position, "internalPlay: PAUSE");
            m_speed = speed;
            m_prevState = STREAM_MODE_PAUSE;
            m_state = STREAM_MODE_PLAY;
        }
        m_seek = seek || m_seekUnsent;
        break;
    case STREAM_MODE_FRAME:
        // Repeating a paused seek to the same place at the same speed returns before the request
        // is counted or marked, so it is not sent again.
        if (pause && position == m_position && double(speed) == m_speed && m_seek) {
            return;
        }
        if (!pause) {
            SetPosition(position, "InternalPlay: FRAME");
            m_speed = speed;
            m_seek = seek || m_seekUnsent;
            m_prevState = STREAM_MODE_FRAME;
            m_state = STREAM_MODE_PLAY;
        } else {
            SetPosition(position, "InternalPlay: FRAME");
            m_speed = speed;
            // Staying paused in frame mode is always a seek, whatever the caller passed, since the
            // picture at the new position has to be fetched.
            m_seek = true;
        }
        break;
    default:
        LOG_ASSERT("Unexpected state" && 0);
    }
    m_seekUnsent = m_seek;
    MarkChanged(old == STREAM_MODE_PLAY ? "InternalPlay: PLAY"
                                        : old == STREAM_MODE_PAUSE ? "InternalPlay: PAUSE" : "InternalPlay: FRAME");
    // A new number makes PlaysOnAsAsked fail for the old one, which ends a round of retries
    // started before this command.
    ++m_requestCounter;
}

void RsClientPlaybackService::DoSeek(qint64 position, const QString& what, const QString&)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // A seek to the position already shown in frame mode is ignored; the seek flag stays set after
    // sending, so this also holds for one that has gone out.
    if (!(m_seek && position == m_position && m_state == STREAM_MODE_FRAME)) {
        m_seek = true;
        m_seekUnsent = true;
        SetPosition(position, what);
        ++m_requestCounter;
        m_prevState = m_state;
        m_state = STREAM_MODE_FRAME;
        m_nextFrames = 0;
        MarkChanged(what);
    }
    Logger::Log(LOG_INFO, kClass, (what + ": $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$: @ %s | m_seek=%d").toStdString().c_str(),
                PositionText(position), m_seek ? 1 : 0);
}

void RsClientPlaybackService::Seek(qint64 position, const QString& dbgFrom)
{
    DoSeek(position, "Seek", dbgFrom);
}

void RsClientPlaybackService::SeekEnter(qint64 position, const QString& dbgFrom)
{
    DoSeek(position, "SeekEnter", dbgFrom);
}

void RsClientPlaybackService::NextFrame()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // A step is ignored while an earlier change still waits for the thread. Accepted steps add up
    // until another command resets the count, and keep the request number: three steps, each taken
    // before the next, go out as counts 1, 2 and 3 of the same request.
    if (m_changed) {
        return;
    }
    ++m_nextFrames;
    MarkChanged("NextFrame");
}

// Has the current state sent again as a new request with a seek, keeping the mode, speed and
// position.
void RsClientPlaybackService::Resync(const QString&)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    MarkChanged("Resync");
    ++m_requestCounter;
    m_seek = true;
    m_seekUnsent = true;
    m_nextFrames = 0;
}

void RsClientPlaybackService::UpdatePosition(qint64 position, const QString&)
{
    Logger::Log(LOG_INFO, kClass, "UpdatePosition: $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$: %s", PositionText(position));
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // Reports are dropped from the moment the thread takes its copy until that round completes, so
    // that pictures of the old request do not move the position being asked for. An incomplete
    // request keeps them shut out until a later round succeeds.
    if (!m_sending) {
        SetPosition(position, "UpdatePosition");
    }
}

// Asked from within a round of retries, before its next record play; any newer command, pending
// change or hold on updates ends the round.
bool RsClientPlaybackService::PlaysOnAsAsked(uint32_t requestCounter)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_state == STREAM_MODE_PLAY && !m_changed && m_requestCounter == requestCounter && m_disableUpdates == 0;
}

uint64_t RsClientPlaybackService::GetRequestCounter()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_requestCounter;
}

bool RsClientPlaybackService::IsUpdatePending()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // Turns false when the thread takes the change, which is before the recorder has answered.
    return m_changed;
}

void RsClientPlaybackService::DisableUpdates()
{
    // Holds nest: two calls need two of EnableUpdates. Commands are still accepted meanwhile and
    // their change mark is kept, so the state goes out in the first round after the last hold
    // ends. A request already on its way is not stopped.
    ++m_disableUpdates;
}

void RsClientPlaybackService::EnableUpdates()
{
    LOG_ASSERT(m_disableUpdates > 0);
    --m_disableUpdates;
}

void RsClientPlaybackService::MarkChanged(const QString&)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    m_changed = true;
}

void RsClientPlaybackService::SetPosition(qint64 position, const QString&)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    m_position = position;
}

RsClientPlaybackService::State RsClientPlaybackService::GetState()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    State state;
    state.reload = m_reload;
    state.changed = m_changed;
    state.seek = m_seek;
    state.speed = m_speed;
    state.nextFrames = m_nextFrames;
    state.position = m_position;
    state.requestCounter = m_requestCounter;
    state.state = m_state;
    state.prevState = m_prevState;
    state.sending = m_sending != 0;
    return state;
}

void RsClientPlaybackService::UpdateThread()
{
    try {
        for (;;) {
            State snapshot;
            bool playing = false;
            {
                // Copying the state and clearing the marks under one lock puts each command wholly
                // into this round or wholly into the next.
                boost::recursive_mutex::scoped_lock lock(m_mutex);
                snapshot = GetState();
                playing = m_state == STREAM_MODE_PLAY && m_disableUpdates == 0 && m_position != NO_POSITION;
                m_reload = false;
                if (m_disableUpdates == 0) {
                    m_changed = false;
                    m_seekUnsent = false;
                } else {
                    // Only the copy is cleared: this round sends nothing, while the member keeps
                    // the change for later.
                    snapshot.changed = false;
                }
                m_sending = 1;
            }
            // A stop asked for by now ends the thread before it enters another long network call.
            boost::this_thread::interruption_point();
            bool complete = true;
            if (snapshot.changed) {
                complete = m_client->RequestPlayback(snapshot.nextFrames, uint64_t(snapshot.requestCounter),
                                                     snapshot.prevState, snapshot.state, snapshot.position,
                                                     float(snapshot.speed), snapshot.seek, snapshot.reload);
            } else if (playing) {
                // The cursor's position, not a guess run on from it: while no tile plays
                // the cursor stands, and where tiles play their pictures tell where
                // playback stands. A command (a pause among them) ends the round before
                // its next record play, and goes out after it.
                const uint32_t counter = snapshot.requestCounter;
                m_client->PlayGivenUpAgain(uint64_t(counter), snapshot.position, float(snapshot.speed),
                                           [this, counter] { return PlaysOnAsAsked(counter); });
            }
            RsPlaybackManager::Instance().Update();
            {
                boost::recursive_mutex::scoped_lock lock(m_mutex);
                if (!complete) {
                    // Marking the change again makes the next round send whatever state is current
                    // by then, including a command that came during the call.
                    MarkChanged("UpdateThread");
                } else {
                    m_sending = 0;
                }
            }
            {
                boost::unique_lock<boost::recursive_mutex> lock(m_mutex);
                // The flag is tested as well as the signal, so a pause given while the request was
                // running is not missed: the wait then returns at once. The wait releases a single
                // level of the recursive mutex, so it has to be entered with the lock held just
                // once.
                m_sendNowChanged.timed_wait(lock, boost::posix_time::milliseconds(200), [this] { return m_sendNow; });
                m_sendNow = false;
            }
        }
    } catch (const boost::thread_interrupted&) {
    }
}
