/*
 * Wraps one live or playback network stream so that the stream can be given up while others still
 * hold the source. m_stream owns it; m_net, m_live and m_playback are plain pointers to that same
 * object and are cleared with it, so a null one makes a method return its neutral result. m_mutex
 * guards them and the set of windows. m_openMutex is taken before it and lets Open wait for the
 * recorder without blocking drawing and polling.
 */
#include "RsClientStreamSource.h"

#include "Logging.h"
#include "RsNetLiveStreamSource.h"
#include "RsNetPlaybackStreamSource.h"
#include "RsNetStream.h"

#include <boost/make_shared.hpp>
#include <boost/thread/lock_guard.hpp>

namespace {
typedef boost::lock_guard<boost::mutex> Lock;
}  // namespace

RsClientStreamSource::RsClientStreamSource(const std::string& endpoint, bool playback, RSNetConnHandle connection,
                                           int channel, int streamType, bool /*udp*/, bool audio, int deviceByte)
    : m_net(nullptr)
    , m_live(nullptr)
    , m_playback(nullptr)
    , m_fisheyeMode(RsNetStream::FISHEYE_MODE_NONE)
{
    if (playback) {
        auto recorded =
            boost::make_shared<RsNetPlaybackStreamSource>(endpoint, connection, channel, streamType, audio, deviceByte);
        // Taken from the concrete type before the stream is stored. m_live stays null, which is
        // how the other methods tell playback from live.
        m_playback = recorded.get();
        m_net = recorded.get();
        m_stream = recorded;
        return;
    }
    auto live = boost::make_shared<RsNetLiveStreamSource>(endpoint, connection, channel, streamType, audio);
    m_live = live.get();
    m_net = live.get();
    m_stream = live;
}

// Takes a ready stream and finds its kind by dynamic casts. A null stream, or one of an unrelated
// class, leaves the plain pointers null and most calls without effect.
RsClientStreamSource::RsClientStreamSource(const StreamPtr& stream)
    : m_stream(stream)
    , m_net(dynamic_cast<RsNetStream*>(stream.get()))
    , m_live(dynamic_cast<RsNetLiveStreamSource*>(stream.get()))
    , m_playback(dynamic_cast<RsNetPlaybackStreamSource*>(stream.get()))
    , m_fisheyeMode(RsNetStream::FISHEYE_MODE_NONE)
{
}

RsClientStreamSource::~RsClientStreamSource()
{
    // A stream still held here is destroyed on the destroying thread.
    ReleaseStream();
}

std::pair<double, double> RsClientStreamSource::GetStreamStats()
{
    Lock lock(m_mutex);
    if (m_net == nullptr) {
        return std::make_pair(0.0, 0.0);
    }
    return std::make_pair(m_net->GetLossRatio(), m_net->GetBitrate());
}

std::string RsClientStreamSource::GetName()
{
    Lock lock(m_mutex);
    return m_net != nullptr ? m_net->GetName() : std::string("N/A");
}

void RsClientStreamSource::SetStats(bool on)
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        m_net->SetStats(on);
    }
}

void RsClientStreamSource::AddSink(RsWindow window, DrawCallback callback, void* user, const QString& dbgFrom)
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        m_net->AddSink(window, callback, user, dbgFrom);
        // Remembered so that ReleaseLocked can take the window off again; after a release nothing
        // is recorded.
        m_windows.insert(window);
    }
}

void RsClientStreamSource::RemoveSink(RsWindow window, const QString& dbgFrom)
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        m_net->RemoveSink(window, dbgFrom);
    }
    m_windows.erase(window);
}

void RsClientStreamSource::SetAudio(bool on)
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        m_net->SetStreamAudio(on);
    }
}

bool RsClientStreamSource::IsAudioEnabled()
{
    Lock lock(m_mutex);
    return m_net != nullptr && m_net->IsAudioEnabled();
}

std::pair<int, int> RsClientStreamSource::GetPictureSize()
{
    Lock lock(m_mutex);
    return m_net != nullptr ? m_net->GetPictureSize() : std::make_pair(0, 0);
}

boost::posix_time::ptime RsClientStreamSource::GetTimestamp()
{
    Lock lock(m_mutex);
    return m_net != nullptr ? m_net->GetTimestamp() : boost::posix_time::ptime();
}

void RsClientStreamSource::GetPlaybackState(boost::posix_time::ptime& time, bool flags[4], int64_t& value)
{
    // Set first as the answer for a released stream. A live stream replaces only the time; a
    // playback stream fills in the time and flags and returns its request id as the value.
    flags[0] = false;
    flags[1] = true;
    flags[2] = false;
    flags[3] = false;
    value = 0;
    time = boost::posix_time::ptime();
    Lock lock(m_mutex);
    if (m_playback != nullptr) {
        uint64_t requestId = 0;
        time = m_playback->GetPlaybackState(flags[0], flags[1], flags[2], flags[3], requestId);
        value = int64_t(requestId);
    } else if (m_net != nullptr) {
        time = m_net->GetTimestamp();
    }
}

int RsClientStreamSource::GetStreamIndex()
{
    Lock lock(m_mutex);
    return m_live != nullptr ? m_live->GetStreamIndex() : 0;
}

void RsClientStreamSource::SetStreamIndex(int streamType)
{
    // Waits for an Open in progress, so the index cannot change between its PrepareOpen and
    // StartPreview. The order of the two mutexes must match Open, or the two could deadlock.
    Lock opening(m_openMutex);
    Lock lock(m_mutex);
    if (m_live != nullptr) {
        m_live->SetStreamIndex(streamType);
    }
}

int64_t RsClientStreamSource::CaptureImage(const std::string& filename)
{
    Lock lock(m_mutex);
    // Failure gives 0, as does a picture whose timestamp is not a real time.
    if (m_net == nullptr || !m_net->CaptureImage(filename)) {
        return 0;
    }
    return ToMilliseconds(m_net->GetTimestamp());
}

void RsClientStreamSource::SetZoom(RsWindow window, int left, int top, int right, int bottom)
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        m_net->SetZoom(window, left, top, right, bottom);
    }
}

void RsClientStreamSource::ResetZoom()
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        m_net->ResetZoom();
    }
}

void RsClientStreamSource::SetAspectRatio(const QString& dbgFrom)
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        m_net->DoQueryRenderActualProportion(dbgFrom);
    }
}

void RsClientStreamSource::SetFisheyeMode(int mode)
{
    Lock lock(m_mutex);
    if (m_net != nullptr) {
        // HasFisheyeMode answers from this copy, which is kept only if a stream was there to take
        // the mode and which outlasts that stream.
        m_fisheyeMode = mode;
        m_net->SetFisheyeMode(mode);
    }
}

bool RsClientStreamSource::HasFisheyeMode()
{
    Lock lock(m_mutex);
    return m_fisheyeMode != RsNetStream::FISHEYE_MODE_NONE;
}

bool RsClientStreamSource::FisheyeControl(int command, float value1, float value2, float value3)
{
    Lock lock(m_mutex);
    return m_net != nullptr && m_net->FisheyeControl(command, value1, value2, value3);
}

bool RsClientStreamSource::UpdateFisheyeMode()
{
    Lock lock(m_mutex);
    return m_net != nullptr && m_net->UpdateFisheyeMode();
}

bool RsClientStreamSource::Refresh()
{
    Lock lock(m_mutex);
    return m_net != nullptr;
}

bool RsClientStreamSource::IsWaitingFirstPicture()
{
    Lock lock(m_mutex);
    return m_net != nullptr && m_net->IsWaitingFirstPicture();
}

bool RsClientStreamSource::Open(int smallest, bool told)
{
    Lock opening(m_openMutex);
    StreamPtr held;
    RsNetLiveStreamSource* live = nullptr;
    {
        Lock lock(m_mutex);
        // Anything but a live stream reports true: playback is opened under the lock, and a
        // released source has nothing left to open.
        if (m_live == nullptr) {
            if (m_net != nullptr) {
                m_net->Open();
            }
            return true;
        }
        if (!m_live->PrepareOpen(smallest, told)) {
            return m_live->IsPreviewing();
        }
        // ReleaseStream may empty m_stream during StartPreview; without this reference the plain
        // pointer could dangle.
        held = m_stream;
        live = m_live;
    }
    // The recorder's answer can take seconds on a slow link; meanwhile the
    // tile polls and draws through this source, and may be closed.
    live->StartPreview();
    return live->IsPreviewing();
}

// Passes ownership on, so the receiver decides on which thread the stream dies, and that happens
// after m_mutex is free. A second call returns null.
RsClientStreamSource::StreamPtr RsClientStreamSource::ReleaseStream()
{
    Lock lock(m_mutex);
    return ReleaseLocked();
}

RsClientStreamSource::StreamPtr RsClientStreamSource::ReleaseLocked()
{
    if (m_net != nullptr) {
        // Removing a window waits for a draw into it in flight: no draw reaches a sink
        // registered here once this returns, whoever keeps the stream.
        for (RsWindow window : m_windows) {
            m_net->RemoveSink(window, QStringLiteral("RsClientStreamSource::ReleaseStream"));
        }
        // Comes after the removals, when none of the windows added here is left on the stream.
        m_net->OnNoSinks();
    }
    m_windows.clear();
    StreamPtr stream;
    stream.swap(m_stream);
    // The caller may destroy the stream as soon as it has it, so no plain pointer may remain.
    m_net = nullptr;
    m_live = nullptr;
    m_playback = nullptr;
    return stream;
}

bool RsClientStreamSource::IsLive()
{
    Lock lock(m_mutex);
    return m_live != nullptr;
}

boost::shared_ptr<RsNetStream> RsClientStreamSource::GetPlayerStream()
{
    Lock lock(m_mutex);
    // Shares ownership, so the result stays valid after this source releases the stream.
    return boost::dynamic_pointer_cast<RsNetStream>(m_stream);
}

int64_t RsClientStreamSource::ToMilliseconds(const boost::posix_time::ptime& time)
{
    if (time.is_special()) {
        return 0;
    }
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    const int64_t us = (time - epoch).total_microseconds();
    // A negative count would become huge in the unsigned arithmetic below. Both branches round
    // toward zero: -1500 microseconds give -1, and 1234567 give 1234.
    if (us < 0) {
        return us / 1000;
    }
    return static_cast<int64_t>(static_cast<uint64_t>(us) * 1000u / 1000000u);
}
