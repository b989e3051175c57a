// The live stream source, the client stream source over it and the release of
// the sources held by a session context: first against the stand-in player
// alone (no connection: every preview is refused), then against a simulated
// recorder through a real session.

#include "LiveRecorderSuite.h"
#include "LiveTestClient.h"
#include "LogCapture.h"
#include "RecorderSimulator.h"
#include "RsClientContext.h"
#include "RsClientStreamSource.h"
#include "RsNetLiveStreamSource.h"
#include "RsNetTestSupport.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstddef>
#include <thread>

using rsnettest::WaitUntil;

namespace {

const char* const kEndpoint = "tcp://127.0.0.1:9000";

// Uses EXPECT because gtest's ASSERT macros need a function returning void. If the player is
// unknown, the test is marked failed but goes on with the state as it was declared.
rsplay::PlayerState State(const RsNetStream& stream)
{
    rsplay::PlayerState state;
    EXPECT_TRUE(rsplay::GetPlayerState(stream.GetPlayer(), state));
    return state;
}

// The SetPlayMode lines a stream logged, in order, from the given line on.
std::vector<std::string> PlayModeLines(const LogCapture& log, int from)
{
    std::vector<std::string> modes;
    const std::vector<std::string> lines = log.Lines();
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i) {
        // The 13 is the length of the searched text, colon and space included, so a line ending in
        // "SetPlayMode: STOP" yields "STOP". Whatever follows the prefix is kept to the end of the
        // line, and callers compare it for equality.
        const size_t at = lines[i].find("SetPlayMode: ");
        if (at != std::string::npos) {
            modes.push_back(lines[i].substr(at + 13));
        }
    }
    return modes;
}

// Fixture for sources without a connection. Sources are locals of the test bodies, so they are
// destroyed before TearDown counts the players; a count above zero there means something still
// holds a stream.
class LiveSourceAlone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RsPlayPool::Init();
        // Both settings are static, so a value left by another test would change the cushion and
        // the switch order seen here. They are put back in TearDown for the same reason.
        RsNetLiveStreamSource::SetBufferOption(RsNetLiveStreamSource::DEFAULT_BUFFER_OPTION);
        RsNetLiveStreamSource::SetStreamSwitchMode(RsNetLiveStreamSource::DEFAULT_SWITCH_MODE);
    }
    void TearDown() override
    {
        RsNetLiveStreamSource::SetBufferOption(RsNetLiveStreamSource::DEFAULT_BUFFER_OPTION);
        RsNetLiveStreamSource::SetStreamSwitchMode(RsNetLiveStreamSource::DEFAULT_SWITCH_MODE);
        // Counted before the pool is destroyed, while a leftover player can still be told from one
        // the pool cleaned up.
        EXPECT_EQ(rsplay::LivePlayerCount(), 0);
        RsPlayPool::Destroy();
    }

    // Built with the fixture, so it captures from before SetUp until after TearDown. Tests that
    // look at one step must therefore remember the line count before it.
    LogCapture log;
};

}  // namespace

TEST_F(LiveSourceAlone, PreviewRecordAsksForTheChannelsStreamOverTcp)
{
    // Handle 0 stands for no connection; the record can be read without opening anything. The sub
    // stream must appear as 1 both in the record and as the stream index.
    RsNetLiveStreamSource source(kEndpoint, 0, 5, STREAM_SUB, false);
    const RSNetPreviewRecord& record = source.GetPreviewRecord();
    EXPECT_EQ(record.channel, 5);
    EXPECT_EQ(record.streamType, 1);
    EXPECT_EQ(record.transport, 0);
    EXPECT_EQ(record.one, 1);
    EXPECT_EQ(record.dataCallback, &RsNetLiveStreamSource::OnLiveData);
    // The session reads a preview's user data as the player stream.
    EXPECT_EQ(record.user, static_cast<void*>(static_cast<RsNetStream*>(&source)));
    for (uint8_t b : record.reserved1) {
        EXPECT_EQ(b, 0);
    }
    EXPECT_EQ(source.GetStreamIndex(), 1);
    EXPECT_FALSE(source.IsPreviewing());
    EXPECT_FALSE(State(source).started);
}

TEST_F(LiveSourceAlone, NamesTellEndpointChannelAndStream)
{
    struct Case {
        int channel;
        int type;
        const char* suffix;
    };
    // The channel is padded to two digits but not cut: 5 gives CH05, 12 gives CH12 and 123 gives
    // CH123.
    const Case cases[] = {
        {5, STREAM_MAIN, ":LIVE:TCP:CH05:Main"},
        {0, STREAM_SUB, ":LIVE:TCP:CH00:Sub"},
        {12, STREAM_MOBILE, ":LIVE:TCP:CH12:Mobile"},
        {123, STREAM_MAIN, ":LIVE:TCP:CH123:Main"},
    };
    for (const Case& c : cases) {
        RsNetLiveStreamSource source(kEndpoint, 0, c.channel, c.type, false);
        EXPECT_EQ(source.GetName(), std::string(kEndpoint) + c.suffix);
    }
    // The last argument picks the transport part of the name: 1 gives UDP, while the sources
    // above, whose transport is 0, give TCP.
    EXPECT_EQ(RsNetLiveStreamSource::MakeName("x", 5, STREAM_MAIN, 1), "x:LIVE:UDP:CH05:Main");
}

TEST_F(LiveSourceAlone, OpeningSetsTheCushionOfTheBufferOption)
{
    // Indexed by the buffer option, in milliseconds: option 0 expects 150 and option 6 expects
    // 500.
    const int depths[] = {150, 200, 250, 300, 350, 400, 500};
    for (int option = 0; option < 7; ++option) {
        ASSERT_TRUE(RsNetLiveStreamSource::SetBufferOption(option));
        RsNetLiveStreamSource source(kEndpoint, 0, 1, STREAM_MAIN, false);
        // The preview cannot start without a connection, yet the cushion must be set all the same.
        source.Open();
        const rsplay::PlayerState state = State(source);
        EXPECT_TRUE(state.cushionOn) << option;
        EXPECT_EQ(state.cushionMs, depths[option]) << option;
    }
    EXPECT_FALSE(RsNetLiveStreamSource::SetBufferOption(7));
    EXPECT_FALSE(RsNetLiveStreamSource::SetBufferOption(-1));
    // The loop ended on option 6, so reading 6 here shows that the rejected 7 and -1 left the last
    // accepted value in place.
    EXPECT_EQ(RsNetLiveStreamSource::GetBufferOption(), 6);
    ASSERT_TRUE(RsNetLiveStreamSource::SetBufferOption(RsNetLiveStreamSource::DEFAULT_BUFFER_OPTION));
    EXPECT_EQ(RsNetLiveStreamSource::GetBufferDepth(), 300);
}

TEST_F(LiveSourceAlone, StreamSwitchFollowsTheSwitchMode)
{
    struct Case {
        int mode;
        bool startedBefore;
        bool startedAfter;
        std::vector<std::string> modes;  // play modes asked for, in order
        bool normalAfterPreview;         // NORMAL asked for only after the new preview was asked for
    };
    // Modes 0 and 2 keep the player as it was, started or stopped; modes 1 and 3 leave it started
    // either way. Mode 0 asks for NORMAL after the new preview, mode 1 asks for no play mode, and
    // modes 2 and 3 ask for STOP then NORMAL before it. For example, mode 3 on a stopped player
    // logs STOP, NORMAL and ends started.
    const Case cases[] = {
        {0, true, true, {"NORMAL"}, true},
        {0, false, false, {"NORMAL"}, true},
        {1, true, true, {}, false},
        {1, false, true, {}, false},
        {2, true, true, {"STOP", "NORMAL"}, false},
        {2, false, false, {"STOP", "NORMAL"}, false},
        {3, true, true, {"STOP", "NORMAL"}, false},
        {3, false, true, {"STOP", "NORMAL"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.startedBefore ? ", started" : ", stopped"));
        ASSERT_TRUE(RsNetLiveStreamSource::SetStreamSwitchMode(c.mode));
        RsNetLiveStreamSource source(kEndpoint, 0, 2, STREAM_MAIN, false);
        if (c.startedBefore) {
            source.StartPlay();
        }
        // Taken after StartPlay, so that anything the preparation logged stays out of the
        // comparison.
        const int from = static_cast<int>(log.Lines().size());
        source.SetStreamIndex(STREAM_SUB);
        EXPECT_EQ(source.GetStreamIndex(), STREAM_SUB);
        EXPECT_EQ(source.GetName(), std::string(kEndpoint) + ":LIVE:TCP:CH02:Sub");
        EXPECT_EQ(PlayModeLines(log, from), c.modes);
        EXPECT_EQ(State(source).started, c.startedAfter);
        EXPECT_EQ(State(source).mode, RSPLAY_MODE_NORMAL);
        // Open is not called in this test, so the cushion must come from the switch itself. The
        // 300 ms belongs to the default buffer option that SetUp restored.
        EXPECT_TRUE(State(source).cushionOn);
        EXPECT_EQ(State(source).cushionMs, 300);
        // No connection: the start is made, and said to have found none.
        const int refused = log.Find("no preview: the recorder is not connected", from);
        const int normal = log.Find("SetPlayMode: NORMAL", from);
        ASSERT_GE(refused, 0) << "the switch asks for the new stream";
        // Find gives line positions, so comparing them compares the order of events. In mode 1 no
        // NORMAL line exists, the position is negative, and neither branch checks anything.
        if (c.normalAfterPreview) {
            EXPECT_GT(normal, refused);
        } else if (normal >= 0) {
            EXPECT_LT(normal, refused);
        }

        // The stream it already carries: nothing stops, nothing starts.
        const int again = static_cast<int>(log.Lines().size());
        source.SetStreamIndex(STREAM_SUB);
        EXPECT_TRUE(PlayModeLines(log, again).empty());
        EXPECT_LT(log.Find("no preview", again), 0);
    }
    // The table covers modes 0 to 3; 4 is the first value past them and must be rejected.
    EXPECT_FALSE(RsNetLiveStreamSource::SetStreamSwitchMode(4));
}

TEST_F(LiveSourceAlone, ReleasedSourceAnswersWithItsDefaults)
{
    RsClientStreamSource source(kEndpoint, false, 0, 3, STREAM_MAIN, false, true, -1);
    EXPECT_TRUE(source.IsLive());
    EXPECT_EQ(source.GetName(), std::string(kEndpoint) + ":LIVE:TCP:CH03:Main");
    EXPECT_TRUE(source.IsAudioEnabled()) << "the channel's audio flag starts the sound";
    // This mode is set while the stream exists; the end of the test relies on it when it tries to
    // clear the mode after the release.
    source.SetFisheyeMode(7);
    EXPECT_TRUE(source.HasFisheyeMode());

    // A live source: the live time with the playback flags' defaults.
    boost::posix_time::ptime time;
    // The outputs start as the opposite of what is expected, and the value as 99, so a call that
    // left one untouched would fail the checks below.
    bool flags[4] = {true, false, true, true};
    int64_t value = 99;
    source.GetPlaybackState(time, flags, value);
    EXPECT_FALSE(time.is_not_a_date_time());
    EXPECT_EQ(std::vector<bool>(flags, flags + 4), std::vector<bool>({false, true, false, false}));
    EXPECT_EQ(value, 0);

    // Held weakly, so the test does not keep the stream alive itself and expiry proves that the
    // last owner let go.
    boost::weak_ptr<RsNetStream> player = source.GetPlayerStream();
    // Ownership passes to the caller: the stream lives until the local pointer is reset, and the
    // source has nothing left to hand out.
    RsClientStreamSource::StreamPtr stream = source.ReleaseStream();
    ASSERT_TRUE(stream);
    EXPECT_FALSE(source.ReleaseStream()) << "a second release finds nothing";
    stream.reset();
    EXPECT_TRUE(player.expired());
    EXPECT_EQ(rsplay::LivePlayerCount(), 0);

    EXPECT_EQ(source.GetName(), "N/A");
    EXPECT_EQ(source.GetStreamStats(), std::make_pair(0.0, 0.0));
    // An empty directory of its own lets the last check show that the refused capture left no file
    // behind.
    QTemporaryDir dir;
    EXPECT_EQ(source.CaptureImage((dir.path() + "/x.bmp").toStdString()), 0);
    EXPECT_TRUE(source.GetTimestamp().is_not_a_date_time());
    EXPECT_EQ(source.GetPictureSize(), std::make_pair(0, 0));
    EXPECT_FALSE(source.Refresh());
    EXPECT_FALSE(source.IsAudioEnabled());
    EXPECT_FALSE(source.FisheyeControl(1, 0, 0, 0));
    source.SetFisheyeMode(RsNetStream::FISHEYE_MODE_NONE);
    EXPECT_TRUE(source.HasFisheyeMode()) << "no stream: the mode is not stored";
    source.GetPlaybackState(time, flags, value);
    EXPECT_TRUE(time.is_not_a_date_time());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LiveSourceAlone, TimesConvertToMilliseconds)
{
    const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    // The trailing 456 microseconds are dropped: 1700000000123456 becomes 1700000000123.
    EXPECT_EQ(RsClientStreamSource::ToMilliseconds(epoch + boost::posix_time::microseconds(1700000000123456)),
              1700000000123);
    // A default-built time is not a date, and infinity has no millisecond count either; both must
    // give 0.
    EXPECT_EQ(RsClientStreamSource::ToMilliseconds(boost::posix_time::ptime()), 0);
    EXPECT_EQ(RsClientStreamSource::ToMilliseconds(boost::posix_time::ptime(boost::posix_time::pos_infin)), 0);
}

TEST_F(LiveSourceAlone, DroppedSessionContextReleasesEveryPlayerStream)
{
    auto sessionContext = boost::make_shared<RsClientContext::SessionContext>();
    std::vector<boost::shared_ptr<RsClientStreamSource>> sources;
    std::vector<boost::weak_ptr<RsNetStream>> players;
    // Channel 0: live main and sub; channel 1: live mobile; channel 2: none.
    const int held[][2] = {{0, STREAM_MAIN}, {0, STREAM_SUB}, {1, STREAM_MOBILE}};
    for (int n = 0; n < 3; ++n) {
        ChannelContext channel;
        channel.info.id = MakeChannelId(MakeServerId("00-23-63-00-00-01"), n);
        sessionContext->channels[channel.info.id] = channel;
    }
    for (const auto& slot : held) {
        auto source = boost::make_shared<RsClientStreamSource>(kEndpoint, false, 0, slot[0], slot[1], false, false, -1);
        // Finds the channel by position, so slot[0] matches the number used above as long as the
        // container iterates in that order.
        auto it = std::next(sessionContext->channels.begin(), slot[0]);
        it->second.live.sources[slot[1]] = source;
        sources.push_back(source);  // a sink that still shows it
        // The client sources are kept by strong pointers and the player streams by weak ones. That
        // way the test can see the context release the streams even though the sources themselves
        // survive.
        players.push_back(source->GetPlayerStream());
    }
    EXPECT_EQ(rsplay::LivePlayerCount(), 3);

    // This is the last owner, so the destructor runs to its end here and the checks below need no
    // waiting.
    sessionContext.reset();
    for (size_t n = 0; n < sources.size(); ++n) {
        EXPECT_TRUE(players[n].expired()) << n;
        EXPECT_EQ(sources[n]->GetName(), "N/A") << n;
    }
    EXPECT_EQ(rsplay::LivePlayerCount(), 0);
    // The count is of channels, not sources: channel 2 holds no source but is still among the 3.
    const int clearing = log.Find("SessionContext::~SessionContext: Clearing 3 channels...");
    EXPECT_GE(clearing, 0) << log.Text();
    EXPECT_GT(log.Find("SessionContext::~SessionContext: Done"), clearing);
}

// Four threads make 200 rounds each on one shared source. Each adds and removes a sink for its own
// window, so after the join no window may be left, however the calls interleaved.
TEST_F(LiveSourceAlone, ConcurrentCallersMeetOneAtATimeInsideTheStream)
{
    auto source = boost::make_shared<RsClientStreamSource>(kEndpoint, false, 0, 1, STREAM_MAIN, false, false, -1);
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied because the loop changes it while threads start. The other
        // locals are captured by reference, which holds because the threads are joined before the
        // test returns.
        threads.emplace_back([&, t] {
            // Distinct windows, 0x7000 to 0x7003, keep one thread from removing another's sink.
            const RsWindow window = 0x7000 + RsWindow(t);
            for (int i = 0; i < 200; ++i) {
                source->AddSink(window, nullptr, nullptr, "test");
                source->SetZoom(window, 0, 0, 10, 10);
                source->GetPictureSize();
                source->SetStats(i % 2 == 0);
                source->RemoveSink(window, "test");
            }
            ++done;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(done.load(), 4);
    EXPECT_TRUE(State(*source->GetPlayerStream()).windows.empty());
    EXPECT_EQ(source->GetPlayerStream()->GetWindowCount(), 0);
}

// ---------------------------------------------------------------- with a recorder

namespace {

const char* const kLogin = "admin";
const char* const kPassword = "Wq3-live-source";

// Fixture for sources over a real session. Members are destroyed in reverse order, so the session
// reference and the client go before the recorder, and the log goes last. If SetUp fails an
// assertion, gtest skips the test body but still runs TearDown, which copes with an empty session.
class LiveSourceAtRecorder : public LiveRecorderSuite
{
protected:
    void SetUp() override
    {
        RsPlayPool::Init();
        ASSERT_TRUE(sim.Start());
        session = client.Connect(sim.Port(), kLogin, kPassword);
        ASSERT_TRUE(session);
    }
    void TearDown() override
    {
        // The fixture's own reference goes first; kept, it would hold the session alive past
        // DropSessions.
        session.reset();
        EXPECT_TRUE(client.DropSessions());
        EXPECT_EQ(rsplay::LivePlayerCount(), 0);
        RsPlayPool::Destroy();
    }

    // Uses the session's current connection handle, so the session must be connected when this is
    // called. The recorder's endpoint becomes the start of the source's name.
    boost::shared_ptr<RsClientStreamSource> MakeSource(int channel, int type)
    {
        return boost::make_shared<RsClientStreamSource>(sim.Endpoint(), false, session->GetConnection(), channel, type,
                                                        false, false, -1);
    }

    // Channel 3 has its main stream alone.
    static recsim::Config MakeConfig()
    {
        recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
        config.channels[3].subStream = false;
        return config;
    }

    LogCapture log;
    recsim::RecorderSimulator sim{MakeConfig()};
    LiveTestClient client;
    boost::shared_ptr<RsClientSession> session;
};

}  // namespace

TEST_F(LiveSourceAtRecorder, OpenSuccessStartsThePlayerAndTheRecordersCloseStopsIt)
{
    auto source = MakeSource(2, STREAM_SUB);
    const auto player = source->GetPlayerStream();
    EXPECT_FALSE(player->IsStarted());
    source->Open();
    // The recorder's side is awaited first and the player's second, since the player starts only
    // when the open report has come back to the client.
    ASSERT_TRUE(WaitUntil([&] { return sim.Previews().OpenCount(2, STREAM_SUB) == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return player->IsStarted(); })) << "202 starts the player";
    // Being started does not prove that frames arrive, so two shown pictures are awaited before
    // any code is sent.
    ASSERT_TRUE(rsplay::WaitForState(player->GetPlayer(),
                                     [](const rsplay::PlayerState& s) { return s.shownPictures >= 2; },
                                     std::chrono::seconds(20)));

    // Codes that report without ending anything leave the player alone.
    for (uint32_t code : {RSNetMsgPreviewOpenFail, RSNetMsgPreviewDeviceOffline, RSNetMsgPreviewDeviceOnline,
                          RSNetMsgPreviewCloseVideo}) {
        const int from = static_cast<int>(log.Lines().size());
        sim.SendPreviewCode(2, code);
        // An alarm sent after the code arrives after it on the same connection.
        client.listener.Clear();
        sim.RaiseAlarm(RSNetAlarmMotion, 0x4, true);
        ASSERT_TRUE(client.listener.WaitForName("OnMotion"));
        // The alarm has been received by now, so the code sent before it has been received too;
        // without that wait these checks could pass before the code arrived.
        EXPECT_TRUE(player->IsStarted()) << code;
        EXPECT_EQ(State(*player).mode, RSPLAY_MODE_NORMAL) << code;
        EXPECT_TRUE(PlayModeLines(log, from).empty()) << code;
    }
    // The preview is still open once at the recorder, so none of the codes made the client close
    // it or ask for another.
    EXPECT_EQ(sim.Previews().OpenCount(2, STREAM_SUB), 1u);

    sim.SendPreviewCode(2, RSNetMsgPreviewCloseSuccess);
    ASSERT_TRUE(WaitUntil([&] { return !player->IsStarted(); })) << "204 stops the player";
    EXPECT_EQ(State(*player).mode, RSPLAY_MODE_STOP);
    EXPECT_EQ(sim.Previews().OpenCount(2, STREAM_SUB), 0u);
    EXPECT_GE(log.Find(sim.Endpoint() + ":LIVE:TCP:CH02:Sub: Close preview stream success"), 0);
}

TEST_F(LiveSourceAtRecorder, RefusedPreviewIsAskedForAgainOnTheNextOpen)
{
    recsim::Faults faults;
    faults.refusePreview = true;
    // Set before Open, because the refusal has to be in force when the request reaches the
    // recorder.
    sim.SetFaults(faults);
    auto source = MakeSource(1, STREAM_MAIN);
    source->Open();
    // IsPreviewing belongs to the live source class, so the player stream is cast to it. The
    // result is a second owner of the stream, which matters when the source is dropped below.
    auto live = boost::dynamic_pointer_cast<RsNetLiveStreamSource>(source->GetPlayerStream());
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->IsPreviewing());
    EXPECT_GE(log.Find(":LIVE:TCP:CH01:Main: the recorder refused the preview"), 0);
    EXPECT_TRUE(sim.Previews().Open().empty());

    sim.SetFaults(recsim::Faults());
    source->Open();
    EXPECT_TRUE(live->IsPreviewing());
    ASSERT_TRUE(WaitUntil([&] { return sim.Previews().OpenCount(1, STREAM_MAIN) == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return live->IsStarted(); }));
    source->Open();
    // One entry after three calls to Open: the refused request is not listed, the second opened
    // the preview, and the third found it running.
    EXPECT_EQ(sim.Previews().All().size(), 1u) << "a running preview is not asked for again";
    // This pointer would keep the stream alive, and with it the preview, after the source is
    // reset.
    live.reset();

    // Dropping the source stops the preview at the recorder.
    source.reset();
    EXPECT_TRUE(WaitUntil([&] { return sim.Previews().Open().empty(); }));
}

// A preview the recorder refuses is asked for again no larger than the channel is known
// to have, and, while the recorder has not told which streams the channel has, one
// step smaller: a channel without the stream a grid asks for gets a picture all the
// same. A refusal of a stream the recorder has told of gives nothing up.
TEST_F(LiveSourceAtRecorder, ARefusedPreviewIsAskedForAgainAsAStreamTheChannelHas)
{
    struct Case {
        const char* name;
        int channel;
        int asked;
        int largest;  // the largest stream the channel has, as far as the client knows
        bool told;
        bool refusedOnce;  // the recorder refuses the first ask, whatever it is
        int opened;
    };
    // Streams step down from main to sub to mobile. In the second row mobile and sub are both
    // refused, so main opens on the third ask. In the last row the one refusal is passing and the
    // stream is known to exist, so sub is asked for again and opens.
    const Case cases[] = {
        {"not told, the channel has no mobile stream", 0, STREAM_MOBILE, STREAM_MOBILE, false, false, STREAM_SUB},
        {"not told, the channel has its main stream alone", 3, STREAM_MOBILE, STREAM_MOBILE, false, false,
         STREAM_MAIN},
        {"told after the ask that it has no mobile stream", 1, STREAM_MOBILE, STREAM_SUB, true, false, STREAM_SUB},
        {"told after the ask that it has its main stream alone", 3, STREAM_MOBILE, STREAM_MAIN, true, false,
         STREAM_MAIN},
        {"told it has the sub stream, refused once", 2, STREAM_SUB, STREAM_SUB, true, true, STREAM_SUB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recsim::Faults faults;
        faults.refusePreview = c.refusedOnce;
        sim.SetFaults(faults);
        auto source = MakeSource(c.channel, c.asked);
        auto live = boost::dynamic_pointer_cast<RsNetLiveStreamSource>(source->GetPlayerStream());
        ASSERT_TRUE(live);
        // Each ask is answered before Open returns; three are enough to step from mobile to main.
        for (int ask = 0; ask < 3 && !live->IsPreviewing(); ++ask) {
            source->Open(c.largest, c.told);
            // Clears the fault after the first ask, so refusedOnce affects that one alone.
            // Refusals in the other rows come from the channel lacking the stream.
            sim.SetFaults(recsim::Faults());
        }
        EXPECT_TRUE(live->IsPreviewing());
        EXPECT_EQ(c.opened, source->GetStreamIndex());
        EXPECT_TRUE(WaitUntil([&] { return sim.Previews().OpenCount(c.channel, c.opened) == 1; }));
        // Counts open previews on all channels, so a larger stream left open beside the fallback
        // would show.
        EXPECT_EQ(1u, sim.Previews().Open().size());
        live.reset();
        source.reset();
        // The next row counts all open previews again, so this one must be gone at the recorder
        // first.
        ASSERT_TRUE(WaitUntil([&] { return sim.Previews().Open().empty(); }));
    }
}

TEST_F(LiveSourceAtRecorder, SwitchingTheStreamMovesThePreview)
{
    auto source = MakeSource(0, STREAM_MAIN);
    source->Open();
    ASSERT_TRUE(WaitUntil([&] { return sim.Previews().OpenCount(0, STREAM_MAIN) == 1; }));
    source->SetStreamIndex(STREAM_SUB);
    EXPECT_EQ(source->GetStreamIndex(), STREAM_SUB);
    // Both conditions are awaited together because the recorder may see the new start and the old
    // stop at different moments.
    ASSERT_TRUE(WaitUntil([&] {
        return sim.Previews().OpenCount(0, STREAM_SUB) == 1 && sim.Previews().OpenCount(0, STREAM_MAIN) == 0;
    }));
    const auto player = source->GetPlayerStream();
    ASSERT_TRUE(rsplay::WaitForState(player->GetPlayer(),
                                     [](const rsplay::PlayerState& s) {
                                         // The main stream may already have shown pictures, so the
                                         // count alone proves nothing; the width tells that the
                                         // sub stream's pictures have reached the player.
                                         return s.shownPictures >= 1 && s.pictureWidth == 352;
                                     },
                                     std::chrono::seconds(20)))
        << "pictures of the sub stream (352 wide) are shown";
}
