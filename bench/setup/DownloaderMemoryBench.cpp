// The downloader's peak memory while a server on 127.0.0.1 sends a body without
// end, once delimited by the connection's close and once chunked. The server runs
// on a thread of its own and writes as fast as the connection takes it. A file
// size limit of the process (RLIMIT_FSIZE) keeps the disk out of it: the run ends
// when the download ends, after WINDOW_S seconds, or when the resident memory
// passes a guard, whichever comes first.
//
// Counters: peak_rss_MB (VmHWM of the process), grown_MB (the peak above the
// resident memory before the download), sent_MB (what the server wrote),
// received_MB (what the download took in, as its progress said), ended (1: the
// download ended by itself, before the window or the guard).

#include "HttpDownloader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int WINDOW_S = 12;
constexpr long GUARD_KB = 1536L * 1024;        // ends a run that holds this much
constexpr rlim_t FILE_LIMIT = 256UL << 20;     // the largest file the run may write

// A resident-memory figure of this process from /proc, in KiB.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return 0;
}

// Starts the high-water mark (VmHWM) over from the present resident memory.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Serves one connection with an endless body until the peer goes or stop is set.
class EndlessServer
{
public:
    explicit EndlessServer(bool chunked) : m_chunked(chunked)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~EndlessServer()
    {
        stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_listener);
    }

    int port() const { return m_port; }

    std::atomic<bool> stop{false};
    std::atomic<long long> sent{0};

private:
    void serve()
    {
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            return;
        }
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(peer, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                ::close(peer);
                return;
            }
            request.append(buffer, size_t(n));
        }
        const std::string head = m_chunked
                                     ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                     : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        ::send(peer, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string payload(64 * 1024, 'x');
        std::string piece = payload;
        if (m_chunked) {
            char size[32];
            std::snprintf(size, sizeof(size), "%zx\r\n", payload.size());
            piece = size + payload + "\r\n";
        }
        while (!stop) {
            const ssize_t n = ::send(peer, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += n;
        }
        ::close(peer);
    }

    bool m_chunked;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

void BM_EndlessBody(benchmark::State& state)
{
    const bool chunked = state.range(0) != 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        EndlessServer server(chunked);
        if (!folder.isValid() || server.port() == 0) {
            state.SkipWithError("no folder or no server");
            break;
        }
        ResetPeak();
        const long before = StatusKb("VmRSS");
        HttpDownloader downloader;
        bool ended = false;
        qlonglong received = 0;
        QObject::connect(&downloader, &HttpDownloader::finished, [&ended] { ended = true; });
        QObject::connect(&downloader, &HttpDownloader::downloadProgress,
                         [&received](qlonglong bytes, qlonglong) { received = std::max(received, bytes); });
        QElapsedTimer clock;
        clock.start();
        downloader.download(QStringLiteral("http://127.0.0.1:%1/endless").arg(server.port()), folder.path(),
                            QStringLiteral("endless.bin"), true);
        long peak = before;
        while (!ended && clock.elapsed() < WINDOW_S * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            peak = std::max(peak, StatusKb("VmRSS"));
            if (peak > GUARD_KB) {
                break;
            }
        }
        const double seconds = clock.elapsed() / 1000.0;
        const bool endedItself = ended;
        downloader.cancelDownload();
        server.stop = true;
        const auto deadline = clock.elapsed() + 5000;
        while (!ended && clock.elapsed() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        peak = std::max(peak, StatusKb("VmHWM"));
        state.counters["peak_rss_MB"] = peak / 1024.0;
        state.counters["grown_MB"] = (peak - before) / 1024.0;
        state.counters["sent_MB"] = server.sent / 1048576.0;
        state.counters["received_MB"] = received / 1048576.0;
        state.counters["seconds"] = seconds;
        state.counters["ended"] = endedItself ? 1 : 0;
    }
}
// One run each: 0 a body delimited by the close, 1 a chunked body.
BENCHMARK(BM_EndlessBody)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A write past the limit fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{FILE_LIMIT, FILE_LIMIT};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
