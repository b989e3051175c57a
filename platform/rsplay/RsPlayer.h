#pragma once
// One player: a frame queue, the shown picture, the output windows, and turns
// on the render pool's threads that pace, decode and draw.

#include "RSPlay.h"
#include "RsPlayDewarp.h"
#include "RsPlayHooks.h"
#include "RsRenderPool.h"

#include <QByteArray>
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

struct RsDrawContext {
    std::vector<rsplay::FramedRect> frames;
};

namespace rsplay {

inline int ClampCoordinate(int value)
{
    return value < -kMaxCoordinate ? -kMaxCoordinate : value > kMaxCoordinate ? kMaxCoordinate : value;
}

class RsPlayer : private RsRenderPool::Client {
public:
    // Queue bounds: input beyond either is refused, never waited for.
    static constexpr int kMaxQueuedFrames = 256;
    static constexpr size_t kMaxQueuedBytes = 16u << 20;
    // A started playback player with fewer pictures queued than its low-water
    // mark reports a shortage, again every repeat interval while it lasts. At
    // the fast modes both scale with the speed, the mark up to half the queue:
    // a play at x32 uses up a recorder's answer 32 times as fast as one at x1.
    static constexpr int kLowWaterFrames = 8;
    static constexpr int64_t kShortageRepeatUs = 500000;
    // From x8 on, a picture later than this is dropped undecoded when the one
    // after it is due as well, so the pace holds where decoding cannot.
    static constexpr int64_t kLateDropUs = 40000;
    static constexpr int64_t kLateDropSpeed = 8;
    // A live picture due no further ahead than this is shown at once, and
    // pacing goes on from it (a quarter of a picture's time at 25 fps).
    static constexpr int64_t kLiveEarlyUs = 10000;
    static int LowWaterFrames(int mode);
    static int64_t ShortageRepeatUs(int mode);
    // Steps (a picture shown, a shortage reported) at most in one turn on a render thread.
    static constexpr int kStepsPerTurn = 4;
    // A picture due further ahead than this (a jump in picture times) is shown at once.
    static constexpr int64_t kMaxWaitUs = 5000000;
    // Picture times further from the pacing anchor than this (about 12 days) start a new anchor.
    static constexpr uint64_t kFarAheadUs = uint64_t(1) << 40;

    explicit RsPlayer(int type);
    ~RsPlayer();
    RsPlayer(const RsPlayer&) = delete;
    RsPlayer& operator=(const RsPlayer&) = delete;

    // Ends the player's turns after the callback in flight; no callback runs after it.
    void Shutdown();
    // Whether this thread runs the player's turn (its callbacks run there).
    bool IsRenderThread() const;
    // The clock moved.
    void Wake();

    uint32_t Start();
    uint32_t Stop();
    uint32_t SetMessageCallback(RSPlayMessageCallback callback, void* user);
    uint32_t AddWindow(RsWindow window);
    uint32_t DelWindow(RsWindow window);
    RsWindow PrimaryWindow() const;
    uint32_t SetDrawCallback(RSPlayDrawCallback callback, void* user, RsWindow window);
    uint32_t SetHardwareStretch(int on, RsWindow window);
    uint32_t SetActualProportion(int keep);
    uint32_t SetViewArea(int left, int right, int top, int bottom);
    void PictureSize(int& width, int& height) const;
    uint32_t Input(const uint8_t* frame, uint32_t length);
    uint32_t SetCushion(int on, int milliseconds);
    int Queued() const;
    uint32_t ClearQueue();
    uint32_t SetMode(int mode, int param);
    int Mode() const;
    uint64_t ShownTimeUs() const;
    uint32_t Capture(const char* path) const;
    uint32_t SetSound(bool open);
    uint32_t SetVolume(int volume);
    uint32_t SetOsd(int line, const RsPlayOsdString& osd);
    uint32_t RemoveOsd(int line);
    uint32_t SetFishMode(int mode);
    uint32_t SetFishControl(const RsPlayFishControl& control);
    void GetState(PlayerState& out) const;

private:
    struct QueuedFrame {
        QByteArray jpeg;
        uint64_t timeUs = 0;
        int declaredWidth = 0;  // by the frame header; 0: not declared
        int declaredHeight = 0;
    };
    struct Window {
        RsWindow id = 0;
        RSPlayDrawCallback draw = nullptr;
        void* user = nullptr;
        bool hardwareStretch = false;
        uint64_t drawCount = 0;
    };

    int64_t Turn() override;
    // With the lock held: how long to wait before the next step (-1: until woken),
    // or 0 with `frame` filled when a picture is to be shown now.
    int64_t NextStep(int64_t now, QueuedFrame& frame, bool& shortage);
    void Show(std::unique_lock<std::mutex>& lock, QueuedFrame frame);
    // Render thread, without the lock: decodes a picture of no more than the
    // allowed size into `picture` (which may hold a buffer to reuse); false
    // with `picture` null when it does not decode or, `oversized`, is too large.
    // When every window (of the sizes given; an invalid one: unknown) draws the
    // whole picture smaller than half of it, JPEG's scaled decoding gives a
    // picture of 1/2, 1/4 or 1/8 of the size, still no smaller than any drawn
    // area; `fullSize` is the picture's own size either way. Without `pixels`
    // only the header is read (nothing will draw the picture): `picture` null.
    bool Decode(const QueuedFrame& frame, QImage& picture, bool& oversized, const std::vector<QSize>& windows,
                bool keepProportion, QSize& fullSize, bool pixels, bool readAtOnce);
    void RaiseShortage(std::unique_lock<std::mutex>& lock, int64_t now);
    void Reanchor();
    void Changed();  // with the lock held: wakes the render thread to act on it
    std::vector<Window>::iterator FindWindow(RsWindow window);
    std::vector<Window>::const_iterator FindWindow(RsWindow window) const;
    static bool IsMovingMode(int mode);
    static void Speed(int mode, int64_t& num, int64_t& den);
    // With the lock held: when a queued picture is due by the pacing anchor;
    // false when the anchor does not reach it (before it, or far off).
    bool DueAt(uint64_t timeUs, int64_t& due) const;

    const int m_type;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;  // a callback of the render thread ended
    bool m_quit = false;

    bool m_started = false;
    int m_mode = RSPLAY_MODE_NORMAL;
    int m_modeParam = 0;
    int m_singleSteps = 0;
    // A paused playback that (re)started or dropped its queue shows the first picture
    // that comes, so the tile stands at the new position instead of the old picture.
    bool m_stillWanted = false;
    bool m_soundOpen = false;
    int m_volume = 0;
    bool m_cushionOn = false;
    int m_cushionMs = 0;
    int m_viewArea[4] = {0, 0, 0, 0};
    int m_actualProportion = 0;

    std::deque<QueuedFrame> m_queue;
    size_t m_queuedBytes = 0;
    // Counts the queue's clearings. A picture taken from the queue is decoded
    // and drawn without the lock: one whose queue was cleared meanwhile (a new
    // position) is of the old play and never reaches a window.
    uint64_t m_clears = 0;

    bool m_anchored = false;
    int64_t m_anchorClockUs = 0;
    uint64_t m_anchorMediaUs = 0;
    // The time of the picture last taken from the queue since it was last cleared
    // (0: none). A new speed or a start paces on from it, not from the picture
    // on screen: that one may be of the play the clear replaced (a new position
    // of a second or so later would wait that long behind it), or the one before
    // a picture still in its decoding (whose successor would then be shown at once).
    uint64_t m_takenTimeUs = 0;
    // The picture taken last began the pacing anew (the first of a play, a jump): the
    // anchor moves to when it is shown.
    bool m_paceFromShow = false;
    int64_t m_nextShortageUs = 0;
    // Every change that may let the render thread act moves m_changes; the
    // thread notes the value it went idle at.
    uint64_t m_changes = 0;
    uint64_t m_idleChange = ~uint64_t(0);

    QImage m_picture;     // the picture last shown, as decoded (maybe at a reduced scale)
    QSize m_pictureSize{0, 0};  // its own size
    QByteArray m_pictureJpeg;  // its data, for a capture at the full size
    QImage m_spare;    // a picture buffer to decode into: none, or one of m_picture's size
    QImage m_fisheye;  // while dewarping: the buffer the fisheye picture is decoded into, never shown
    uint64_t m_oversizedPictures = 0;
    bool m_warnedOversized = false;  // render thread only
    uint64_t m_shownTimeUs = 0;
    uint64_t m_shownPictures = 0;
    uint64_t m_decodedPictures = 0;

    std::vector<Window> m_windows;  // in the order added
    std::map<int, RsPlayOsdString> m_osd;
    int m_fishMode = RSPLAY_FISH_MODE_NONE;
    bool m_fishControlled = false;
    RsPlayFishControl m_fishControl{};
    RsPlayDewarp m_dewarp;  // its own lock; its pictures are made on the render thread

    RSPlayMessageCallback m_message = nullptr;
    void* m_messageUser = nullptr;
    uint64_t m_messagesRaised = 0;

    // The callback that runs right now on the render thread, if any.
    bool m_inMessage = false;
    RsWindow m_inDraw = 0;
};

}  // namespace rsplay
