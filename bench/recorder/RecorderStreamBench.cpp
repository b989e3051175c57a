// 64 live channels of 704x576 at 25 fps from one simulated recorder through the
// recorder network library to callbacks that only count. Reports the frames
// and bytes delivered per second and the processor time of the simulator's
// threads and of the library's threads, as a share of one core, and what the
// library's delivery queue dropped and held at most.

#include "RSNet.h"
#include "RsFrameFormat.h"
#include "RecorderSimulator.h"

#include <benchmark/benchmark.h>

#include "../BenchRecorderLogin.h"
#include "../BenchThreads.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What one channel has received. OnFrame updates it on the delivering thread while the benchmark
// reads the totals, hence the atomics; the last sequence number and the flag stay with the
// delivering thread and need none.
struct Counter {
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<uint64_t> lost{0};  // sequence numbers skipped
    uint32_t lastSequence = 0;       // touched by the delivering thread only
    // False until a readable frame has come, so that a stream starting at a high sequence number
    // is not taken for a gap.
    bool any = false;
};

// Counts a frame and its bytes even when the header cannot be read; only the gap check needs the
// header.
int64_t OnFrame(const uint8_t* frame, uint32_t length, void* user)
{
    auto* c = static_cast<Counter*>(user);
    rsframe::FrameHeader h;
    if (rsframe::ReadHeader(frame, length, h)) {
        // After number 10, number 14 adds 3 lost frames. A repeated or lower number adds none, but
        // becomes the new point of comparison.
        if (c->any && h.sequence > c->lastSequence + 1) {
            c->lost.fetch_add(h.sequence - c->lastSequence - 1, std::memory_order_relaxed);
        }
        c->lastSequence = h.sequence;
        c->any = true;
    }
    c->frames.fetch_add(1, std::memory_order_relaxed);
    c->bytes.fetch_add(length, std::memory_order_relaxed);
    return 0;
}


// Starts the simulator, the library and one preview per channel, then takes all figures from the
// counters that OnFrame fills. The benchmark thread itself only sleeps and reads totals, so it
// adds little load of its own.
void BM_SixtyFourChannelsLive(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    recsim::Config config = recsim::Config::Make(channels, "bench", "bench");
    recsim::RecorderSimulator sim(config);
    // RSNetInit reports failure with 0. It is not called at all when the simulator did not start.
    if (!sim.Start() || RSNetInit() == 0) {
        state.SkipWithError("cannot start");
        return;
    }
    RSNetConnHandle connection = bench::StartRecorderConnection(sim.Port(), std::chrono::seconds(10));
    // Created at full size because each preview gets the address of its element. The vector must
    // not be resized while previews run.
    std::vector<Counter> counters(channels);
    std::vector<RSNetPreviewHandle> previews;
    for (int ch = 0; ch < channels; ++ch) {
        RSNetPreviewRecord preview{};
        preview.channel = ch;
        preview.one = 1;
        preview.dataCallback = &OnFrame;
        preview.user = &counters[ch];
        previews.push_back(RSNetStartPreview(connection, &preview));
    }
    // Warm up: every picture of the current second is rendered once.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const auto window = std::chrono::milliseconds(state.range(1));
    double frames = 0;
    double bytes = 0;
    double simCpu = 0;
    double sdkCpu = 0;
    double seconds = 0;
    for (auto _ : state) {
        // The counters are never reset, so each iteration works with differences and the warm-up
        // stays out of the rates.
        uint64_t f0 = 0;
        uint64_t b0 = 0;
        for (auto& c : counters) {
            f0 += c.frames.load();
            b0 += c.bytes.load();
        }
        // Processor time is read just before the clock starts, and after the wait again following
        // the frame totals, so both readings span nearly the same work.
        const double sim0 = bench::ThreadSeconds("recsim");
        const double sdk0 = bench::ThreadSeconds("rsnet");
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(window);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        uint64_t f1 = 0;
        uint64_t b1 = 0;
        for (auto& c : counters) {
            f1 += c.frames.load();
            b1 += c.bytes.load();
        }
        frames += static_cast<double>(f1 - f0);
        bytes += static_cast<double>(b1 - b0);
        simCpu += bench::ThreadSeconds("recsim") - sim0;
        sdkCpu += bench::ThreadSeconds("rsnet") - sdk0;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    // Dividing by the measured seconds keeps a sleep that ran over from raising the rate. At full
    // pace 64 channels deliver 8000 frames in 5 s, which is 1600 per second, the value of
    // expected_fps.
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["MB_per_s"] = bytes / seconds / 1e6;
    state.counters["sim_cpu_core"] = simCpu / seconds;
    state.counters["sdk_cpu_core"] = sdkCpu / seconds;
    state.counters["expected_fps"] = 25.0 * channels;
    // Unlike the rates, this covers everything since each channel's first frame, warm-up included.
    uint64_t lost = 0;
    for (auto& c : counters) {
        lost += c.lost.load();
    }
    state.counters["frames_lost"] = static_cast<double>(lost);
    RSNetQueueStats queue{};
    // Here a result other than 0 means success. Otherwise the queue figures are missing from the
    // report and do not appear as zeros.
    if (RSNetGetQueueStats(connection, &queue) != 0) {
        state.counters["queue_dropped_live_frames"] = static_cast<double>(queue.droppedLiveFrames);
        state.counters["queue_dropped_play_frames"] = static_cast<double>(queue.droppedPlayFrames);
        state.counters["queue_dropped_pictures"] = static_cast<double>(queue.droppedPictures);
        state.counters["queue_dropped_alarms"] = static_cast<double>(queue.droppedAlarms);
        state.counters["queue_dropped_status"] = static_cast<double>(queue.droppedStatus);
        state.counters["queue_dropped_MB"] = static_cast<double>(queue.droppedBytes) / 1e6;
        state.counters["queue_peak_MB"] = static_cast<double>(queue.peakQueuedBytes) / 1e6;
    }

    // The previews stop first, since their callbacks write into counters, which is freed when the
    // function returns. Then the connection, the library and the simulator follow, in the reverse
    // order of their use.
    for (auto& p : previews) {
        RSNetStopPreview(connection, &p);
    }
    RSNetConnectionStop(&connection);
    RSNetRelease();
    sim.Stop();
}
// The first argument is the number of channels, the second the measuring time in milliseconds.
BENCHMARK(BM_SixtyFourChannelsLive)->Args({64, 5000})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
