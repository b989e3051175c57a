// Live video through the whole client side: a simulated recorder, the network
// library, the stream service, the live sources, the stand-in player and the
// video output sinks.
//  1. From assigning a channel to a tile (Play) to the first picture drawn in
//     its window: median and 95th percentile over 50 opens.
//  2. 16, 36 and 64 live channels at 25 fps drawn for 10 s: pictures drawn per
//     second, frames lost, and the processor time of the client side (every
//     thread but the simulator's) as a share of one core.

#include "LiveTestClient.h"
#include "RecorderSimulator.h"
#include "RsClientStreamService.h"
#include "RsNetLiveStreamSource.h"
#include "RsPlayPool.h"
#include "RsVideoOutput.h"
#include "../BenchThreads.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The same pair goes into the simulator's configuration and into Connect, so the two sides cannot
// disagree about the login.
const char* const kLogin = "admin";
const char* const kPassword = "Bn2-live-bench";
// The simulator is built with this many channels and Start fails on any other number. Open indexes
// m_channels without a check, so the largest count that main passes, 64, must not exceed it.
constexpr int kMaxChannels = 64;


// One drawn channel. The sink holds a plain pointer to the tile as its callback argument, so a
// tile must keep its address while its sink can draw. That is why tiles live behind unique_ptr,
// where a growing vector moves only the pointers. The two numbers are atomic because the measuring
// code reads them while pictures are being drawn.
struct Tile {
    RsVideoOutput::Ptr output;
    RsClientStreamService::SinkPtr sink;
    std::atomic<uint64_t> draws{0};
    // Steady clock ticks of the first picture; 0 means that none has been drawn yet.
    std::atomic<int64_t> firstDrawNs{0};

    static int OnDraw(RsDrawContext*, int, int, void* user, int, int)
    {
        auto* self = static_cast<Tile*>(user);
        int64_t none = 0;
        // The exchange succeeds only while the value is still 0, so the second and later pictures
        // leave the first time as it is.
        self->firstDrawNs.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        self->draws.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
};

// Holds one simulator, one client and one stream service for all measurements. Start must succeed
// before anything is opened. Both measurements build their tiles with Open, watch the numbers that
// Tile::OnDraw updates, and give the tiles back through Close, so each begins with no tile open.
// Stop comes last.
class Bench
{
public:
    Bench()
        : m_sim(Config())
    {
    }

    bool Start()
    {
        // The port is asked for only after the simulator has started, because the right side of
        // the || runs only then.
        if (!m_sim.Start() || !m_client->Connect(m_sim.Port(), kLogin, kPassword)) {
            return false;
        }
        m_channels = m_client->Channels(m_sim.Endpoint());
        m_service.reset(new RsClientStreamService(m_client));
        m_service->SetStreamingMode(1);
        // Remembers the live address reported last, which Open hands to the next Play. The slot
        // captures this, and the connection ends when the service is destroyed.
        QObject::connect(m_service.get(), &RsClientStreamService::videoConnected,
                         [this](ChannelInfo, std::string live, std::string) { m_lastAddress = live; });
        return m_channels.size() == size_t(kMaxChannels);
    }

    void Stop()
    {
        // The service goes first, while the sessions of the client it was built on still exist.
        m_service.reset();
        m_client->DropSessions();
    }

    // Returns without waiting for a picture; callers learn of it through the tile's numbers. The
    // tile count goes to Play together with STREAM_AUTO, so the stream is not chosen here.
    std::unique_ptr<Tile> Open(int channel, int tileCount)
    {
        std::unique_ptr<Tile> tile(new Tile);
        // Each channel gets a window number of its own: channel 3 draws into 0x9003. Opening the
        // same channel twice at once would share a window.
        tile->output = RsVideoOutput::Create(0x9000 + RsWindow(channel));
        tile->sink = tile->output->CreateSink(boost::weak_ptr<VideoOutputSinkListener>(), VideoRect(0, 352, 0, 288),
                                              &Tile::OnDraw, tile.get());
        m_service->AddVideoPlayer(tile->sink, m_channels[channel]);
        tile->sink->SetActive(true, "bench");
        m_service->Play(tile->sink, m_sim.Endpoint(), m_lastAddress, false, STREAM_AUTO, tileCount);
        // Run by hand right after Play, and so inside the time that OpenToFirstPicture measures.
        m_client->RunStreamPass();
        return tile;
    }

    // Every sink is stopped, deactivated and removed before one pass for all of them. The tiles
    // are freed only after that pass, since OnDraw writes through a plain pointer to them.
    void Close(std::vector<std::unique_ptr<Tile>>& tiles)
    {
        for (auto& tile : tiles) {
            m_service->Stop(tile->sink);
            tile->sink->SetActive(false, "bench");
            m_service->RemoveVideoPlayer(tile->sink);
        }
        m_client->RunStreamPass();
        tiles.clear();
    }

    void OpenToFirstPicture(int opens)
    {
        std::vector<double> ms;
        for (int n = 0; n < opens; ++n) {
            const auto start = Clock::now();
            std::vector<std::unique_ptr<Tile>> tiles;
            // Goes round channels 0 to 3, one at a time: over 50 opens, channels 0 and 1 are
            // opened 13 times and channels 2 and 3 12 times.
            tiles.push_back(Open(n % 4, 1));
            const auto deadline = start + std::chrono::seconds(10);
            // The 200 microsecond sleep does not blur the result, because the time is taken in
            // OnDraw and not when this loop notices it. The deadline keeps a missing picture from
            // hanging the run.
            while (tiles[0]->firstDrawNs.load() == 0 && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const int64_t first = tiles[0]->firstDrawNs.load();
            // An open without a picture is left out of the figures and shows only in the "of %d
            // opens" part of the line.
            if (first != 0) {
                ms.push_back((first - start.time_since_epoch().count()) / 1e6);
            }
            Close(tiles);
        }
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            std::printf("open to first picture: no picture within 10 s in %d opens\n", opens);
            return;
        }
        // Both figures are picked from the sorted list without interpolation. With 50 values the
        // median is ms[25], the 26th smallest, and the 95th percentile is ms[47], since 50 * 95 /
        // 100 is 47.
        std::printf("open to first picture (%zu of %d opens, main stream 704x576, buffer %d ms): median %.1f ms, "
                    "95th percentile %.1f ms\n",
                    ms.size(), opens, RsNetLiveStreamSource::GetBufferDepth(), ms[ms.size() / 2],
                    ms[std::min(ms.size() - 1, (ms.size() * 95) / 100)]);
    }

    void Channels(int count, int seconds)
    {
        std::vector<std::unique_ptr<Tile>> tiles;
        for (int n = 0; n < count; ++n) {
            tiles.push_back(Open(n, count));
        }
        // Let every stream reach its player before measuring.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        RSNetQueueStats before{};
        // The queue's numbers are read before and after, so that drops while the streams were
        // opening are not counted.
        RSNetGetQueueStats(m_client->GetSession(m_sim.Endpoint())->GetConnection(), &before);
        uint64_t drawsBefore = 0;
        for (auto& tile : tiles) {
            drawsBefore += tile->draws.load();
        }
        const uint64_t sentBefore = m_sim.FramesSent();
        double simBefore = 0;
        double clientBefore = 0;
        bench::ThreadSeconds("recsim", simBefore, clientBefore);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // The span is measured and not assumed, since a sleep may last longer than asked.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        double simAfter = 0;
        double clientAfter = 0;
        bench::ThreadSeconds("recsim", simAfter, clientAfter);
        const uint64_t sent = m_sim.FramesSent() - sentBefore;
        uint64_t drawn = 0;
        for (auto& tile : tiles) {
            drawn += tile->draws.load();
        }
        drawn -= drawsBefore;
        RSNetQueueStats after{};
        RSNetGetQueueStats(m_client->GetSession(m_sim.Endpoint())->GetConnection(), &after);
        // Only a label for the printed line: 16 tiles print as sub, 36 and 64 as mobile. It has to
        // follow the choice the service makes from the tile count.
        const char* stream = count <= 16 ? "sub 352x288" : "mobile 176x144";
        // At full pace 16 channels give 400 pictures per second, 25.0 per channel. Sent and drawn
        // frames are read at slightly different moments, and frames are under way at both ends, so
        // "not drawn" can come out a little below zero and is computed signed.
        std::printf("%2d channels (%s, 25 fps), %.1f s: %.0f pictures drawn/s (%.1f per channel), frames sent %llu, "
                    "not drawn %lld, dropped by the delivery queue %llu, client CPU %.0f%% of one core "
                    "(simulator %.0f%%)\n",
                    count, stream, elapsed, drawn / elapsed, drawn / elapsed / count,
                    static_cast<unsigned long long>(sent), static_cast<long long>(sent) - static_cast<long long>(drawn),
                    static_cast<unsigned long long>(after.droppedLiveFrames - before.droppedLiveFrames),
                    100 * (clientAfter - clientBefore) / elapsed, 100 * (simAfter - simBefore) / elapsed);
        std::fflush(stdout);
        Close(tiles);
    }

private:
    // Static because it runs in the initializer of m_sim, before the other members exist.
    static recsim::Config Config()
    {
        recsim::Config config = recsim::Config::Make(kMaxChannels, kLogin, kPassword);
        for (auto& channel : config.channels) {
            channel.mobileStream = true;
            for (auto& stream : channel.streams) {
                stream.fps = 25;
                // One key frame per second at 25 fps.
                stream.gop = 25;
            }
        }
        return config;
    }

    // Declared first and therefore destroyed last, so the recorder outlives the client and the
    // service that talk to it.
    recsim::RecorderSimulator m_sim;
    boost::shared_ptr<LiveTestClient> m_client = boost::make_shared<LiveTestClient>();
    std::unique_ptr<RsClientStreamService> m_service;
    std::vector<ChannelInfo> m_channels;
    std::string m_lastAddress;
};

}  // namespace

int main()
{
    RSNetInit();
    RsPlayPool::Init();
    {
        // The inner block ends the bench, with its client and simulator, before the player pool
        // and the network library are shut down.
        Bench bench;
        if (!bench.Start()) {
            std::printf("the simulated recorder could not be reached\n");
            return 1;
        }
        bench.OpenToFirstPicture(50);
        for (int count : {16, 36, 64}) {
            bench.Channels(count, 10);
        }
        bench.Stop();
    }
    RsPlayPool::Destroy();
    RSNetRelease();
    return 0;
}
