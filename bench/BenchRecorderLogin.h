#pragma once
// The recorder network library's connection to a simulated recorder in this
// process, for benchmarks that call the library: as the simulator's "bench"
// account, the login awaited before the benchmark goes on.

#include "RSNet.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace bench {

inline std::atomic<bool>& RecorderLoggedIn()
{
    static std::atomic<bool> loggedIn{false};
    return loggedIn;
}

inline void OnRecorderCode(uint32_t code, void*)
{
    if (code == RSNetMsgLoginSuccess) {
        RecorderLoggedIn().store(true);
    }
}

// Starts the connection to the recorder on the loopback port and waits up to `wait`
// for its login; the connection is returned logged in or not, for the benchmark's
// figures to tell. The library is started (RSNetInit) by the caller.
inline RSNetConnHandle StartRecorderConnection(uint16_t port, std::chrono::seconds wait)
{
    RecorderLoggedIn().store(false);
    ConnectionStartRecord record{};
    record.address = "127.0.0.1";
    record.port = port;
    record.login = "bench";
    record.password = "bench";
    record.connectionCallback = &OnRecorderCode;
    record.connectionType = RSNET_CONNECTION_IP;
    const RSNetConnHandle connection = RSNetConnectionStartEx(&record);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!RecorderLoggedIn().load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return connection;
}

}  // namespace bench
