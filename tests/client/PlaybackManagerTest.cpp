// The playback manager and the playback sources against the simulated recorder:
// which requests restart a record play and which only set the player's mode,
// data shortages turning into data requests, single-frame steps, detach and
// purge, the record-play status codes setting the sources' flags, what takes a
// record while the recorder is slow to answer its restart, and a restart it leaves
// unanswered.

#include "LogCapture.h"
#include "PlaybackTestSupport.h"
#include "RecorderRecordDatabase.h"
#include "RsClientPlaybackService.h"
#include "RsClientStreamSource.h"
#include "RsNetPlaybackProxy.h"
#include "RsNetPlaybackStreamSource.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace playbacktest;

namespace {

constexpr int64_t kMsPerDay = 86400 * 1000;

// Noon of yesterday on the recorder's clock, in milliseconds, or the first hour
// after it that channels 0 and 1 both recorded (the simulated gaps move with the day).
int64_t YesterdayRecordedMs(const recsim::RecorderSimulator& sim)
{
    const int64_t dayStart = recsim::RecorderRecordDatabase::DayStart(sim.Now());
    return recsim::RecorderRecordDatabase::RecordedHourFrom(dayStart - 86400 + 12 * 3600, {0, 1}) * 1000;
}

SdkDateTime SdkAt(int64_t ms)
{
    return Conversions::ptimeToSdkTime(MicrosecondsToPtime(uint64_t(ms) * 1000));
}

bool SameTime(const SdkDateTime& a, const RSNetDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

rsplay::PlayerState PlayerStateOf(const RsNetStream& stream)
{
    rsplay::PlayerState state;
    EXPECT_TRUE(rsplay::GetPlayerState(stream.GetPlayer(), state));
    return state;
}

// While it lives the players' clock stands: a player shows its first picture and
// holds the rest.
struct StandingPlayerClock {
    StandingPlayerClock() { rsplay::UseManualClock(true); }
    ~StandingPlayerClock() { rsplay::UseManualClock(false); }
};

class PlaybackManagerTest : public RecorderTest
{
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        ASSERT_TRUE(sim.Start());
        client = std::make_unique<TestClient>();
        ASSERT_TRUE(client->AddServer("Simulated", sim));
    }
    void TearDown() override
    {
        client.reset();
        RecorderTest::TearDown();
    }

    std::unique_ptr<RsNetPlaybackStreamSource> MakeSource(int channel, const std::string& address = std::string())
    {
        const SessionPtrT session = client->Session(0);
        return std::make_unique<RsNetPlaybackStreamSource>(address.empty() ? session->GetEndpoint() : address,
                                                           session->GetConnection(), channel, STREAM_MAIN, false,
                                                           1);
    }
    RsPlaybackManager::PlaybackSourcePtr Record(const RsNetPlaybackStreamSource& source)
    {
        return RsPlaybackManager::Instance().FindSource(source.GetId());
    }
    bool Request(uint64_t id, int64_t positionMs, double speed, int mode = STREAM_MODE_PLAY, bool reload = false,
                 bool seek = true)
    {
        return RsPlaybackManager::Instance().RequestPlayback(0, id, positionMs, speed, STREAM_MODE_PLAY, mode, seek,
                                                             false, reload);
    }

    // A channel that recorded the last hour of the day beginning at dayStart.
    static int LastHourRecorded(int64_t dayStart)
    {
        return recsim::RecorderRecordDatabase::IsGap(0, dayStart + 23 * 3600) ? 1 : 0;
    }
    // Whether every picture the source's record play from beginSecond asked for has
    // come since `before` pictures (the recorder's burst at the start and one per
    // request), and its player, the clock standing, holds them and asks for no more.
    bool AllAskedForCame(const RsNetPlaybackStreamSource& source, int channel, int64_t beginSecond,
                         uint64_t before) const
    {
        const std::vector<recsim::StreamEntry> plays = PlaysAtRecorder(channel);
        const uint64_t burst = recsim::Config().playBurstFrames;
        rsplay::PlayerState state;
        return !plays.empty() && plays.back().beginSecond == beginSecond && plays.back().open &&
               source.GetReceivedPacketCount() - before == burst * (1 + plays.back().dataRequests) &&
               rsplay::GetPlayerState(source.GetPlayer(), state) && state.settled && state.queued > 0;
    }

    typedef RsClientInterface::SessionPtr SessionPtrT;
    // The record plays of a channel as the recorder saw them, in the order they opened.
    std::vector<recsim::StreamEntry> PlaysAtRecorder(int channel) const { return sim.RecordPlays().OfChannel(channel); }

    recsim::RecorderSimulator sim{recsim::Config::Make(2, kLogin, kPassword)};
    std::unique_ptr<TestClient> client;
};

TEST(PlaybackModes, SpeedAndStreamModeGiveThePlayersMode)
{
    struct Case {
        double speed;
        int streamMode;
        int playMode;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1, STREAM_MODE_PAUSE, RSPLAY_MODE_PAUSE}, {4, STREAM_MODE_FRAME, RSPLAY_MODE_PAUSE},
        {64, STREAM_MODE_PLAY, RSPLAY_MODE_FAST32}, {32, STREAM_MODE_PLAY, RSPLAY_MODE_FAST32},
        {31.9, STREAM_MODE_PLAY, RSPLAY_MODE_FAST16}, {16, STREAM_MODE_PLAY, RSPLAY_MODE_FAST16},
        {8, STREAM_MODE_PLAY, RSPLAY_MODE_FAST8}, {4, STREAM_MODE_PLAY, RSPLAY_MODE_FAST4},
        {2, STREAM_MODE_PLAY, RSPLAY_MODE_FAST2}, {1.5, STREAM_MODE_PLAY, RSPLAY_MODE_NORMAL},
        {1, STREAM_MODE_PLAY, RSPLAY_MODE_NORMAL}, {0.5, STREAM_MODE_PLAY, RSPLAY_MODE_SLOW2},
        {0.25, STREAM_MODE_PLAY, RSPLAY_MODE_SLOW4}, {0.125, STREAM_MODE_PLAY, RSPLAY_MODE_SLOW8},
        {0.0625, STREAM_MODE_PLAY, RSPLAY_MODE_SLOW16},
        // Below the table: the slowest mode; zero, negative or no number: pause.
        {0.01, STREAM_MODE_PLAY, RSPLAY_MODE_SLOW16}, {0, STREAM_MODE_PLAY, RSPLAY_MODE_PAUSE},
        {-2, STREAM_MODE_PLAY, RSPLAY_MODE_PAUSE}, {nan, STREAM_MODE_PLAY, RSPLAY_MODE_PAUSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RsPlaybackManager::SpeedToPlayMode(c.speed, c.streamMode), c.playMode)
            << "speed " << c.speed << ", stream mode " << c.streamMode;
    }
}

TEST(PlaybackModes, FastModesGetTheirParameterOnLanAndWan)
{
    struct Case {
        int playMode;
        int lan;
        int wan;
        int speedControl;
    };
    const Case cases[] = {
        {RSPLAY_MODE_NORMAL, 0, 0, 0},        {RSPLAY_MODE_PAUSE, 0, 0, 0},
        {RSPLAY_MODE_SLOW2, 0, 0, 0},         {RSPLAY_MODE_FAST2, 1000, 1000, 1},
        {RSPLAY_MODE_FAST4, 1000, 2000, 2},   {RSPLAY_MODE_FAST8, 1000, 4000, 3},
        {RSPLAY_MODE_FAST16, 1000, 8000, 5},  {RSPLAY_MODE_FAST32, 1000, 16000, 9},
        {RSPLAY_MODE_SINGLE_FRAME, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RsNetPlaybackStreamSource::PlayModeParam(c.playMode, true), c.lan) << c.playMode;
        EXPECT_EQ(RsNetPlaybackStreamSource::PlayModeParam(c.playMode, false), c.wan) << c.playMode;
        EXPECT_EQ(RsPlaybackManager::PlayModeToSpeedControl(c.playMode), c.speedControl) << c.playMode;
    }
}

TEST(PlaybackModes, NamesAndTimes)
{
    EXPECT_EQ(RsNetPlaybackStreamSource::MakeName("tcp://127.0.0.1:9000", 3), "tcp://127.0.0.1:9000:PLAYBACK:TCP:CH03");
    EXPECT_EQ(RsNetPlaybackStreamSource::MakeName("e", 12), "e:PLAYBACK:TCP:CH12");
    EXPECT_EQ(RsNetPlaybackStreamSource::MakeName("e", 123), "e:PLAYBACK:TCP:CH123");
    EXPECT_STREQ(RsNetPlaybackStreamSource::StreamModeText(2), "FRAME");
    EXPECT_STREQ(RsNetPlaybackStreamSource::StreamModeText(7), "?");
    // 2021-03-03 14:05:30.25 UTC.
    const boost::posix_time::ptime t = MicrosecondsToPtime(1614780330250000ull);
    EXPECT_EQ(boost::posix_time::to_iso_extended_string(t), "2021-03-03T14:05:30.250000");
}

TEST_F(PlaybackManagerTest, RequestsRestartTheRecordPlayOnlyWhenTheyMust)
{
    auto source = MakeSource(0);
    const auto record = Record(*source);
    ASSERT_TRUE(record);
    EXPECT_TRUE(source->IsWaiting());
    EXPECT_EQ(record->GetHandle(), 0u);

    const int64_t t0 = YesterdayRecordedMs(sim);
    // The first request opens the record play at its second, to the end of that day.
    EXPECT_TRUE(Request(1, t0 + 400, 1.0));
    const RSNetRecordPlayHandle first = record->GetHandle();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(SameTime(SdkAt(t0), record->GetPlayParam().begin));
    SdkDateTime endOfDay = SdkAt(t0);
    endOfDay.hour = 23;
    endOfDay.minute = 59;
    endOfDay.second = 59;
    EXPECT_TRUE(SameTime(endOfDay, record->GetPlayParam().end));
    EXPECT_EQ(record->GetPlayParam().channel, 0);
    EXPECT_EQ(record->GetPlayParam().minusOne, -1);
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 1);
    EXPECT_EQ(source->GetRequestId(), 1u);
    EXPECT_EQ(PlayerStateOf(*source).mode, RSPLAY_MODE_NORMAL);
    EXPECT_TRUE(PlayerStateOf(*source).started);
    EXPECT_FALSE(source->IsWaiting());

    // Requests that ask for no second (a pause, a new speed) carry no seek, and whatever
    // second they carry, the pictures go on from where they stand; but the first at x1
    // after a fast or slow mode restarts, at the second it carries. Whether a seek to the
    // same second restarts is the next test's.
    struct Step {
        const char* what;
        uint64_t id;
        int64_t offsetMs;
        double speed;
        int streamMode;
        bool seek;
        bool restart;
        bool complete;
        int playerMode;
    };
    const Step steps[] = {
        {"same second, mode and id: nothing", 1, 900, 1.0, STREAM_MODE_PLAY, true, false, true, RSPLAY_MODE_NORMAL},
        {"new request id: the mode only", 2, 0, 1.0, STREAM_MODE_PLAY, false, false, true, RSPLAY_MODE_NORMAL},
        {"pause: the mode only", 3, 0, 1.0, STREAM_MODE_PAUSE, false, false, true, RSPLAY_MODE_PAUSE},
        {"new second: restart", 4, 5000, 1.0, STREAM_MODE_PLAY, true, true, true, RSPLAY_MODE_NORMAL},
        {"trick mode: restart, and send again", 5, 5000, 4.0, STREAM_MODE_PLAY, true, true, false,
         RSPLAY_MODE_FAST4},
        {"the repeat: restart, complete", 5, 5000, 4.0, STREAM_MODE_PLAY, true, true, true, RSPLAY_MODE_FAST4},
        {"trick mode at a new second: send again", 6, 9000, 4.0, STREAM_MODE_PLAY, true, true, false,
         RSPLAY_MODE_FAST4},
        {"back to x1 at that second, no seek: restart", 7, 9000, 1.0, STREAM_MODE_PLAY, false, true, true,
         RSPLAY_MODE_NORMAL},
        {"a pause at a later second, no seek: the mode only", 8, 12000, 1.0, STREAM_MODE_PAUSE, false, false, true,
         RSPLAY_MODE_PAUSE},
        {"play on at another second, no seek: the mode only", 9, 12500, 1.0, STREAM_MODE_PLAY, false, false, true,
         RSPLAY_MODE_NORMAL},
        {"a seek to that second: restart", 10, 12000, 1.0, STREAM_MODE_PLAY, true, true, true, RSPLAY_MODE_NORMAL},
        {"x16 at a later second, no seek: restart, send again", 11, 14000, 16.0, STREAM_MODE_PLAY, false, true, false,
         RSPLAY_MODE_FAST16},
        {"straight to x1 at another second, no seek: restart", 12, 16500, 1.0, STREAM_MODE_PLAY, false, true, true,
         RSPLAY_MODE_NORMAL},
        {"on at x1, no seek: the mode only", 13, 18000, 1.0, STREAM_MODE_PLAY, false, false, true,
         RSPLAY_MODE_NORMAL},
        {"1/4x: restart, send again", 14, 19000, 0.25, STREAM_MODE_PLAY, false, true, false, RSPLAY_MODE_SLOW4},
        {"a pause at 1/4x: the mode only", 15, 19000, 0.25, STREAM_MODE_PAUSE, false, false, true,
         RSPLAY_MODE_PAUSE},
        {"x1 chosen while paused: the mode only", 16, 19000, 1.0, STREAM_MODE_PAUSE, false, false, true,
         RSPLAY_MODE_PAUSE},
        {"PLAY at x1 after the pause: restart", 17, 19000, 1.0, STREAM_MODE_PLAY, false, true, true,
         RSPLAY_MODE_NORMAL},
        {"x16 again: restart, send again", 18, 21000, 16.0, STREAM_MODE_PLAY, false, true, false, RSPLAY_MODE_FAST16},
        {"a pause at x16: the mode only", 19, 23000, 16.0, STREAM_MODE_PAUSE, false, false, true, RSPLAY_MODE_PAUSE},
        {"a seek while paused: restart", 20, 30000, 16.0, STREAM_MODE_PAUSE, true, true, true, RSPLAY_MODE_PAUSE},
        {"PLAY at x1 after that seek: the mode only", 21, 30000, 1.0, STREAM_MODE_PLAY, false, false, true,
         RSPLAY_MODE_NORMAL},
    };
    RSNetRecordPlayHandle handle = first;
    int64_t beganMs = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(Request(step.id, t0 + step.offsetMs, step.speed, step.streamMode, false, step.seek), step.complete);
        const RSNetRecordPlayHandle now = record->GetHandle();
        EXPECT_NE(now, 0u);
        EXPECT_EQ(now != handle, step.restart);
        if (step.restart) {
            beganMs = step.offsetMs;
        }
        EXPECT_TRUE(SameTime(SdkAt(t0 + beganMs), record->GetPlayParam().begin));
        EXPECT_EQ(source->GetRequestId(), step.id);
        EXPECT_EQ(PlayerStateOf(*source).mode, step.playerMode);
        EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 1) << "a restart closes the record play it replaces";
        handle = now;
    }
    // A reload restarts whatever the second.
    EXPECT_TRUE(Request(22, t0 + 9000, 1.0, STREAM_MODE_PLAY, true));
    EXPECT_NE(record->GetHandle(), handle);

    // At the recorder: one record play per start and restart, each from its
    // requested second to the end of that day, each stopped by the client
    // before the next began (a start waits for its answer, so the stop sent
    // before it has been taken by then).
    const int64_t day = recsim::RecorderRecordDatabase::DayStart(t0 / 1000);
    std::vector<int64_t> expected = {t0 / 1000};
    for (const Step& step : steps) {
        if (step.restart) {
            expected.push_back((t0 + step.offsetMs) / 1000);
        }
    }
    expected.push_back((t0 + 9000) / 1000);
    // The recorder answers a start before it notes the play down.
    EXPECT_TRUE(Eventually([&] { return PlaysAtRecorder(0).size() == expected.size(); }));
    const auto plays = PlaysAtRecorder(0);
    ASSERT_EQ(plays.size(), expected.size());
    for (size_t n = 0; n < plays.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(plays[n].beginSecond, expected[n]);
        EXPECT_EQ(plays[n].endSecond, day + 86399);
        EXPECT_EQ(plays[n].stream, STREAM_MAIN);
        EXPECT_EQ(plays[n].open, n + 1 == plays.size());
        EXPECT_EQ(plays[n].end, n + 1 == plays.size() ? recsim::STREAM_END_NONE : recsim::STREAM_END_STOPPED);
    }
}

// A request that carries no position (the timeline has no cursor yet, or no more: its
// last one belonged to a logout) opens no record play, whatever else it asks, and moves
// none that is open; the play mode still reaches the players. A record play begun there
// showed the last session's moment until the cursor's came.
TEST_F(PlaybackManagerTest, ARequestWithoutAPositionOpensNoRecordPlayAndMovesNone)
{
    auto source = MakeSource(0);
    const auto record = Record(*source);
    ASSERT_TRUE(record);
    const int64_t none = RsClientPlaybackService::NO_POSITION;
    struct Step {
        const char* what;
        double speed;
        int streamMode;
        bool reload;
        bool seek;
        int playerMode;  // once a record play is open
    };
    const Step steps[] = {
        {"play with a seek", 1.0, STREAM_MODE_PLAY, false, true, RSPLAY_MODE_NORMAL},
        {"a pause", 1.0, STREAM_MODE_PAUSE, false, false, RSPLAY_MODE_PAUSE},
        {"a reload", 1.0, STREAM_MODE_PLAY, true, true, RSPLAY_MODE_NORMAL},
        {"a fast mode", 4.0, STREAM_MODE_PLAY, false, true, RSPLAY_MODE_FAST4},
    };
    uint64_t id = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("none open: ") + step.what);
        EXPECT_TRUE(Request(++id, none, step.speed, step.streamMode, step.reload, step.seek));
        EXPECT_EQ(record->GetHandle(), 0u);
        EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 0);
    }
    EXPECT_TRUE(PlaysAtRecorder(0).empty());

    const int64_t t0 = YesterdayRecordedMs(sim);
    EXPECT_TRUE(Request(++id, t0, 1.0));
    const RSNetRecordPlayHandle open = record->GetHandle();
    ASSERT_NE(open, 0u);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("one open: ") + step.what);
        EXPECT_TRUE(Request(++id, none, step.speed, step.streamMode, step.reload, step.seek));
        EXPECT_EQ(record->GetHandle(), open);
        EXPECT_TRUE(SameTime(SdkAt(t0), record->GetPlayParam().begin));
        EXPECT_EQ(PlayerStateOf(*source).mode, step.playerMode);
        EXPECT_EQ(source->GetRequestId(), id);
    }
    // The recorder answers a start before it notes the play down.
    EXPECT_TRUE(Eventually([&] { return PlaysAtRecorder(0).size() == 1u; }));
    const auto plays = PlaysAtRecorder(0);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].beginSecond, t0 / 1000);
    EXPECT_TRUE(plays[0].open);
}

// Back at x1 after a fast mode every record play begins anew, together at one second:
// also one that a tile attached during the pause began at the pause, which would else
// play on from its own start, apart from the others.
TEST_F(PlaybackManagerTest, BackAtX1AfterAFastModeEveryRecordPlayBeginsAnewTogether)
{
    const int64_t t0 = YesterdayRecordedMs(sim);
    auto fast = MakeSource(0);
    EXPECT_FALSE(Request(1, t0, 16.0));
    EXPECT_TRUE(Request(1, t0, 16.0));
    EXPECT_TRUE(Request(2, t0 + 2400, 16.0, STREAM_MODE_PAUSE, false, false));
    auto attached = MakeSource(1);
    EXPECT_TRUE(Request(3, t0 + 2400, 16.0, STREAM_MODE_PAUSE, false, false));
    const RsPlaybackManager::PlaybackSourcePtr records[] = {Record(*fast), Record(*attached)};
    ASSERT_TRUE(records[0] && records[1]);
    EXPECT_TRUE(SameTime(SdkAt(t0), records[0]->GetPlayParam().begin));
    EXPECT_TRUE(SameTime(SdkAt(t0 + 2000), records[1]->GetPlayParam().begin));

    const struct {
        const char* what;
        uint64_t id;
        int64_t offsetMs;
        bool restart;
    } steps[] = {
        {"PLAY at x1: both begin anew", 4, 2600, true},
        {"on at x1: neither", 5, 3800, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const RSNetRecordPlayHandle handles[] = {records[0]->GetHandle(), records[1]->GetHandle()};
        EXPECT_TRUE(Request(step.id, t0 + step.offsetMs, 1.0, STREAM_MODE_PLAY, false, false));
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(channel);
            EXPECT_NE(records[channel]->GetHandle(), 0u);
            EXPECT_EQ(records[channel]->GetHandle() != handles[channel], step.restart);
            EXPECT_TRUE(SameTime(SdkAt(t0 + 2000), records[channel]->GetPlayParam().begin));
        }
        EXPECT_EQ(PlayerStateOf(*fast).mode, RSPLAY_MODE_NORMAL);
        EXPECT_EQ(PlayerStateOf(*attached).mode, RSPLAY_MODE_NORMAL);
    }
}

// A seek to the very second the record plays began at: once their pictures have gone
// on from it, every record play begins there anew, together; while the pictures still
// stand at it, or for a state handed over again or a request without a seek, nothing
// begins anew. Whether the pictures went on is counted, not read off their time: after
// the same run of play, the picture shown at the last restart is shown again, and a seek
// then is no less an ask.
TEST_F(PlaybackManagerTest, ASeekToTheSecondTheRecordPlaysBeganAtRestartsThemOnceTheirPicturesWentOn)
{
    // The players' clock stands: each shows its first picture and holds the rest until
    // the clock is moved.
    StandingPlayerClock standingClock;
    std::unique_ptr<RsNetPlaybackStreamSource> sources[] = {MakeSource(0), MakeSource(1)};
    const int64_t t0 = YesterdayRecordedMs(sim);
    // Each player on the picture of that time.
    const auto shownAt = [&](int64_t ms) {
        return std::all_of(std::begin(sources), std::end(sources),
                           [&](const auto& source) { return PlayerStateOf(*source).shownTimeUs == uint64_t(ms) * 1000; });
    };
    const int64_t pictureMs = 1000 / recsim::StreamSettings().fps;
    ASSERT_TRUE(Request(1, t0, 1.0));
    ASSERT_TRUE(Eventually([&] { return shownAt(t0); }));

    const struct {
        const char* what;
        uint64_t id;
        bool seek;
        int64_t goOnMs;  // the players' clock moved on by this much first
        bool restart;
        bool shownAtLastRestart;  // the players show what they showed at the last restart
    } steps[] = {
        {"a seek to that second, the pictures still at it: nothing", 2, true, 0, false, false},
        {"the same state handed over again, the pictures gone on: nothing", 2, true, 1500, false, false},
        {"a request without a seek: nothing", 3, false, 0, false, false},
        {"a seek to that second: both begin anew", 4, true, 0, true, false},
        {"a seek to it again at once: nothing", 5, true, 0, false, false},
        {"the pictures on to the one shown at that restart, a seek there: both begin anew", 6, true, 1500, true,
         true},
    };
    size_t plays[] = {PlaysAtRecorder(0).size(), PlaysAtRecorder(1).size()};
    uint64_t shownAtRestart[2] = {0, 0};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.goOnMs > 0) {
            // The clock moves once each player shows its record play's first picture, so
            // that both go on by the same run from it, to the last picture within it.
            ASSERT_TRUE(Eventually([&] { return shownAt(t0); }));
            rsplay::AdvanceClock(std::chrono::milliseconds(step.goOnMs));
            ASSERT_TRUE(Eventually([&] { return shownAt(t0 + step.goOnMs / pictureMs * pictureMs); }))
                << "shown " << int64_t(PlayerStateOf(*sources[0]).shownTimeUs / 1000) - t0 << " and "
                << int64_t(PlayerStateOf(*sources[1]).shownTimeUs / 1000) - t0 << " ms after the second asked";
        }
        const uint64_t shown[] = {PlayerStateOf(*sources[0]).shownTimeUs, PlayerStateOf(*sources[1]).shownTimeUs};
        if (step.shownAtLastRestart) {
            ASSERT_EQ(shown[0], shownAtRestart[0]);
            ASSERT_EQ(shown[1], shownAtRestart[1]);
        }
        const RSNetRecordPlayHandle handles[] = {Record(*sources[0])->GetHandle(), Record(*sources[1])->GetHandle()};
        EXPECT_TRUE(Request(step.id, t0, 1.0, STREAM_MODE_PLAY, false, step.seek));
        if (step.restart) {
            shownAtRestart[0] = shown[0];
            shownAtRestart[1] = shown[1];
        }
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(channel);
            EXPECT_NE(Record(*sources[channel])->GetHandle(), 0u);
            EXPECT_EQ(Record(*sources[channel])->GetHandle() != handles[channel], step.restart);
            EXPECT_EQ(sources[channel]->GetRequestId(), step.id);
            // The recorder answers a start before it notes the play down.
            const size_t expected = plays[channel] + (step.restart ? 1 : 0);
            EXPECT_TRUE(Eventually([&] { return PlaysAtRecorder(channel).size() == expected; }));
            plays[channel] = PlaysAtRecorder(channel).size();
            EXPECT_EQ(PlaysAtRecorder(channel).back().beginSecond, t0 / 1000);
        }
    }
}

TEST_F(PlaybackManagerTest, NoSourceMeansSendAgainAndANewSourceIsStartedNextCycle)
{
    const int64_t t0 = YesterdayRecordedMs(sim);
    EXPECT_FALSE(Request(1, t0, 1.0));
    EXPECT_FALSE(Request(1, t0, 1.0));
    EXPECT_TRUE(PlaysAtRecorder(1).empty());
    auto source = MakeSource(1);
    EXPECT_TRUE(Request(1, t0, 1.0));
    EXPECT_NE(Record(*source)->GetHandle(), 0u);
    // The recorder answers the start before it notes the play down.
    EXPECT_TRUE(Eventually([&] { return sim.RecordPlays().OpenCount(1, STREAM_MAIN) == 1u; }))
        << "open plays: " << sim.RecordPlays().OpenCount(1, STREAM_MAIN);
}

TEST_F(PlaybackManagerTest, ShortagesBecomeDataRequestsAndPicturesKeepComing)
{
    auto source = MakeSource(0);
    source->AddSink(RsWindow(0x5100), nullptr, nullptr, "test");
    const int64_t t0 = YesterdayRecordedMs(sim);
    ASSERT_TRUE(Request(1, t0, 1.0));
    const uint32_t burst = sim.GetConfig().playBurstFrames;
    // More pictures than the first burst can only come from data requests.
    ASSERT_TRUE(rsplay::WaitForState(
        source->GetPlayer(), [&](const rsplay::PlayerState& s) { return s.shownPictures > burst + 10; }, 30s))
        << "shown: " << PlayerStateOf(*source).shownPictures;
    // The pictures are the recorder's, from the requested second on.
    const uint64_t shown = PlayerStateOf(*source).shownTimeUs;
    EXPECT_GE(shown, uint64_t(t0) * 1000);
    EXPECT_LT(shown, uint64_t(t0 + kMsPerDay) * 1000);
    // The recorder was asked for more data on the one record play it serves.
    const auto plays = PlaysAtRecorder(0);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].open);
    EXPECT_GE(plays[0].dataRequests, 1u);
    source->RemoveSink(RsWindow(0x5100), "test");
}

TEST_F(PlaybackManagerTest, ARecordPlayThatRanOutIsAskedForDataEverLessOftenAndQuietly)
{
    // Ten seconds before the end of yesterday at x16: the record play, which ends
    // with the day, runs out within a second, and the player goes on reporting
    // its shortage every few milliseconds.
    LogCapture log;
    auto source = MakeSource(0);
    source->AddSink(RsWindow(0x5180), nullptr, nullptr, "test");
    const int64_t dayStart = recsim::RecorderRecordDatabase::DayStart(sim.Now());
    Request(1, (dayStart - 10) * 1000, 16.0);
    ASSERT_GE(log.WaitFind("RSNetMsgRecordPlayNoData", 0, std::chrono::milliseconds(60000)), 0)
        << "the record play never ran out";
    const auto plays = [&] { return PlaysAtRecorder(0); };
    ASSERT_FALSE(plays().empty());
    const uint64_t packets = source->GetReceivedPacketCount();
    const uint32_t requestsBefore = plays().back().dataRequests;
    const uint64_t messagesBefore = PlayerStateOf(*source).messagesRaised;
    const int linesBefore = int(log.Lines().size());
    const uint64_t shortages = 100;
    ASSERT_TRUE(Eventually([&] { return PlayerStateOf(*source).messagesRaised >= messagesBefore + shortages; }, 120s))
        << "shortages reported: " << PlayerStateOf(*source).messagesRaised - messagesBefore;
    EXPECT_EQ(source->GetReceivedPacketCount(), packets) << "nothing more came";
    // Every shortage used to become a request; now only the first few do, ever
    // further apart, whatever the pace of the shortages.
    const uint32_t requests = plays().back().dataRequests - requestsBefore;
    EXPECT_GE(requests, 1u) << "the recorder is still asked now and then";
    EXPECT_LE(requests, shortages / 5) << "requests after the end: " << requests;
    // The log keeps a few of the repeated lines, not one per shortage.
    const std::vector<std::string> lines = log.Lines();
    int repeated = 0;
    for (size_t i = size_t(linesBefore); i < lines.size(); ++i) {
        repeated += lines[i].find("NET_FILE_DATA_NOT_ENOUGH") != std::string::npos ||
                    lines[i].find("RSNetReqRecordData") != std::string::npos;
    }
    EXPECT_LE(repeated, int(shortages / 4)) << "repeated lines written: " << repeated;
    source->RemoveSink(RsWindow(0x5180), "test");
}

TEST_F(PlaybackManagerTest, NextFrameStepsOnePictureAtATime)
{
    auto source = MakeSource(0);
    source->AddSink(RsWindow(0x5200), nullptr, nullptr, "test");
    const int64_t t0 = YesterdayRecordedMs(sim);
    ASSERT_TRUE(Request(1, t0, 1.0, STREAM_MODE_FRAME));
    const RSNetRecordPlayHandle handle = Record(*source)->GetHandle();
    ASSERT_TRUE(rsplay::WaitForState(
        source->GetPlayer(), [](const rsplay::PlayerState& s) { return s.queued >= 5 && s.settled; }, 20s));
    const uint64_t before = PlayerStateOf(*source).shownPictures;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(RsPlaybackManager::Instance().RequestPlayback(step, 1, t0, 1.0, STREAM_MODE_FRAME,
                                                                  STREAM_MODE_FRAME, true, false, false));
        ASSERT_TRUE(rsplay::WaitForState(
            source->GetPlayer(), [&](const rsplay::PlayerState& s) { return s.settled && s.shownPictures >= before + step; },
            20s));
        EXPECT_EQ(PlayerStateOf(*source).shownPictures, before + uint64_t(step));
        EXPECT_EQ(PlayerStateOf(*source).mode, RSPLAY_MODE_SINGLE_FRAME);
    }
    EXPECT_EQ(Record(*source)->GetHandle(), handle) << "a step touches no record play";
    EXPECT_EQ(PlaysAtRecorder(0).size(), 1u);
    source->RemoveSink(RsWindow(0x5200), "test");
}

TEST_F(PlaybackManagerTest, ADestroyedSourceStopsAtOnceAndItsRecordPlayGoesAtThePurge)
{
    auto source = MakeSource(0);
    const auto id = source->GetId();
    ASSERT_TRUE(Request(1, YesterdayRecordedMs(sim), 1.0));
    const auto record = Record(*source);
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 1);
    source.reset();
    EXPECT_TRUE(record->IsDetached());
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 1) << "the record play waits for the purge";
    EXPECT_FALSE(record->HasProxy() && record->GetAddress() != "") << "the source is cut off";
    // A recorder round trip: had the destruction stopped the record play, its
    // stop (sent before this query) would show now.
    RecordsList records;
    ASSERT_TRUE(client->QueryDayRecords(client->Channel(0, 0), QDateTime::currentDateTimeUtc(), records));
    EXPECT_EQ(sim.RecordPlays().OpenCount(0, STREAM_MAIN), 1u) << "still playing at the recorder";
    RsPlaybackManager::Instance().Update();
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 0);
    EXPECT_FALSE(RsPlaybackManager::Instance().FindSource(id));
    EXPECT_EQ(record->GetHandle(), 0u);
    ASSERT_TRUE(Eventually([&] { return sim.RecordPlays().Open().empty(); }));
    EXPECT_EQ(PlaysAtRecorder(0).at(0).end, recsim::STREAM_END_STOPPED);
}

TEST_F(PlaybackManagerTest, AfterAClearSourcesLeaveAndAskQuietly)
{
    auto source = MakeSource(0);
    ASSERT_TRUE(Request(1, YesterdayRecordedMs(sim), 1.0));
    RsPlaybackManager::Instance().Clear();
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 0);
    EXPECT_EQ(RsPlaybackManager::Instance().GetSourceCount(), 0);
    RsPlaybackManager::Instance().RequestData(source.get());
    source.reset();
}

TEST_F(PlaybackManagerTest, PeerToPeerSourcesPauseBeforeARestart)
{
    // The pause is the only interruption point before the restart: a play
    // interrupted from the start opens nothing on a peer-to-peer endpoint, and
    // opens its record play on a dotted IPv4 one.
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {{"p2p://SN0123456789:0", false}, {"tcp://127.0.0.1:1", true}};
    const int64_t t0 = YesterdayRecordedMs(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto source = MakeSource(0, c.address);
        const auto record = Record(*source);
        boost::thread player([&] {
            while (!boost::this_thread::interruption_requested()) {
                boost::this_thread::yield();
            }
            try {
                record->Play(SdkAt(t0), false, 1, RSPLAY_MODE_NORMAL, false, true);
            } catch (const boost::thread_interrupted&) {
            }
        });
        player.interrupt();
        player.join();
        EXPECT_EQ(record->GetHandle() != 0, c.opens);
        EXPECT_FALSE(record->IsBusy());
    }
}

TEST_F(PlaybackManagerTest, APurgeThatMeetsABusyRecordClosesItsRecordPlayWhenThePlayEnds)
{
    auto source = MakeSource(0, "p2p://SN0123456789:0");
    const auto record = Record(*source);
    boost::thread player([&] { record->Play(SdkAt(YesterdayRecordedMs(sim)), false, 1, RSPLAY_MODE_NORMAL, false, true); });
    ASSERT_TRUE(Eventually([&] { return record->IsBusy(); }));
    // The play is in its pause before the restart: the clear cannot close it now.
    RsPlaybackManager::Instance().Clear();
    player.join();
    EXPECT_EQ(record->GetHandle(), 0u);
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 0);
    EXPECT_FALSE(record->HasProxy());
}

TEST_F(PlaybackManagerTest, StatusCodesSetAndClearTheSourcesFlags)
{
    auto source = MakeSource(0);
    RsNetPlaybackProxy proxy(source.get());
    struct Step {
        uint32_t code;
        bool notReady;  // flag 2
        bool deviceBusy;  // flag 4
        bool ranOut;  // flag 1
    };
    // A new source waits; the manager's seek keeps it not ready until the stream opens.
    // "No data": the record play has given all it has, until it starts again.
    const Step steps[] = {
        {RSNetMsgRecordPlayOpenStream, true, false, false},
        {RSNetMsgRecordPlayOpenStreamSuccess, false, false, false},
        {RSNetMsgRecordPlayDevicePlayback, false, true, false},
        {RSNetMsgRecordPlayOpenStreamSuccess, false, false, false},
        {RSNetMsgNoBandWidth, false, true, false},
        {RSNetMsgRecordPlayHDDFormat, false, true, false},
        {RSNetMsgRecordPlayWaitLogin, true, true, false},
        {RSNetMsgRecordPlayOpenStreamSuccess, false, false, false},
        {RSNetMsgRecordPlayOpenStreamFail, true, false, false},
        {RSNetMsgRecordPlayNoData, true, false, true},
        {999, true, false, true},
    };
    bool ranOut = true, notReady = false, waitingFrame = false, busy = true;
    uint64_t requestId = 0;
    EXPECT_TRUE(source->GetPlaybackState(ranOut, notReady, waitingFrame, busy, requestId).is_not_a_date_time());
    EXPECT_FALSE(ranOut);
    EXPECT_TRUE(notReady);
    EXPECT_FALSE(busy);
    EXPECT_EQ(requestId, RsNetPlaybackStreamSource::NO_REQUEST_ID);
    source->SetStartSeekingState("test");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        RsNetPlaybackProxy::StatusCallback(step.code, &proxy);
        source->GetPlaybackState(ranOut, notReady, waitingFrame, busy, requestId);
        EXPECT_EQ(notReady, step.notReady);
        EXPECT_EQ(busy, step.deviceBusy);
        EXPECT_EQ(ranOut, step.ranOut);
    }
    // A restart of the record play, at a reposition or a seek, has all to give again
    // (the seek last: the checks below want the source not ready).
    for (const bool seek : {false, true}) {
        source->SetRanOut(true, "test");
        if (seek) {
            source->SetStartSeekingState("test");
        } else {
            source->SetStartReposingState("test");
        }
        EXPECT_FALSE(source->HasRunOut()) << (seek ? "seek" : "reposition");
    }
    // A closed record play stops the player and sets the STOP mode.
    source->StartPlay();
    RsNetPlaybackProxy::StatusCallback(RSNetMsgRecordPlayClosed, &proxy);
    EXPECT_EQ(PlayerStateOf(*source).mode, RSPLAY_MODE_STOP);
    EXPECT_FALSE(PlayerStateOf(*source).started);
    // Cut off, the proxy reaches the source no more.
    proxy.ClearSource();
    RsNetPlaybackProxy::StatusCallback(RSNetMsgRecordPlayOpenStreamSuccess, &proxy);
    EXPECT_TRUE(source->IsNotReady());
    const uint8_t frame[64] = {};
    EXPECT_EQ(RsNetPlaybackProxy::DataCallback(frame, sizeof frame, &proxy), 0);
    EXPECT_EQ(RsNetPlaybackProxy::DataCallback(nullptr, 0, &proxy), 0);
}

// "No data" marks the record play as run out until a picture comes after it: a
// recorder says it early at times, and then sends on. And a record play that has
// sent all has not run out while its player still holds pictures to show.
TEST_F(PlaybackManagerTest, NoDataHoldsUntilAPictureComesAndCountsOnceThePlayerHoldsNone)
{
    {
        auto source = MakeSource(0);
        RsNetPlaybackProxy proxy(source.get());
        const uint8_t frame[64] = {};
        const struct {
            const char* what;
            bool noData;
            bool picture;
            bool ranOut;
        } steps[] = {
            {"no data", true, false, true},
            {"a picture after it", false, true, false},
            {"another picture", false, true, false},
            {"no data again", true, false, true},
            {"a picture again", false, true, false},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.noData) {
                RsNetPlaybackProxy::StatusCallback(RSNetMsgRecordPlayNoData, &proxy);
            }
            if (step.picture) {
                RsNetPlaybackProxy::DataCallback(frame, sizeof frame, &proxy);
            }
            EXPECT_EQ(source->HasRunOut(), step.ranOut);
        }
    }

    // The players' clock stands: a player shows its first picture and holds the rest.
    StandingPlayerClock standingClock;
    const int64_t dayStart = recsim::RecorderRecordDatabase::DayStart(sim.Now()) - 86400;
    const int channel = LastHourRecorded(dayStart);
    auto source = MakeSource(channel);
    source->AddSink(RsWindow(0x5301), nullptr, nullptr, "test");
    const auto ranOut = [&] {
        bool flag1 = false, notReady = false, waitingFrame = false, busy = false;
        uint64_t requestId = 0;
        source->GetPlaybackState(flag1, notReady, waitingFrame, busy, requestId);
        return flag1;
    };
    const auto queued = [&] {
        rsplay::PlayerState state;
        return rsplay::GetPlayerState(source->GetPlayer(), state) ? state.queued : -1;
    };

    // A record play of the day's last second: fewer pictures than the recorder's first
    // burst, which then says it has sent all.
    ASSERT_TRUE(Request(1, (dayStart + 86399) * 1000, 1.0));
    ASSERT_TRUE(Eventually([&] { return source->HasRunOut() && queued() > 0; }))
        << "ran out " << source->HasRunOut() << ", " << queued() << " pictures held";
    EXPECT_FALSE(ranOut()) << "the player holds " << queued() << " pictures";
    rsplay::UseManualClock(false);
    EXPECT_TRUE(Eventually([&] { return ranOut(); })) << queued() << " pictures held";

    // An early "no data" in a record play with more to send: the pictures after it
    // clear it. The players' clock stands until the mark is seen, so that no picture
    // comes before it.
    rsplay::UseManualClock(true);
    const int64_t t0 = YesterdayRecordedMs(sim);
    const uint64_t before = source->GetReceivedPacketCount();
    ASSERT_TRUE(Request(2, t0, 1.0));
    ASSERT_TRUE(Eventually([&] { return AllAskedForCame(*source, channel, t0 / 1000, before) && !source->HasRunOut(); }))
        << source->GetReceivedPacketCount() - before << " pictures";
    sim.SendRecordPlayCode(channel, RSNetMsgRecordPlayNoData);
    ASSERT_TRUE(Eventually([&] { return source->HasRunOut(); }));
    const uint64_t received = source->GetReceivedPacketCount();
    rsplay::UseManualClock(false);
    EXPECT_TRUE(Eventually([&] { return source->GetReceivedPacketCount() > received && !source->HasRunOut(); }))
        << "ran out " << source->HasRunOut() << ", " << source->GetReceivedPacketCount() - received
        << " pictures since";
    source->RemoveSink(RsWindow(0x5301), "test");
}

// A recorder slow to say that a record play has run out: its "no data" comes once a
// seek has started another record play in its place, after that one's pictures. It is
// not the new play's: that one has not run out, and plays on.
TEST_F(PlaybackManagerTest, ALateNoDataOfTheRecordPlayASeekLeftDoesNotMarkTheNewOne)
{
    LogCapture log;
    recsim::Faults faults;
    faults.lateRecordPlayNoData = true;
    sim.SetFaults(faults);
    // The players' clock stands: they show their first picture, hold the rest and ask
    // for no more, so that no picture comes after the late word to clear a wrong mark.
    StandingPlayerClock standingClock;
    const int64_t dayStart = recsim::RecorderRecordDatabase::DayStart(sim.Now()) - 86400;
    const int channel = LastHourRecorded(dayStart);
    auto source = MakeSource(channel);
    source->AddSink(RsWindow(0x5302), nullptr, nullptr, "test");

    // The day's last second: the recorder sends its pictures, has no more, and keeps
    // that back.
    ASSERT_TRUE(Request(1, (dayStart + 86399) * 1000, 1.0));
    ASSERT_TRUE(Eventually([&] {
        return sim.LateNoDataHeld() == 1 && source->GetReceivedPacketCount() == sim.FramesSent();
    })) << source->GetReceivedPacketCount() << " of " << sim.FramesSent() << " pictures";
    EXPECT_FALSE(source->HasRunOut());

    // A seek to a recorded hour starts a new record play; every picture it asked for
    // has come, and its player, the clock standing, asks for no more.
    const int64_t t0 = YesterdayRecordedMs(sim);
    const uint64_t before = source->GetReceivedPacketCount();
    ASSERT_TRUE(Request(2, t0, 1.0));
    ASSERT_TRUE(Eventually([&] { return AllAskedForCame(*source, channel, t0 / 1000, before); }))
        << source->GetReceivedPacketCount() - before << " pictures";

    // Now the old play's "no data" comes, and after it a word the log shows once taken.
    sim.SetFaults(recsim::Faults());
    ASSERT_TRUE(Eventually([&] { return sim.LateNoDataSent() == 1; }));
    sim.SendRecordPlayCode(channel, RSNetMsgRecordPlayHDDFormat);
    ASSERT_GE(log.WaitFind("RSNetMsgRecordPlayHDDFormat"), 0);
    EXPECT_FALSE(source->HasRunOut());

    // Played on, it shows later pictures and has still not run out.
    const uint64_t received = source->GetReceivedPacketCount();
    rsplay::UseManualClock(false);
    EXPECT_TRUE(Eventually([&] { return source->GetReceivedPacketCount() > received + recsim::Config().playBurstFrames; }));
    EXPECT_FALSE(source->HasRunOut());
    source->RemoveSink(RsWindow(0x5302), "test");
}

TEST_F(PlaybackManagerTest, RecordPlayCodesFromTheRecorderSetTheFlagsAndARestartClearsThem)
{
    auto source = MakeSource(0);
    source->AddSink(RsWindow(0x5300), nullptr, nullptr, "test");
    const int64_t t0 = YesterdayRecordedMs(sim);
    uint64_t id = 1;
    const auto flags = [&](bool& notReady, bool& busy) {
        bool flag1 = false, waitingFrame = false;
        uint64_t requestId = 0;
        source->GetPlaybackState(flag1, notReady, waitingFrame, busy, requestId);
    };
    const auto opened = [&] {
        bool notReady = true, busy = true;
        flags(notReady, busy);
        return !notReady && !busy;
    };
    struct Case {
        uint32_t code;
        bool notReady;  // flag 2
        bool busy;      // flag 4
    };
    const Case cases[] = {
        {RSNetMsgRecordPlayWaitLogin, true, false},      {RSNetMsgRecordPlayOpenStreamFail, true, false},
        {RSNetMsgRecordPlayDevicePlayback, false, true}, {RSNetMsgRecordPlayHDDFormat, false, false},
        {RSNetMsgNoBandWidth, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A restart at a new second: the recorder's "stream opened" clears what the last code set.
        ++id;
        ASSERT_TRUE(Request(id, t0 + int64_t(id) * 1000, 1.0));
        ASSERT_TRUE(Eventually(opened));
        ASSERT_EQ(sim.RecordPlays().OpenCount(0, STREAM_MAIN), 1u);
        sim.SendRecordPlayCode(0, c.code);
        sim.SendRecordPlayCode(1, RSNetMsgRecordPlayDevicePlayback);  // another channel's: no effect here
        if (c.notReady || c.busy) {
            EXPECT_TRUE(Eventually([&] {
                bool notReady = false, busy = false;
                flags(notReady, busy);
                return notReady == c.notReady && busy == c.busy;
            }));
        } else {
            // Nothing to wait for: a second code that does show marks the first one taken.
            sim.SendRecordPlayCode(0, RSNetMsgNoBandWidth);
            EXPECT_TRUE(Eventually([&] {
                bool notReady = true, busy = false;
                flags(notReady, busy);
                return busy;
            }));
            bool notReady = true, busy = false;
            flags(notReady, busy);
            EXPECT_FALSE(notReady);
        }
    }
    // The last restart clears them all again.
    ++id;
    ASSERT_TRUE(Request(id, t0 + int64_t(id) * 1000, 1.0));
    EXPECT_TRUE(Eventually(opened));
    source->RemoveSink(RsWindow(0x5300), "test");
}

TEST_F(PlaybackManagerTest, ASessionGoingClosesItsDetachedRecordPlaysBeforeItsConnection)
{
    auto session = client->Session(0);
    auto slot = boost::make_shared<RsClientStreamSource>(session->GetEndpoint(), true, session->GetConnection(), 1,
                                                         STREAM_MAIN, false, false, 1);
    boost::uuids::uuid id{};
    {
        const auto stream = slot->GetPlayerStream();
        const auto* recorded = dynamic_cast<RsNetPlaybackStreamSource*>(stream.get());
        ASSERT_NE(recorded, nullptr);
        id = recorded->GetId();
    }
    EXPECT_EQ(slot->GetName(), session->GetEndpoint() + ":PLAYBACK:TCP:CH01");
    ASSERT_TRUE(session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& context) {
        context->channels[ChannelUuid(0, 1)].playback.sources[STREAM_MAIN] = slot;
    }));
    ASSERT_TRUE(Request(1, YesterdayRecordedMs(sim), 1.0));
    bool flags[4] = {};
    int64_t requestId = 0;
    boost::posix_time::ptime shown;
    slot->GetPlaybackState(shown, flags, requestId);
    EXPECT_EQ(requestId, 1);
    slot.reset();
    session.reset();
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 1);

    // The session's channels release the source (it detaches), and the session
    // purges its record play before the connection stops: nothing else purges here.
    client->RemoveServer(0);
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 0);
    EXPECT_FALSE(RsPlaybackManager::Instance().FindSource(id));
    // At the recorder the client stopped the record play; it did not just go
    // with the connection.
    ASSERT_TRUE(Eventually([&] { return sim.ConnectionCount() == 0 && sim.RecordPlays().Open().empty(); }));
    const auto plays = PlaysAtRecorder(1);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].end, recsim::STREAM_END_STOPPED);
}

// A record play begun anew while the recorder holds its answer: what else takes the
// record meanwhile (its source destroyed, the list cleared, a data request of its
// player, the play modes of all records) does so at once, while the start still waits;
// once the answer is in, the record play begun is closed at the recorder and no record
// play is left open.
TEST_F(PlaybackManagerTest, WhatTakesARecordWhileTheRecorderHoldsItsRestartDoesNotWaitForTheAnswer)
{
    enum Meanwhile { DESTROYED, CLEARED, ASKED_FOR_DATA };
    const struct {
        const char* what;
        Meanwhile meanwhile;
    } cases[] = {
        {"the source destroyed", DESTROYED},
        {"the list cleared, every record purged", CLEARED},
        {"a data request and another record's play mode", ASKED_FOR_DATA},
    };
    const int64_t t0 = YesterdayRecordedMs(sim);
    uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RsNetPlaybackStreamSource> sources[] = {MakeSource(0), MakeSource(1)};
        ASSERT_TRUE(Request(++id, t0, 1.0));
        const RsPlaybackManager::PlaybackSourcePtr records[] = {Record(*sources[0]), Record(*sources[1])};
        ASSERT_TRUE(records[0] && records[1]);
        ASSERT_NE(records[0]->GetHandle(), 0u);
        ASSERT_NE(records[1]->GetHandle(), 0u);
        const size_t playsBefore[] = {PlaysAtRecorder(0).size(), PlaysAtRecorder(1).size()};

        recsim::Faults faults;
        faults.holdRecordPlayStarts = true;
        sim.SetFaults(faults);
        // A seek a minute on: both record plays begin anew, one after the other.
        const uint64_t seekId = ++id;
        boost::thread player([&] { Request(seekId, t0 + 60000, 1.0); });
        ASSERT_TRUE(Eventually([&] { return sim.RecordPlayStartsHeld() == 1; }));
        const int b = records[0]->IsBusy() ? 0 : 1;
        const RsPlaybackManager::PlaybackSourcePtr record = records[b];
        ASSERT_TRUE(record->IsBusy());
        std::atomic<bool> done{false};
        boost::thread meanwhile([&] {
            switch (c.meanwhile) {
            case DESTROYED:
                sources[b].reset();
                break;
            case CLEARED:
                RsPlaybackManager::Instance().Clear();
                break;
            case ASKED_FOR_DATA:
                sources[b]->Attach();
                RsPlaybackManager::Instance().SetPlayMode(seekId, RSPLAY_MODE_PAUSE);
                break;
            }
            done = true;
        });
        // Done while the start still waits: the hold is only ended after this.
        const bool doneWhileHeld = Eventually([&] { return done.load(); });
        EXPECT_TRUE(doneWhileHeld) << "it waits for the recorder's answer";
        EXPECT_TRUE(record->IsBusy()) << "the start was given up before it was done";
        EXPECT_EQ(sim.RecordPlayStartsHeld(), 1u);
        sim.SetFaults(recsim::Faults());
        meanwhile.join();
        player.join();

        sources[0].reset();
        sources[1].reset();
        RsPlaybackManager::Instance().Update();
        EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 0);
        EXPECT_EQ(record->GetHandle(), 0u);
        EXPECT_FALSE(record->HasProxy());
        // The held start was answered, and its record play then closed by the client.
        EXPECT_TRUE(Eventually([&] { return sim.RecordPlays().Open().empty(); }))
            << sim.RecordPlays().Open().size() << " record plays left open at the recorder";
        const auto plays = PlaysAtRecorder(b);
        ASSERT_GT(plays.size(), playsBefore[b]);
        EXPECT_EQ(plays.back().end, recsim::STREAM_END_STOPPED);
    }
}

// A record play begun anew that the recorder leaves unanswered past the library's wait:
// the player's picture, of the time before, is no longer given as shown (no time, not
// ready), nothing is left open at either end, and the start is asked again between
// requests, not at once however often the manager is asked but once a pause has
// passed, where playback has reached by then; the pictures of that time come and are
// given as shown again.
TEST_F(PlaybackManagerTest, ARestartLeftUnansweredShowsNoPictureAndIsAskedAgainAtABoundedPace)
{
    auto source = MakeSource(0);
    const auto record = Record(*source);
    ASSERT_TRUE(record);
    const auto shownTime = [&] {
        bool ranOut = false, notReady = false, waiting = false, busy = false;
        uint64_t requestId = 0;
        const boost::posix_time::ptime time = source->GetPlaybackState(ranOut, notReady, waiting, busy, requestId);
        return notReady ? boost::posix_time::ptime() : time;
    };
    const int64_t t0 = YesterdayRecordedMs(sim);
    ASSERT_TRUE(Request(1, t0, 1.0));
    ASSERT_TRUE(Eventually([&] { return !shownTime().is_not_a_date_time(); }));

    recsim::Faults faults;
    faults.holdRecordPlayStarts = true;
    sim.SetFaults(faults);
    // A seek a minute on: the start waits the library's two seconds and is given up.
    ASSERT_TRUE(Request(2, t0 + 60000, 1.0));
    const auto givenUp = std::chrono::steady_clock::now();
    EXPECT_EQ(record->GetHandle(), 0u);
    bool ranOut = false, notReady = false, waiting = false, busy = false;
    uint64_t requestId = 0;
    EXPECT_TRUE(source->GetPlaybackState(ranOut, notReady, waiting, busy, requestId).is_not_a_date_time())
        << "the picture from before the seek is given as shown";
    EXPECT_TRUE(notReady);
    EXPECT_EQ(requestId, 2u);
    // Stopped at the recorder by the library: the start it held is never begun.
    EXPECT_TRUE(Eventually([&] { return sim.RecordPlayStartsHeld() == 0; }));
    sim.SetFaults(recsim::Faults());

    // The recorder answers at once now: a start asked would leave the record a handle.
    for (int i = 0; i < 20; ++i) {
        RsPlaybackManager::Instance().PlayGivenUpAgain(2, t0 + 61000, 1.0, [] { return true; });
    }
    ASSERT_LT(std::chrono::steady_clock::now() - givenUp,
              std::chrono::milliseconds(RsPlaybackManager::START_AGAIN_MS / 2))
        << "too slow to tell an ask at once from one after the pause";
    EXPECT_EQ(record->GetHandle(), 0u) << "asked again at once";
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 0);

    const int64_t reached = t0 + 65000;
    ASSERT_TRUE(Eventually([&] {
        RsPlaybackManager::Instance().PlayGivenUpAgain(2, reached, 1.0, [] { return true; });
        return record->GetHandle() != 0;
    }));
    EXPECT_TRUE(SameTime(SdkAt(reached), record->GetPlayParam().begin));
    EXPECT_EQ(source->GetRequestId(), 2u);
    EXPECT_TRUE(Eventually([&] {
        const boost::posix_time::ptime shown = shownTime();
        return !shown.is_not_a_date_time() && shown >= MicrosecondsToPtime(uint64_t(reached) * 1000);
    })) << "no picture of the time reached";
    // Exactly the client's record play open at the recorder, once the one asked is noted down.
    EXPECT_TRUE(Eventually([&] { return PlaysAtRecorder(0).size() >= 2 && PlaysAtRecorder(0).back().open; }));
    EXPECT_EQ(sim.RecordPlays().Open().size(), 1u);
    EXPECT_EQ(RsPlaybackManager::GetOpenHandleCount(), 1);
}

// What begins a record play whose start the recorder left unanswered, once the pause
// after it has passed and the recorder answers again: a seek, and an ask between
// requests while the round goes on; not a request that asks no second (a pause, PLAY,
// a new speed at 1x), which would send a start to a recorder that holds them and begin
// a tile behind the others, nor an ask whose round has ended (a pause, LIVE, a logout).
// Beside a tile that plays, the record play asked again begins at a whole second ahead
// of its picture, and its player shows it once that tile's pictures reach it; a round
// that ends meanwhile closes it again and leaves the tile waiting.
TEST_F(PlaybackManagerTest, WhatBeginsARecordPlayWhoseStartWentUnanswered)
{
    enum Ask { PAUSE_REQUEST, PLAY_REQUEST, SEEK_REQUEST, ROUND, ROUND_ENDED, ROUND_ENDED_WHILE_JOINING, ROUND_BESIDE };
    const struct {
        const char* what;
        Ask ask;
        bool begins;
    } cases[] = {
        {"a pause", PAUSE_REQUEST, false},
        {"PLAY, no seek", PLAY_REQUEST, false},
        {"a seek", SEEK_REQUEST, true},
        {"an ask between requests, no tile playing", ROUND, true},
        {"an ask whose round has ended", ROUND_ENDED, false},
        {"an ask beside a playing tile", ROUND_BESIDE, true},
        {"an ask beside a playing tile whose round ends while it waits", ROUND_ENDED_WHILE_JOINING, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto playing = MakeSource(0);
        auto source = MakeSource(1);
        const auto record = Record(*source);
        ASSERT_TRUE(record);
        const int64_t t0 = YesterdayRecordedMs(sim);
        ASSERT_TRUE(Request(1, t0, 1.0));
        ASSERT_TRUE(Eventually([&] { return !source->IsWaiting() && !playing->IsWaiting(); }));
        // The second channel's record play begun anew while the recorder holds its starts.
        recsim::Faults faults;
        faults.holdRecordPlayStarts = true;
        sim.SetFaults(faults);
        record->Play(SdkAt(t0 + 60000), false, 2, RSPLAY_MODE_NORMAL, false, true);
        ASSERT_EQ(record->GetHandle(), 0u);
        ASSERT_TRUE(source->IsWaiting());
        ASSERT_TRUE(Eventually([&] { return sim.RecordPlayStartsHeld() == 0; }));
        sim.SetFaults(recsim::Faults());
        ASSERT_TRUE(Eventually([&] { return record->IsDueAgain(); }));
        if (c.ask == ROUND || c.ask == ROUND_ENDED) {
            // No tile plays: the other's record play closed.
            playing.reset();
            RsPlaybackManager::Instance().Update();
        }
        boost::posix_time::ptime shown;
        if (c.ask == ROUND_BESIDE || c.ask == ROUND_ENDED_WHILE_JOINING) {
            ASSERT_TRUE(Eventually([&] { return Record(*playing)->ShowsItsPlay(RSPLAY_MODE_NORMAL, shown); }));
        }
        const uint64_t asked = sim.RecordPlayStartsAsked();
        const int64_t cursor = t0 + 70000;
        int rounds = 0;
        switch (c.ask) {
        case PAUSE_REQUEST:
            ASSERT_TRUE(Request(3, cursor, 1.0, STREAM_MODE_PAUSE, false, false));
            break;
        case PLAY_REQUEST:
            ASSERT_TRUE(Request(3, cursor, 1.0, STREAM_MODE_PLAY, false, false));
            break;
        case SEEK_REQUEST:
            ASSERT_TRUE(Request(3, cursor, 1.0));
            break;
        case ROUND:
        case ROUND_BESIDE:
            RsPlaybackManager::Instance().PlayGivenUpAgain(3, cursor, 1.0, [] { return true; });
            break;
        case ROUND_ENDED:
            RsPlaybackManager::Instance().PlayGivenUpAgain(3, cursor, 1.0, [] { return false; });
            break;
        case ROUND_ENDED_WHILE_JOINING:
            // Goes on for the record play to begin, and ends while it waits to be shown.
            RsPlaybackManager::Instance().PlayGivenUpAgain(3, cursor, 1.0, [&] { return record->GetHandle() == 0 || ++rounds < 3; });
            break;
        }
        EXPECT_EQ(record->GetHandle() != 0, c.begins);
        if (c.begins) {
            EXPECT_TRUE(Eventually([&] { return !source->IsWaiting(); })) << "no picture of the record play begun";
        } else {
            EXPECT_TRUE(source->IsWaiting()) << "a picture from before given as shown";
        }
        if (c.ask == ROUND_ENDED_WHILE_JOINING) {
            EXPECT_EQ(sim.RecordPlayStartsAsked(), asked + 1) << "not begun to join the playing tile";
            EXPECT_TRUE(Eventually([&] { return sim.RecordPlays().Open().size() == 1; }))
                << "the record play begun to join is left open at the recorder";
        } else {
            // A seek begins the playing tile's record play anew too.
            EXPECT_EQ(sim.RecordPlayStartsAsked(), asked + (c.begins ? 1 : 0) + (c.ask == SEEK_REQUEST ? 1 : 0));
        }
        if (c.ask == ROUND || c.ask == SEEK_REQUEST) {
            EXPECT_TRUE(SameTime(SdkAt(cursor), record->GetPlayParam().begin)) << "not at the cursor's second";
        }
        if (c.ask == ROUND_BESIDE) {
            // A whole second its pictures reach after the lead, and on show once they reach it.
            const boost::posix_time::ptime begin = Conversions::sdkTimeToPtime(record->GetBeginTime());
            EXPECT_GT(begin, shown);
            EXPECT_LE(begin, shown + boost::posix_time::milliseconds(RsPlaybackManager::JOIN_LEAD_MS + 1000));
            EXPECT_GE(Record(*playing)->GetHandle(), 1u);
            boost::posix_time::ptime reached;
            EXPECT_TRUE(Record(*playing)->ShowsItsPlay(RSPLAY_MODE_NORMAL, reached));
            EXPECT_GE(reached + boost::posix_time::milliseconds(100), begin) << "shown before the playing tile reached it";
            EXPECT_TRUE(Eventually([&] { return !source->IsWaiting() && source->GetTimestampLocked() >= begin; }));
        }
        source.reset();
        playing.reset();
        RsPlaybackManager::Instance().Update();
        ASSERT_TRUE(Eventually([&] { return sim.RecordPlays().Open().empty(); }));
    }
}

TEST(PlaybackProxyDeathTest, AfterShutdownStatusMessagesAreIgnoredUnlogged)
{
    EXPECT_EXIT(
        {
            LogCapture log;
            RsNetPlaybackProxy proxy(nullptr);
            RsNetPlaybackProxy::StatusCallback(RSNetMsgRecordPlayNoData, &proxy);
            const bool loggedBefore = log.Find("RSNetMsgRecordPlayNoData") != -1;
            RsNetPlaybackProxy::Shutdown();
            RsNetPlaybackProxy::StatusCallback(RSNetMsgRecordPlayHDDFormat, &proxy);
            const bool loggedAfter = log.Find("RSNetMsgRecordPlayHDDFormat") != -1;
            std::exit(loggedBefore && !loggedAfter ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
