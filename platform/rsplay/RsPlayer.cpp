#include "RsPlayer.h"

#include "RsFrameFormat.h"
#include "RsJpegDecoder.h"
#include "RsPlayChanges.h"
#include "RsPlayClock.h"
#include "RsWindowSurfaces.h"

#include "Logging.h"


#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace rsplay {

namespace {

std::atomic<int> g_maxPictureWidth{kDefaultMaxPictureWidth};
std::atomic<int> g_maxPictureHeight{kDefaultMaxPictureHeight};

struct DecodeHook {
    // Read before every picture's decode: without a hook, nothing but this is read.
    std::atomic<bool> set{false};
    std::mutex mutex;
    std::shared_ptr<const std::function<void()>> hook;
};

DecodeHook& TheDecodeHook()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static DecodeHook& hook = *new DecodeHook;
    return hook;
}

// Render thread, without any player's lock.
void BeforeDecode()
{
    DecodeHook& h = TheDecodeHook();
    if (!h.set.load(std::memory_order_acquire)) {
        return;
    }
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        hook = h.hook;
    }
    if (hook) {
        (*hook)();
    }
}

}  // namespace

void SetBeforeDecode(std::function<void()> hook)
{
    DecodeHook& h = TheDecodeHook();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.hook = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    h.set.store(h.hook != nullptr, std::memory_order_release);
}

void SetMaxPictureSize(int width, int height)
{
    const bool reset = width <= 0 || height <= 0;
    g_maxPictureWidth = reset ? kDefaultMaxPictureWidth : width;
    g_maxPictureHeight = reset ? kDefaultMaxPictureHeight : height;
}

void GetMaxPictureSize(int& width, int& height)
{
    width = g_maxPictureWidth;
    height = g_maxPictureHeight;
}

RsPlayer::RsPlayer(int type)
    : m_type(type)
{
    RsRenderPool::Instance().Add(this);
}

RsPlayer::~RsPlayer()
{
    Shutdown();
}

void RsPlayer::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    RsRenderPool::Instance().Remove(this);
}

bool RsPlayer::IsRenderThread() const
{
    return RsRenderPool::Instance().InTurn(this);
}

void RsPlayer::Wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Changed();
}

void RsPlayer::Changed()
{
    ++m_changes;
    RsRenderPool::Instance().Wake(this);
}

bool RsPlayer::IsMovingMode(int mode)
{
    return mode == RSPLAY_MODE_NORMAL || (mode >= RSPLAY_MODE_SLOW2 && mode <= RSPLAY_MODE_SLOW16) ||
           (mode >= RSPLAY_MODE_FAST2 && mode <= RSPLAY_MODE_FAST32);
}

void RsPlayer::Speed(int mode, int64_t& num, int64_t& den)
{
    num = 1;
    den = 1;
    if (mode >= RSPLAY_MODE_SLOW2 && mode <= RSPLAY_MODE_SLOW16) {
        den = int64_t(1) << (mode - RSPLAY_MODE_SLOW2 + 1);
    } else if (mode >= RSPLAY_MODE_FAST2 && mode <= RSPLAY_MODE_FAST32) {
        num = int64_t(1) << (mode - RSPLAY_MODE_FAST2 + 1);
    }
}

int RsPlayer::LowWaterFrames(int mode)
{
    int64_t num = 1;
    int64_t den = 1;
    Speed(mode, num, den);
    return int(std::min<int64_t>(kLowWaterFrames * num, kMaxQueuedFrames / 2));
}

int64_t RsPlayer::ShortageRepeatUs(int mode)
{
    int64_t num = 1;
    int64_t den = 1;
    Speed(mode, num, den);
    return kShortageRepeatUs / num;
}

bool RsPlayer::DueAt(uint64_t timeUs, int64_t& due) const
{
    if (!m_anchored || timeUs < m_anchorMediaUs || timeUs - m_anchorMediaUs > kFarAheadUs) {
        return false;
    }
    int64_t num = 1;
    int64_t den = 1;
    Speed(m_mode, num, den);
    due = m_anchorClockUs + int64_t(timeUs - m_anchorMediaUs) * den / num;
    return true;
}

void RsPlayer::Reanchor()
{
    // Pacing goes on from the picture on screen (or on its way there), at the new
    // speed, from now.
    m_paceFromShow = false;
    if (m_takenTimeUs != 0) {
        m_anchored = true;
        m_anchorClockUs = RsPlayClock::NowUs();
        m_anchorMediaUs = m_takenTimeUs;
    } else {
        m_anchored = false;
    }
}

uint32_t RsPlayer::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            m_started = true;
            m_stillWanted = true;
            Reanchor();
        }
        Changed();
    }
    RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

uint32_t RsPlayer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = false;
        m_anchored = false;
        Changed();
    }
    RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetMessageCallback(RSPlayMessageCallback callback, void* user)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_message = callback;
    m_messageUser = callback != nullptr ? user : nullptr;
    Changed();
    if (!IsRenderThread()) {
        m_cv.wait(lock, [this] { return !m_inMessage; });
    }
    return RSPLAY_OK;
}

std::vector<RsPlayer::Window>::iterator RsPlayer::FindWindow(RsWindow window)
{
    return std::find_if(m_windows.begin(), m_windows.end(),
                        [window](const Window& w) { return w.id == window; });
}

std::vector<RsPlayer::Window>::const_iterator RsPlayer::FindWindow(RsWindow window) const
{
    return std::find_if(m_windows.begin(), m_windows.end(),
                        [window](const Window& w) { return w.id == window; });
}

uint32_t RsPlayer::AddWindow(RsWindow window)
{
    if (window == 0) {
        return RSPLAY_E_INVALIDARG;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (FindWindow(window) == m_windows.end()) {
            Window w;
            w.id = window;
            m_windows.push_back(w);
        }
        Changed();
    }
    RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

uint32_t RsPlayer::DelWindow(RsWindow window)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = FindWindow(window);
        if (it == m_windows.end()) {
            return RSPLAY_E_INVALIDARG;
        }
        m_windows.erase(it);
        Changed();
        if (!IsRenderThread()) {
            m_cv.wait(lock, [this, window] { return m_inDraw != window; });
        }
    }
    RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

RsWindow RsPlayer::PrimaryWindow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_windows.empty() ? 0 : m_windows.front().id;
}

uint32_t RsPlayer::SetDrawCallback(RSPlayDrawCallback callback, void* user, RsWindow window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = FindWindow(window);
    if (it == m_windows.end()) {
        return RSPLAY_E_INVALIDARG;
    }
    it->draw = callback;
    it->user = callback != nullptr ? user : nullptr;
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetHardwareStretch(int on, RsWindow window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = FindWindow(window);
    if (it == m_windows.end()) {
        return RSPLAY_E_INVALIDARG;
    }
    it->hardwareStretch = on != 0;
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetActualProportion(int keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_actualProportion = keep != 0 ? 1 : 0;
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetViewArea(int left, int right, int top, int bottom)
{
    if (left < 0 || right < 0 || top < 0 || bottom < 0) {
        return RSPLAY_E_INVALIDARG;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_viewArea[0] = std::min(left, kMaxCoordinate);
    m_viewArea[1] = std::min(right, kMaxCoordinate);
    m_viewArea[2] = std::min(top, kMaxCoordinate);
    m_viewArea[3] = std::min(bottom, kMaxCoordinate);
    return RSPLAY_OK;
}

void RsPlayer::PictureSize(int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    width = m_pictureSize.width();
    height = m_pictureSize.height();
}

uint32_t RsPlayer::Input(const uint8_t* frame, uint32_t length)
{
    rsframe::FrameHeader header;
    if (!rsframe::ReadHeader(frame, length, header)) {
        return RSPLAY_E_INVALIDARG;
    }
    if (!rsframe::IsPicture(header.kind)) {
        return RSPLAY_OK;  // sound and extra data: taken, not played
    }
    if (header.coding != rsframe::kCodingJpeg || header.payloadLength == 0) {
        return RSPLAY_E_INVALIDARG;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.size() >= size_t(kMaxQueuedFrames) ||
            m_queuedBytes + header.payloadLength > kMaxQueuedBytes) {
            return RSPLAY_E_BUFFER_FULL;
        }
    }
    // Copy outside the lock; the render thread only ever holds it briefly.
    QueuedFrame queued;
    queued.jpeg = QByteArray(reinterpret_cast<const char*>(frame + rsframe::kHeaderSize),
                             int(header.payloadLength));
    queued.timeUs = header.timeUs;
    queued.declaredWidth = header.width;
    queued.declaredHeight = header.height;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.size() >= size_t(kMaxQueuedFrames) ||
            m_queuedBytes + header.payloadLength > kMaxQueuedBytes) {
            return RSPLAY_E_BUFFER_FULL;
        }
        m_queuedBytes += header.payloadLength;
        m_queue.push_back(std::move(queued));
        ++m_changes;
    }
    // Woken once the lock is free: woken under it, the render thread would
    // only block on it again (two more task switches per picture).
    RsRenderPool::Instance().Wake(this);
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetCushion(int on, int milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cushionOn = on != 0;
        m_cushionMs = std::max(0, milliseconds);
        Changed();
    }
    return RSPLAY_OK;
}

int RsPlayer::Queued() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_queue.size());
}

uint32_t RsPlayer::ClearQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_queuedBytes = 0;
        ++m_clears;
        m_anchored = false;
        m_takenTimeUs = 0;
        m_stillWanted = true;
        Changed();
    }
    RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetMode(int mode, int param)
{
    if (!(mode == RSPLAY_MODE_STOP || mode == RSPLAY_MODE_PAUSE || mode == RSPLAY_MODE_SINGLE_FRAME ||
          IsMovingMode(mode))) {
        return RSPLAY_E_INVALIDARG;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mode = mode;
        m_modeParam = param;
        // A faster mode does not wait out the repeat interval of a slower one.
        m_nextShortageUs = std::min(m_nextShortageUs, RsPlayClock::NowUs() + ShortageRepeatUs(mode));
        if (mode == RSPLAY_MODE_SINGLE_FRAME) {
            ++m_singleSteps;
        } else {
            m_singleSteps = 0;
        }
        Reanchor();
        Changed();
    }
    RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

int RsPlayer::Mode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

uint64_t RsPlayer::ShownTimeUs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shownTimeUs;
}

uint32_t RsPlayer::Capture(const char* path) const
{
    if (path == nullptr || *path == '\0') {
        return RSPLAY_E_INVALIDARG;
    }
    QImage picture;
    QSize size;
    QByteArray jpeg;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        picture = m_picture;
        size = m_pictureSize;
        jpeg = m_pictureJpeg;
    }
    if (picture.size() != size && !jpeg.isEmpty()) {
        // Shown at a reduced scale, or not decoded at all for want of a
        // window: the capture is of the whole picture.
        QImage full = QImage::fromData(jpeg, "JPG");
        if (full.size() == size) {
            picture = full;
        }
    }
    if (picture.isNull()) {
        return RSPLAY_E_FAIL;
    }
    return picture.save(QString::fromLocal8Bit(path), "BMP") ? RSPLAY_OK : RSPLAY_E_FAIL;
}

uint32_t RsPlayer::SetSound(bool open)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundOpen = open;
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetVolume(int volume)
{
    if (volume < 0 || volume > 100) {
        return RSPLAY_E_INVALIDARG;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = volume;
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetOsd(int line, const RsPlayOsdString& osd)
{
    RsPlayOsdString copy = osd;
    copy.font[sizeof(copy.font) - 1] = '\0';
    copy.text[sizeof(copy.text) - 1] = '\0';
    copy.charWidth = std::clamp(copy.charWidth, 0, kMaxCharSize);
    copy.charHeight = std::clamp(copy.charHeight, 0, kMaxCharSize);
    copy.left = ClampCoordinate(copy.left);
    copy.top = ClampCoordinate(copy.top);
    copy.right = ClampCoordinate(copy.right);
    copy.bottom = ClampCoordinate(copy.bottom);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_osd[line] = copy;
    return RSPLAY_OK;
}

uint32_t RsPlayer::RemoveOsd(int line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_osd.erase(line);
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetFishMode(int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fishMode = mode;
    m_dewarp.SetMode(mode);
    return RSPLAY_OK;
}

uint32_t RsPlayer::SetFishControl(const RsPlayFishControl& control)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fishControl = control;
    m_fishControlled = true;
    m_dewarp.Control(control.command, control.values[0], control.values[1], control.values[2]);
    return RSPLAY_OK;
}

void RsPlayer::GetState(PlayerState& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    out = PlayerState();
    out.type = m_type;
    out.mode = m_mode;
    out.modeParam = m_modeParam;
    out.started = m_started;
    out.soundOpen = m_soundOpen;
    out.volume = m_volume;
    out.cushionOn = m_cushionOn;
    out.cushionMs = m_cushionMs;
    std::copy(std::begin(m_viewArea), std::end(m_viewArea), out.viewArea);
    out.actualProportion = m_actualProportion;
    for (const Window& w : m_windows) {
        out.windows.push_back(w.id);
        out.drawCounts[w.id] = w.drawCount;
        out.hardwareStretch[w.id] = w.hardwareStretch;
    }
    out.shownPictures = m_shownPictures;
    out.decodedPictures = m_decodedPictures;
    out.shownTimeUs = m_shownTimeUs;
    out.pictureWidth = m_pictureSize.width();
    out.pictureHeight = m_pictureSize.height();
    out.queued = int(m_queue.size());
    out.osd = m_osd;
    out.fishMode = m_fishMode;
    out.fishControlled = m_fishControlled;
    out.fishControl = m_fishControl;
    out.fishTableBuilds = m_dewarp.TableBuilds();
    out.messagesRaised = m_messagesRaised;
    out.oversizedPictures = m_oversizedPictures;
    out.spareWidth = m_spare.width();
    out.spareHeight = m_spare.height();
    out.settled = m_idleChange == m_changes;
}

int64_t RsPlayer::NextStep(int64_t now, QueuedFrame& frame, bool& shortage)
{
    shortage = false;
    m_paceFromShow = false;
    int64_t wait = -1;
    const bool stillDue = m_type == RSPLAY_TYPE_PLAYBACK && m_mode == RSPLAY_MODE_PAUSE && m_stillWanted;
    if (m_type == RSPLAY_TYPE_PLAYBACK && m_started && m_message != nullptr &&
        ((IsMovingMode(m_mode) && int(m_queue.size()) < LowWaterFrames(m_mode)) || (stillDue && m_queue.empty()))) {
        if (now >= m_nextShortageUs) {
            shortage = true;
            return 0;
        }
        wait = m_nextShortageUs - now;
    }
    if (!m_started || m_queue.empty()) {
        return wait;
    }
    if (m_mode == RSPLAY_MODE_SINGLE_FRAME) {
        if (m_singleSteps == 0) {
            return wait;
        }
        --m_singleSteps;
    } else if (stillDue) {
        // the picture at the new position is shown below, then it stays
    } else if (!IsMovingMode(m_mode)) {
        return wait;  // paused or stopped: the picture stays
    } else {
        // Pacing begins anew from this picture: from when it is shown, see Show.
        bool fresh = false;
        for (;;) {
            const QueuedFrame& next = m_queue.front();
            bool catchUp = m_type == RSPLAY_TYPE_LIVE && m_cushionOn && m_cushionMs > 0 &&
                           m_queue.back().timeUs > next.timeUs &&
                           m_queue.back().timeUs - next.timeUs > uint64_t(m_cushionMs) * 1000u;
            if (!m_anchored || catchUp || next.timeUs < m_anchorMediaUs) {
                m_anchored = true;
                m_anchorClockUs = now;
                m_anchorMediaUs = next.timeUs;
                fresh = true;
            }
            int64_t num = 1;
            int64_t den = 1;
            Speed(m_mode, num, den);
            // Far-off times (beyond any wait, e.g. absurd ones) are taken before
            // scaling, so that they cannot overflow it.
            const uint64_t ahead = next.timeUs - m_anchorMediaUs;
            int64_t due = now;
            if (ahead > kFarAheadUs) {
                m_anchorClockUs = now;
                m_anchorMediaUs = next.timeUs;
                fresh = true;
            } else {
                due = m_anchorClockUs + int64_t(ahead) * den / num;
                if (due - now > kMaxWaitUs) {
                    m_anchorClockUs = now;
                    m_anchorMediaUs = next.timeUs;
                    due = now;
                    fresh = true;
                }
            }
            if (due > now && m_type == RSPLAY_TYPE_LIVE && due - now <= kLiveEarlyUs) {
                // Pacing goes on from this picture, shown now: the wait would
                // smooth nothing one could see, and cost a wake-up per picture.
                m_anchorClockUs -= due - now;
                due = now;
            }
            if (due > now) {
                int64_t left = due - now;
                return wait < 0 ? left : std::min(wait, left);
            }
            int64_t nextDue = 0;
            // Live, where the newest picture matters, not every one, or behind
            // at a fast mode: a picture whose successor is due already would
            // be replaced before it could be painted; it goes undecoded (a
            // picture lost), the next is tried now.
            const bool skipLate = (num >= kLateDropSpeed && now - due > kLateDropUs) || m_type == RSPLAY_TYPE_LIVE;
            if (skipLate && m_queue.size() > 1 && DueAt(m_queue[1].timeUs, nextDue) && nextDue <= now) {
                m_queuedBytes -= size_t(m_queue.front().jpeg.size());
                m_queue.pop_front();
                continue;
            }
            break;
        }
        m_paceFromShow = fresh && m_anchorMediaUs == m_queue.front().timeUs;
    }
    frame = std::move(m_queue.front());
    m_queue.pop_front();
    m_queuedBytes -= size_t(frame.jpeg.size());
    m_takenTimeUs = frame.timeUs;
    m_stillWanted = false;
    return 0;
}

void RsPlayer::RaiseShortage(std::unique_lock<std::mutex>& lock, int64_t now)
{
    m_nextShortageUs = now + ShortageRepeatUs(m_mode);
    RSPlayMessageCallback callback = m_message;
    void* user = m_messageUser;
    m_inMessage = true;
    ++m_messagesRaised;
    lock.unlock();
    callback(RSPLAY_MSG_DATA_NOT_ENOUGH, user);
    lock.lock();
    m_inMessage = false;
    m_cv.notify_all();
}

namespace {

// One decompressor per render thread, whichever player's picture it decodes:
// its tables and buffers stay set up and in the thread's caches.
RsJpegDecoder& Decoder()
{
    thread_local RsJpegDecoder decoder;
    return decoder;
}

// JPEG decodes at 1/2, 1/4 and 1/8 of its size for little more than the cost of the smaller picture.
const int kMaxDecodeFactor = 8;

}  // namespace

bool RsPlayer::Decode(const QueuedFrame& frame, QImage& picture, bool& oversized, const std::vector<QSize>& windows,
                      bool keepProportion, QSize& fullSize, bool pixels, bool readAtOnce)
{
    oversized = false;
    const auto* data = reinterpret_cast<const uint8_t*>(frame.jpeg.constData());
    const size_t length = size_t(frame.jpeg.size());
    // The size from the JPEG header, before a single pixel is allocated: a few
    // hundred bytes can declare a picture of gigabytes.
    QSize size;
    if (!Decoder().ReadSize(data, length, size)) {
        picture = QImage();
        return false;
    }
    const int maxWidth = g_maxPictureWidth;
    const int maxHeight = g_maxPictureHeight;
    const bool overHeader = frame.declaredWidth > 0 && frame.declaredHeight > 0 &&
                            (size.width() > frame.declaredWidth || size.height() > frame.declaredHeight);
    const bool overLimit = size.width() > maxWidth || size.height() > maxHeight;
    if (overHeader || overLimit) {
        picture = QImage();
        oversized = true;
        if (!m_warnedOversized) {
            m_warnedOversized = true;
            Logger::Log(LOG_WARN, "RsPlayer",
                        "picture of %dx%d skipped: larger than %s %dx%d; "
                        "later ones of this player are skipped without a further warning",
                        size.width(), size.height(), overHeader ? "its frame header declares" : "the limit of",
                        overHeader ? frame.declaredWidth : maxWidth, overHeader ? frame.declaredHeight : maxHeight);
        }
        return false;
    }
    if (!pixels) {
        picture = QImage();
        fullSize = size;
        return true;
    }
    int decodeFactor = 1;
    for (int factor = kMaxDecodeFactor; factor > 1 && decodeFactor == 1 && !windows.empty(); factor /= 2) {
        const QSize reduced = RsJpegDecoder::ScaledSize(size, factor);
        bool enough = true;
        for (const QSize& window : windows) {
            const QSize drawn = window.isValid() ? FitInto(size, window.width(), window.height(), keepProportion).size()
                                                 : size;
            enough = enough && !drawn.isEmpty() && reduced.width() >= drawn.width() && reduced.height() >= drawn.height();
        }
        if (enough) {
            decodeFactor = factor;
        }
    }
    // Straight into the painted format, into the spare buffer when it fits.
    RsRenderPool& pool = RsRenderPool::Instance();
    const bool timed = pool.IsTimed();
    const uint64_t decodeStart = timed ? RsRenderPool::ThreadCpuNs() : 0;
    const bool decoded = Decoder().Decode(data, length, decodeFactor, picture, readAtOnce);
    pool.CountDecode(timed ? RsRenderPool::ThreadCpuNs() - decodeStart : 0);
    if (!decoded ||
        picture.size() != RsJpegDecoder::ScaledSize(size, decodeFactor)) {
        picture = QImage();
        return false;
    }
    fullSize = size;
    return true;
}

void RsPlayer::Show(std::unique_lock<std::mutex>& lock, QueuedFrame frame)
{
    // Decoding into the buffer of an earlier picture that nobody holds any more
    // spares a fresh allocation (and its page faults) per picture.
    QImage picture;
    picture.swap(m_spare);
    // A picture drawn smaller than it is is decoded no larger than needed; a
    // zoomed view (a part of the picture enlarged) needs every pixel.
    std::vector<QSize> windowSizes;
    const bool viewAreaSet = m_viewArea[0] != 0 || m_viewArea[1] != 0 || m_viewArea[2] != 0 || m_viewArea[3] != 0;
    // Dewarped views enlarge parts of the fisheye circle: they need every pixel.
    const bool dewarp = m_dewarp.Active();
    // The fisheye picture is only read by the remap: its buffer serves picture after picture.
    QImage fisheye;
    fisheye.swap(m_fisheye);
    if (!dewarp) {
        fisheye = QImage();
    }
    if (!viewAreaSet && !dewarp) {
        for (const Window& w : m_windows) {
            int ww = 0;
            int wh = 0;
            windowSizes.push_back(RsWindowSurfaces::Instance().GetSize(w.id, ww, wh) ? QSize(ww, wh) : QSize());
        }
    }
    const bool keepProportion = m_actualProportion != 0;
    // A picture no window draws is only read for its size: its time and size
    // go on as shown, a capture decodes it from its data.
    const bool drawn = !m_windows.empty();
    const uint64_t clears = m_clears;
    lock.unlock();
    BeforeDecode();
    bool oversized = false;
    QSize fullSize;
    const bool remap = dewarp && drawn;
    const bool decoded =
        Decode(frame, remap ? fisheye : picture, oversized, windowSizes, keepProportion, fullSize, drawn, remap);
    if (decoded && remap && !m_dewarp.ApplyInto(fisheye, picture)) {
        picture = fisheye;  // the mode was turned off meanwhile
    }
    lock.lock();
    m_fisheye = std::move(fisheye);
    if (!decoded) {
        m_oversizedPictures += oversized ? 1 : 0;
        return;  // a picture that does not decode, or is too large, is skipped
    }
    if (m_clears != clears) {
        // Its play was replaced while it was decoded: the tile would flash the
        // old position after the new one was asked for.
        if (picture.size() == m_picture.size()) {
            m_spare = std::move(picture);
        }
        return;
    }
    QImage previous = m_picture;
    m_picture = picture;  // null when nothing draws it
    m_pictureSize = fullSize;
    m_pictureJpeg = frame.jpeg;
    m_shownTimeUs = frame.timeUs;
    ++m_shownPictures;
    if (m_paceFromShow && m_anchored && m_anchorMediaUs == frame.timeUs) {
        // The pictures after it are due from when it is shown, not from when it was
        // taken: a slow decoding (a busy machine) would bring them at once after it,
        // ahead of the tiles whose first pictures decoded quickly.
        m_anchorClockUs = RsPlayClock::NowUs();
    }
    m_paceFromShow = false;
    if (!drawn) {
        // No buffers are held for windows that may never come; a window added
        // meanwhile gets the next picture.
        m_spare = QImage();
        return;
    }
    ++m_decodedPictures;

    std::vector<OsdLine> osd;
    for (const auto& entry : m_osd) {
        const RsPlayOsdString& o = entry.second;
        OsdLine line;
        line.box = QRect(QPoint(o.left, o.top), QPoint(o.right - 1, o.bottom - 1));
        line.rgb = (uint32_t(o.rgb[0]) << 16) | (uint32_t(o.rgb[1]) << 8) | o.rgb[2];
        line.font = o.font;
        line.text = o.text;
        osd.push_back(std::move(line));
    }
    const QRect area(QPoint(0, 0), fullSize);
    const int* margins = m_viewArea;
    QRect zoomed(margins[0], margins[2], fullSize.width() - margins[0] - margins[1],
                 fullSize.height() - margins[2] - margins[3]);
    QImage primaryPicture = picture;
    QSize primaryShown = fullSize;
    if (zoomed != area && zoomed.width() > 0 && zoomed.height() > 0 && picture.size() == fullSize) {
        primaryPicture = picture.copy(zoomed);
        primaryShown = zoomed.size();
    }
    const bool keep = m_actualProportion != 0;
    std::vector<RsWindow> windows;
    for (const Window& w : m_windows) {
        windows.push_back(w.id);
    }
    const RsWindow primary = windows.empty() ? 0 : windows.front();

    for (RsWindow id : windows) {
        if (m_clears != clears) {
            break;  // the queue was cleared while an earlier window was drawn
        }
        auto it = FindWindow(id);
        if (it == m_windows.end()) {
            continue;  // removed while an earlier window was drawn
        }
        Surface surface;
        surface.picture = id == primary ? primaryPicture : picture;
        surface.shownSize = id == primary ? primaryShown : fullSize;
        surface.timeUs = frame.timeUs;
        surface.osd = osd;
        int ww = 0;
        int wh = 0;
        if (!RsWindowSurfaces::Instance().GetSize(id, ww, wh)) {
            ww = surface.shownSize.width();
            wh = surface.shownSize.height();
        }
        surface.drawn = FitInto(surface.shownSize, ww, wh, keep);
        ++it->drawCount;
        RSPlayDrawCallback draw = it->draw;
        void* user = it->user;
        if (draw != nullptr) {
            m_inDraw = id;
            lock.unlock();
            RsDrawContext dc;
            draw(&dc, surface.drawn.width(), surface.drawn.height(), user, surface.shownSize.width(),
                 surface.shownSize.height());
            surface.frames = std::move(dc.frames);
            lock.lock();
        }
        // Published under the lock so that nothing reaches a window after its removal.
        if (FindWindow(id) != m_windows.end()) {
            RsWindowSurfaces::Instance().Publish(id, std::move(surface));
        }
        if (m_inDraw != 0) {
            m_inDraw = 0;
            m_cv.notify_all();
        }
    }
    // A buffer of another size would not be reused but replaced: keeping it
    // would only hold memory (after a larger picture, much of it).
    m_spare = previous.size() == picture.size() ? std::move(previous) : QImage();
}

int64_t RsPlayer::Turn()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A few steps per turn: the look for more after a picture, which mostly
    // finds nothing due, costs no turn of its own; a player with many
    // pictures due leaves the thread to others in between.
    for (int step = 0; step < kStepsPerTurn; ++step) {
        if (m_quit) {
            return -1;
        }
        const int64_t now = RsPlayClock::NowUs();
        QueuedFrame frame;
        bool shortage = false;
        const int64_t wait = NextStep(now, frame, shortage);
        if (shortage) {
            RaiseShortage(lock, now);
        } else if (wait == 0) {
            Show(lock, std::move(frame));
        } else {
            m_idleChange = m_changes;
            lock.unlock();
            RsPlayChanges::Instance().Notify();
            // The manual clock moves only by AdvanceClock, which wakes every player.
            return RsPlayClock::IsManual() ? -1 : wait;
        }
        lock.unlock();
        RsPlayChanges::Instance().Notify();
        lock.lock();
    }
    return 0;
}

}  // namespace rsplay
