// Sixteen simulated recorders with sixteen channels each, added to one
// recorder client at once: the time until every recorder is logged in and
// every channel reported (median of five), and the processor share of the
// client's own threads while all of them stay connected and idle.

#include "BenchThreads.h"
#include "ReportingClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRecorders = 16;
const int kChannels = 16;
const char* const kLogin = "bench";
const char* const kPassword = "Bench-facade-pass";

std::vector<std::unique_ptr<recsim::RecorderSimulator>>& Recorders()
{
    static std::vector<std::unique_ptr<recsim::RecorderSimulator>> recorders;
    if (recorders.empty()) {
        for (int i = 0; i < kRecorders; ++i) {
            recorders.push_back(
                bench::StartRecorder(kChannels, kLogin, kPassword, std::string("-5B-00-0") + "0123456789ABCDEF"[i % 16]));
        }
    }
    return recorders;
}

// A client with every recorder added, and what it has reported so far.
struct LoggedClient : bench::ReportingClient {
    void AddAll()
    {
        for (const auto& sim : Recorders()) {
            Add(*sim, kLogin, kPassword);
        }
    }

    bool WaitAll() { return WaitFor(kRecorders, kRecorders * kChannels); }
};

void BM_LoginSixteenRecorders(benchmark::State& state)
{
    bench::QuietLog();
    Recorders();
    for (auto _ : state) {
        LoggedClient logged;
        const auto start = std::chrono::steady_clock::now();
        logged.AddAll();
        if (!logged.WaitAll()) {
            state.SkipWithError("not every recorder logged in within 60 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["channels"] = kRecorders * kChannels;
}

void BM_IdleClientCpu(benchmark::State& state)
{
    bench::QuietLog();
    Recorders();
    for (auto _ : state) {
        LoggedClient logged;
        logged.AddAll();
        if (!logged.WaitAll()) {
            state.SkipWithError("not every recorder logged in within 60 s");
            break;
        }
        // Settle, then two rounds of the session updater.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double simBefore = 0;
        double clientBefore = 0;
        bench::ThreadSeconds("recsim", simBefore, clientBefore);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        double simAfter = 0;
        double clientAfter = 0;
        bench::ThreadSeconds("recsim", simAfter, clientAfter);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["client_cpu_percent"] = 100.0 * (clientAfter - clientBefore) / wall;
        state.counters["simulators_cpu_percent"] = 100.0 * (simAfter - simBefore) / wall;
    }
}

}  // namespace

BENCHMARK(BM_LoginSixteenRecorders)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
BENCHMARK(BM_IdleClientCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
