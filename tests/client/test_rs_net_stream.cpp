// The player stream and its statistics overlay against the stand-in player.

#include "PlayerLogCapture.h"
#include "RateMeter.h"
#include "RsNetStream.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"
#include "RsTestFrames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// In microseconds, the unit of the frame header and of GetTimestamp.
constexpr uint64_t kT0 = 1700000000000000ull;
// The handles rise from kW1 to kW3. The tests add them in other orders to tell registration order
// from handle order.
constexpr RsWindow kW1 = 0x2001;
constexpr RsWindow kW2 = 0x2002;
constexpr RsWindow kW3 = 0x2003;

// The picture is 32 x 24 although the headers usually claim 704 x 576. This lets a test see
// whether a size came from the header or from the decoded picture.
const QByteArray& Jpeg()
{
    static const QByteArray jpeg = rstest::MakeJpeg(32, 24);
    return jpeg;
}

std::vector<uint8_t> Frame(uint8_t kind, uint32_t seq, uint64_t timeUs = kT0, uint16_t width = 704,
                           uint16_t height = 576, uint8_t fps = 25, uint8_t coding = rsframe::kCodingJpeg)
{
    // These kinds carry 160 filler bytes instead of a JPEG; the width, height, rate and coding
    // arguments are ignored for them.
    if (kind == rsframe::kKindAudio || kind == rsframe::kKindExtra) {
        rstest::FrameSpec spec;
        spec.kind = kind;
        spec.sequence = seq;
        spec.timeUs = timeUs;
        return rstest::MakeFrame(spec, QByteArray(160, '\x11'));
    }
    rstest::FrameSpec spec;
    spec.kind = kind;
    spec.sequence = seq;
    spec.timeUs = timeUs;
    spec.width = width;
    spec.height = height;
    spec.fps = fps;
    spec.coding = coding;
    return rstest::MakeFrame(spec, Jpeg());
}

// Exposes what the overlay counts and names the stream.
class TestStream : public RsNetStream {
public:
    // The fixed 7 is the session number that GetSession must give back.
    TestStream(bool audio, int type, std::string name = "TEST")
        : RsNetStream(7, audio, type)
        , m_name(std::move(name))
    {
    }
    // Doubles as a stopping point: while the gate is closed, the caller is parked here. The
    // overlay asks for the name when it draws, so a test can hold a drawing halfway.
    std::string GetName() const override
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        if (holdName) {
            // Stops whoever asks for the name until the test opens the gate.
            nameHeld = true;
            gateCv.notify_all();
            // Waiting releases the mutex, which is what lets HoldName(false) in to open the gate.
            gateCv.wait(lock, [this] { return !holdName; });
        }
        return m_name;
    }
    // Closing takes effect at the next GetName; opening wakes every waiting caller.
    void HoldName(bool hold)
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        holdName = hold;
        gateCv.notify_all();
    }
    // Gives up after 10 seconds. `nameHeld` is never cleared, so it proves the first stop on a
    // stream, not later ones.
    bool WaitNameHeld()
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        return gateCv.wait_for(lock, 10s, [this] { return nameHeld; });
    }
    bool IsWaiting() const override { return waiting; }
    void DoOpen() override { ++opens; }
    // Counts under the mutex and signals, since the call can come from a thread other than the
    // test's.
    void Attach() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++attaches;
        cv.notify_all();
    }
    bool WaitAttached()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 10s, [this] { return attaches > 0; });
    }
    bool Feed(const std::vector<uint8_t>& frame) { return OnPacketReceived(frame.data(), uint32_t(frame.size())); }

    using RsNetStream::OnPlayerMessage;
    using RsNetStream::m_avgInterval;
    using RsNetStream::m_gopLength;
    using RsNetStream::m_lastKeySeq;
    using RsNetStream::m_lastSeq;
    using RsNetStream::m_lossEvents;
    using RsNetStream::m_maxFrameSize;
    using RsNetStream::m_maxInterval;
    using RsNetStream::m_maxLossRatio;
    using RsNetStream::m_playModeParam;
    using RsNetStream::m_totalLossEvents;

    std::string m_name;
    bool waiting = false;
    int opens = 0;
    std::mutex mutex;
    std::condition_variable cv;
    int attaches = 0;
    // The gate's members are mutable because GetName is const and still has to lock, signal and
    // record.
    mutable std::mutex gateMutex;
    mutable std::condition_variable gateCv;
    bool holdName = false;
    mutable bool nameHeld = false;
};

// `user` must point to an atomic int that outlives the registration of the window.
int DrawNothing(RsDrawContext*, int, int, void* user, int, int)
{
    ++*static_cast<std::atomic<int>*>(user);
    return 0;
}

// Streams are locals of the test bodies, so they have returned their players by the time TearDown
// destroys the pool.
class NetStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Switched before the pool starts and switched back after it is destroyed, so no player
        // sees the clock change.
        rsplay::UseManualClock(true);
        RsPlayPool::Init();
    }
    // The stretch and proportion settings are static. Resetting them here works even when an
    // assertion ends a test early.
    void TearDown() override
    {
        RsNetStream::SetHardwareStretch(false);
        RsNetStream::SetKeepAspectRatio(false);
        RsPlayPool::Destroy();
        rsplay::UseManualClock(false);
    }
    // A copy taken at this moment; it does not follow the player, so tests call State again after
    // each step.
    static rsplay::PlayerState State(const RsNetStream& s)
    {
        rsplay::PlayerState state;
        EXPECT_TRUE(rsplay::GetPlayerState(s.GetPlayer(), state));
        return state;
    }
    // Playing goes on in the background after StartPlay. This waits until the player reports
    // itself settled, so exact counts can be checked.
    static rsplay::PlayerState Settled(const RsNetStream& s)
    {
        EXPECT_TRUE(rsplay::WaitForState(s.GetPlayer(), [](const rsplay::PlayerState& st) { return st.settled; }, 10s));
        return State(s);
    }
    // Constructed before SetUp runs, so lines logged while the pool starts are captured too.
    PlayerLogCapture log;
};

TEST_F(NetStreamTest, TakesAPlayerOfItsKindAndGivesItBack)
{
    {
        TestStream live(true, RsPlayPool::PLAYER_TYPE_LIVE);
        TestStream play(false, RsPlayPool::PLAYER_TYPE_PLAYBACK);
        EXPECT_FALSE(live.IsPlayback());
        EXPECT_TRUE(play.IsPlayback());
        EXPECT_EQ(RSPLAY_TYPE_LIVE, State(live).type);
        EXPECT_EQ(RSPLAY_TYPE_PLAYBACK, State(play).type);
        EXPECT_TRUE(State(live).soundOpen) << "the audio flag opens the sound at once";
        EXPECT_EQ(100, State(live).volume);
        EXPECT_FALSE(State(play).soundOpen);
        EXPECT_EQ(7u, live.GetSession());
        EXPECT_EQ(2, rsplay::LivePlayerCount());
        live.Open();
        // The second call must not reach DoOpen again.
        live.Open();
        EXPECT_EQ(1, live.opens);
    }
    // Leaving the block destroyed both streams, and each destructor gave its player back.
    EXPECT_EQ(0, rsplay::LivePlayerCount());
    EXPECT_EQ(2, log.Count("ENTER ~~~~~~~~~~~~~~~~ ~RsNetStream"));
    // Each destructor logs an entry line and a second line. The leading colon in this pattern
    // keeps the entry lines out of the count.
    EXPECT_EQ(2, log.Count(": ~RsNetStream"));
}

TEST_F(NetStreamTest, WindowsAreRegisteredOnceAndThePrimaryFollowsRemovals)
{
    // Set before the stream and its windows exist, because both settings are checked on the player
    // right after the windows are added.
    RsNetStream::SetHardwareStretch(true);
    RsNetStream::SetKeepAspectRatio(true);
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    std::atomic<int> draws{0};
    // The highest handle goes first, so "first registered" and "lowest handle" name different
    // windows.
    s.AddSink(kW3, &DrawNothing, &draws, "test");
    s.AddSink(kW1, nullptr, nullptr, "test");
    s.AddSink(kW2, nullptr, nullptr, "test");
    // The repeat brings no callback. That draws still reaches 1 below shows that the first
    // callback stays in force.
    s.AddSink(kW3, nullptr, nullptr, "test");
    auto state = State(s);
    EXPECT_EQ((std::vector<RsWindow>{kW3, kW1, kW2}), state.windows) << "a window added twice is registered once";
    EXPECT_EQ(3, s.GetWindowCount());
    EXPECT_EQ(kW3, s.GetCurrentWnd()) << "the first registered window";
    EXPECT_TRUE(state.hardwareStretch[kW1]);
    EXPECT_EQ(1, state.actualProportion);
    EXPECT_EQ(1, s.GetRenderActualProportion());
    EXPECT_EQ(1, log.Count("Register Sink: " + std::to_string(kW3)));

    s.Feed(Frame('I', 1));
    s.StartPlay();
    Settled(s);
    EXPECT_EQ(1, draws.load()) << "the window's draw callback runs for each picture";

    s.RemoveSink(0x9999, "test");  // unknown: the player is not asked
    EXPECT_EQ(0, log.Count("RSPlayDelPlayWnd:"));
    s.RemoveSink(kW3, "test");
    EXPECT_EQ(kW1, s.GetCurrentWnd()) << "the lowest handle left";
    s.RemoveSink(kW1, "test");
    EXPECT_EQ(kW2, s.GetCurrentWnd());
    s.RemoveSink(kW2, "test");
    // 0 stands for no window at all.
    EXPECT_EQ(0u, s.GetCurrentWnd());
    EXPECT_TRUE(State(s).windows.empty());
    EXPECT_EQ(0, s.GetWindowCount());
}

TEST_F(NetStreamTest, ZoomMakesTheWindowPrimaryAndSetsTheViewArea)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    int rect[4];
    // No window: neither the rectangle nor the player changes.
    s.SetLastPictureSize(32, 24);
    // The picture size is already known here, so only the lack of a window can be the reason for
    // the refusal.
    s.SetZoom(kW1, 8, 4, 24, 20);
    // With a window this would set the rectangle to the full 32 x 24; rect[2] staying 0 shows it
    // did nothing.
    s.ResetZoom();
    s.GetZoomRect(rect);
    EXPECT_EQ(0, rect[2]);
    EXPECT_EQ(0, State(s).viewArea[0]);

    s.AddSink(kW1, nullptr, nullptr, "test");
    s.AddSink(kW2, nullptr, nullptr, "test");
    s.AddSink(kW3, nullptr, nullptr, "test");
    s.Feed(Frame('I', 1));
    s.StartPlay();
    Settled(s);

    // The arguments are left, top, right, bottom, while the view area holds the margins left,
    // right, top, bottom: 8, 32 - 24 = 8, 4 and 24 - 20 = 4.
    s.SetZoom(kW1, 8, 4, 24, 20);  // already the player's window: no re-registration
    auto state = State(s);
    EXPECT_EQ((std::vector<RsWindow>{kW1, kW2, kW3}), state.windows);
    EXPECT_EQ(8, state.viewArea[0]);
    EXPECT_EQ(32 - 24, state.viewArea[1]);
    EXPECT_EQ(4, state.viewArea[2]);
    EXPECT_EQ(24 - 20, state.viewArea[3]);

    // kW3 is not the player's window, so the windows are registered anew with it in front; the
    // others keep their order.
    s.SetZoom(kW3, 0, 0, 16, 12);
    state = State(s);
    EXPECT_EQ((std::vector<RsWindow>{kW3, kW1, kW2}), state.windows) << "re-registered, zoomed window first";
    EXPECT_EQ(kW3, s.GetCurrentWnd());
    // Asks the player as well, since the stream's idea of the primary window must match it.
    EXPECT_EQ(kW3, RSPlayGetPlayWnd(s.GetPlayer()));
    EXPECT_EQ(16, state.viewArea[1]);
    s.GetZoomRect(rect);
    EXPECT_EQ(16, rect[2]);
    EXPECT_EQ(12, rect[3]);

    // A window that is not registered: nothing changes (no failed check).
    s.SetZoom(0x9999, 1, 1, 2, 2);
    // The margin of the previous zoom is still there, so the unknown window changed nothing.
    EXPECT_EQ(16, State(s).viewArea[1]);
    EXPECT_EQ(2, log.Count("SetZoom for a window not registered")) << "the first try had no window at all";

    s.ResetZoom();
    state = State(s);
    // No margins means the whole picture is shown, and the rectangle goes back to the picture's
    // full size.
    for (int margin : state.viewArea) {
        EXPECT_EQ(0, margin);
    }
    s.GetZoomRect(rect);
    EXPECT_EQ(0, rect[0]);
    EXPECT_EQ(32, rect[2]);
    EXPECT_EQ(24, rect[3]);
}

TEST_F(NetStreamTest, PlayModeRules)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_PLAYBACK);
    s.InternalSetPlayMode(RSPLAY_MODE_FAST4, 2000, "test");
    EXPECT_EQ(RSPLAY_MODE_FAST4, s.GetCurrentRsPlayMode());
    EXPECT_EQ(2000, State(s).modeParam);
    // Same mode with another parameter: the whole request is dropped, so 2000 stays.
    s.InternalSetPlayMode(RSPLAY_MODE_FAST4, 1000, "test");
    EXPECT_EQ(2000, State(s).modeParam) << "the mode the player is in changes nothing";
    s.InternalSetPlayMode(RSPLAY_MODE_PAUSE, 0, "test");
    s.InternalSetPlayMode(RSPLAY_MODE_STOP, 0, "test");
    EXPECT_EQ(RSPLAY_MODE_PAUSE, s.GetCurrentRsPlayMode()) << "STOP while paused changes nothing";
    // The log line comes before the comparison, so the dropped request is logged as well.
    EXPECT_EQ(2, log.Count("TEST: SetPlayMode: FF x4")) << "logged, then found unchanged";

    s.StartPlay();
    EXPECT_TRUE(s.IsStarted());
    EXPECT_TRUE(State(s).started);
    // STOP is ignored while paused, so the mode must leave PAUSE for Stop to end in STOP.
    s.InternalSetPlayMode(RSPLAY_MODE_NORMAL, 0, "test");
    s.Stop(true, true);
    EXPECT_FALSE(s.IsStarted());
    EXPECT_FALSE(State(s).started);
    EXPECT_EQ(RSPLAY_MODE_STOP, s.GetCurrentRsPlayMode());
    s.Stop(true, false);  // already stopped: nothing asked

    // Text and speed are judged separately: 7 has no text but still counts as a speed, while 21
    // has neither. The fast modes double with each step, from x2 at 16 to x32 at 20.
    const struct {
        int mode;
        const char* text;
        bool speed;
    } modes[] = {{1, "NORMAL", false}, {2, "STOP", false},      {3, "PAUSE", false},        {4, "SLOW 1/2", true},
                 {6, "SLOW 1/8", true}, {7, "?", true},          {16, "FF x2", true},        {20, "FF x32", true},
                 {21, "?", false},      {48, "SINGLE FRAME", false}, {0, "?", false}};
    for (const auto& m : modes) {
        EXPECT_STREQ(m.text, RsNetStream::PlayModeText(m.mode)) << m.mode;
        EXPECT_EQ(m.speed, RsNetStream::IsSpeedMode(m.mode)) << m.mode;
    }
    // 9 still has a text and 10 does not, so the second check covers a value past the known ones.
    EXPECT_STREQ("SKIP 8F", RsNetStream::FrameSkipText(9));
    EXPECT_STREQ("?", RsNetStream::FrameSkipText(10));
}

TEST_F(NetStreamTest, SoundFollowsTheSwitchWhetherOrNotStarted)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    s.SetStreamAudio(true);
    EXPECT_TRUE(s.IsAudioEnabled());
    // Nothing has been started yet: the switch acts on the player at once instead of waiting for
    // StartPlay.
    EXPECT_TRUE(State(s).soundOpen);
    s.SetStreamAudio(false);
    EXPECT_FALSE(s.IsAudioEnabled());
    EXPECT_FALSE(State(s).soundOpen);
    s.SetStreamAudio(true);
    // Starting must leave the sound open and the volume at 100.
    s.StartPlay();
    EXPECT_TRUE(State(s).soundOpen);
    EXPECT_EQ(100, State(s).volume);
}

TEST_F(NetStreamTest, FisheyeModeAndControl)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    EXPECT_FALSE(s.HasFisheyeMode());
    // Planted directly in the player, so that any call made by the stream would show as a changed
    // value.
    RSPlayFishSetMode(s.GetPlayer(), 5);  // something the stream must not overwrite
    EXPECT_FALSE(s.UpdateFisheyeMode());
    EXPECT_EQ(5, State(s).fishMode) << "mode 41: nothing asked of the player";
    EXPECT_EQ(0, s.SetFisheyeMode(3));
    EXPECT_TRUE(s.HasFisheyeMode());
    // Planted once more, to prove that UpdateFisheyeMode sends the stored mode 3 again.
    RSPlayFishSetMode(s.GetPlayer(), 5);
    EXPECT_TRUE(s.UpdateFisheyeMode());
    EXPECT_EQ(3, State(s).fishMode);
    EXPECT_EQ(2, log.Count("RsNetStream::UpdateFisheyeMode: type="));

    EXPECT_TRUE(s.FisheyeControl(9, 0.25f, -1.5f, 3.0f));
    auto state = State(s);
    ASSERT_TRUE(state.fishControlled);
    // The structure is checked by byte offset. Copying with memcpy avoids alignment and aliasing
    // trouble when reading numbers out of raw bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&state.fishControl);
    int32_t word;
    std::memcpy(&word, bytes + 4, 4);
    EXPECT_EQ(1, word);
    std::memcpy(&word, bytes + 16, 4);
    // The first argument is expected at offset 16, and the last float at offset 28.
    EXPECT_EQ(9, word);
    float value;
    std::memcpy(&value, bytes + 28, 4);
    EXPECT_EQ(3.0f, value);
    // Everything behind the last float must be zero, so no stray memory reaches the player.
    for (size_t i = 32; i < sizeof state.fishControl; ++i) {
        ASSERT_EQ(0, bytes[i]) << i;
    }
}

TEST_F(NetStreamTest, CapturesTheShownPictureWithinThePathBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    s.Feed(Frame('I', 1));
    s.StartPlay();
    // A capture needs a shown picture, so the player has to settle first.
    Settled(s);
    const std::string path = dir.filePath("cap.bmp").toStdString();
    ASSERT_TRUE(s.CaptureImage(path));
    QImage image(QString::fromStdString(path));
    // The size is that of the decoded picture, not the 704 x 576 of the header.
    EXPECT_EQ(QSize(32, 24), image.size());

    // 259 characters fit the buffer with the terminator; 260 do not.
    std::string longName = dir.path().toStdString() + "/";
    // The 4 is the length of ".bmp". With a folder part of 20 characters this adds 235 letters: 20
    // + 235 + 4 = 259. The folder part must stay below 255 characters, or the unsigned subtraction
    // wraps around.
    std::string fits = longName + std::string(259 - longName.size() - 4, 'a') + ".bmp";
    std::string tooLong = longName + std::string(260 - longName.size() - 4, 'a') + ".bmp";
    ASSERT_EQ(259u, fits.size());
    EXPECT_TRUE(s.CaptureImage(fits));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fits)));
    EXPECT_FALSE(s.CaptureImage(tooLong));
    // The refusal comes before any file is created, not even under a shortened name.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tooLong)));
}

TEST_F(NetStreamTest, EmptyCaptureNameIsAFailedCheck)
{
    // In this style the test program is started again for the child process, which suits a process
    // that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    // The statement runs in the child only. The expected text is a regular expression matched
    // against the child's standard error.
    EXPECT_DEATH(
        {
            SetLogger(nullptr);  // the check's line goes to standard error
            s.CaptureImage("");
        },
        "Assertion failed: !filename.empty");
}

TEST_F(NetStreamTest, HeaderFieldsAreReadOnlyFromFramesLongEnough)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    // Sequence numbers are followed while statistics are on. Without this the m_lastSeq check
    // below would pass for any frame.
    s.SetStats(true);
    const std::vector<uint8_t> full = Frame('I', 3, kT0, 640, 480);
    // 36 bytes are the longest input that is still too short, which makes it the boundary case.
    const struct {
        const char* what;
        size_t length;
    } shorts[] = {{"empty", 0}, {"ten bytes", 10}, {"one short of the frame rate", 36}};
    for (const auto& c : shorts) {
        // Exactly sized copies, so that a read beyond them is caught.
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(c.length));
        // A short frame is still accepted; only its header fields are left unread. The empty case
        // passes a null pointer with length 0.
        EXPECT_TRUE(s.OnPacketReceived(c.length ? cut.data() : nullptr, uint32_t(c.length))) << c.what;
        EXPECT_EQ(std::make_pair(0, 0), s.GetPictureSize()) << c.what;
        // The full frame carries sequence number 3, so 0 proves that the header was not used.
        EXPECT_EQ(0u, s.m_lastSeq) << c.what;
    }

    // The rows build on each other: the first sets 640 x 480 and the next three must leave it in
    // place. Each dimension has to be above 0 and below 5000, and one bad dimension rejects both.
    const struct {
        uint16_t width;
        uint16_t height;
        std::pair<int, int> last;
    } sizes[] = {{640, 480, {640, 480}}, {5000, 480, {640, 480}}, {640, 5000, {640, 480}},
                 {0, 100, {640, 480}},   {4999, 4999, {4999, 4999}}};
    for (const auto& c : sizes) {
        // Set again for every row, because each fed frame clears it, even one whose size is
        // rejected.
        s.SetRequestPending(true);
        ASSERT_TRUE(s.Feed(Frame('P', 4, kT0, c.width, c.height)));
        EXPECT_EQ(c.last, s.GetPictureSize()) << c.width << "x" << c.height;
        EXPECT_FALSE(s.IsRequestPending());
    }
}

TEST_F(NetStreamTest, FramesFeedThePlayerUntilItsQueueIsFull)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_LIVE);
    // Puts the stream back to waiting for both the first frame and the first picture; the checks
    // below show that a fed frame ends only the first wait.
    s.ResetWaiting();
    EXPECT_TRUE(s.IsWaitingFirstFrame());
    const auto frame = Frame('P', 1);
    int taken = 0;
    // The player is not started, so nothing drains the queue. The limit of 1000 ends the loop
    // should the queue never refuse.
    while (s.Feed(frame) && taken < 1000) {
        ++taken;
    }
    // 256 frames fit, and the 257th makes Feed return false.
    EXPECT_EQ(256, taken) << "the first refusal is reported";
    EXPECT_FALSE(s.IsWaitingFirstFrame());
    EXPECT_TRUE(s.IsWaitingFirstPicture()) << "only the decode callback would clear it";
    EXPECT_EQ(0, s.ClearFrameBuffer("test"));
    EXPECT_EQ(0, State(s).queued);

    // A positive size switches the cushion on with that many milliseconds, a negative one is
    // ignored, and 0 switches it off.
    s.SetBufferSize(300);
    EXPECT_TRUE(State(s).cushionOn);
    EXPECT_EQ(300, State(s).cushionMs);
    s.SetBufferSize(-1);
    EXPECT_EQ(300, State(s).cushionMs);
    s.SetBufferSize(0);
    EXPECT_FALSE(State(s).cushionOn);
}

TEST_F(NetStreamTest, TimeAndSizeOfTheShownPicture)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_PLAYBACK);
    // A waiting stream has no valid time, which is different from the epoch returned when nothing
    // has been shown.
    s.waiting = true;
    EXPECT_TRUE(s.GetTimestamp().is_not_a_date_time());
    s.waiting = false;
    const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    EXPECT_EQ(epoch, s.GetTimestamp()) << "0 from the player: nothing shown";

    // The header says 640 x 480 while the picture inside is 32 x 24, so the two sources of the
    // size can be told apart.
    s.Feed(Frame('I', 1, kT0 + 123456, 640, 480));
    EXPECT_EQ(std::make_pair(640, 480), s.GetPictureSize()) << "the header's size until a picture is shown";
    s.StartPlay();
    Settled(s);
    // The odd 123456 microseconds must survive, so a time rounded to milliseconds would fail here.
    EXPECT_EQ(epoch + boost::posix_time::microseconds(int64_t(kT0 + 123456)), s.GetTimestamp());
    EXPECT_EQ(std::make_pair(32, 24), s.GetPictureSize()) << "then the player's";
}

TEST_F(NetStreamTest, PlayerMessages)
{
    TestStream s(false, RsPlayPool::PLAYER_TYPE_PLAYBACK, "PLAY");
    // The callback is static and gets the stream through its user pointer. It returns 0 for known
    // and unknown messages alike; only 99 is logged as an error.
    EXPECT_EQ(0, TestStream::OnPlayerMessage(11, &s));
    EXPECT_EQ(0, TestStream::OnPlayerMessage(21, &s));
    EXPECT_EQ(0, TestStream::OnPlayerMessage(99, &s));
    EXPECT_EQ(1, log.Count("[ERROR]"));
    EXPECT_EQ(1, log.Count("Unknown PlaybackCallback  message: 99"));
    EXPECT_EQ(0, s.attaches);

    // A started playback player that runs short asks through the stream's hook.
    s.StartPlay();
    // The hook is called from the player's side, so the test has to wait for it.
    ASSERT_TRUE(s.WaitAttached());
    // At least one, because a player that stays without data may ask again.
    EXPECT_GE(log.Count("PLAY: NET_FILE_DATA_NOT_ENOUGH"), 1);
}

// ---- statistics ----

class StatsTest : public NetStreamTest {
protected:
    // Returned by pointer because the mutexes make a TestStream impossible to copy or move.
    // Without a window the stream counts but draws no overlay.
    std::unique_ptr<TestStream> Make(int type, const std::string& name = "TEST", bool window = false)
    {
        std::unique_ptr<TestStream> s(new TestStream(false, type, name));
        if (window) {
            s->AddSink(kW1, nullptr, nullptr, "test");
        }
        s->SetStats(true);
        return s;
    }
    // Each pair is a frame kind and a sequence number. Every frame gets the same time, so only the
    // numbering matters.
    static void FeedAll(TestStream& s, const std::vector<std::pair<uint8_t, uint32_t>>& frames)
    {
        for (const auto& f : frames) {
            s.Feed(Frame(f.first, f.second));
        }
    }
    // The entries come in the order of their line numbers, so index 3 is the line with the bit
    // rate and the losses.
    static std::vector<std::string> Lines(const TestStream& s)
    {
        std::vector<std::string> lines;
        for (const auto& entry : State(s).osd) {
            lines.push_back(entry.second.text);
        }
        return lines;
    }
};

TEST_F(StatsTest, OneGapCountsOnceAndGroupsKeepTheirLength)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_LIVE);
    // Two numbers are absent between 2 and 5, but a gap is one event whatever its width.
    FeedAll(*s, {{'P', 1}, {'P', 2}, {'P', 5}, {'P', 6}});
    EXPECT_EQ(1u, s->m_lossEvents) << "1, 2, 5, 6: one gap";

    auto t = Make(RsPlayPool::PLAYER_TYPE_LIVE);
    FeedAll(*t, {{'I', 10}});
    EXPECT_EQ(10u, t->m_gopLength) << "the first key frame measures from 0";
    // The length is the distance between key frames: 13 - 10 = 3. The 99 and 77 belong to sound
    // and extra data and must not disturb the picture numbering.
    FeedAll(*t, {{'P', 11}, {'A', 99}, {'E', 77}, {'P', 12}, {'I', 13}});
    EXPECT_EQ(3u, t->m_gopLength);
    EXPECT_EQ(0u, t->m_totalLossEvents) << "sound and extra frames are no gap";
    // 14 to 16 is a gap, so the distance 18 - 13 = 5 is not trusted and the length stays 3.
    FeedAll(*t, {{'P', 14}, {'P', 16}, {'P', 17}, {'I', 18}});
    EXPECT_EQ(3u, t->m_gopLength) << "a group with gaps keeps the previous length";
    // One gap divided by the kept length of 3.
    EXPECT_DOUBLE_EQ(1.0 / 3.0, t->GetLossRatio());
    EXPECT_DOUBLE_EQ(1.0 / 3.0, t->m_maxLossRatio);
    EXPECT_EQ(1u, t->m_totalLossEvents);
    // The count of the running group starts again at each key frame, while the total goes on.
    EXPECT_EQ(0u, t->m_lossEvents);
    EXPECT_EQ(18u, t->m_lastKeySeq);
    EXPECT_GT(t->GetBitrate(), 0.0);

    // The ratio describes the last closed group and drops to 0; the maximum remembers the worst
    // one.
    FeedAll(*t, {{'P', 19}, {'I', 20}});
    EXPECT_EQ(0.0, t->GetLossRatio()) << "a clean group";
    EXPECT_DOUBLE_EQ(1.0 / 3.0, t->m_maxLossRatio);

    t->ResetStats();
    EXPECT_EQ(0u, t->m_lastSeq);
    EXPECT_EQ(0u, t->m_gopLength);
    EXPECT_EQ(0u, t->m_totalLossEvents);
    EXPECT_EQ(0.0, t->GetBitrate());
    EXPECT_EQ(0u, t->m_maxFrameSize);
}

TEST_F(StatsTest, APlaybackStreamCountsNoLoss)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_PLAYBACK, "PLAY", true);
    // The jumps from 2 to 5 and from 5 to 9 would be gaps in a live stream.
    FeedAll(*s, {{'I', 1}, {'P', 2}, {'P', 5}, {'I', 9}});
    EXPECT_EQ(0.0, s->GetLossRatio());
    EXPECT_EQ(0u, s->m_totalLossEvents);
    EXPECT_EQ("Bitrate: ", Lines(*s)[3].substr(0, 9));
    // Without loss the figure is padded with blanks; a live loss has an exclamation mark in that
    // place.
    EXPECT_NE(std::string::npos, Lines(*s)[3].find("Frames lost:   0")) << Lines(*s)[3];
}

TEST_F(StatsTest, LiveLossIsMarked)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_LIVE, "LIVE", true);
    // The closing key frame 7 is needed, since losses are reported per finished group.
    FeedAll(*s, {{'I', 1}, {'P', 2}, {'P', 5}, {'P', 6}, {'I', 7}});
    EXPECT_NE(std::string::npos, Lines(*s)[3].find("Frames lost: ! 1")) << Lines(*s)[3];
    // A first group with gaps has no length yet; its ratio stays finite.
    auto t = Make(RsPlayPool::PLAYER_TYPE_LIVE);
    FeedAll(*t, {{'P', 5}, {'P', 7}, {'I', 8}});
    EXPECT_EQ(0u, t->m_gopLength);
    // One gap over a length of 0 must give 1.0 instead of a division by zero.
    EXPECT_EQ(1.0, t->GetLossRatio());
}

TEST_F(StatsTest, NothingIsDrawnWithoutAWindowOrWithStatisticsOff)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_LIVE);
    FeedAll(*s, {{'I', 1}, {'P', 2}, {'I', 3}});
    // 3 - 1 = 2: measuring goes on without a window.
    EXPECT_EQ(2u, s->m_gopLength) << "counted";
    EXPECT_TRUE(State(*s).osd.empty()) << "but not drawn";

    s->SetStats(false);
    s->AddSink(kW1, nullptr, nullptr, "test");
    FeedAll(*s, {{'P', 4}, {'I', 5}});
    EXPECT_EQ(2u, s->m_gopLength) << "nothing measured while off";
    EXPECT_TRUE(State(*s).osd.empty());
}

TEST_F(StatsTest, SwitchingOffRemovesAllThirtySixLines)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_LIVE, "LIVE", true);
    FeedAll(*s, {{'I', 1}});
    ASSERT_EQ(8u, State(*s).osd.size());
    RsPlayOsdString extra{};
    std::strcpy(extra.text, "other");
    // Lines the overlay does not write, set directly in the player: 35 is the last one the switch
    // removes and 36 the first it leaves alone.
    for (int line : {8, 20, 35, 36}) {
        ASSERT_EQ(RSPLAY_OK, RSPlaySetOsdString(s->GetPlayer(), line, &extra));
    }
    s->SetStats(false);
    const auto osd = State(*s).osd;
    ASSERT_EQ(1u, osd.size());
    EXPECT_EQ(36, osd.begin()->first);
}

TEST_F(StatsTest, SwitchingOffWaitsForALineDrawingInProgress)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_LIVE, "LIVE", true);
    // The data thread stops inside the drawing, before its first line.
    s->HoldName(true);
    std::thread data([&s] { s->Feed(Frame('I', 1)); });
    // Only once the data thread is known to be inside the drawing does the switch below really
    // compete with it.
    ASSERT_TRUE(s->WaitNameHeld());

    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool switchedOff = false;
    std::thread gui([&] {
        s->SetStats(false);
        std::lock_guard<std::mutex> lock(doneMutex);
        switchedOff = true;
        doneCv.notify_all();
    });
    {
        // A switch that does not wait for the drawing ends here at once; one that
        // waits stays blocked. Either way the drawing then goes on.
        std::unique_lock<std::mutex> lock(doneMutex);
        // The result does not matter; the wait only gives the switch time to reach the point where
        // it should block.
        doneCv.wait_for(lock, 500ms, [&] { return switchedOff; });
    }
    // Must come before the joins: the data thread waits for this gate, and the switching thread
    // may in turn wait for the data thread.
    s->HoldName(false);
    data.join();
    gui.join();
    EXPECT_FALSE(s->IsStatsEnabled());
    // Checked after both threads have ended, so no line can still be added.
    EXPECT_TRUE(State(*s).osd.empty()) << "no line of the drawing may outlive the switch";
}

TEST_F(StatsTest, TheEightLinesOfAPlaybackStream)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_PLAYBACK, "PLAY", true);
    // The first key frame measures from 0, so number 25 gives a group of 25 frames, and at 25
    // frames per second that is 1.0 second.
    s->Feed(Frame('I', 25, kT0, 704, 576, 25));
    // Whole KiB, rounded down. Another frame may be measured because the payload is the same and
    // only header values differ.
    const uint32_t kib = uint32_t(Frame('I', 25).size()) / 1024;
    auto lines = Lines(*s);
    ASSERT_EQ(8u, lines.size());
    EXPECT_EQ("Source: PLAY 25", lines[0]);
    EXPECT_EQ("Video: 704x576@25 fps, AVC, GOP: 25 (1.0 sec)", lines[1]);
    EXPECT_EQ("Input (avg/max): 0/0 ms, Max frame size: " + std::to_string(kib) + " KiB", lines[2])
        << "only a key frame: no interval";
    // The bit rate depends on the time between the samples.
    const std::string rateLine = lines[3];
    const size_t unit = rateLine.find(" kbps, Frames lost:   0");
    EXPECT_EQ(0u, rateLine.find("Bitrate: ")) << rateLine;
    ASSERT_NE(std::string::npos, unit) << rateLine;
    EXPECT_EQ(rateLine.size(), unit + std::strlen(" kbps, Frames lost:   0"));
    // Nine characters are the length of "Bitrate: "; what stands between it and the unit must be
    // digits only.
    EXPECT_EQ(std::string::npos, rateLine.substr(9, unit - 9).find_first_not_of("0123456789")) << rateLine;
    // One waiting frame at 25 per second is 0.04 seconds, printed as 0.0.
    EXPECT_EQ("Latency: 0.0 sec (1 frames)", lines[4]);
    EXPECT_EQ("Mode: NORMAL, Speed: x0.0, Started: NO", lines[5]);
    EXPECT_EQ("Output: 1 window(s)", lines[6]);
    EXPECT_EQ("Audio: OFF", lines[7]);

    // Positions: 1.5 character heights apart, from 50 down.
    const auto osd = State(*s).osd;
    for (int line = 0; line < 8; ++line) {
        const RsPlayOsdString& o = osd.at(line);
        EXPECT_STREQ("Arial", o.font);
        EXPECT_EQ(5, o.charWidth);
        EXPECT_EQ(10, o.charHeight);
        EXPECT_EQ(255, o.rgb[0]);
        EXPECT_EQ(255, o.rgb[2]);
        EXPECT_EQ(50, o.left);
        EXPECT_EQ(690, o.right);
        EXPECT_EQ(50 + 15 * line, o.top);
        EXPECT_EQ(65 + 15 * line, o.bottom);
    }

    // More frames waiting, the player started, sound on, a second window, HEVC.
    for (uint32_t seq = 26; seq < 50; ++seq) {
        s->Feed(Frame('P', seq));
    }
    s->AddSink(kW2, nullptr, nullptr, "test");
    s->SetStreamAudio(true);
    // Set before the start, so that the player is already paused when it begins.
    s->InternalSetPlayMode(RSPLAY_MODE_PAUSE, 0, "test");
    s->StartPlay();
    // Lets the first picture be shown before the next frame arrives; otherwise the number of
    // waiting frames would depend on timing.
    Settled(*s);
    // Coding 7 reads HEVC; the stand-in refuses such a picture, the overlay still counts it.
    s->Feed(Frame('I', 50, kT0, 704, 576, 25, rsframe::kCodingHevc));
    lines = Lines(*s);
    // The number behind the name is the last sequence number received, not that of the picture on
    // show.
    EXPECT_EQ("Source: PLAY 50", lines[0]);
    EXPECT_EQ("Video: 704x576@25 fps, HEVC, GOP: 25 (1.0 sec)", lines[1]);
    // A paused playback player that starts shows its first picture and holds the rest.
    EXPECT_EQ("Latency: 1.0 sec (24 frames)", lines[4]);
    // Being started and being paused are independent: the mode line shows both.
    EXPECT_EQ("Mode: PAUSE, Speed: x0.0, Started: YES", lines[5]);
    EXPECT_EQ("Output: 2 window(s)", lines[6]);
    EXPECT_EQ("Audio: ON", lines[7]);
}

TEST_F(StatsTest, ALongNameIsCutToTheLine)
{
    auto s = Make(RsPlayPool::PLAYER_TYPE_LIVE, std::string(300, 'n'), true);
    FeedAll(*s, {{'I', 1}});
    const std::string line = Lines(*s)[0];
    // "Source: " takes 8 characters and leaves 119 for the name. With its terminator the text
    // fills 128 bytes.
    EXPECT_EQ(127u, line.size());
    EXPECT_EQ("Source: nnn", line.substr(0, 11));
}

TEST(RateMeterTest, LargeAmountsDoNotWrapAndNoTimeGivesNoRate)
{
    using boost::posix_time::microsec_clock;
    const auto start = microsec_clock::universal_time();
    RateMeter meter;
    // One amount is already too large for a signed 32-bit number, and the sum of 6000000000 is too
    // large for an unsigned one.
    meter.Add(3000000000ll);  // beyond 32 bits
    meter.Add(3000000000ll);
    // Let the clock move on so that there is a time to divide by.
    while ((microsec_clock::universal_time() - start).total_microseconds() < 10) {
    }
    // Starts at -1 so that a Sample that writes nothing fails the next check.
    double rate = -1;
    meter.Sample(rate);
    EXPECT_GT(rate, 0.0);
    meter.Add(-5);
    // This follows the previous sample almost at once, perhaps within the same microsecond, so the
    // time to divide by can be 0.
    meter.Sample(rate);
    EXPECT_GE(rate, 0.0) << "the value never goes below zero";
    // Infinity would pass the check for zero or more, so finiteness is tested separately.
    EXPECT_TRUE(std::isfinite(rate));
}

}  // namespace
