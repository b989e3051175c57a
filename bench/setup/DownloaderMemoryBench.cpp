// The downloader's peak memory while a server on 127.0.0.1 sends a body without
// end, once delimited by the connection's close and once chunked; and while it
// sends headers without measure, a million short lines or one line of 64 MiB.
// The server runs on a thread of its own and writes as fast as the connection
// takes it. A file size limit of the process (RLIMIT_FSIZE) keeps the disk out of
// it: the run ends when the download ends, after WINDOW_S seconds
// (HEADER_WINDOW_S for the headers), or when the resident memory passes a guard,
// whichever comes first.
//
// Counters: peak_rss_MB (VmHWM of the process), grown_MB (the peak above the
// resident memory before the download), sent_MB (what the server wrote),
// received_MB (what the download took in, as its progress said), ended (1: the
// download ended by itself, before the window or the guard), succeeded (1: it
// ended as a finished download).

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
// Qt reads an answer's headers a byte at a time: a flood of them takes long to arrive.
constexpr int HEADER_WINDOW_S = 180;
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

// What the server pours out.
enum Mode
{
    BODY_UNTIL_CLOSE = 0,
    BODY_CHUNKED = 1,
    HEADER_LINES = 2,     // a million short header lines, then a small body
    LONG_HEADER_LINE = 3, // one header line of 64 MiB, then a small body
};

// Serves one connection with an endless body, or a flood of headers, until the peer
// goes or stop is set.
class EndlessServer
{
public:
    explicit EndlessServer(Mode mode) : m_mode(mode), m_chunked(mode == BODY_CHUNKED)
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
        if (m_mode == HEADER_LINES || m_mode == LONG_HEADER_LINE) {
            floodHeaders(peer);
            ::close(peer);
            return;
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

    bool sendAll(int peer, const std::string& data)
    {
        for (std::size_t at = 0; at < data.size() && !stop;) {
            const ssize_t n = ::send(peer, data.data() + at, data.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += std::size_t(n);
            sent += n;
        }
        return !stop;
    }

    void floodHeaders(int peer)
    {
        if (!sendAll(peer, "HTTP/1.1 200 OK\r\nConnection: close\r\n"))
            return;
        if (m_mode == HEADER_LINES) {
            std::string batch;
            for (int i = 0; i < 1000000; ++i) {
                batch += "X-Line-" + std::to_string(i) + ": v\r\n";
                if (batch.size() >= 64 * 1024 && !sendAll(peer, batch))
                    return;
                if (batch.size() >= 64 * 1024)
                    batch.clear();
            }
            if (!sendAll(peer, batch))
                return;
        } else {
            if (!sendAll(peer, "X-Long: "))
                return;
            const std::string piece(64 * 1024, 'v');
            for (int i = 0; i < 1024; ++i) {
                if (!sendAll(peer, piece))
                    return;
            }
            if (!sendAll(peer, "\r\n"))
                return;
        }
        sendAll(peer, "Content-Length: 5\r\n\r\nhello");
    }

    Mode m_mode;
    bool m_chunked;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

void BM_EndlessBody(benchmark::State& state)
{
    const Mode mode = static_cast<Mode>(state.range(0));
    for (auto _ : state) {
        QTemporaryDir folder;
        EndlessServer server(mode);
        if (!folder.isValid() || server.port() == 0) {
            state.SkipWithError("no folder or no server");
            break;
        }
        ResetPeak();
        const long before = StatusKb("VmRSS");
        HttpDownloader downloader;
        const bool headers = mode == HEADER_LINES || mode == LONG_HEADER_LINE;
        // Headers that take long are no progress to the transfer time-out, which would
        // end the run before they are in: what they cost shows with none.
        if (headers)
            downloader.setTransferTimeout(0);
        bool ended = false;
        qlonglong received = 0;
        bool succeeded = false;
        QObject::connect(&downloader, &HttpDownloader::finished, [&ended, &succeeded](const QUrl&, bool success) {
            ended = true;
            succeeded = success;
        });
        QObject::connect(&downloader, &HttpDownloader::downloadProgress,
                         [&received](qlonglong bytes, qlonglong) { received = std::max(received, bytes); });
        QElapsedTimer clock;
        clock.start();
        downloader.download(QStringLiteral("http://127.0.0.1:%1/endless").arg(server.port()), folder.path(),
                            QStringLiteral("endless.bin"), true);
        long peak = before;
        const int window = headers ? HEADER_WINDOW_S : WINDOW_S;
        while (!ended && clock.elapsed() < window * 1000) {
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
        state.counters["succeeded"] = succeeded ? 1 : 0;
    }
}
// One run each: 0 a body delimited by the close, 1 a chunked body, 2 a million header
// lines, 3 one header line of 64 MiB.
BENCHMARK(BM_EndlessBody)
    ->Arg(BODY_UNTIL_CLOSE)
    ->Arg(BODY_CHUNKED)
    ->Arg(HEADER_LINES)
    ->Arg(LONG_HEADER_LINE)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
