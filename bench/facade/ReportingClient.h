#pragma once
// What the recorder client's benchmarks share: simulated recorders in this process
// with their logs silenced, a client that counts the recorders and channels it
// reports logged in, and a quiet log for the client.

#include "Logging.h"
#include "RecorderSimulator.h"
#include "RsClient.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace bench {

// Only warnings and errors, and to nowhere: a benchmark measures, it does not log.
inline void QuietLog()
{
    SetLogger(std::make_unique<Logger>("/dev/null", LOG_WARN | LOG_ERROR | LOG_FATAL, false));
}

// A simulated recorder of the given channels on loopback, with the MAC address
// tail given (its channels' identities follow from it), silent and started; a
// recorder that cannot start ends the benchmark.
inline std::unique_ptr<recsim::RecorderSimulator> StartRecorder(int channels, const char* login, const char* password,
                                                                const std::string& macTail,
                                                                const recsim::Faults& faults = recsim::Faults())
{
    recsim::Config config = recsim::Config::Make(channels, login, password);
    config.mac = std::string(recsim::kVendorMacPrefix) + macTail;
    std::unique_ptr<recsim::RecorderSimulator> sim(new recsim::RecorderSimulator(config));
    sim->SetLogSink([](const std::string&) {});
    sim->SetFaults(faults);
    if (!sim->Start()) {
        std::abort();
    }
    return sim;
}

// A recorder client and what it has reported logged in so far.
struct ReportingClient {
    std::unique_ptr<RsClient> client{new RsClient()};
    std::atomic<int> servers{0};
    std::atomic<int> channels{0};

    ReportingClient()
    {
        QObject::connect(client.get(), &RsClient::channelsAddedLogged, [this](ChannelFullIdList ids) {
            channels += ids.size();
            ++servers;
        });
    }

    void Add(const recsim::RecorderSimulator& sim, const char* login, const char* password)
    {
        client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Bench", login, password, 0,
                                                 CONNECTION_METHOD_IP));
    }

    // Waits (up to a minute) until that many recorders and channels are reported.
    bool WaitFor(int serverCount, int channelCount)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (servers < serverCount || channels < channelCount) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

}  // namespace bench
