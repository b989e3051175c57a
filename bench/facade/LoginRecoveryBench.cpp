// The recorder client's login against simulated recorders that fail it, with the network
// library's own timing (a 3 s pause before it logs in again):
//  - a recorder that refuses the user-rights query three times in a row, then answers:
//    the time from adding it until its channels are reported (the failed login's
//    recovery included);
//  - a recorder that never answers the rights query, and another one added while that
//    query waits: the time until the other one's channels are reported.

#include "ReportingClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

const char* const kLogin = "bench";
const char* const kPassword = "Bench-recovery-pass";

std::unique_ptr<recsim::RecorderSimulator> Recorder(const char* macTail, const recsim::Faults& faults)
{
    return bench::StartRecorder(4, kLogin, kPassword, macTail, faults);
}

void BM_LoginAfterThreeRefusedRightsQueries(benchmark::State& state)
{
    bench::QuietLog();
    for (auto _ : state) {
        recsim::Faults faults;
        faults.refuseUserRights = 3;
        const auto sim = Recorder("-5C-00-01", faults);
        bench::ReportingClient logged;
        const auto start = std::chrono::steady_clock::now();
        logged.Add(*sim, kLogin, kPassword);
        if (!logged.WaitFor(1, 0)) {
            state.SkipWithError("the login did not recover within 60 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_LoginBesideAMuteRecorder(benchmark::State& state)
{
    bench::QuietLog();
    for (auto _ : state) {
        recsim::Faults mute;
        mute.ignoreUserRights = 1000;
        auto silent = Recorder("-5C-00-02", mute);
        const auto honest = Recorder("-5C-00-03", recsim::Faults());
        auto logged = std::make_unique<bench::ReportingClient>();
        logged->Add(*silent, kLogin, kPassword);
        const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (silent->GetFaults().ignoreUserRights == 1000 && std::chrono::steady_clock::now() < asked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto start = std::chrono::steady_clock::now();
        logged->Add(*honest, kLogin, kPassword);
        if (!logged->WaitFor(1, 0)) {
            state.SkipWithError("the other recorder did not log in within 60 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        silent.reset();  // its query ends with the connection
        logged.reset();
    }
}

}  // namespace

BENCHMARK(BM_LoginAfterThreeRefusedRightsQueries)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LoginBesideAMuteRecorder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
