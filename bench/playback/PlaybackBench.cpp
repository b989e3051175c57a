// One record play through the whole client side at x1, x4, x16 and x32: a
// simulated recorder, the network library, the playback service and manager,
// the playback source and the stand-in player drawing into a window. For each
// speed, over a measuring window after the restart has settled: recorded
// seconds shown per second (how far the drawn pictures' times moved), pictures
// drawn per second, the recorder's data requests per second, and the
// processor time of the client side (every thread but the simulator's) as a
// share of one core.

#include "PlaybackTestSupport.h"
#include "RsClientPlaybackService.h"
#include "RsClientStreamSource.h"
#include "RsNetStream.h"
#include "RsPlayHooks.h"
#include "../BenchThreads.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Window {
    RSPlayHandle player = 0;
    std::atomic<uint64_t> draws{0};
    std::atomic<uint64_t> lastTimeUs{0};

    static int OnDraw(RsDrawContext*, int, int, void* user, int, int)
    {
        auto* self = static_cast<Window*>(user);
        self->lastTimeUs.store(RSPlayGetCurPlayedTime(self->player));
        self->draws.fetch_add(1);
        return 0;
    }
};

int ModeOf(RSPlayHandle player)
{
    rsplay::PlayerState state;
    return rsplay::GetPlayerState(player, state) ? state.mode : -1;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const double window = argc > 1 ? std::atof(argv[1]) : 8.0;  // measuring seconds per speed
    if (RSNetInit() == 0) {
        std::fprintf(stderr, "network library did not start\n");
        return 1;
    }
    RsPlayPool::Init();
    int rc = 0;
    {
        recsim::Config config = recsim::Config::Make(1, playbacktest::kLogin, playbacktest::kPassword);
        config.recordDays = 2;
        recsim::RecorderSimulator sim(config);
        auto client = boost::make_shared<playbacktest::TestClient>();
        if (!sim.Start() || !client->AddServer("Simulated", sim)) {
            std::fprintf(stderr, "simulated recorder not reached\n");
            return 1;
        }
        // A whole hour of yesterday's records: every measured span lies in one record.
        const int64_t now = sim.Now();
        int64_t recordBegin = -1;
        for (const recsim::RecordSpan& span :
             sim.Records().RecordsOfDay(0, recsim::RecorderRecordDatabase::DayStart(now) - 86400, now)) {
            if (span.end - span.begin == 3599) {
                recordBegin = span.begin;
                break;
            }
        }
        const auto session = client->Session(0);
        auto slot = boost::make_shared<RsClientStreamSource>(session->GetEndpoint(), true, session->GetConnection(), 0,
                                                             STREAM_MAIN, false, false, 1);
        Window out;
        out.player = slot->GetPlayerStream()->GetPlayer();
        slot->AddSink(RsWindow(0x7100), &Window::OnDraw, &out, "bench");
        auto playback = std::make_unique<RsClientPlaybackService>(client);

        const auto stream = config.channels[0].streams[recsim::STREAM_INDEX_MAIN];
        std::printf("one record play, main stream %ux%u at %u fps, %.0f s measured per speed\n", stream.width,
                    stream.height, stream.fps, window);
        std::printf("%-6s %14s %14s %12s %14s %10s\n", "speed", "recorded s/s", "pictures/s", "share of x", "requests/s",
                    "client CPU");
        struct Speed {
            float speed;
            int mode;
        };
        const Speed speeds[] = {{1, RSPLAY_MODE_NORMAL}, {4, RSPLAY_MODE_FAST4}, {16, RSPLAY_MODE_FAST16},
                                {32, RSPLAY_MODE_FAST32}};
        int index = 0;
        for (const Speed& s : speeds) {
            const int64_t startMs = (recordBegin + 60 + int64_t(index++) * 900) * 1000;
            playback->Play(startMs, s.speed, false, true, "bench");
            // Settled: the request (and a trick mode's repeat) carried out, the
            // player at its mode and drawing.
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            while (Clock::now() < deadline &&
                   (playback->IsUpdatePending() || ModeOf(out.player) != s.mode ||
                    out.lastTimeUs.load() < uint64_t(startMs) * 1000)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const uint64_t draws0 = out.draws.load();
            const uint64_t time0 = out.lastTimeUs.load();
            const uint32_t requests0 = sim.RecordPlays().DataRequests();
            double client0 = 0;
            double sim0 = 0;
            bench::ThreadSeconds("recsim", sim0, client0);
            const Clock::time_point t0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(window));
            const double elapsed = Seconds(Clock::now() - t0);
            double client1 = 0;
            double sim1 = 0;
            bench::ThreadSeconds("recsim", sim1, client1);
            const uint64_t time1 = out.lastTimeUs.load();
            const double recorded = time1 > time0 ? double(time1 - time0) / 1e6 / elapsed : 0.0;
            const double pictures = double(out.draws.load() - draws0) / elapsed;
            const double requests = double(sim.RecordPlays().DataRequests() - requests0) / elapsed;
            std::printf("x%-5g %14.2f %14.1f %11.0f%% %14.1f %9.0f%%\n", s.speed, recorded, pictures,
                        100.0 * recorded / s.speed, requests, 100.0 * (client1 - client0) / elapsed);
            std::fflush(stdout);
            if (recorded < 0.9 * s.speed) {
                rc = 2;  // the pace was not kept: shown in the exit code for scripts
            }
            playback->Play(startMs, s.speed, true, false, "bench");
        }
        playback.reset();
        slot->RemoveSink(RsWindow(0x7100), "bench");
        slot.reset();
        RsPlaybackManager::Instance().Update();
        RsPlaybackManager::Instance().Clear();
        client.reset();
    }
    RsPlayPool::Destroy();
    RSNetRelease();
    return rc;
}
