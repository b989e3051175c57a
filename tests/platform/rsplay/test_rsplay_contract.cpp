// What the client relies on from the player library: frame input that never
// blocks, pacing by picture time and mode, callbacks only from the player's
// own thread and never after their removal, windows and their surfaces.

#include "RSPlay.h"
#include "RsPlayHooks.h"
#include "RsPlayerFixture.h"
#include "RsTestFrames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

using rstest::kT0;
using rstest::kStep;
using rstest::kW1;
using rstest::kW2;
using rstest::kW3;
using rstest::Jpeg;
using rstest::Picture;
using rstest::PlayerContract;

// A gate that a callback waits at until the test opens it (bounded, so a
// fault shows as a failure, not a hang).
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool open = false;

    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, 10s, [this] { return open; });
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 10s, [this] { return entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// While it lives, the player's next decoding after `armed` is set waits at `gate` until
// the test opens it.
struct HeldDecoding {
    Gate gate;
    std::atomic<bool> armed;
    explicit HeldDecoding(bool arm = false) : armed(arm)
    {
        rsplay::SetBeforeDecode([this] {
            if (armed.exchange(false)) {
                gate.Pass();
            }
        });
    }
    ~HeldDecoding() { rsplay::SetBeforeDecode({}); }
    HeldDecoding(const HeldDecoding&) = delete;
    HeldDecoding& operator=(const HeldDecoding&) = delete;
};

TEST_F(PlayerContract, FramesInputBeforeStartAreShownAfterIt)
{
    RSPlayHandle p = Create();
    Feed(p, 5);
    auto s = Settled(p);
    EXPECT_EQ(0u, s.shownPictures);
    EXPECT_EQ(5, RSPlayGetListFrameNum(p));
    EXPECT_EQ(0u, RSPlayGetCurPlayedTime(p)) << "nothing shown yet";
    int w = -1;
    int h = -1;
    ASSERT_EQ(RSPLAY_OK, RSPlayGetPlayPicSize(p, &w, &h));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);

    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    s = Settled(p);
    EXPECT_EQ(1u, s.shownPictures);
    EXPECT_EQ(kT0, RSPlayGetCurPlayedTime(p));
    EXPECT_EQ(4, RSPlayGetListFrameNum(p));
    ASSERT_EQ(RSPLAY_OK, RSPlayGetPlayPicSize(p, &w, &h));
    EXPECT_EQ(32, w);
    EXPECT_EQ(24, h);

    // Stop holds the picture and the queue; a new start goes on from there.
    ASSERT_EQ(RSPLAY_OK, RSPlayStopPlay(p));
    s = Advance(p, 1s);
    EXPECT_EQ(1u, s.shownPictures);
    EXPECT_EQ(4, s.queued);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    s = Advance(p, 40ms);
    EXPECT_EQ(2u, s.shownPictures);
    EXPECT_EQ(kT0 + kStep, s.shownTimeUs);
}

struct PacingCase {
    int mode;
    std::chrono::microseconds advance;
    uint64_t shown;        // pictures shown after the start and the clock step
    int64_t lastShown = -1;  // index of the picture on screen then; -1: shown - 1 (none dropped)
};

class Pacing : public PlayerContract, public ::testing::WithParamInterface<PacingCase> {};

// Pictures 40 ms apart: at x1 a step of 400 ms shows ten more after the first;
// a mode of speed s needs 400 ms / s for the same ten. From x8 on, a player that
// fell more than 40 ms behind drops the late pictures undecoded while their
// successors are due too; the picture on screen keeps the pace.
TEST_P(Pacing, ShowsPicturesByTheirTimesAndTheModeSpeed)
{
    const PacingCase c = GetParam();
    RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, c.mode, 1000));
    Feed(p, 30);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Settled(p);
    auto s = Advance(p, c.advance);
    EXPECT_EQ(c.shown, s.shownPictures);
    if (c.shown > 0) {
        EXPECT_EQ(kT0 + (c.lastShown < 0 ? c.shown - 1 : uint64_t(c.lastShown)) * kStep, s.shownTimeUs);
    } else {
        EXPECT_EQ(0u, s.shownTimeUs);
    }
    EXPECT_EQ(c.mode, RSPlayGetPlayMode(p));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Pacing,
    ::testing::Values(PacingCase{RSPLAY_MODE_NORMAL, 400ms, 11}, PacingCase{RSPLAY_MODE_NORMAL, 399ms, 10},
                      PacingCase{RSPLAY_MODE_FAST2, 200ms, 11}, PacingCase{RSPLAY_MODE_FAST4, 100ms, 11},
                      PacingCase{RSPLAY_MODE_FAST4, 99ms, 10}, PacingCase{RSPLAY_MODE_FAST32, 12500us, 11},
                      PacingCase{RSPLAY_MODE_SLOW2, 800ms, 11}, PacingCase{RSPLAY_MODE_SLOW16, 6400ms, 11},
                      // paused: the picture at the start position only
                      PacingCase{RSPLAY_MODE_PAUSE, 5s, 1}, PacingCase{RSPLAY_MODE_STOP, 5s, 0},
                      PacingCase{RSPLAY_MODE_SINGLE_FRAME, 5s, 1},
                      // behind: x4 still shows every one, x8 and up drop what is over 40 ms late
                      PacingCase{RSPLAY_MODE_FAST4, 200ms, 21}, PacingCase{RSPLAY_MODE_FAST8, 40ms, 9},
                      PacingCase{RSPLAY_MODE_FAST8, 100ms, 10, 20}, PacingCase{RSPLAY_MODE_FAST32, 200ms, 2, 29}));

TEST_F(PlayerContract, ModeChangesGoOnFromThePictureShown)
{
    RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
    Feed(p, 40);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Settled(p);
    auto s = Advance(p, 200ms);
    ASSERT_EQ(6u, s.shownPictures);

    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_PAUSE, 0));
    s = Advance(p, 3s);
    EXPECT_EQ(6u, s.shownPictures) << "pause holds the picture";
    EXPECT_EQ(kT0 + 5 * kStep, RSPlayGetCurPlayedTime(p));

    // Each single-frame request lets exactly one picture through.
    for (uint64_t shown = 7; shown <= 9; ++shown) {
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_SINGLE_FRAME, 0));
        s = Advance(p, 1s);
        EXPECT_EQ(shown, s.shownPictures);
    }

    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_FAST4, 1000));
    s = Advance(p, 100ms);
    EXPECT_EQ(19u, s.shownPictures);
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_NORMAL, 0));
    s = Advance(p, 80ms);
    EXPECT_EQ(21u, s.shownPictures);

    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlaySetPlayMode(p, 99, 0));
    EXPECT_EQ(RSPLAY_MODE_NORMAL, RSPlayGetPlayMode(p)) << "a refused mode leaves the last one";
}

// A paused playback that starts, or drops its queue for a new position, shows the first
// picture that comes there and holds it: the operator sees where the cursor stands.
TEST_F(PlayerContract, PausedPlaybackShowsThePictureAtANewPositionAndHoldsIt)
{
    RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_PAUSE, 0));
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Feed(p, 5);
    auto s = Advance(p, 1s);
    EXPECT_EQ(1u, s.shownPictures);
    EXPECT_EQ(kT0, RSPlayGetCurPlayedTime(p));

    ASSERT_EQ(RSPLAY_OK, RSPlayClearFrameBuffer(p));
    const uint64_t later = kT0 + 3600u * 1000000u;
    Feed(p, 5, later, 100);
    s = Advance(p, 1s);
    EXPECT_EQ(2u, s.shownPictures);
    EXPECT_EQ(later, RSPlayGetCurPlayedTime(p));
    s = Advance(p, 3s);
    EXPECT_EQ(2u, s.shownPictures) << "the still picture stays";

    // Playing on goes from it.
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_NORMAL, 0));
    s = Advance(p, 200ms);
    EXPECT_EQ(6u, s.shownPictures);
}

// A record play begun anew, as the client begins one: the queue cleared, the player
// stopped and started, its speed set again. Its pictures are paced from its own first
// one. Paced from the old play's picture on screen, a position a second or two later
// stood behind it that long; and the speed set while the first picture was still in
// its decoding paced from the picture before it, so the second came at once, ahead.
TEST_F(PlayerContract, ARecordPlayBegunAnewIsPacedFromItsOwnFirstPicture)
{
    const struct {
        const char* what;
        int64_t fromShownUs;  // where the new play begins, from the picture on show
        bool speedSetInDecoding;
    } cases[] = {
        {"two seconds on", 2000000, false},
        {"a minute back", -60000000, false},
        {"two seconds on, the speed set while its first picture is decoded", 2000000, true},
        {"a minute back, the speed set while its first picture is decoded", -60000000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that fails ends alone.
        [&] {
            HeldDecoding decoding;
            RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
            Feed(p, 40);
            ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
            Settled(p);
            auto s = Advance(p, 200ms);
            ASSERT_EQ(kT0 + 5 * kStep, s.shownTimeUs);

            const uint64_t begin = uint64_t(int64_t(s.shownTimeUs) + c.fromShownUs);
            ASSERT_EQ(RSPLAY_OK, RSPlayClearFrameBuffer(p));
            ASSERT_EQ(RSPLAY_OK, RSPlayStopPlay(p));
            ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
            if (!c.speedSetInDecoding) {
                ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_NORMAL, 0));
            }
            decoding.armed = c.speedSetInDecoding;
            Feed(p, 10, begin, 100);
            if (c.speedSetInDecoding) {
                ASSERT_TRUE(decoding.gate.WaitEntered());
                ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_NORMAL, 0));
                decoding.gate.Open();
            }
            s = Settled(p);
            EXPECT_EQ(begin, s.shownTimeUs) << "the clock stood: the new play's first picture only, at once";
            EXPECT_EQ(7u, s.shownPictures);
            s = Advance(p, kStep * 1us);
            EXPECT_EQ(begin + kStep, s.shownTimeUs);
            s = Advance(p, kStep * 2us);
            EXPECT_EQ(begin + 3 * kStep, s.shownTimeUs);
            EXPECT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
        }();
    }
}

// A busy machine decodes a play's first picture slowly: the pictures after it are due
// from when it was shown, not from when it was taken for decoding, where the next would
// come at once and the tile play ahead of those whose first pictures decoded quickly.
TEST_F(PlayerContract, PacingBeginsWhenAPlaysFirstPictureIsShown)
{
    std::atomic<bool> slow{false};
    rsplay::SetBeforeDecode([&] {
        if (slow.exchange(false)) {
            rsplay::AdvanceClock(30ms);
        }
    });
    struct Unhook {
        ~Unhook() { rsplay::SetBeforeDecode({}); }
    } unhook;
    RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
    const uint64_t later = kT0 + 3600u * 1000000u;
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "a play begun anew at a new position" : "the first play");
        const uint64_t first = cleared ? later : kT0;
        rsplay::PlayerState before;
        ASSERT_TRUE(rsplay::GetPlayerState(p, before));
        const uint64_t shownBefore = before.shownPictures;
        slow = true;
        if (cleared) {
            ASSERT_EQ(RSPLAY_OK, RSPlayClearFrameBuffer(p));
            Feed(p, 10, later, 100);
        } else {
            Feed(p, 10);
            ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
        }
        auto s = Settled(p);
        EXPECT_EQ(first, s.shownTimeUs);
        EXPECT_EQ(shownBefore + 1, s.shownPictures);
        s = Advance(p, 20ms);
        EXPECT_EQ(shownBefore + 1, s.shownPictures) << "50 ms after it was taken, 20 ms after it was shown";
        s = Advance(p, 20ms);
        EXPECT_EQ(first + kStep, s.shownTimeUs);
        EXPECT_EQ(shownBefore + 2, s.shownPictures);
    }
    EXPECT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
}

TEST_F(PlayerContract, PictureTimeJumpsAreShownAtOnce)
{
    RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
    Feed(p, 2);
    Feed(p, 2, kT0 + 3600ull * 1000000ull, 3);  // an hour later (a seek)
    Feed(p, 1, kT0 - 60ull * 1000000ull, 5);    // and back again
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Settled(p);
    auto s = Advance(p, 40ms);
    EXPECT_EQ(3u, s.shownPictures);
    s = Advance(p, 40ms);
    EXPECT_EQ(5u, s.shownPictures);
    EXPECT_EQ(kT0 - 60ull * 1000000ull, s.shownTimeUs);

    // A picture time from nowhere (slowed down it would be due in 2^66 us) is shown at once too.
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_SLOW16, 0));
    const uint64_t absurd = kT0 - 60ull * 1000000ull + (1ull << 62);
    Feed(p, 1, absurd, 6);
    s = Settled(p);
    EXPECT_EQ(6u, s.shownPictures);
    EXPECT_EQ(absurd, s.shownTimeUs);
}

TEST_F(PlayerContract, LiveCushionBoundsTheBacklog)
{
    RSPlayHandle p = Create(RSPLAY_TYPE_LIVE);
    ASSERT_EQ(RSPLAY_OK, RSPlaySetCushionRange(p, 1, 300));
    Feed(p, 26);  // one second of pictures
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    auto s = Settled(p);
    // Shown at once until no more than 300 ms wait behind the next picture.
    EXPECT_EQ(18u, s.shownPictures);
    EXPECT_EQ(kT0 + 17 * kStep, s.shownTimeUs);
}

TEST_F(PlayerContract, FrameInputNeverBlocks)
{
    RSPlayHandle p = Create();
    std::vector<uint8_t> frame = Picture(1, kT0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    }
    EXPECT_EQ(RSPLAY_E_BUFFER_FULL, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    EXPECT_EQ(256, RSPlayGetListFrameNum(p));
    ASSERT_EQ(RSPLAY_OK, RSPlayClearFrameBuffer(p));
    EXPECT_EQ(0, RSPlayGetListFrameNum(p));

    // The render thread stuck in a draw callback does not hold up the input.
    Gate gate;
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    auto draw = [](RsDrawContext*, int, int, void* user, int, int) {
        static_cast<Gate*>(user)->Pass();
        return 0;
    };
    ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(p, draw, &gate, kW1));
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Feed(p, 1);
    ASSERT_TRUE(gate.WaitEntered());
    auto inputs = std::async(std::launch::async, [&] {
        int refused = 0;
        for (int i = 0; i < 300; ++i) {
            auto f = Picture(2 + uint32_t(i), kT0 + uint64_t(i + 1) * kStep);
            refused += RSPlayInputNetFrame(p, f.data(), uint32_t(f.size())) == RSPLAY_E_BUFFER_FULL;
        }
        return refused;
    });
    EXPECT_EQ(std::future_status::ready, inputs.wait_for(10s));
    gate.Open();
    EXPECT_EQ(300 - 256, inputs.get());
}

TEST_F(PlayerContract, FramesThatAreNotPicturesAreTakenOrRefused)
{
    RSPlayHandle p = Create();
    auto audio = rstest::MakeAudioFrame(1, kT0);
    EXPECT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, audio.data(), uint32_t(audio.size())));
    EXPECT_EQ(0, RSPlayGetListFrameNum(p)) << "sound is taken and not queued";

    auto picture = Picture(1, kT0);
    std::vector<uint8_t> foreign = picture;
    foreign[0] = 'X';
    std::vector<uint8_t> avc = picture;
    avc[5] = 5;
    const struct {
        const char* what;
        const void* data;
        uint32_t length;
    } cases[] = {
        {"null", nullptr, 100},
        {"shorter than a header", picture.data(), 39},
        {"payload cut short", picture.data(), uint32_t(picture.size() - 1)},
        {"foreign magic", foreign.data(), uint32_t(foreign.size())},
        {"not JPEG", avc.data(), uint32_t(avc.size())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayInputNetFrame(p, c.data, c.length)) << c.what;
    }
    EXPECT_EQ(0, RSPlayGetListFrameNum(p));

    // A picture that does not decode is skipped; the next one is shown.
    std::vector<uint8_t> broken = picture;
    for (size_t i = rsframe::kHeaderSize; i < broken.size(); ++i) {
        broken[i] = 0;
    }
    ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, broken.data(), uint32_t(broken.size())));
    Feed(p, 1, kT0 + kStep, 2);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Settled(p);
    auto s = Advance(p, 40ms);
    EXPECT_EQ(1u, s.shownPictures);
    EXPECT_EQ(kT0 + kStep, s.shownTimeUs);
}

struct ShortageProbe {
    std::atomic<int> count{0};
    std::atomic<bool> offThread{true};
    std::thread::id test = std::this_thread::get_id();
    static int Callback(uint32_t message, void* user)
    {
        auto* self = static_cast<ShortageProbe*>(user);
        if (message == RSPLAY_MSG_DATA_NOT_ENOUGH) {
            ++self->count;
        }
        if (std::this_thread::get_id() == self->test) {
            self->offThread = false;  // would be inside the test's own calls
        }
        return 0;
    }
};

struct ShortageCase {
    const char* what;
    int type;
    bool start;
    int mode;
    int frames;  // queued, one second apart (only the first is shown at once)
    bool raised;
    std::chrono::microseconds repeat = 500ms;  // x1's interval, divided by a fast mode's speed
};

class Shortage : public PlayerContract, public ::testing::WithParamInterface<ShortageCase> {};

TEST_P(Shortage, IsReportedByAStartedPlaybackPlayerThatRunsLow)
{
    const ShortageCase c = GetParam();
    ShortageProbe probe;
    RSPlayHandle p = Create(c.type);
    ASSERT_EQ(RSPLAY_OK, RSPlaySetCallbackMessageEx(p, &ShortageProbe::Callback, &probe));
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, c.mode, 0));
    for (int i = 0; i < c.frames; ++i) {
        auto f = Picture(uint32_t(i + 1), kT0 + uint64_t(i) * 1000000u);
        ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, f.data(), uint32_t(f.size())));
    }
    if (c.start) {
        ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    }
    Settled(p);
    EXPECT_EQ(c.raised ? 1 : 0, probe.count.load()) << c.what;
    if (c.raised) {
        // Repeated while the shortage lasts, at x1 at most every half second.
        Advance(p, c.repeat - 1us);
        EXPECT_EQ(1, probe.count.load());
        Advance(p, 1us);
        EXPECT_EQ(2, probe.count.load());
    }
    EXPECT_TRUE(probe.offThread.load()) << "raised from the player's own thread only";
    ASSERT_EQ(RSPLAY_OK, RSPlaySetCallbackMessageEx(p, nullptr, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shortage,
    ::testing::Values(ShortageCase{"playing, empty", RSPLAY_TYPE_PLAYBACK, true, RSPLAY_MODE_NORMAL, 0, true},
                      ShortageCase{"x8, few", RSPLAY_TYPE_PLAYBACK, true, RSPLAY_MODE_FAST8, 3, true, 62500us},
                      // x32's mark is half the queue: what x1 finds plenty runs low there
                      ShortageCase{"x32, enough for x1", RSPLAY_TYPE_PLAYBACK, true, RSPLAY_MODE_FAST32, 20, true,
                                   15625us},
                      ShortageCase{"not started", RSPLAY_TYPE_PLAYBACK, false, RSPLAY_MODE_NORMAL, 0, false},
                      // paused at a new position: the picture there is wanted once
                      ShortageCase{"paused, nothing shown yet", RSPLAY_TYPE_PLAYBACK, true, RSPLAY_MODE_PAUSE, 0,
                                   true},
                      ShortageCase{"paused, its picture shown", RSPLAY_TYPE_PLAYBACK, true, RSPLAY_MODE_PAUSE, 1,
                                   false},
                      ShortageCase{"live, paused", RSPLAY_TYPE_LIVE, true, RSPLAY_MODE_PAUSE, 0, false},
                      ShortageCase{"enough queued", RSPLAY_TYPE_PLAYBACK, true, RSPLAY_MODE_NORMAL, 10, false},
                      ShortageCase{"live", RSPLAY_TYPE_LIVE, true, RSPLAY_MODE_NORMAL, 0, false}));

TEST_F(PlayerContract, ClearingTheMessageCallbackWaitsForTheOneRunning)
{
    struct Probe {
        Gate gate;
        std::atomic<int> count{0};
    } probe;
    auto callback = [](uint32_t, void* user) {
        auto* self = static_cast<Probe*>(user);
        ++self->count;
        self->gate.Pass();
        return 0;
    };
    RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
    ASSERT_EQ(RSPLAY_OK, RSPlaySetCallbackMessageEx(p, callback, &probe));
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    ASSERT_TRUE(probe.gate.WaitEntered());
    auto clear = std::async(std::launch::async, [p] { return RSPlaySetCallbackMessageEx(p, nullptr, nullptr); });
    EXPECT_EQ(std::future_status::timeout, clear.wait_for(100ms)) << "returned while the callback runs";
    probe.gate.Open();
    ASSERT_EQ(std::future_status::ready, clear.wait_for(10s));
    EXPECT_EQ(RSPLAY_OK, clear.get());
    Advance(p, 5s);
    EXPECT_EQ(1, probe.count.load());
}

struct DrawProbe {
    Gate gate;
    std::atomic<bool> block{false};
    std::atomic<int> count{0};
    std::atomic<bool> alive{true};
    static int Callback(RsDrawContext*, int, int, void* user, int, int)
    {
        auto* self = static_cast<DrawProbe*>(user);
        EXPECT_TRUE(self->alive.load());
        ++self->count;
        if (self->block) {
            self->gate.Pass();
        }
        return 0;
    }
};

TEST_F(PlayerContract, NoDrawCallbackForAWindowAfterItsRemoval)
{
    DrawProbe one;
    DrawProbe two;
    one.block = true;
    RSPlayHandle p = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW2));
    ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(p, &DrawProbe::Callback, &one, kW1));
    ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(p, &DrawProbe::Callback, &two, kW2));
    Feed(p, 10);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    ASSERT_TRUE(one.gate.WaitEntered());

    auto del = std::async(std::launch::async, [p] { return RSPlayDelPlayWnd(p, kW1); });
    EXPECT_EQ(std::future_status::timeout, del.wait_for(100ms)) << "returned while the callback runs";
    one.gate.Open();
    ASSERT_EQ(std::future_status::ready, del.wait_for(10s));
    EXPECT_EQ(RSPLAY_OK, del.get());
    one.alive = false;  // the window's owner may go now

    // A picture at a time: a live player skips those whose successor is due.
    rsplay::PlayerState s;
    for (int n = 0; n < 10; ++n) {
        s = Advance(p, std::chrono::microseconds(kStep));
    }
    EXPECT_EQ(1, one.count.load());
    EXPECT_EQ(10, two.count.load());
    EXPECT_EQ(0u, s.drawCounts.count(kW1));
    EXPECT_EQ(10u, s.drawCounts[kW2]);
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayDelPlayWnd(p, kW1)) << "no longer the player's";
}

TEST_F(PlayerContract, NoCallbackAfterThePlayerIsDestroyed)
{
    auto* probe = new DrawProbe;
    probe->block = true;
    RSPlayHandle p = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(p, &DrawProbe::Callback, probe, kW1));
    Feed(p, 10);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    ASSERT_TRUE(probe->gate.WaitEntered());
    EXPECT_EQ(1, rsplay::LivePlayerCount());

    auto destroy = std::async(std::launch::async, [p] { return RSPlayDestroyPlayInstance(p); });
    EXPECT_EQ(std::future_status::timeout, destroy.wait_for(100ms)) << "returned while the callback runs";
    probe->block = false;
    probe->gate.Open();
    ASSERT_EQ(std::future_status::ready, destroy.wait_for(10s));
    EXPECT_EQ(RSPLAY_OK, destroy.get());
    const int count = probe->count.load();
    delete probe;  // a late callback would touch freed memory

    rsplay::AdvanceClock(1s);
    EXPECT_EQ(1, count);
    EXPECT_EQ(0, rsplay::LivePlayerCount());
    auto frame = Picture(11, kT0);
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayDestroyPlayInstance(p));
}

// The picture times each window's draw callback saw; the first draw of the
// window given waits at the gate.
struct DrawnTimes {
    RSPlayHandle player = 0;
    RsWindow held = 0;
    Gate gate;
    std::mutex mutex;
    std::map<RsWindow, std::vector<uint64_t>> times;
    struct Window {
        DrawnTimes* self;
        RsWindow id;
    };
    std::vector<std::unique_ptr<Window>> windows;

    void Register(RsWindow window)
    {
        windows.push_back(std::make_unique<Window>(Window{this, window}));
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(player, window));
        ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(player, &DrawnTimes::Callback, windows.back().get(), window));
    }
    static int Callback(RsDrawContext*, int, int, void* user, int, int)
    {
        auto* w = static_cast<Window*>(user);
        DrawnTimes* self = w->self;
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            auto& seen = self->times[w->id];
            first = seen.empty();
            seen.push_back(RSPlayGetCurPlayedTime(self->player));
        }
        if (first && w->id == self->held) {
            self->gate.Pass();
        }
        return 0;
    }
    std::vector<uint64_t> Of(RsWindow window)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times[window];
    }
};

// A new position clears the queue: a picture of the old one already taken from
// it, still being decoded or drawn into another window, reaches no window
// after the clear (the tile would flash the old position after the new one).
TEST_F(PlayerContract, NoPictureOfAClearedQueueIsDrawnAfterTheClear)
{
    const uint64_t later = kT0 + 3600u * 1000000u;
    for (const bool inDecode : {true, false}) {
        SCOPED_TRACE(inDecode ? "held before its decoding" : "held in another window's draw");
        DrawnTimes drawn;
        HeldDecoding decoding(inDecode);
        drawn.player = Create(RSPLAY_TYPE_PLAYBACK);
        drawn.held = inDecode ? 0 : kW1;
        drawn.Register(kW1);
        drawn.Register(kW2);
        Feed(drawn.player, 1);
        ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(drawn.player));
        ASSERT_TRUE(inDecode ? decoding.gate.WaitEntered() : drawn.gate.WaitEntered());

        ASSERT_EQ(RSPLAY_OK, RSPlayClearFrameBuffer(drawn.player));
        Feed(drawn.player, 1, later, 100);
        decoding.gate.Open();
        drawn.gate.Open();
        auto s = Settled(drawn.player);
        EXPECT_EQ(later, s.shownTimeUs);
        EXPECT_EQ(std::vector<uint64_t>{later}, drawn.Of(kW2));
        if (inDecode) {
            EXPECT_EQ(1u, s.shownPictures);
            EXPECT_EQ(std::vector<uint64_t>{later}, drawn.Of(kW1));
        } else {
            EXPECT_EQ((std::vector<uint64_t>{kT0, later}), drawn.Of(kW1)) << "drawn there before the clear";
        }
        EXPECT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(drawn.player));
    }
}

TEST_F(PlayerContract, PrimaryWindowIsTheEarliestStillPresent)
{
    RSPlayHandle p = Create();
    EXPECT_EQ(0u, RSPlayGetPlayWnd(p));
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlaySetPlayWnd(p, 0));
    for (RsWindow w : {kW2, kW1, kW3, kW1}) {
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, w));
    }
    rsplay::PlayerState s;
    ASSERT_TRUE(rsplay::GetPlayerState(p, s));
    EXPECT_EQ((std::vector<RsWindow>{kW2, kW1, kW3}), s.windows) << "a window added twice is kept once";
    EXPECT_EQ(kW2, RSPlayGetPlayWnd(p));
    ASSERT_EQ(RSPLAY_OK, RSPlayDelPlayWnd(p, kW2));
    EXPECT_EQ(kW1, RSPlayGetPlayWnd(p));
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW2));
    EXPECT_EQ(kW1, RSPlayGetPlayWnd(p));
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayRegisterDrawFun_s(p, &DrawProbe::Callback, nullptr, 0x9999))
        << "a window that is not the player's";
}

TEST_F(PlayerContract, WindowsGetTheirSurfacesWithViewAreaProportionAndFrames)
{
    RSPlayHandle p = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW2));
    rsplay::SetWindowSize(kW1, 64, 96);
    rsplay::SetWindowSize(kW2, 64, 96);
    struct Seen {
        int width = 0;
        int height = 0;
    } seen;
    auto draw = [](RsDrawContext* dc, int width, int height, void* user, int, int) {
        auto* s = static_cast<Seen*>(user);
        s->width = width;
        s->height = height;
        RSPlayFrameRect(dc, 1, 2, 30, 40, 0xFF0000u);
        return 0;
    };
    ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(p, draw, &seen, kW2));
    ASSERT_EQ(RSPLAY_OK, RSPlayRenderActualProportion(p, 1));
    ASSERT_EQ(RSPLAY_OK, RSPlayAdjustViewArea(p, 16, 0, 0, 0));  // the right half only
    Feed(p, 1);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Settled(p);

    rsplay::Surface primary;
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, primary));
    EXPECT_EQ(QSize(16, 24), primary.picture.size()) << "the view area applies to the primary window";
    QColor c = primary.picture.pixelColor(8, 12);
    EXPECT_GT(c.blue(), 200);
    EXPECT_LT(c.red(), 60);
    EXPECT_EQ(QRect(0, 0, 64, 96), primary.drawn) << "16x24 fills 64x96 keeping its proportions";
    EXPECT_EQ(kT0, primary.timeUs);

    rsplay::Surface other;
    ASSERT_TRUE(rsplay::GetWindowSurface(kW2, other));
    EXPECT_EQ(QSize(32, 24), other.picture.size());
    EXPECT_EQ(QRect(0, 24, 64, 48), other.drawn);
    EXPECT_EQ(64, seen.width);
    EXPECT_EQ(48, seen.height);
    ASSERT_EQ(1u, other.frames.size());
    EXPECT_EQ(1, other.frames[0].left);
    EXPECT_EQ(40, other.frames[0].bottom);
    EXPECT_EQ(0xFF0000u, other.frames[0].rgb);

    // Filling the window, whole picture again.
    ASSERT_EQ(RSPLAY_OK, RSPlayRenderActualProportion(p, 0));
    ASSERT_EQ(RSPLAY_OK, RSPlayAdjustViewArea(p, 0, 0, 0, 0));
    Feed(p, 1, kT0 + kStep, 2);
    Advance(p, 40ms);
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, primary));
    EXPECT_EQ(QSize(32, 24), primary.picture.size());
    EXPECT_EQ(QRect(0, 0, 64, 96), primary.drawn);
    EXPECT_EQ(2u, primary.serial);
    rsplay::SetWindowSize(kW1, 0, 0);
    rsplay::SetWindowSize(kW2, 0, 0);
}

// A paused player draws no new picture: a window resized (a tile made larger by a
// layout of fewer tiles) shows its picture placed anew for the new size, not at the
// old size in a corner. In its proportions, or filling the window.
TEST_F(PlayerContract, APausedPicturePlacesItselfAnewInAResizedWindow)
{
    const struct {
        bool keep;
        QRect before;
        QRect after;
    } cases[] = {
        {true, QRect(0, 24, 64, 48), QRect(0, 0, 160, 120)},
        {false, QRect(0, 0, 64, 96), QRect(0, 0, 160, 120)},
        {true, QRect(0, 24, 64, 48), QRect(40, 0, 80, 60)},
    };
    const QSize sizes[] = {QSize(160, 120), QSize(160, 120), QSize(160, 60)};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        RSPlayHandle p = Create(RSPLAY_TYPE_PLAYBACK);
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
        rsplay::SetWindowSize(kW1, 64, 96);
        ASSERT_EQ(RSPLAY_OK, RSPlayRenderActualProportion(p, c.keep ? 1 : 0));
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayMode(p, RSPLAY_MODE_PAUSE, 0));
        ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
        Feed(p, 3);
        Advance(p, 1s);
        rsplay::Surface surface;
        ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
        EXPECT_EQ(c.before, surface.drawn);
        const uint64_t serial = surface.serial;
        rsplay::SetWindowSize(kW1, sizes[i].width(), sizes[i].height());
        ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
        EXPECT_EQ(c.after, surface.drawn);
        EXPECT_EQ(serial, surface.serial) << "the same picture";
        rsplay::SetWindowSize(kW1, 0, 0);
        ASSERT_EQ(RSPLAY_OK, RSPlayDelPlayWnd(p, kW1));
        RSPlayDestroyPlayInstance(p);
    }
}

TEST_F(PlayerContract, CapturesTheShownPictureAsBitmap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = dir.filePath("cap.bmp").toLocal8Bit();
    RSPlayHandle p = Create();
    EXPECT_EQ(RSPLAY_E_FAIL, RSPlayCapturePicture(p, path.constData())) << "nothing shown yet";
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(path)));

    Feed(p, 1);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Settled(p);
    ASSERT_EQ(RSPLAY_OK, RSPlayCapturePicture(p, path.constData()));
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ("BM", file.read(2));
    QImage image(QString::fromLocal8Bit(path));
    EXPECT_EQ(QSize(32, 24), image.size());
    EXPECT_GT(image.convertToFormat(QImage::Format_RGB888).pixelColor(4, 4).red(), 200);

    EXPECT_EQ(RSPLAY_E_FAIL, RSPlayCapturePicture(p, dir.filePath("missing/cap.bmp").toLocal8Bit().constData()));
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayCapturePicture(p, ""));
}

TEST_F(PlayerContract, OnScreenTextLinesAreKeptAndShown)
{
    RSPlayHandle p = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    RsPlayOsdString osd{};
    std::strcpy(osd.font, "Arial");
    osd.rgb[0] = 255;
    osd.left = 50;
    osd.top = 65;
    osd.right = 690;
    osd.bottom = 80;
    std::strcpy(osd.text, "first");
    ASSERT_EQ(RSPLAY_OK, RSPlaySetOsdString(p, 0, &osd));
    std::memset(osd.text, 'x', sizeof osd.text);  // no terminator
    ASSERT_EQ(RSPLAY_OK, RSPlaySetOsdString(p, 1, &osd));
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlaySetOsdString(p, 2, nullptr));

    Feed(p, 1);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    auto s = Settled(p);
    ASSERT_EQ(2u, s.osd.size());
    EXPECT_STREQ("first", s.osd[0].text);
    EXPECT_EQ(127u, std::strlen(s.osd[1].text));
    rsplay::Surface surface;
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    ASSERT_EQ(2u, surface.osd.size());
    EXPECT_EQ("first", surface.osd[0].text);
    EXPECT_EQ(QRect(50, 65, 640, 15), surface.osd[0].box);
    EXPECT_EQ(0xFF0000u, surface.osd[0].rgb);

    for (int line = 0; line < 36; ++line) {
        EXPECT_EQ(RSPLAY_OK, RSPlayRemoveOsdstring(p, line));
    }
    ASSERT_TRUE(rsplay::GetPlayerState(p, s));
    EXPECT_TRUE(s.osd.empty());
}

TEST_F(PlayerContract, SwitchesAreRecorded)
{
    RSPlayHandle p = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    EXPECT_EQ(RSPLAY_OK, RSPlayOpenSound(p));
    EXPECT_EQ(RSPLAY_OK, RSPlaySetPlayVolume_s(p, 100));
    EXPECT_EQ(RSPLAY_OK, RSPlaySetCushionRange(p, 1, 300));
    EXPECT_EQ(RSPLAY_OK, RSPlayHardwareStretch(p, 1, kW1));
    EXPECT_EQ(RSPLAY_OK, RSPlayFishSetMode(p, 3));
    RsPlayFishControl control{};
    control.valid = 1;
    control.command = 7;
    control.values[2] = 0.5f;
    EXPECT_EQ(RSPLAY_OK, RSPlayFishControl(p, &control));
    EXPECT_EQ(RSPLAY_OK, RSPlayAdjustViewArea(p, 1, 2, 3, 4));
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayAdjustViewArea(p, -1, 0, 0, 0));
    rsplay::PlayerState s;
    ASSERT_TRUE(rsplay::GetPlayerState(p, s));
    EXPECT_TRUE(s.soundOpen);
    EXPECT_EQ(100, s.volume);
    EXPECT_TRUE(s.cushionOn);
    EXPECT_EQ(300, s.cushionMs);
    EXPECT_TRUE(s.hardwareStretch[kW1]);
    EXPECT_EQ(3, s.fishMode);
    ASSERT_TRUE(s.fishControlled);
    EXPECT_EQ(7, s.fishControl.command);
    EXPECT_EQ(0.5f, s.fishControl.values[2]);
    EXPECT_EQ(1, s.viewArea[0]);
    EXPECT_EQ(4, s.viewArea[3]);
    EXPECT_EQ(RSPLAY_OK, RSPlayCloseSound(p));
    ASSERT_TRUE(rsplay::GetPlayerState(p, s));
    EXPECT_FALSE(s.soundOpen);
    EXPECT_EQ(RSPLAY_E_NOTIMPL, RSPlayRegisterDecCallback(p, nullptr, nullptr));
    EXPECT_EQ(RSPLAY_E_NOTIMPL, RSPlaySetNetPlayBufNum(p, 10));
}

TEST_F(PlayerContract, UnknownPlayersAndTheLibraryLifetime)
{
    const RSPlayHandle unknown = 0x7777;
    EXPECT_EQ(RSPLAY_E_INVALIDARG, RSPlayStartPlay(unknown));
    EXPECT_EQ(0, RSPlayGetPlayMode(unknown));
    EXPECT_EQ(0u, RSPlayGetCurPlayedTime(unknown));
    EXPECT_EQ(0u, RSPlayGetPlayWnd(unknown));
    EXPECT_EQ(0u, RSPlayCreatePlayInstance(3)) << "no such type";

    RSPlayHandle a = Create(RSPLAY_TYPE_LIVE);
    RSPlayHandle b = Create(RSPLAY_TYPE_PLAYBACK);
    EXPECT_NE(a, b);
    Feed(a, 3);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(a));
    EXPECT_EQ(2, rsplay::LivePlayerCount());
    // Shutting the library down ends what nobody destroyed.
    ASSERT_EQ(RSPLAY_OK, RSPlayDeinitPlayLib());
    EXPECT_EQ(0, rsplay::LivePlayerCount());
    EXPECT_FALSE(rsplay::IsLibraryInitialised());
    EXPECT_EQ(0u, RSPlayCreatePlayInstance(RSPLAY_TYPE_LIVE)) << "library not initialised";
    EXPECT_EQ(RSPLAY_E_FAIL, RSPlayDeinitPlayLib());
    ASSERT_EQ(RSPLAY_OK, RSPlayInitPlayLib(RSPLAY_DRAW_DDRAW, 0, 0));  // for TearDown
}

}  // namespace
