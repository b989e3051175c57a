// The recorder client's login against simulated recorders that fail it, with the network
// library's own timing (a 3 s pause before it logs in again):
//  - a recorder that refuses the user-rights query three times in a row, then answers:
//    the time from adding it until its channels are reported (the failed login's
//    recovery included);
//  - a recorder that never answers the rights query, and another one added while that
//    query waits: the time until the other one's channels are reported.

#include "Logging.h"
#include "RecorderSimulator.h"
#include "RsClient.h"

#include <benchmark/benchmark.h>

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

const char* const kLogin = "bench";
const char* const kPassword = "Bench-recovery-pass";

std::unique_ptr<recsim::RecorderSimulator> Recorder(const char* macTail, const recsim::Faults& faults)
{
    recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
    config.mac = std::string(recsim::kVendorMacPrefix) + macTail;
    std::unique_ptr<recsim::RecorderSimulator> sim(new recsim::RecorderSimulator(config));
    sim->SetLogSink([](const std::string&) {});
    sim->SetFaults(faults);
    if (!sim->Start()) {
        std::abort();
    }
    return sim;
}

void Add(RsClient& client, const recsim::RecorderSimulator& sim)
{
    client.AddServer(
        ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Bench", kLogin, kPassword, 0, CONNECTION_METHOD_IP));
}

// Waits (up to a minute) until `servers` recorders have reported their channels.
bool WaitLogged(const std::atomic<int>& logged, int servers)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (logged < servers) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BM_LoginAfterThreeRefusedRightsQueries(benchmark::State& state)
{
    SetLogger(std::make_unique<Logger>("/dev/null", LOG_WARN | LOG_ERROR | LOG_FATAL, false));
    for (auto _ : state) {
        recsim::Faults faults;
        faults.refuseUserRights = 3;
        const auto sim = Recorder("-5C-00-01", faults);
        std::unique_ptr<RsClient> client(new RsClient());
        std::atomic<int> logged{0};
        QObject::connect(client.get(), &RsClient::channelsAddedLogged, [&](ChannelFullIdList) { ++logged; });
        const auto start = std::chrono::steady_clock::now();
        Add(*client, *sim);
        if (!WaitLogged(logged, 1)) {
            state.SkipWithError("the login did not recover within 60 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_LoginBesideAMuteRecorder(benchmark::State& state)
{
    SetLogger(std::make_unique<Logger>("/dev/null", LOG_WARN | LOG_ERROR | LOG_FATAL, false));
    for (auto _ : state) {
        recsim::Faults mute;
        mute.ignoreUserRights = 1000;
        auto silent = Recorder("-5C-00-02", mute);
        const auto honest = Recorder("-5C-00-03", recsim::Faults());
        std::unique_ptr<RsClient> client(new RsClient());
        std::atomic<int> logged{0};
        QObject::connect(client.get(), &RsClient::channelsAddedLogged, [&](ChannelFullIdList) { ++logged; });
        Add(*client, *silent);
        const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (silent->GetFaults().ignoreUserRights == 1000 && std::chrono::steady_clock::now() < asked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto start = std::chrono::steady_clock::now();
        Add(*client, *honest);
        if (!WaitLogged(logged, 1)) {
            state.SkipWithError("the other recorder did not log in within 60 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        silent.reset();  // its query ends with the connection
        client.reset();
    }
}

}  // namespace

BENCHMARK(BM_LoginAfterThreeRefusedRightsQueries)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LoginBesideAMuteRecorder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
