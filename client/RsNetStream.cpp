/*
 * Wraps one player instance from the pool: network frames go in, and the picture comes out in the
 * registered windows, with control of play mode, sound, zoom, fisheye view and a statistics
 * overlay. OnPacketReceived queues each packet and, with statistics on, measures it; a picture's
 * key frame refreshes the figures and draws them. Player messages come back through
 * OnPlayerMessage, which answers a data shortage by calling the virtual Attach. One mutex guards
 * the statistics and another the starting and stopping of play. The window map has no lock here,
 * so calls that change or walk it must not overlap.
 */
#include "RsNetStream.h"

#include "LogThrottle.h"
#include "Logging.h"
#include "RsPlayPool.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Both settings hold for the whole process, but are read only when a window is registered or the
// proportion is queried; changing them does not touch windows already shown.
std::atomic<bool> RsNetStream::m_hardwareStretch{false};
std::atomic<bool> RsNetStream::m_keepAspectRatio{false};

namespace {

// Compared with byte 4 of the frame header. A kind other than these three counts as a picture that
// is not a key frame.
constexpr uint8_t FRAME_KIND_KEY = 'I';
constexpr uint8_t FRAME_KIND_AUDIO = 'A';
constexpr uint8_t FRAME_KIND_EXTRA = 'E';
constexpr uint8_t FRAME_CODING_HEVC = 7;
// Header offsets of the fields read; the last one read is at 36.
constexpr uint32_t FRAME_INFO_SIZE = 37;
constexpr int PICTURE_SIZE_LIMIT = 5000;

constexpr int OSD_CHAR_WIDTH = 5;
constexpr int OSD_CHAR_HEIGHT = 10;
constexpr int OSD_LEFT = 50;
constexpr int OSD_TOP = 50;

const void* Address(const void* p)
{
    return p;
}

}  // namespace

RsNetStream::RsNetStream(RSNetConnHandle session, bool audio, int type)
    : m_rsPlayerInstance(RsPlayPool::Create(type, "RsNetStream::RsNetStream"))
    , m_isPlayback(type == RsPlayPool::PLAYER_TYPE_PLAYBACK)
    , m_session(session)
{
    Logger::Log(LOG_INFO, "STARTSTREAM", "RsNetStream: %s", Address(this));
    LOG_ASSERT(m_rsPlayerInstance);
    if (audio) {
        SetStreamAudio(true);
    }
    uint32_t res = RSPlaySetCallbackMessageEx(m_rsPlayerInstance, &RsNetStream::OnPlayerMessage, this);
    LOG_ASSERT(res == 0);

    // With the structure zeroed and one byte held back from strncpy, the font name always ends in
    // a null.
    std::memset(&m_osd, 0, sizeof m_osd);
    std::strncpy(m_osd.font, "Arial", sizeof m_osd.font - 1);
    m_osd.charWidth = OSD_CHAR_WIDTH;
    m_osd.charHeight = OSD_CHAR_HEIGHT;
    m_osd.rgb[0] = m_osd.rgb[1] = m_osd.rgb[2] = 255;
}

// Takes the player down in steps: stop mode, stop play, message callback, windows, sound, and the
// return to the pool last, since the other steps still need the instance. Derived parts are
// already gone here, so they must end their own callbacks beforehand.
RsNetStream::~RsNetStream()
{
    Logger::Log(LOG_INFO, "XXXSTREAM", "[%s][%s][%s] ENTER ~~~~~~~~~~~~~~~~ ~RsNetStream~~~~~~~~~~~~~~~~~~",
                boost::this_thread::get_id(), Address(this), m_rsPlayerInstance);
    if (m_rsPlayerInstance != 0) {
        uint32_t res = RSPlaySetPlayMode(m_rsPlayerInstance, RSPLAY_MODE_STOP, 0);
        LOG_ASSERT(res == 0);
        // Stop may have ended play already; the flag keeps the player from being stopped twice.
        if (m_started) {
            res = RSPlayStopPlay(m_rsPlayerInstance);
            LOG_ASSERT(res == 0);
            m_started = false;
        }
        RSPlaySetCallbackMessageEx(m_rsPlayerInstance, nullptr, nullptr);
        // DoQueryDelPlayWnd leaves the map itself alone, so calling it inside this loop is
        // allowed.
        for (const auto& entry : m_wndSet) {
            DoQueryDelPlayWnd(entry.first);
        }
        res = RSPlayCloseSound(m_rsPlayerInstance);
        LOG_ASSERT(res == 0);
        Free();
    }
    Logger::Log(LOG_INFO, "XXXSTREAM", "[%s][%s][%s] EXIT ~~~~~~~~~~~~~~~~~ ~RsNetStream~~~~~~~~~~~~~~~~~~",
                boost::this_thread::get_id(), Address(this), m_rsPlayerInstance);
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: ~RsNetStream", Address(this));
}

std::string RsNetStream::GetName() const
{
    return std::string();
}

bool RsNetStream::IsWaiting() const
{
    return false;
}

bool RsNetStream::HidesPicture() const
{
    return IsWaiting();
}

void RsNetStream::DoOpen()
{
}

void RsNetStream::Attach()
{
}

void RsNetStream::AddSink(RsWindow window, DrawCallback callback, void* user, const QString&)
{
    // A window already known keeps its first callback and user pointer; to change them, remove the
    // window and add it again.
    if (m_wndSet.find(window) != m_wndSet.end()) {
        return;
    }
    // Callback and user pointer are kept because DoReRegisterAllSinks has to register the window
    // again with the same ones.
    m_wndSet[window] = std::make_pair(callback, user);
    m_wndCount = int(m_wndSet.size());
    RegisterSink(window, callback, user, "RsNetStream::AddSink");
}

void RsNetStream::RemoveSink(RsWindow window, const QString&)
{
    // Erased before the player is told, so that DoQueryDelPlayWnd picks the new current window
    // from those that remain.
    if (m_wndSet.erase(window) == 0) {
        return;
    }
    m_wndCount = int(m_wndSet.size());
    DoQueryDelPlayWnd(window);
}

void RsNetStream::RegisterSink(RsWindow window, DrawCallback callback, void* user, const QString&)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "[%s : %s]: Register Sink: %s", Address(this), GetName(), window);
    // Must come first: the stretch and draw calls below name this window, which the player has to
    // know by then.
    DoQuerySetPlayWnd(window);
    if (m_hardwareStretch) {
        uint32_t res = RSPlayHardwareStretch(m_rsPlayerInstance, 1, window);
        LOG_ASSERT(res == 0);
    }
    if (callback != nullptr) {
        RSPlayRegisterDrawFun_s(m_rsPlayerInstance, callback, user, window);
    }
    // Applied again with each registration, which is also how a changed aspect setting reaches a
    // stream that is already running.
    m_renderActualProportion = m_keepAspectRatio ? 1 : 0;
    RSPlayRenderActualProportion(m_rsPlayerInstance, m_renderActualProportion);
}

void RsNetStream::DoQuerySetPlayWnd(RsWindow window)
{
    LOG_ASSERT(m_rsPlayerInstance);
    uint32_t res = RSPlaySetPlayWnd(m_rsPlayerInstance, window);
    LOG_ASSERT(res == 0);
    if (m_currentWnd == 0) {
        m_currentWnd = window;
    }
}

void RsNetStream::DoQueryDelPlayWnd(RsWindow window)
{
    uint32_t res = RSPlayDelPlayWnd(m_rsPlayerInstance, window);
    // On failure the current window stays as it was, since the player may still be using it.
    if (res != 0) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "RSPlayDelPlayWnd: %s", res);
        return;
    }
    // The successor is the map's first entry, or 0 when the map is empty. Where the map is still
    // full, as in DoReRegisterAllSinks, that entry may be a window just removed, so the caller
    // must set the right one afterwards.
    if (window == m_currentWnd) {
        m_currentWnd = m_wndSet.empty() ? 0 : m_wndSet.begin()->first;
    }
}

// Makes the given window the player's first one by removing the registered windows and adding them
// again with this one in front. The window must be in the map; SetZoom checks that before calling.
void RsNetStream::DoReRegisterAllSinks(RsWindow window)
{
    for (const auto& entry : m_wndSet) {
        DoQueryDelPlayWnd(entry.first);
    }
    auto currentWnd = m_wndSet.find(window);
    LOG_ASSERT(currentWnd != m_wndSet.end());
    RegisterSink(currentWnd->first, currentWnd->second.first, currentWnd->second.second,
                 "RsNetStream::DoReRegisterAllSinks");
    for (const auto& entry : m_wndSet) {
        if (entry.first != window) {
            RegisterSink(entry.first, entry.second.first, entry.second.second, "RsNetStream::DoReRegisterAllSinks");
        }
    }
    // Set by hand, because the removals above may have left another window here, and
    // DoQuerySetPlayWnd fills the field only when it is 0.
    m_currentWnd = window;
}

void RsNetStream::SetZoom(RsWindow window, int left, int top, int right, int bottom)
{
    if (m_wndSet.find(window) == m_wndSet.end()) {
        // Zooming a window that shows nothing of this stream: nothing to apply
        // it to (making it primary would need it registered).
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: SetZoom for a window not registered: %s", GetName(), window);
        return;
    }
    // The view-area call names no window, so the one to be zoomed has to be the player's own play
    // window first. If the player reports none, the current window is compared instead.
    RsWindow playerWnd = RSPlayGetPlayWnd(m_rsPlayerInstance);
    if (playerWnd == 0) {
        playerWnd = m_currentWnd;
    }
    if (window != playerWnd) {
        DoReRegisterAllSinks(window);
    }
    DoAdjustViewArea(left, top, right, bottom);
}

std::pair<int, int> RsNetStream::CurrentPictureSize() const
{
    int width = 0;
    int height = 0;
    RSPlayGetPlayPicSize(m_rsPlayerInstance, &width, &height);
    // While the player knows no size, the last plausible one from a frame header or from
    // SetLastPictureSize is used.
    if (width == 0 && height == 0) {
        return std::make_pair(int(m_lastWidth), int(m_lastHeight));
    }
    return std::make_pair(width, height);
}

void RsNetStream::DoAdjustViewArea(int left, int top, int right, int bottom)
{
    if (m_wndSet.empty()) {
        return;
    }
    const std::pair<int, int> size = CurrentPictureSize();
    m_zoomRect[0] = left;
    m_zoomRect[1] = top;
    m_zoomRect[2] = right;
    m_zoomRect[3] = bottom;
    // The player wants margins, in the order left, right, top, bottom, not edges. For a 1920x1080
    // picture and the rectangle 480, 270, 1440, 810 it gets 480, 480, 270, 270.
    RSPlayAdjustViewArea(m_rsPlayerInstance, left, size.first - right, top, size.second - bottom);
}

void RsNetStream::ResetZoom()
{
    if (m_wndSet.empty()) {
        return;
    }
    const std::pair<int, int> size = CurrentPictureSize();
    m_zoomRect[0] = 0;
    m_zoomRect[1] = 0;
    // The stored rectangle holds edges, so the unzoomed view is the full picture size, while the
    // player gets four margins of 0.
    m_zoomRect[2] = size.first;
    m_zoomRect[3] = size.second;
    RSPlayAdjustViewArea(m_rsPlayerInstance, 0, 0, 0, 0);
}

void RsNetStream::GetZoomRect(int rect[4]) const
{
    std::copy(std::begin(m_zoomRect), std::end(m_zoomRect), rect);
}

void RsNetStream::Open()
{
    if (m_opened) {
        return;
    }
    // Set before DoOpen runs, so a start that fails in there is not repeated by calling Open
    // again.
    m_opened = true;
    DoOpen();
}

void RsNetStream::StartPlay()
{
    InternalStartPlay();
}

void RsNetStream::Stop(bool stopPlayer, bool setStopMode)
{
    // The stop mode goes first, while the player is still playing; with both arguments false
    // nothing happens.
    if (setStopMode) {
        InternalSetPlayMode(RSPLAY_MODE_STOP, 0, "RsNetStream::Stop");
    }
    if (stopPlayer) {
        InternalStopPlay();
    }
}

const char* RsNetStream::PlayModeText(int mode)
{
    switch (mode) {
    case 1: return "NORMAL";
    case 2: return "STOP";
    case 3: return "PAUSE";
    case 4: return "SLOW 1/2";
    case 5: return "SLOW 1/4";
    case 6: return "SLOW 1/8";
    case 16: return "FF x2";
    case 17: return "FF x4";
    case 18: return "FF x8";
    case 19: return "FF x16";
    case 20: return "FF x32";
    case 48: return "SINGLE FRAME";
    default: return "?";
    }
}

const char* RsNetStream::FrameSkipText(int level)
{
    static const char* const texts[] = {"NORMAL",  "CONTINUOUS", "SKIP 1F", "SKIP 2F", "SKIP 3F",
                                        "SKIP 4F", "SKIP 5F",    "SKIP 6F", "SKIP 7F", "SKIP 8F"};
    return level >= 0 && level <= 9 ? texts[level] : "?";
}

// Asks the player for its mode instead of relying on m_playMode. A request for the mode it is
// already in is dropped, even with a different param, and a paused player asked to stop stays
// paused. The log line comes before this check, so it shows the request, not a change.
void RsNetStream::InternalSetPlayMode(int mode, int param, const QString&)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: SetPlayMode: %s", GetName(), PlayModeText(mode));
    const int current = RSPlayGetPlayMode(m_rsPlayerInstance);
    if (current == mode || (current == RSPLAY_MODE_PAUSE && mode == RSPLAY_MODE_STOP)) {
        return;
    }
    uint32_t res = RSPlaySetPlayMode(m_rsPlayerInstance, mode, param);
    LOG_ASSERT(res == 0);
    m_playMode = mode;
    m_playModeParam = param;
}

void RsNetStream::InternalStartPlay()
{
    // Start and stop may come from different threads; the lock makes testing the flag and calling
    // the player one step, so repeated calls have no effect.
    boost::recursive_mutex::scoped_lock lock(m_startMutex);
    if (m_started) {
        return;
    }
    // Sound is opened at each start from the stored wish, so a stream that was stopped gets its
    // sound back.
    if (m_audio) {
        uint32_t res = RSPlayOpenSound(m_rsPlayerInstance);
        LOG_ASSERT(res == 0);
        res = RSPlaySetPlayVolume_s(m_rsPlayerInstance, 100);
        LOG_ASSERT(res == 0);
    }
    uint32_t res = RSPlayStartPlay(m_rsPlayerInstance);
    LOG_ASSERT(!res);
    m_started = true;
}

void RsNetStream::InternalStopPlay()
{
    boost::recursive_mutex::scoped_lock lock(m_startMutex);
    if (!m_started) {
        return;
    }
    uint32_t res = RSPlayStopPlay(m_rsPlayerInstance);
    LOG_ASSERT(res == 0);
    m_started = false;
}

int RsNetStream::GetCurrentRsPlayMode() const
{
    return RSPlayGetPlayMode(m_rsPlayerInstance);
}

bool RsNetStream::IsSpeedMode(int mode)
{
    // Spans the slow modes 4 to 6 and the fast modes 16 to 20; the numbers between them pass as
    // well.
    return mode >= 4 && mode <= 20;
}

void RsNetStream::SetStreamAudio(bool on)
{
    Logger::Log(LOG_INFO, LOG_CLASS, "SetStreamAudio");
    // Remembered apart from the player, because InternalStartPlay reads it whenever play starts.
    m_audio = on;
    DoEnableAudio(on);
}

bool RsNetStream::IsAudioEnabled() const
{
    return m_audio;
}

void RsNetStream::DoEnableAudio(bool on)
{
    uint32_t res = 0;
    if (on) {
        res = RSPlayOpenSound(m_rsPlayerInstance);
        LOG_ASSERT(res == 0);
        res = RSPlaySetPlayVolume_s(m_rsPlayerInstance, 100);
        LOG_ASSERT(res == 0);
    } else {
        res = RSPlayCloseSound(m_rsPlayerInstance);
        LOG_ASSERT(res == 0);
    }
}

bool RsNetStream::ReadFrameInfo(const uint8_t* frame, uint32_t length, FrameInfo& info)
{
    // The last field read is the single byte at offset 36, so 37 bytes are the least that will do.
    // On false, info is left untouched.
    if (frame == nullptr || length < FRAME_INFO_SIZE) {
        return false;
    }
    info.kind = frame[4];
    info.coding = frame[5];
    // Copied byte by byte because the buffer need not be aligned for wider types; the values are
    // taken in the machine's own byte order.
    std::memcpy(&info.sequence, frame + 8, sizeof info.sequence);
    std::memcpy(&info.width, frame + 32, sizeof info.width);
    std::memcpy(&info.height, frame + 34, sizeof info.height);
    info.fps = frame[36];
    return true;
}

bool RsNetStream::OnPacketReceived(const uint8_t* frame, uint32_t length)
{
    // Cleared before the player is tried, so a packet it does not take ends the pending request as
    // well.
    m_requestPending = false;
    ++m_receivedPackets;
    // Read once, so that switching statistics in the middle of a packet cannot have it measured by
    // halves.
    const bool stats = m_statsEnabled;
    if (stats) {
        // Widened before the multiplication: in 32 bits, 512 MiB times 8 would already wrap to 0.
        m_byteMeter.Add(int64_t(length) * 8);
        uint32_t largest = m_maxFrameSize;
        // Raises the maximum without a lock. A failed exchange loads the current value into
        // largest, and the loop ends once that is no smaller than this packet.
        while (length > largest && !m_maxFrameSize.compare_exchange_weak(largest, length)) {
        }
    }
    FrameInfo info;
    const bool hasInfo = ReadFrameInfo(frame, length, info);
    // A size of 0, or of 5000 and up, in either direction is not believed, and the last good size
    // stays.
    if (hasInfo && info.width != 0 && info.height != 0 && info.width < PICTURE_SIZE_LIMIT &&
        info.height < PICTURE_SIZE_LIMIT) {
        m_lastWidth = info.width;
        m_lastHeight = info.height;
    }
    const uint32_t res = RSPlayInputNetFrame(m_rsPlayerInstance, frame, length);
    // Counted once queued, never before: a reader that takes this count and then
    // the queue's length sees no picture as gone that is still waiting.
    if (res == RSPLAY_OK && hasInfo && info.kind != FRAME_KIND_AUDIO && info.kind != FRAME_KIND_EXTRA) {
        ++m_takenPictures;
    }
    // Any packet ends this wait, also sound or one the player did not take; m_waitingFirstPicture
    // lasts until a picture is decoded.
    m_waitingFirstFrame = false;
    if (stats && hasInfo) {
        DoProcessStats(info);
    }
    // Only PLAYER_NOT_TAKEN gives false. Other results give true, though just RSPLAY_OK has raised
    // the picture count.
    return res != PLAYER_NOT_TAKEN;
}

// Called by the player with the stream it was registered for. GetName and Attach are virtual, so
// derived classes switch this callback off at the start of their destructors.
int RsNetStream::OnPlayerMessage(uint32_t message, void* user)
{
    RsNetStream* self = static_cast<RsNetStream*>(user);
    switch (message) {
    case RSPLAY_MSG_DATA_NOT_ENOUGH: {
        // A player short of data says so many times a second (more at fast
        // modes), and for as long as a record play has nothing left to give.
        // Never destroyed: the player's threads may still report while the process ends.
        static LogThrottle& shortageLines = *new LogThrottle(10, std::chrono::seconds(10));
        shortageLines.Log(LOG_INFO, "RsNetStream", "%s: NET_FILE_DATA_NOT_ENOUGH", self->GetName());
        self->Attach();
        return 0;
    }
    case 11:
    case 21:
        return 0;
    default:
        // Nothing here expects other messages; they are reported and otherwise ignored.
        Logger::Log(LOG_ERROR, "RsNetStream", "Unknown PlaybackCallback  message: %d", message);
        return 0;
    }
}

int RsNetStream::GetQueuedPictureCount() const
{
    // A negative answer from the player counts as an empty queue; callers add this to unsigned
    // totals.
    return m_rsPlayerInstance != 0 ? std::max(RSPlayGetListFrameNum(m_rsPlayerInstance), 0) : 0;
}

boost::posix_time::ptime RsNetStream::GetTimestamp() const
{
    // A default ptime is not-a-date-time, which tells callers that no valid picture time exists
    // while the picture is hidden.
    return HidesPicture() ? boost::posix_time::ptime() : GetPlayedTime();
}

boost::posix_time::ptime RsNetStream::GetPlayedTime() const
{
    // The player counts microseconds from the start of 1970: 1,000,000 becomes 1970-01-01
    // 00:00:01.
    const uint64_t us = RSPlayGetCurPlayedTime(m_rsPlayerInstance);
    return boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1)) +
           boost::posix_time::microseconds(int64_t(us));
}

std::pair<int, int> RsNetStream::GetPictureSize() const
{
    return CurrentPictureSize();
}

bool RsNetStream::CaptureImage(const std::string& filename)
{
    LOG_ASSERT(!filename.empty());
    // The array must also hold the closing null, so a name of exactly CAPTURE_PATH_SIZE characters
    // is already too long.
    if (filename.size() >= CAPTURE_PATH_SIZE) {
        // A cut name would write somewhere else: refuse it.
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: CaptureImage: file name too long (%d characters)", GetName(),
                    filename.size());
        return false;
    }
    // Filled with zeros because memcpy does not copy a terminator.
    char path[CAPTURE_PATH_SIZE] = {};
    std::memcpy(path, filename.data(), filename.size());
    RSPlayCapturePicture(m_rsPlayerInstance, path);
    // True means the name was handed to the player; the player's own result is not looked at.
    return true;
}

void RsNetStream::SetBufferSize(int value)
{
    // A value of -1 leaves the player's setting alone, 0 turns the cushion off, and 300 turns it
    // on with a range of 300.
    if (m_rsPlayerInstance != 0 && value != -1) {
        RSPlaySetCushionRange(m_rsPlayerInstance, value != 0, value);
    }
}

int RsNetStream::ClearFrameBuffer(const QString&)
{
    if (m_rsPlayerInstance == 0) {
        return -1;
    }
    uint32_t res = RSPlayClearFrameBuffer(m_rsPlayerInstance);
    LOG_ASSERT(res == 0);
    return 0;
}

void RsNetStream::DoQueryRenderActualProportion(const QString&)
{
    m_renderActualProportion = m_keepAspectRatio ? 1 : 0;
    RSPlayRenderActualProportion(m_rsPlayerInstance, m_renderActualProportion);
}

int RsNetStream::SetFisheyeMode(int mode)
{
    // Kept even if the player rejects it, so that UpdateFisheyeMode can apply the mode again
    // later.
    m_fisheyeMode = mode;
    return int(RSPlayFishSetMode(m_rsPlayerInstance, mode));
}

bool RsNetStream::UpdateFisheyeMode()
{
    Logger::Log(LOG_INFO, "DVR_PLR", "[%d][%s] RsNetStream::UpdateFisheyeMode: type=%d  [this=%s]",
                m_rsPlayerInstance, boost::this_thread::get_id(), m_fisheyeMode, Address(this));
    if (m_fisheyeMode == FISHEYE_MODE_NONE) {
        return false;
    }
    RSPlayFishSetMode(m_rsPlayerInstance, m_fisheyeMode);
    return true;
}

bool RsNetStream::FisheyeControl(int command, float value1, float value2, float value3)
{
    RsPlayFishControl control;
    std::memset(&control, 0, sizeof control);
    control.valid = 1;
    control.command = command;
    control.values[0] = value1;
    control.values[1] = value2;
    control.values[2] = value3;
    return RSPlayFishControl(m_rsPlayerInstance, &control) == 0;
}

void RsNetStream::ResetWaiting()
{
    m_waitingFirstFrame = true;
    m_waitingFirstPicture = true;
}

// Replaces only the instance. The message callback, windows and sound set on the old player are
// not carried over here.
void RsNetStream::Create()
{
    Free();
    m_rsPlayerInstance = RsPlayPool::Create(m_isPlayback ? RsPlayPool::PLAYER_TYPE_PLAYBACK
                                                         : RsPlayPool::PLAYER_TYPE_LIVE,
                                            "RsNetStream::Create");
}

void RsNetStream::Free()
{
    // The type must match the one the player was created with, so both places derive it from
    // m_isPlayback.
    RsPlayPool::Free(m_rsPlayerInstance,
                     m_isPlayback ? RsPlayPool::PLAYER_TYPE_PLAYBACK : RsPlayPool::PLAYER_TYPE_LIVE,
                     "RsPlayPool::Free");
    // Zero marks that there is no player; the destructor, SetBufferSize, ClearFrameBuffer and
    // GetQueuedPictureCount test for it.
    m_rsPlayerInstance = 0;
}

void RsNetStream::SetMessageCallback(bool on)
{
    if (on) {
        RSPlaySetCallbackMessageEx(m_rsPlayerInstance, &RsNetStream::OnPlayerMessage, this);
    } else {
        RSPlaySetCallbackMessageEx(m_rsPlayerInstance, nullptr, nullptr);
    }
}

void RsNetStream::SetLastPictureSize(int width, int height)
{
    m_lastWidth = width;
    m_lastHeight = height;
}

void RsNetStream::SetHardwareStretch(bool on)
{
    m_hardwareStretch = on;
}

bool RsNetStream::IsHardwareStretch()
{
    return m_hardwareStretch;
}

void RsNetStream::SetKeepAspectRatio(bool on)
{
    m_keepAspectRatio = on;
}

bool RsNetStream::IsKeepAspectRatio()
{
    return m_keepAspectRatio;
}

// ---- statistics overlay ----

void RsNetStream::SetStats(bool on)
{
    // The data thread draws under the statistics lock and reads the switch there:
    // switching under it lets a drawing in progress end before the lines are
    // removed, so that none stays on the picture once statistics are off.
    boost::mutex::scoped_lock lock(m_statsMutex);
    m_statsEnabled = on;
    if (!on) {
        // OSD_LINES_REMOVED must not be less than OSD_LINES_DRAWN, or the last lines would stay on
        // the picture.
        for (int line = 0; line < OSD_LINES_REMOVED; ++line) {
            RSPlayRemoveOsdstring(m_rsPlayerInstance, line);
        }
    }
}

void RsNetStream::ResetStats()
{
    boost::mutex::scoped_lock lock(m_statsMutex);
    // Zero stands for no frame seen yet, so the first frame after a reset is not compared with an
    // earlier one.
    m_lastSeq = 0;
    m_lastKeySeq = 0;
    m_lossEvents = 0;
    m_totalLossEvents = 0;
    m_gopLength = 0;
    m_lossRatio = 0;
    m_maxLossRatio = 0;
    m_bitrate = 0;
    m_speed = 0;
    m_avgInterval = 0;
    m_maxInterval = 0;
    m_maxFrameSize = 0;
    m_lastDecodedUs = 0;
}

void RsNetStream::OnDecodedFrame(uint64_t frameTimeUs)
{
    boost::mutex::scoped_lock lock(m_statsMutex);
    if (m_statsEnabled && m_lastDecodedUs != 0) {
        // Adds the stream time that passed between two decoded pictures. After a jump back the
        // unsigned difference wraps, and the cast turns it into a negative step.
        m_speedMeter.Add(int64_t(frameTimeUs - m_lastDecodedUs));
    }
    m_waitingFirstPicture = false;
    // Kept up to date with statistics off too, so that switching them on does not measure one huge
    // step.
    m_lastDecodedUs = frameTimeUs;
}

void RsNetStream::DoProcessStats(const FrameInfo& info)
{
    // Sound and extra data say nothing about the pictures' flow.
    if (info.kind == FRAME_KIND_AUDIO || info.kind == FRAME_KIND_EXTRA) {
        return;
    }
    boost::mutex::scoped_lock lock(m_statsMutex);
    m_intervalMeter.Measure();
    // One gap is one event, however many frames are missing: 14 after 10 adds 1, not 3.
    if (m_lastSeq != 0 && m_lastSeq + 1 != info.sequence) {
        ++m_lossEvents;
    }
    m_lastSeq = info.sequence;
    if (info.kind == FRAME_KIND_KEY) {
        // Only a group without gaps gives a true length, such as 50 for key frames 100 and 150;
        // otherwise the previous length stays.
        if (m_lossEvents == 0) {
            m_gopLength = info.sequence - m_lastKeySeq;
        }
        const bool live = !m_isPlayback;
        if (live) {
            // A group whose length is not known yet counts as one frame long.
            const double ratio = double(m_lossEvents) / double(std::max<uint32_t>(m_gopLength, 1));
            m_lossRatio = ratio;
            m_maxLossRatio = std::max(m_maxLossRatio, ratio);
        }
        // Worked out before the counter is cleared below, so the mark speaks of the group that has
        // just ended.
        const char lossMark = m_lossEvents != 0 && live ? '!' : ' ';
        if (live) {
            m_totalLossEvents += m_lossEvents;
        }
        m_lossEvents = 0;
        m_lastKeySeq = info.sequence;
        // Without measured intervals the average and maximum are set to 0 rather than left at old
        // values.
        if (m_intervalMeter.Take(m_avgInterval, m_maxInterval) == 0) {
            m_avgInterval = 0;
            m_maxInterval = 0;
        }
        double rate = 0;
        m_byteMeter.Sample(rate);
        m_bitrate = rate;
        m_speedMeter.Sample(m_speed);
        // Tested again under the lock: statistics may have been switched off since the packet came
        // in, and a line drawn now would stay.
        if (m_wndCount != 0 && m_statsEnabled) {
            DrawStats(info, lossMark);
        }
    }
    m_intervalMeter.Mark();
}

// Runs with m_statsMutex held by DoProcessStats and reuses m_osd for each line, changing only
// text, top and bottom. With a character height of 10 the lines are 15 apart: the first spans 50
// to 65, the second 65 to 80.
void RsNetStream::DrawStats(const FrameInfo& info, char lossMark)
{
    const double lineStep = 1.5 * m_osd.charHeight;
    m_osd.left = OSD_LEFT;
    m_osd.top = OSD_TOP;
    m_osd.right = OSD_LEFT + 128 * m_osd.charWidth;
    m_osd.bottom = int(m_osd.charHeight * 1.5 + OSD_TOP);

    const double fps = info.fps;
    // Recordings need not arrive at the pace they are played, so their length comes from the
    // header's frame rate: 50 frames at 25 fps are 2.0 seconds. Live uses the measured interval,
    // 50 times 0.04 seconds. A rate of 0 gives 0 instead of a division by zero.
    const double gopSeconds = m_isPlayback ? (fps != 0 ? m_gopLength / fps : 0.0) : m_gopLength * m_avgInterval;
    const int queued = RSPlayGetListFrameNum(m_rsPlayerInstance);
    // The same rule turns the queue into time: 10 live frames arriving 0.04 seconds apart are 0.4
    // seconds of delay.
    const double latency = m_isPlayback ? (fps != 0 ? queued / fps : 0.0) : queued * m_avgInterval;
    const std::string name = GetName();

    for (int line = 0; line < OSD_LINES_DRAWN; ++line) {
        char* text = m_osd.text;
        const size_t size = sizeof m_osd.text;  // snprintf cuts what does not fit
        switch (line) {
        case 0:
            std::snprintf(text, size, "Source: %s %i", name.c_str(), int(info.sequence));
            break;
        case 1:
            std::snprintf(text, size, "Video: %ix%i@%i fps, %s, GOP: %i (%.1f sec)", int(info.width),
                          int(info.height), int(info.fps), info.coding == FRAME_CODING_HEVC ? "HEVC" : "AVC",
                          int(m_gopLength), gopSeconds);
            break;
        case 2:
            std::snprintf(text, size, "Input (avg/max): %.0f/%.0f ms, Max frame size: %i KiB", m_avgInterval * 1000,
                          m_maxInterval * 1000, int(m_maxFrameSize / 1024));
            break;
        case 3:
            std::snprintf(text, size, "Bitrate: %.0f kbps, Frames lost: %c %i", m_bitrate / 1024, lossMark,
                          int(m_totalLossEvents));
            break;
        case 4:
            std::snprintf(text, size, "Latency: %.1f sec (%i frames)", latency, queued);
            break;
        case 5:
            std::snprintf(text, size, "Mode: %s, Speed: x%.1f, Started: %s",
                          PlayModeText(RSPlayGetPlayMode(m_rsPlayerInstance)), m_speed / 1000,
                          m_started ? "YES" : "NO");
            break;
        case 6:
            std::snprintf(text, size, "Output: %i window(s)", int(m_wndCount));
            break;
        // Takes any line number from 7 up, so drawing more lines needs new cases, or the audio
        // line would repeat.
        default:
            std::snprintf(text, size, "Audio: %s", m_audio ? "ON" : "OFF");
            break;
        }
        // The line number is the overlay's key in the player: drawing it again replaces the text,
        // and SetStats removes it by the same number.
        uint32_t res = RSPlaySetOsdString(m_rsPlayerInstance, line, &m_osd);
        LOG_ASSERT(res == 0);
        m_osd.top = int(m_osd.top + lineStep);
        m_osd.bottom = int(m_osd.bottom + lineStep);
    }
}
