// The stream service over real sessions to a simulated recorder: viewers and
// channel addresses, the stream choice, one source per channel and stream
// kind, stream switches, audio, statistics, aspect ratio and fisheye reaching
// the sources.

#include "LiveRecorderSuite.h"
#include "LiveTestClient.h"
#include "LogCapture.h"
#include "RecorderSimulator.h"
#include "RecordingSinkListener.h"
#include "RsClientStreamService.h"
#include "RsClientStreamSource.h"
#include "RsNetStream.h"
#include "RsNetTestSupport.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"
#include "RsVideoOutput.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <deque>
#include <memory>

using rsnettest::WaitUntil;

namespace {

// Runs the stream service against a simulated four-channel recorder and checks each step from
// three sides: the service's signals, the channel record kept in the client's session, and the
// previews and player states the simulator and play hooks report. A tile first becomes a viewer of
// a channel through AddTile; Play then attaches its sink to a source, and RunStreamPass makes the
// recorder's previews follow the sources in use. That order matters: Play without a viewer leaves
// the sink detached, and previews are awaited after a pass. Tests compare source pointers to tell
// sharing from separate streams.
const char* const kLogin = "viewer";
const char* const kPassword = "Tk8-stream-service";

recsim::Config RecorderConfig()
{
    recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
    // The stream choice is capped by what a channel offers. Without the mobile stream here, the
    // 20-tile automatic choice in the switch test could not end on STREAM_MOBILE.
    for (auto& channel : config.channels) {
        channel.mobileStream = true;
    }
    return config;
}

typedef LiveTile Tile;

// gtest builds a new fixture for each test, so the recorder, the session and the viewer counts
// start afresh. The streaming mode, the aspect ratio flag and the play pool are static and outlive
// a test, so SetUp and TearDown put them in a known state.
class StreamServiceTest : public LiveRecorderSuite
{
protected:
    void SetUp() override
    {
        RsPlayPool::Init();
        // A failed ASSERT leaves SetUp with service still null, and gtest runs TearDown all the
        // same. That works because TearDown uses service only inside the loop over tiles, which is
        // empty then.
        ASSERT_TRUE(sim.Start());
        ASSERT_TRUE(client->Connect(sim.Port(), kLogin, kPassword));
        endpoint = sim.Endpoint();
        channels = client->Channels(endpoint);
        ASSERT_EQ(channels.size(), 4u);
        service.reset(new RsClientStreamService(client));
        // Connected without a context object, the lambda runs directly in the emitting thread. The
        // tests count on this when they read the vector right after AddTile without waiting or
        // locking.
        QObject::connect(service.get(), &RsClientStreamService::videoConnected,
                         [this](ChannelInfo channel, std::string live, std::string playback) {
                             connected.push_back({channel, live, playback});
                         });
        QObject::connect(service.get(), &RsClientStreamService::videoDisconnected,
                         [this](ChannelInfo channel) { disconnected.push_back(channel); });
        // Mode 1 is the LAN mode. The tests that play with STREAM_AUTO and one tile rely on it to
        // get the main stream.
        service->SetStreamingMode(1);
    }

    // The order is the point here: sinks let their sources go, a stream pass releases the sources,
    // the recorder sees its previews close, and then the service, the sessions and the pool go.
    // Each check would fail if an earlier step left something held.
    void TearDown() override
    {
        for (Tile& tile : tiles) {
            // A test may already have removed this sink itself, so the service is asked first
            // whether it still lists it.
            if (service->GetVideoPlayers().count(tile.sink) != 0) {
                service->RemoveVideoPlayer(tile.sink);
            }
            // A sink that kept its source would keep the preview open past the pass below.
            tile.sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
        }
        client->RunStreamPass();
        // The recorder notices a closed preview with some delay, so its list is awaited and not
        // read once.
        EXPECT_TRUE(WaitUntil([&] { return sim.Previews().Open().empty(); }));
        tiles.clear();
        service.reset();
        EXPECT_TRUE(client->DropSessions());
        // Has to come before Destroy: a player still counted here means that some source outlived
        // its sinks and its session.
        EXPECT_EQ(rsplay::LivePlayerCount(), 0);
        RsPlayPool::Destroy();
        client.reset();
        RsNetStream::SetKeepAspectRatio(false);
    }

    Tile& AddTile(const ChannelInfo& channel)
    {
        Tile tile;
        // Each tile gets its own window number, 0x5000 for the first and 0x5001 for the second, so
        // that a player's window list shows which tiles are attached.
        tile.output = RsVideoOutput::Create(0x5000 + tiles.size());
        tile.listener = boost::make_shared<RecordingSinkListener>();
        tile.sink = tile.output->CreateSink(tile.listener, VideoRect(0, 640, 0, 480), nullptr, nullptr);
        tile.sink->SetActive(true, "test");
        service->AddVideoPlayer(tile.sink, channel);
        tiles.push_back(tile);
        return tiles.back();
    }

    // Plays the live stream of a channel. The defaults, STREAM_AUTO with one tile, come out as
    // STREAM_MAIN in mode 1, so a test that names no stream expects the main one.
    void Play(const Tile& tile, const ChannelInfo& channel, int type = STREAM_AUTO, int tiles = 1)
    {
        service->Play(tile.sink, endpoint, RsClientStreamService::MakeChannelAddress(channel.id, false), false, type,
                      tiles);
    }

    // Gives null when the sink has no source, which the tests use as a check. The plain pointer
    // does not keep the source alive: use it only while a sink or the channel record still holds
    // the source.
    RsClientStreamSource* SourceOf(const Tile& tile)
    {
        return dynamic_cast<RsClientStreamSource*>(tile.sink->GetVideoSource().get());
    }

    // Returns a copy of the channel record, so a later change needs a new call. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value; on failure the caller gets a
    // context as constructed.
    ChannelContext Channel(const ChannelInfo& channel)
    {
        ChannelContext context;
        EXPECT_TRUE(client->ReadChannel(endpoint, channel.id, context));
        return context;
    }

    // Changes the session's own record, not a copy such as Channel gives. Call it before Play,
    // which reads these flags when it chooses the stream.
    void SetCapabilities(const ChannelInfo& channel, bool sub, bool mobile)
    {
        client->ExecuteInContext(endpoint, [&](RsClientInterface::SessionContextPtr sessionContext) {
            ChannelContext& context = sessionContext->channels[channel.id];
            context.liveSub = sub;
            context.liveMobile = mobile;
        });
    }

    struct Connected {
        ChannelInfo channel;
        std::string live;
        std::string playback;
    };

    LogCapture log;
    // Declared before client, so it is destroyed after it and the recorder outlasts its sessions.
    recsim::RecorderSimulator sim{RecorderConfig()};
    boost::shared_ptr<LiveTestClient> client = boost::make_shared<LiveTestClient>();
    std::unique_ptr<RsClientStreamService> service;
    std::string endpoint;
    std::vector<ChannelInfo> channels;
    // A deque, because AddTile hands out references: push_back on a deque leaves references to
    // earlier elements valid, while a vector could move them when it grows.
    std::deque<Tile> tiles;
    std::vector<Connected> connected;
    std::vector<ChannelInfo> disconnected;
};

}  // namespace

TEST_F(StreamServiceTest, ViewersAreCountedAndTheFirstBuildsTheAddresses)
{
    const ChannelInfo& channel = channels[1];
    const std::string uuid = boost::uuids::to_string(channel.id);
    Tile& first = AddTile(channel);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_TRUE(connected[0].channel == channel);
    EXPECT_EQ(connected[0].live, "tcp://" + uuid + "/live");
    EXPECT_EQ(connected[0].playback, "tcp://" + uuid + "/playback");
    EXPECT_EQ(Channel(channel).viewers, 1);
    EXPECT_EQ(Channel(channel).live.streamAddress, connected[0].live);
    EXPECT_EQ(Channel(channel).playback.streamAddress, connected[0].playback);

    // The signals are not symmetric. videoConnected comes for each of the two tiles, with the same
    // addresses, while videoDisconnected comes once, when the count, going 1, 2, 1, 0, reaches
    // zero.
    Tile& second = AddTile(channel);
    ASSERT_EQ(connected.size(), 2u);
    EXPECT_EQ(connected[1].live, connected[0].live);
    EXPECT_EQ(connected[1].playback, connected[0].playback);
    EXPECT_EQ(Channel(channel).viewers, 2);

    service->RemoveVideoPlayer(first.sink);
    EXPECT_TRUE(disconnected.empty());
    EXPECT_EQ(Channel(channel).viewers, 1);
    service->RemoveVideoPlayer(second.sink);
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_TRUE(disconnected[0] == channel);
    EXPECT_EQ(Channel(channel).viewers, 0);

    // A channel the server does not have, and a server without a session.
    ChannelInfo absent = channel;
    // The recorder has four channels, so number 77 is in no record of the session.
    absent.id = MakeChannelId(channel.id, 77);
    Tile& stranger = AddTile(absent);
    ChannelInfo elsewhere = channel;
    elsewhere.endpoint = "tcp://127.0.0.1:1";
    Tile& unknown = AddTile(elsewhere);
    // Neither tile found a channel record to count in, so the two signals of the earlier tiles
    // remain the total. Removing them below must be just as silent.
    EXPECT_EQ(connected.size(), 2u);
    service->RemoveVideoPlayer(stranger.sink);
    service->RemoveVideoPlayer(unknown.sink);
    EXPECT_EQ(disconnected.size(), 1u);
}

// A recorder logged out and in again while tiles change (its form saved, a
// reconnect): a sink counted in the earlier login, removed once the next has
// counted a new tile on the channel, must not take that tile's viewer away, nor
// stop its stream with a videoDisconnected.
TEST_F(StreamServiceTest, ASinkOfAnEarlierLoginLeavesTheNextLoginsViewersAlone)
{
    const ChannelInfo& channel = channels[2];
    Tile& earlier = AddTile(channel);
    ASSERT_EQ(Channel(channel).viewers, 1);
    const auto session = client->GetSession(endpoint);
    ASSERT_TRUE(session);
    // The login renews the record and the count falls from 1 to 0, while the service still lists
    // the earlier sink. If removing that sink simply subtracted one, the later tile's count of 1
    // would drop to 0 and its stream would end.
    LiveTestClient::CompleteLogin(session);
    ASSERT_EQ(Channel(channel).viewers, 0);

    Tile& later = AddTile(channel);
    ASSERT_EQ(connected.size(), 2u);
    EXPECT_EQ(Channel(channel).viewers, 1);
    service->RemoveVideoPlayer(earlier.sink);
    EXPECT_TRUE(disconnected.empty());
    EXPECT_EQ(Channel(channel).viewers, 1);

    // The tile of this login still ends the channel's viewing when it goes.
    service->RemoveVideoPlayer(later.sink);
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_TRUE(disconnected[0] == channel);
    EXPECT_EQ(Channel(channel).viewers, 0);
}

TEST_F(StreamServiceTest, AutomaticChoiceFollowsTilesAndNetworkCappedByTheChannel)
{
    struct Case {
        int mode;  // streaming mode: 1 LAN, 2 WAN
        int tiles;
        int expected;
    };
    // The rows stand on both sides of each limit. In mode 1 up to 4 tiles give main, 5 to 16 sub
    // and 17 or more mobile; in mode 2 the limits are 1 and 9. A negative tile count makes no
    // choice and stays STREAM_AUTO.
    const Case cases[] = {
        {1, 0, STREAM_MAIN}, {1, 4, STREAM_MAIN},   {1, 5, STREAM_SUB},     {1, 16, STREAM_SUB},
        {1, 17, STREAM_MOBILE}, {2, 1, STREAM_MAIN}, {2, 2, STREAM_SUB},  {2, 9, STREAM_SUB},
        {2, 10, STREAM_MOBILE}, {1, -1, STREAM_AUTO},
    };
    for (const Case& c : cases) {
        service->SetStreamingMode(c.mode);
        EXPECT_EQ(RsClientStreamService::AutoStreamType(c.tiles), c.expected) << c.mode << " " << c.tiles;
    }
    struct Cap {
        int requested;
        int tiles;
        bool sub;
        bool mobile;
        int expected;
    };
    // The rows with 40 tiles depend on the mode: in mode 1, 40 is above 16, so the automatic
    // choice is mobile before the cap is applied.
    service->SetStreamingMode(1);
    // A mobile request falls back to sub where the channel has it, and otherwise to main. The
    // third row is the unexpected one: a sub request stays sub although the sub flag is false,
    // since the channel still has a mobile stream. An explicit main request is not changed by the
    // 40 tiles.
    const Cap caps[] = {
        {STREAM_MOBILE, 1, false, false, STREAM_MAIN}, {STREAM_AUTO, 40, false, false, STREAM_MAIN},
        {STREAM_SUB, 1, false, true, STREAM_SUB},      {STREAM_MOBILE, 1, false, true, STREAM_MOBILE},
        {STREAM_MOBILE, 1, true, false, STREAM_SUB},   {STREAM_MAIN, 40, true, true, STREAM_MAIN},
        {STREAM_AUTO, 40, true, true, STREAM_MOBILE},
    };
    for (const Cap& c : caps) {
        EXPECT_EQ(RsClientStreamService::ChooseStreamType(c.requested, c.tiles, c.sub, c.mobile), c.expected)
            << c.requested << " " << c.tiles << " " << c.sub << c.mobile;
    }

    // Through Play: a channel without sub and mobile streams always gets main.
    SetCapabilities(channels[2], false, false);
    Tile& tile = AddTile(channels[2]);
    Play(tile, channels[2], STREAM_MOBILE, 1);
    client->RunStreamPass();
    // The simulator counts channels from 0, so channels[2] is its channel 2. The total below shows
    // that no second preview was opened for the mobile stream asked for.
    EXPECT_TRUE(WaitUntil([&] { return sim.Previews().OpenCount(2, STREAM_MAIN) == 1; }));
    EXPECT_EQ(sim.Previews().Open().size(), 1u);
    EXPECT_TRUE(Channel(channels[2]).live.sources[STREAM_MAIN]);
}

TEST_F(StreamServiceTest, StreamingModeSetsTheLanFlag)
{
    // The rows form a chain: each one's before is the previous row's after, and the first relies
    // on mode 1 from SetUp. Modes 3, -1 and 7 leave the flag as it was, which is tried from true
    // and from false; mode 0 turns false into true here. Moving a row breaks its neighbours.
    const struct {
        int mode;
        bool before;
        bool after;
    } cases[] = {{2, true, false}, {1, false, true}, {2, true, false}, {0, false, true}, {3, true, true},
                 {-1, true, true}, {2, true, false}, {7, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(RsClientStreamService::IsLanMode(), c.before) << c.mode;
        service->SetStreamingMode(c.mode);
        EXPECT_EQ(RsClientStreamService::IsLanMode(), c.after) << c.mode << " (a loopback recorder is local)";
    }
    // The last row leaves the static flag false, which would otherwise carry over to whatever runs
    // next in this process.
    service->SetStreamingMode(1);
}

TEST_F(StreamServiceTest, OneSourcePerChannelAndStreamKind)
{
    const ChannelInfo& channel = channels[1];
    Tile& a = AddTile(channel);
    Tile& b = AddTile(channel);
    Tile& c = AddTile(channel);
    Play(a, channel);
    Play(b, channel);
    Play(c, channel, STREAM_SUB);
    ASSERT_TRUE(SourceOf(a));
    EXPECT_EQ(SourceOf(a), SourceOf(b));
    EXPECT_NE(SourceOf(a), SourceOf(c));
    {
        // A copy of the record holds the sources too: it goes before the stream manager looks.
        const ChannelContext context = Channel(channel);
        EXPECT_EQ(context.live.sources[STREAM_MAIN].get(), SourceOf(a));
        EXPECT_EQ(context.live.sources[STREAM_SUB].get(), SourceOf(c));
        EXPECT_EQ(context.liveStreamType, STREAM_AUTO) << "Play leaves the live choice unstored";
    }
    EXPECT_GT(client->updateRequests.load(), 0);
    EXPECT_EQ(client->resyncs.load(), 3);

    // Both windows of one source are registered with its player.
    rsplay::PlayerState state;
    ASSERT_TRUE(rsplay::GetPlayerState(SourceOf(a)->GetPlayerStream()->GetPlayer(), state));
    // The windows are listed in the order in which the sinks were attached. The window of c is
    // absent because its sub stream has a source and player of its own.
    EXPECT_EQ(state.windows, std::vector<RsWindow>({a.output->GetWindow(), b.output->GetWindow()}));

    // The result follows the number of sources in use: 2 for main and sub, still 2 on a repeated
    // pass, 1 after c has stopped, and 0 once b is removed.
    EXPECT_EQ(client->RunStreamPass(), 2);
    ASSERT_TRUE(WaitUntil([&] { return sim.Previews().Open().size() == 2; }));
    EXPECT_EQ(sim.Previews().OpenCount(1, STREAM_MAIN), 1u);
    EXPECT_EQ(sim.Previews().OpenCount(1, STREAM_SUB), 1u);
    EXPECT_EQ(client->RunStreamPass(), 2);
    EXPECT_EQ(sim.Previews().All().size(), 2u) << "an open source is opened once";

    // The last sink of a source lets it go; the stream manager releases it.
    service->Stop(c.sink);
    EXPECT_FALSE(c.sink->GetVideoSource());
    // The main source survives this, because b still shows it.
    service->Stop(a.sink);
    EXPECT_EQ(client->RunStreamPass(), 1);
    EXPECT_TRUE(WaitUntil([&] { return sim.Previews().OpenCount(1, STREAM_SUB) == 0; }));
    EXPECT_EQ(sim.Previews().OpenCount(1, STREAM_MAIN), 1u);
    EXPECT_FALSE(Channel(channel).live.sources[STREAM_SUB]);
    // Removing the player is enough to free its source; no Stop is needed first.
    service->RemoveVideoPlayer(b.sink);
    EXPECT_EQ(client->RunStreamPass(), 0);
    EXPECT_TRUE(WaitUntil([&] { return sim.Previews().Open().empty(); }));
}

TEST_F(StreamServiceTest, PlayWithoutViewerOrWithAForeignAddressLeavesTheSinkDetached)
{
    Tile& tile = AddTile(channels[0]);
    Play(tile, channels[0]);
    // Without a source at this point, the detached sink checked below would prove nothing.
    ASSERT_TRUE(SourceOf(tile));

    // Channel 3 has no viewer: no source, and the sink lets the old one go.
    service->Play(tile.sink, endpoint, RsClientStreamService::MakeChannelAddress(channels[3].id, false), false,
                  STREAM_AUTO, 1);
    EXPECT_FALSE(tile.sink->GetVideoSource());
    EXPECT_FALSE(Channel(channels[3]).live.sources[STREAM_MAIN]);

    for (const char* address : {"tcp://not-a-uuid/live", "", "tcp:///live", "garbage"}) {
        // Attaches the sink again in each round; otherwise the check would pass on the detachment
        // left by the previous address.
        Play(tile, channels[0]);
        // An address from which no channel can be read has to end in a detached sink, not in an
        // exception that reaches the caller.
        EXPECT_NO_THROW(service->Play(tile.sink, endpoint, address, false, STREAM_AUTO, 1)) << address;
        EXPECT_FALSE(tile.sink->GetVideoSource()) << address;
    }
    Play(tile, channels[0]);
    service->Play(tile.sink, "tcp://127.0.0.1:1", RsClientStreamService::MakeChannelAddress(channels[0].id, false),
                  false, STREAM_AUTO, 1);
    EXPECT_FALSE(tile.sink->GetVideoSource()) << "a server without a session";
}

TEST_F(StreamServiceTest, StreamSwitchMovesEveryPlayerOfTheChannel)
{
    const ChannelInfo& channel = channels[2];
    Tile& a = AddTile(channel);
    Tile& b = AddTile(channel);
    Tile& other = AddTile(channels[3]);
    // A player of the channel that was stopped (its tile is out of sight) stays stopped.
    Tile& stopped = AddTile(channel);
    Play(a, channel);
    Play(b, channel);
    Play(other, channels[3]);
    Play(stopped, channel);
    // Stop takes the source away but leaves the sink listed as a player of the channel, so the
    // switch below comes across it and has to pass it over.
    service->Stop(stopped.sink);
    service->UpdateVideoPlayer(a.sink, false, QSize(640, 480), 1.0);
    client->RunStreamPass();
    // Kept for comparison only. The channel record holds the main source until the next pass, so
    // the new source cannot have the same address when the two are compared; after that pass the
    // pointer must not be followed.
    RsClientStreamSource* const main = SourceOf(a);
    RsClientStreamSource* const otherSource = SourceOf(other);

    // Unlike Play, this stores the choice in the channel record as well as moving the attached
    // players.
    service->SetStreamType(endpoint, channel.id, false, STREAM_SUB, 1);
    EXPECT_EQ(Channel(channel).liveStreamType, STREAM_SUB);
    ASSERT_TRUE(SourceOf(a));
    EXPECT_NE(SourceOf(a), main);
    EXPECT_EQ(SourceOf(a), SourceOf(b));
    EXPECT_EQ(SourceOf(a), Channel(channel).live.sources[STREAM_SUB].get());
    EXPECT_EQ(SourceOf(other), otherSource) << "another channel's player stays";
    EXPECT_FALSE(stopped.sink->GetVideoSource()) << "a stopped player stays stopped";
    client->RunStreamPass();
    EXPECT_TRUE(WaitUntil([&] {
        return sim.Previews().OpenCount(2, STREAM_SUB) == 1 && sim.Previews().OpenCount(2, STREAM_MAIN) == 0;
    }));

    // To the stream the players already show: nobody is detached and attached again.
    const int registrations = log.Find("Register Sink");
    // The search below starts at this index, so registrations from the first switch are not
    // counted.
    const size_t before = log.Lines().size();
    service->SetStreamType(endpoint, channel.id, false, STREAM_SUB, 1);
    EXPECT_GE(registrations, 0);
    EXPECT_LT(log.Find("Register Sink", static_cast<int>(before)), 0);
    EXPECT_EQ(SourceOf(a), Channel(channel).live.sources[STREAM_SUB].get());

    // Automatic choice: 20 tiles on the local network give the mobile stream.
    service->SetStreamType(endpoint, channel.id, false, STREAM_AUTO, 20);
    // The record keeps the kind that was worked out, not STREAM_AUTO.
    EXPECT_EQ(Channel(channel).liveStreamType, STREAM_MOBILE);
    EXPECT_EQ(SourceOf(b), Channel(channel).live.sources[STREAM_MOBILE].get());
    EXPECT_FALSE(stopped.sink->GetVideoSource());
}

TEST_F(StreamServiceTest, OnlyOneSourcePlaysSound)
{
    Tile& a = AddTile(channels[0]);
    Tile& b = AddTile(channels[1]);
    // No source exists yet, so the flag is stored with the channel and taken up when Play creates
    // the source.
    service->SetAudioEnabled(endpoint, channels[1].id, true);
    EXPECT_TRUE(service->IsAudioEnabled(endpoint, channels[1].id));
    Play(a, channels[0]);
    Play(b, channels[1]);
    EXPECT_TRUE(SourceOf(b)->IsAudioEnabled()) << "a source starts with its channel's audio flag";
    EXPECT_FALSE(SourceOf(a)->IsAudioEnabled());

    service->SetAudio(a.sink, true);
    EXPECT_TRUE(SourceOf(a)->IsAudioEnabled());
    EXPECT_FALSE(SourceOf(b)->IsAudioEnabled());
    // The source's own flag would not show whether the sound was really opened or closed, so the
    // players are asked too.
    rsplay::PlayerState state;
    ASSERT_TRUE(rsplay::GetPlayerState(SourceOf(a)->GetPlayerStream()->GetPlayer(), state));
    EXPECT_TRUE(state.soundOpen);
    ASSERT_TRUE(rsplay::GetPlayerState(SourceOf(b)->GetPlayerStream()->GetPlayer(), state));
    EXPECT_FALSE(state.soundOpen);
    // SetAudio works on sources and clears the stored flags of the channels. Even channel 0
    // reports false here, while its source is the one being heard.
    for (const ChannelInfo& channel : channels) {
        EXPECT_FALSE(service->IsAudioEnabled(endpoint, channel.id));
    }

    // Turning sound off through b also silences a, which was the one playing: false means no sound
    // anywhere, whichever sink is given.
    service->SetAudio(b.sink, false);
    EXPECT_FALSE(SourceOf(a)->IsAudioEnabled());
    EXPECT_FALSE(SourceOf(b)->IsAudioEnabled());
    EXPECT_TRUE(service->IsAudioSupported(channels[0]));
    EXPECT_FALSE(service->IsAudioEnabled("tcp://127.0.0.1:1", channels[0].id));
}

TEST_F(StreamServiceTest, StatisticsAspectAndFisheyeReachEverySource)
{
    Tile& a = AddTile(channels[0]);
    Tile& b = AddTile(channels[1]);
    Tile& c = AddTile(channels[1]);
    Play(a, channels[0]);
    Play(b, channels[1]);
    Play(c, channels[1], STREAM_SUB);
    // Two of the three sources belong to channel 1, main and sub, so a setting that reached just
    // one source per channel would show. The sinks hold them for the whole test, which keeps these
    // pointers valid.
    const std::vector<RsClientStreamSource*> sources = {SourceOf(a), SourceOf(b), SourceOf(c)};

    service->SetStatisticsEnabled(true);
    EXPECT_TRUE(service->IsStatisticsEnabled());
    for (RsClientStreamSource* source : sources) {
        EXPECT_TRUE(source->GetPlayerStream()->IsStatsEnabled()) << source->GetName();
    }
    Tile& d = AddTile(channels[2]);
    Play(d, channels[2]);
    EXPECT_TRUE(SourceOf(d)->GetPlayerStream()->IsStatsEnabled()) << "a new source follows the flag";

    service->SetAspectRatioMode(true);
    EXPECT_TRUE(RsNetStream::IsKeepAspectRatio());
    for (RsClientStreamSource* source : {sources[0], sources[1], sources[2], SourceOf(d)}) {
        rsplay::PlayerState state;
        ASSERT_TRUE(rsplay::GetPlayerState(source->GetPlayerStream()->GetPlayer(), state));
        EXPECT_EQ(state.actualProportion, 1) << source->GetName();
    }
    service->SetStatisticsEnabled(false);
    for (RsClientStreamSource* source : sources) {
        EXPECT_FALSE(source->GetPlayerStream()->IsStatsEnabled());
    }

    // The mode goes to both sources of channel 1, and the call returns true. Number 9 is not among
    // the recorder's four channels, so the next call returns false.
    EXPECT_TRUE(service->SetFisheyeMode(channels[1].GetFullId(), 3));
    EXPECT_FALSE(service->SetFisheyeMode(ChannelFullId(MakeChannelId(channels[1].id, 9), endpoint), 3));
    service->FisheyeControl(channels[1].GetFullId(), 5, 1, 2, 3);
    for (RsClientStreamSource* source : {sources[1], sources[2]}) {
        rsplay::PlayerState state;
        ASSERT_TRUE(rsplay::GetPlayerState(source->GetPlayerStream()->GetPlayer(), state));
        EXPECT_EQ(state.fishMode, 3);
        EXPECT_TRUE(state.fishControlled);
        EXPECT_EQ(state.fishControl.command, 5);
        EXPECT_TRUE(source->HasFisheyeMode());
    }
    EXPECT_FALSE(sources[0]->HasFisheyeMode());
    // The answer is the highest kind the channel offers, mobile by RecorderConfig. For a channel
    // the session does not know, it falls back to main, and the stored choice reads as
    // STREAM_AUTO.
    EXPECT_EQ(service->GetSupportedStreams(false, endpoint, channels[1].id), STREAM_MOBILE);
    EXPECT_EQ(service->GetSupportedStreams(false, endpoint, MakeChannelId(channels[1].id, 9)), STREAM_MAIN);
    EXPECT_EQ(service->GetStreamType(endpoint, MakeChannelId(channels[1].id, 9), false), STREAM_AUTO);
}

TEST_F(StreamServiceTest, SharedSourceResetsTheOtherTilesZoom)
{
    Tile& a = AddTile(channels[0]);
    Tile& b = AddTile(channels[0]);
    Tile& c = AddTile(channels[1]);
    Play(a, channels[0]);
    Play(b, channels[0]);
    Play(c, channels[1]);
    // Taking the calls empties each listener's list, so what playing caused is not mistaken for an
    // effect of the reset.
    a.listener->TakeCalls();
    b.listener->TakeCalls();
    c.listener->TakeCalls();
    // The sink given is the one being zoomed and is left alone. Of the others, b shares its source
    // and is reset, while c shows another channel and hears nothing.
    service->ResetZoomIfShared(a.sink);
    EXPECT_TRUE(a.listener->TakeCalls().empty());
    EXPECT_EQ(b.listener->TakeCalls(), std::vector<std::string>({"reset zoom"}));
    EXPECT_TRUE(c.listener->TakeCalls().empty());
}
