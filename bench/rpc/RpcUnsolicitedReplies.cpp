// Peak memory of an idle management-server client while its server sends replies nobody
// asked for: the client logs on with a keep-alive, the server (a process of its own, so
// that its memory does not count) sends the replies under request ids no request had,
// and the client stays idle until its memory stops growing; then one more request goes.
//
//   bench_rpc_unsolicited [replies [MiB per reply]]     (default: 40 replies of 48 MiB)
//
// Prints the client's resident memory before the attack, its peak (VmHWM) while idle
// under it, and its peak after the next request.

#include "Logging.h"
#include "RpcBenchServer.h"
#include "RpcClientSession.h"

#include "Session.pb.h"

#include <zmq.hpp>

#include <boost/make_shared.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

using rpcbench::EnvelopeOf;

// Resident set size and its peak, in KiB, from /proc.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

// The server: answers every request with a keep-alive reply; after the first one it sends
// the replies nobody asked for and writes one byte to the pipe. Runs until killed.
[[noreturn]] void Serve(int portPipe, int replies, std::size_t replyBytes)
{
    zmq::context_t context(1);
    zmq::socket_t router(context, zmq::socket_type::router);
    router.set(zmq::sockopt::linger, 0);
    router.bind("tcp://127.0.0.1:*");
    const std::string endpoint = router.get(zmq::sockopt::last_endpoint);
    const int port = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
    if (::write(portPipe, &port, sizeof port) != sizeof port)
        std::_Exit(1);
    const std::string keepAlive = EnvelopeOf(rpc::session::KeepAliveResponse());
    const std::string unsolicited = EnvelopeOf(rpcbench::ServerInfo(std::string(replyBytes, 'n')));
    bool attacked = false;
    std::uint32_t staleId = 0x7F000000;
    for (;;) {
        std::vector<zmq::message_t> frames;
        do {
            frames.emplace_back();
            if (!router.recv(frames.back(), zmq::recv_flags::none))
                std::_Exit(1);
        } while (frames.back().more());
        // route, request id, delimiter, envelope: the reply goes back under the same route
        frames.pop_back();
        zmq::message_t identity;
        identity.copy(frames.front());
        for (zmq::message_t& frame : frames)
            router.send(frame, zmq::send_flags::sndmore);
        router.send(zmq::buffer(keepAlive), zmq::send_flags::none);
        if (attacked)
            continue;
        attacked = true;
        for (int i = 0; i < replies; ++i) {
            zmq::message_t route;
            route.copy(identity);
            ++staleId;
            router.send(route, zmq::send_flags::sndmore);
            router.send(zmq::buffer(&staleId, sizeof staleId), zmq::send_flags::sndmore);
            router.send(zmq::message_t(), zmq::send_flags::sndmore);
            router.send(zmq::buffer(unsolicited), zmq::send_flags::none);
        }
        const char done = 1;
        if (::write(portPipe, &done, 1) != 1)
            std::_Exit(1);
    }
}

class WatchedSession : public RpcClientSession
{
public:
    using RpcClientSession::RpcClientSession;
    ~WatchedSession() override { Shutdown(); }

    bool WaitForIdle(int count, milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_idle >= count; });
    }

protected:
    void OnIdle() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_idle;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_idle = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const int replies = argc > 1 ? std::atoi(argv[1]) : 40;
    const int mib = argc > 2 ? std::atoi(argv[2]) : 48;
    const std::size_t replyBytes = static_cast<std::size_t>(mib) * 1024 * 1024 - 1024;
    // Before any thread: the server is a child of this process.
    int fds[2];
    if (::pipe(fds) != 0)
        return 1;
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(fds[0]);
        Serve(fds[1], replies, replyBytes);
    }
    ::close(fds[1]);
    int port = 0;
    if (::read(fds[0], &port, sizeof port) != sizeof port)
        return 1;
    SetLogger(std::make_unique<Logger>(std::string(), LOG_WARN | LOG_ERROR | LOG_FATAL, true));

    int status = 0;
    {
        zmq::context_t context(1);
        auto session = boost::make_shared<WatchedSession>("tcp://127.0.0.1:" + std::to_string(port),
                                                          std::chrono::seconds(30), 0, &context, nullptr);
        session->KeepAlive();
        if (!session->WaitForIdle(1, milliseconds(10000)))
            status = 1;
        const long before = StatusKb("VmRSS");
        char done = 0;
        if (::read(fds[0], &done, 1) != 1)
            status = 1;
        // Idle until the memory has not grown for two seconds (at most a minute).
        long last = StatusKb("VmRSS");
        auto steadySince = std::chrono::steady_clock::now();
        const auto deadline = steadySince + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() - steadySince < std::chrono::seconds(2) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(100));
            const long now = StatusKb("VmRSS");
            if (now != last) {
                last = now;
                steadySince = std::chrono::steady_clock::now();
            }
        }
        const long idlePeak = StatusKb("VmHWM");
        const long idleRss = StatusKb("VmRSS");
        session->KeepAlive();
        if (!session->WaitForIdle(2, milliseconds(60000)))
            status = 1;
        std::printf("unsolicited replies: %d of %d MiB\n", replies, mib);
        std::printf("client resident before the attack:       %8.1f MiB\n", before / 1024.0);
        std::printf("client resident, idle under the attack:  %8.1f MiB\n", idleRss / 1024.0);
        std::printf("client peak (VmHWM), idle:                %8.1f MiB\n", idlePeak / 1024.0);
        std::printf("client peak (VmHWM) after the next request: %6.1f MiB%s\n", StatusKb("VmHWM") / 1024.0,
                    status == 0 ? "" : " (the request was not answered)");
    }
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    return status;
}
