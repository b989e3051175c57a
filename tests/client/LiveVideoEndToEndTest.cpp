// Live video from end to end: a simulated recorder with four channels, one
// tile (video output and sink) per channel registered with the stream service,
// play, the stream manager's pass opening the previews, and every tile's polls
// reporting pictures whose time advances; stopping releases the previews at
// the recorder.

#include "LiveRecorderSuite.h"
#include "LiveTestClient.h"
#include "RecorderSimulator.h"
#include "RecordingSinkListener.h"
#include "RsClientStreamService.h"
#include "RsNetTestSupport.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"
#include "RsVideoOutput.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <thread>

using rsnettest::WaitUntil;

namespace {

const char* const kLogin = "admin";
const char* const kPassword = "Hv5-end-to-end";
// Sizes the simulated recorder and the tile set alike, and is also the last argument of every Play
// call.
constexpr int kChannels = 4;

typedef LiveTile Tile;

class LiveVideoEndToEnd : public LiveRecorderSuite
{
protected:
    void SetUp() override { RsPlayPool::Init(); }
    // The order matters: DropSessions waits up to 20 seconds for every session to expire, so the
    // player count is read once nothing should still hold a stream, and the pool goes last.
    void TearDown() override
    {
        EXPECT_TRUE(client->DropSessions());
        EXPECT_EQ(rsplay::LivePlayerCount(), 0);
        RsPlayPool::Destroy();
    }

    // Declared before the client, so it is destroyed after it and the recorder outlives the
    // client's connections.
    recsim::RecorderSimulator sim{recsim::Config::Make(kChannels, kLogin, kPassword)};
    boost::shared_ptr<LiveTestClient> client = boost::make_shared<LiveTestClient>();
};

}  // namespace

TEST_F(LiveVideoEndToEnd, FourChannelsPlayInTheirTilesAndStopAtTheRecorder)
{
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(client->Connect(sim.Port(), kLogin, kPassword));
    const std::vector<ChannelInfo> channels = client->Channels(sim.Endpoint());
    ASSERT_EQ(channels.size(), size_t(kChannels));
    RsClientStreamService service(client);
    service.SetStreamingMode(1);
    std::vector<std::string> addresses;
    // Without a receiver object the lambda runs directly in the emitting thread, so the addresses
    // are there when AddVideoPlayer returns and no event loop is needed.
    QObject::connect(&service, &RsClientStreamService::videoConnected,
                     [&](ChannelInfo, std::string live, std::string) { addresses.push_back(live); });

    std::vector<Tile> tiles;
    for (int n = 0; n < kChannels; ++n) {
        tiles.emplace_back(0x8000 + RsWindow(n), VideoRect(0, 352, 0, 288));
        // A later emplace_back may move the tiles, so this reference is used only within its own
        // round.
        Tile& tile = tiles.back();
        // Channels come sorted by index, so tile n shows channel n, which the per-channel checks
        // below rely on.
        service.AddVideoPlayer(tile.sink, channels[n]);
        tile.sink->SetActive(true, "test");
    }
    ASSERT_EQ(addresses.size(), size_t(kChannels));
    for (int n = 0; n < kChannels; ++n) {
        service.Play(tiles[n].sink, sim.Endpoint(), addresses[n], false, STREAM_AUTO, kChannels);
    }
    // The pass counts sources held by more than their slot, here one per tile. It ignores what
    // Open achieved, hence the wait for the recorder's own list.
    EXPECT_EQ(client->RunStreamPass(), kChannels);
    ASSERT_TRUE(WaitUntil([&] { return sim.Previews().Open().size() == size_t(kChannels); }));
    for (int n = 0; n < kChannels; ++n) {
        EXPECT_EQ(sim.Previews().OpenCount(n, STREAM_MAIN), 1u) << "four tiles on a local network: main streams";
    }

    // The tiles poll as their timers would, until each has seen its picture time move on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto advanced = [&](const Tile& tile) {
        const std::vector<qint64>& times = tile.listener->frameTimes;
        return times.size() >= 2 && times.back() > times.front();
    };
    // Every tile is polled in each round, even after another has lagged. Running out of time only
    // ends the loop; the checks below then name the channel.
    for (;;) {
        bool all = true;
        for (Tile& tile : tiles) {
            tile.sink->PollState();
            all = all && advanced(tile);
        }
        if (all || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Taken after the last poll and cut to milliseconds, so it is an upper bound for every
    // reported picture time.
    const int64_t recorderMs = sim.NowUs() / 1000;
    for (int n = 0; n < kChannels; ++n) {
        EXPECT_TRUE(advanced(tiles[n])) << "channel " << n;
        ASSERT_FALSE(tiles[n].listener->frameTimes.empty());
        EXPECT_LE(tiles[n].listener->frameTimes.back(), recorderMs);
        EXPECT_GT(tiles[n].listener->frameTimes.back(), recorderMs - 30000) << "a live picture";
        EXPECT_EQ(tiles[n].sink->GetPictureRect(), VideoRect(0, 704, 0, 576));
        rsplay::Surface surface;
        EXPECT_TRUE(rsplay::GetWindowSurface(tiles[n].output->GetWindow(), surface));
    }

    // Stopping lets the sources go; the next pass releases the previews.
    for (Tile& tile : tiles) {
        service.Stop(tile.sink);
    }
    // With the tiles stopped, each slot is the sole holder, so the pass releases it without
    // counting it; a source still held would make this 1 or more.
    EXPECT_EQ(client->RunStreamPass(), 0);
    EXPECT_TRUE(WaitUntil([&] { return sim.Previews().Open().empty(); }));
    EXPECT_EQ(sim.Previews().All().size(), size_t(kChannels));
    EXPECT_EQ(rsplay::LivePlayerCount(), 0);
    for (Tile& tile : tiles) {
        service.RemoveVideoPlayer(tile.sink);
    }
}
