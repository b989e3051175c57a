/*
 * Runs the live preview of one recorder channel: a record naming channel, stream and transport
 * goes to the network library, whose data callback hands frames to the player stream in the base
 * class. Opening sets the player's buffer depth and then starts the preview. A start that fails
 * leaves the handle at 0, and PrepareOpen uses that, with the refusal flag, to decide whether to
 * ask again and for which stream. A stream switch stops the preview, empties the player, changes
 * the record and starts anew. Buffer option and switch mode are shared by the live sources and
 * take effect at the next open or switch.
 */
#include "RsNetLiveStreamSource.h"

#include "Logging.h"
#include "RsPlayPool.h"

#include <boost/thread/lock_guard.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

// The array is indexed with a run-time value, so before C++17 it needs this definition outside the
// class; without it the program would not link.
constexpr int RsNetLiveStreamSource::BUFFER_DEPTHS[];
std::atomic<int> RsNetLiveStreamSource::m_bufferOption{RsNetLiveStreamSource::DEFAULT_BUFFER_OPTION};
std::atomic<int> RsNetLiveStreamSource::m_switchMode{RsNetLiveStreamSource::DEFAULT_SWITCH_MODE};

namespace {
constexpr int32_t TRANSPORT_TCP = 0;
constexpr int32_t TRANSPORT_UDP = 1;
}  // namespace

RsNetLiveStreamSource::RsNetLiveStreamSource(const std::string& endpoint, RSNetConnHandle connection, int channel,
                                             int streamType, bool audio)
    : RsNetStream(connection, audio, RsPlayPool::PLAYER_TYPE_LIVE)
    , m_prefix(endpoint)
{
    // Zeroed first, so that record fields not set below hold 0 rather than garbage.
    std::memset(&m_record, 0, sizeof m_record);
    m_record.channel = channel;
    m_record.streamType = static_cast<uint8_t>(streamType);
    m_record.transport = TRANSPORT_TCP;
    m_record.one = 1;
    // OnLiveData casts its user pointer straight back to RsNetStream, so the pointer stored next
    // must be converted to that type before it becomes a void pointer.
    m_record.dataCallback = &RsNetLiveStreamSource::OnLiveData;
    // The session reads the status codes' user data as the player stream.
    m_record.user = static_cast<RsNetStream*>(this);
    ResetWaiting();
    DoQueryRenderActualProportion("RsNetLiveStreamSource::RsNetLiveStreamSource");
    RebuildName();
}

RsNetLiveStreamSource::~RsNetLiveStreamSource()
{
    // The player's render thread calls back into this object (its name); those calls
    // end before its members go, not in the base's destructor.
    SetMessageCallback(false);
    // The preview ends before the queue is emptied, so its frames do not refill it, and before the
    // base destructor frees the player that takes them.
    StopPreview();
    ClearFrameBuffer("RsNetLiveStreamSource::~RsNetLiveStreamSource");
}

std::string RsNetLiveStreamSource::MakeName(const std::string& prefix, int channel, int streamType, int transport)
{
    // Pads to two digits: channel 5 gives CH05, channel 123 gives CH123. The longest int still
    // fits the array.
    char number[16];
    std::snprintf(number, sizeof number, "%02d", channel);
    const char* kind = streamType == 0 ? "Main" : streamType == 1 ? "Sub" : "Mobile";
    return prefix + ":LIVE:" + (transport == TRANSPORT_UDP ? "UDP:" : "TCP:") + "CH" + number + ":" + kind;
}

void RsNetLiveStreamSource::RebuildName()
{
    // The text is built before the lock is taken, so readers of the name wait only for the
    // assignment.
    const std::string name = MakeName(m_prefix, m_record.channel, m_record.streamType, m_record.transport);
    boost::lock_guard<boost::mutex> lock(m_nameMutex);
    m_name = name;
}

std::string RsNetLiveStreamSource::GetName() const
{
    boost::lock_guard<boost::mutex> lock(m_nameMutex);
    return m_name;
}

void RsNetLiveStreamSource::DoOpen()
{
    // Starting over a running preview would overwrite its handle, and nothing could stop that
    // preview any more.
    LOG_ASSERT(m_preview == 0);
    SetBufferSize(GetBufferDepth());
    StartPreview();
}

// Does the quick part of opening and leaves StartPreview, which may block, to the caller. It sets
// m_opened itself, so a later Open does nothing.
bool RsNetLiveStreamSource::PrepareOpen(int smallest, bool told)
{
    if (!m_opened) {
        m_opened = true;
        SetBufferSize(GetBufferDepth());
        return true;
    }
    if (m_preview != 0) {
        return false;
    }
    // Until the recorder reports a channel's streams, every stream counts as there, and a
    // grid of many tiles asks for the smallest one: a channel without it is refused each
    // time, and its tile would stay dark for good. The refusal is the recorder's own word.
    const int refused = m_record.streamType;
    // Larger stream numbers mean smaller pictures. With stream 2 refused and smallest 1, the next
    // is 1. With smallest 2 and told false it is 1, then 0 if that is refused too. With told true
    // and smallest 2, stream 2 is asked for again.
    if (m_refused && refused > STREAM_MAIN) {
        const int next = refused > smallest ? std::max(smallest, static_cast<int>(STREAM_MAIN))
                                           : told ? refused : refused - 1;
        if (next != refused) {
            m_record.streamType = static_cast<uint8_t>(next);
            RebuildName();
            Logger::Log(LOG_INFO, LOG_CLASS, "%s: asked for instead of the refused %s stream", GetName(),
                        refused == STREAM_MOBILE ? "mobile" : "sub");
            return true;
        }
    }
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: asking again for the preview that did not start", GetName());
    return true;
}

void RsNetLiveStreamSource::StartPreview()
{
    m_preview = RSNetStartPreview(m_session, &m_record);
    if (m_preview != 0) {
        m_refused = false;
        // Puts the last sequence number back to 0, so the next frame is not counted as a loss
        // whatever its number.
        ResetStats();
        return;
    }
    // Without a handle nothing would ever stop or restart the preview: the owner
    // asks again on its next pass, and the tile meanwhile shows no picture.
    const int32_t failure = RSNetGetLastStartFailure();
    // Only a refusal lets PrepareOpen choose another stream; after a timeout or a lost connection
    // the same one is asked for again.
    m_refused = failure == RSNET_START_REFUSED;
    switch (failure) {
    case RSNET_START_REFUSED:
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: the recorder refused the preview", GetName());
        break;
    case RSNET_START_UNANSWERED:
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: the recorder did not answer the preview's start in time; told to stop it",
                    GetName());
        break;
    default:
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: no preview: the recorder is not connected", GetName());
        break;
    }
}

void RsNetLiveStreamSource::StopPreview()
{
    // The library takes a pointer to a plain handle, which the atomic member cannot give, hence
    // the copy. With no preview running the call does nothing.
    RSNetPreviewHandle handle = m_preview;
    if (handle == 0) {
        return;
    }
    RSNetStopPreview(m_session, &handle);
    m_preview = 0;
}

void RsNetLiveStreamSource::SetStreamIndex(int streamType)
{
    if (streamType == m_record.streamType) {
        return;
    }
    const char* const tag = "RsNetLiveStreamSource::SetStreamIndex";
    // Stopped before the clearing, so that frames of the old stream do not land in the emptied
    // queue.
    StopPreview();
    ClearFrameBuffer(tag);
    m_record.streamType = static_cast<uint8_t>(streamType);
    RebuildName();

    // Read once: another thread may change the setting, and the two switches below must agree, or
    // the player could be stopped and not started again.
    const int mode = GetStreamSwitchMode();
    switch (mode) {
    case 1:
        InternalStopPlay();
        break;
    case 2:
        InternalSetPlayMode(RSPLAY_MODE_STOP, 0, "RsNetLiveStreamSource::SetStreamIndex 1");
        break;
    case 3:
        // Mode 3 combines modes 1 and 2; the restart below undoes the two steps in reverse order.
        InternalSetPlayMode(RSPLAY_MODE_STOP, 0, "RsNetLiveStreamSource::SetStreamIndex 2");
        InternalStopPlay();
        break;
    default:
        break;
    }
    SetBufferSize(GetBufferDepth());
    ResetWaiting();
    switch (mode) {
    case 1:
        InternalStartPlay();
        break;
    case 2:
        InternalSetPlayMode(RSPLAY_MODE_NORMAL, 0, "RsNetLiveStreamSource::SetStreamIndex 3");
        break;
    case 3:
        InternalStartPlay();
        InternalSetPlayMode(RSPLAY_MODE_NORMAL, 0, "RsNetLiveStreamSource::SetStreamIndex 4");
        break;
    default:
        break;
    }
    // Comes after the restart, so the new stream's first frames meet a player that is ready for
    // them.
    StartPreview();
    if (mode == 0) {
        InternalSetPlayMode(RSPLAY_MODE_NORMAL, 0, "RsNetLiveStreamSource::SetStreamIndex 5");
    }
    DoQueryRenderActualProportion(tag);
}

int64_t RsNetLiveStreamSource::OnLiveData(const uint8_t* frame, uint32_t length, void* user)
{
    // The steady clock is not moved by changes of the system time. The result is cut to whole
    // milliseconds, so 0.9 ms returns 0.
    const auto start = std::chrono::steady_clock::now();
    static_cast<RsNetStream*>(user)->OnPacketReceived(frame, length);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

bool RsNetLiveStreamSource::SetBufferOption(int option)
{
    // This check keeps the index used by GetBufferDepth inside the table: option 0 gives 150 ms,
    // option 6 gives 500 ms.
    if (option < 0 || option >= BUFFER_OPTION_COUNT) {
        return false;
    }
    m_bufferOption = option;
    return true;
}

int RsNetLiveStreamSource::GetBufferOption()
{
    return m_bufferOption;
}

int RsNetLiveStreamSource::GetBufferDepth()
{
    return BUFFER_DEPTHS[m_bufferOption];
}

bool RsNetLiveStreamSource::SetStreamSwitchMode(int mode)
{
    if (mode < 0 || mode > 3) {
        return false;
    }
    m_switchMode = mode;
    return true;
}

int RsNetLiveStreamSource::GetStreamSwitchMode()
{
    return m_switchMode;
}
