// Soak of a running quorel-recorder-sim (started by scripts/soak-simulator):
// a client streams every channel through the network library into one player
// per channel, while thousands of peers hold idle connections and hundreds
// hold half-sent messages, reconnecting whenever the recorder closes them.
// Prints the frame rate each channel kept, and the recorder's threads and
// resident memory (read from /proc) at the start, at the peak and at the end,
// and what the client's delivery queue dropped and held at most.
//
//   soak_simulator_client --port P --pid PID [--channels 16] [--seconds 30]
//                         [--idle 2000] [--half-open 200]

#include "RSNet.h"
#include "RSPlay.h"
#include "RsNetWire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Port and pid start at 0, which ParseOptions refuses, so both must come from the command line;
// the other fields hold usable defaults.
struct Options {
    uint16_t port = 0;
    int pid = 0;
    int channels = 16;
    int seconds = 30;
    int idle = 2000;
    int halfOpen = 200;
};

// ---- the recorder process, from /proc

struct ProcessSample {
    long threads = 0;
    long rssKb = 0;
    // Processor time summed since the process began, so a single sample says little: main
    // subtracts two of them. The other two fields are momentary values.
    double cpuSeconds = 0;
};

// Reads two /proc files, since the thread count and resident memory stand in status and the
// processor time in stat. If the process is gone, neither file opens and the sample stays all
// zeros.
ProcessSample Sample(int pid)
{
    ProcessSample s;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 8, "Threads:") == 0) {
            s.threads = std::stol(line.substr(8));
        } else if (line.compare(0, 6, "VmRSS:") == 0) {
            s.rssKb = std::stol(line.substr(6));
        }
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::getline(stat, line);
    // The second field of stat is the program's name in parentheses, which may itself hold spaces
    // or parentheses. Counting fields is reliable only after the last closing one.
    const size_t close = line.rfind(')');
    if (close != std::string::npos) {
        // Skipping the parenthesis and the space after it lands on field 3, so the loop below
        // counts from 3 and meets utime at 14 and stime at 15.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        unsigned long long utime = 0;
        unsigned long long stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) {
                utime = std::stoull(field);
            } else if (i == 15) {
                stime = std::stoull(field);
            }
        }
        // Both times are in clock ticks. At 100 ticks a second, 250 user and 50 system ticks make
        // 3.0 seconds.
        s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return s;
}

// ---- the streaming client

struct Channel {
    RSPlayHandle player = 0;
    RSNetPreviewHandle preview = 0;
    // Atomic because the library callbacks count here while main reads the totals during the
    // stream.
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> drawn{0};
};

struct Client {
    std::atomic<bool> loggedIn{false};
    std::atomic<uint32_t> connectionLosses{0};
};

// Its address also serves as the mark by which OnConnection tells session codes from preview
// codes, so main must pass exactly this object as the connection's user data.
Client g_client;

void OnConnection(uint32_t code, void* user)
{
    // Preview codes come with the preview's own user data; only the session's count here.
    if (user != &g_client) {
        return;
    }
    Client* client = &g_client;
    if (code == RSNetMsgLoginSuccess) {
        client->loggedIn.store(true);
    } else if (code == RSNetMsgConnectClosed) {
        // Clearing the flag and counting the loss are separate on purpose of use: main waits on
        // the flag only at the start, while the count goes into the final report.
        client->loggedIn.store(false);
        client->connectionLosses.fetch_add(1);
    }
}

// Counts the frame on arrival, then hands it to the channel's player. Whatever the player does not
// draw shows as the gap between the received and drawn rates.
int64_t OnFrame(const uint8_t* frame, uint32_t length, void* user)
{
    auto* channel = static_cast<Channel*>(user);
    // Relaxed order is enough, as the number stands alone and no other data is published through
    // it.
    channel->received.fetch_add(1, std::memory_order_relaxed);
    RSPlayInputNetFrame(channel->player, frame, length);
    return 0;
}

int OnDraw(RsDrawContext*, int, int, void* user, int, int)
{
    static_cast<Channel*>(user)->drawn.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// ---- the hostile peers

class Flood {
public:
    Flood(uint16_t port, int idle, int halfOpen) : m_port(port)
    {
        // The half-open peers are spread among the idle ones, so that both
        // kinds reach the recorder whenever it has room.
        m_peers.resize(static_cast<size_t>(idle + halfOpen));
        // With 2000 idle and 200 half-open peers the stride is 2200 / 200 = 11, so peers 10, 21,
        // 32 and so on up to 2199 are marked. With 100 idle and 200 half-open it is 300 / 200 = 1,
        // and the first 200 are marked.
        const size_t stride = halfOpen > 0 ? m_peers.size() / static_cast<size_t>(halfOpen) : 0;
        int marked = 0;
        for (size_t i = 0; i < m_peers.size() && marked < halfOpen; ++i) {
            if (i % stride == stride - 1) {
                m_peers[i].halfOpen = true;
                ++marked;
            }
        }
    }
    ~Flood() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    // May be called twice, as main calls it and the destructor does again: the second time the
    // thread is no longer joinable and the descriptors are already -1.
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        // The peers have no lock. They may be touched here only because the thread that owns them
        // has been joined. These closes do not count as closed by the recorder.
        for (Peer& p : m_peers) {
            Close(p);
        }
    }
    uint64_t Opened() const { return m_opened.load(); }
    uint64_t ClosedByRecorder() const { return m_closedByRecorder.load(); }
    uint64_t Refusals() const { return m_refusals.load(); }
    uint64_t ConnectFailures() const { return m_connectFailures.load(); }
    int Open() const { return m_open.load(); }

private:
    // A descriptor of -1 means the peer is waiting to be connected again. The halfOpen mark is set
    // once in the constructor, while sent belongs to the present connection.
    struct Peer {
        int fd = -1;
        bool halfOpen = false;
        bool sent = false;
    };

    // Starts a connection without waiting for it. On failure the descriptor is left at -1, so a
    // later round of Run tries the peer again.
    void Connect(Peer& p)
    {
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (p.fd < 0) {
            m_connectFailures.fetch_add(1);
            return;
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(m_port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On a non-blocking socket EINPROGRESS is the normal answer to a connect under way. Such a
        // connection already counts as opened; poll reports later how it went.
        if (::connect(p.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 && errno != EINPROGRESS) {
            m_connectFailures.fetch_add(1);
            ::close(p.fd);
            p.fd = -1;
            return;
        }
        // A half-open peer that comes back must send its partial message again, which Run does
        // only while this is false.
        p.sent = false;
        m_opened.fetch_add(1);
        m_open.fetch_add(1);
    }

    void Close(Peer& p)
    {
        if (p.fd >= 0) {
            ::close(p.fd);
            p.fd = -1;
            m_open.fetch_sub(1);
        }
    }

    // A login whose length word claims more than is ever sent.
    static std::vector<uint8_t> PartialLogin()
    {
        rsnetwire::Writer w(rsnetwire::MSG_LOGIN);
        w.Text("admin").Text("password-that-never-comes");
        std::vector<uint8_t> bytes = w.Finish();
        bytes.resize(bytes.size() / 2);
        return bytes;
    }

    // One thread drives all the peers: it reconnects the closed ones, polls the open ones, then
    // handles what poll reported. Poll waits at most 100 ms, which bounds how long it delays a
    // stop.
    void Run()
    {
        const std::vector<uint8_t> partial = PartialLogin();
        std::vector<pollfd> fds;
        std::vector<size_t> index;
        auto nextReopen = Clock::now();
        while (!m_stop.load()) {
            // Whoever the recorder let go comes back, at most 2,000 a second.
            if (Clock::now() >= nextReopen) {
                // At 200 per round, the default 2200 peers need 11 rounds, so the first filling
                // takes about a second.
                int reopened = 0;
                for (Peer& p : m_peers) {
                    if (p.fd < 0 && reopened < 200) {
                        Connect(p);
                        ++reopened;
                    }
                }
                // Counted from now and not from the previous due time, so a slow round is not made
                // up for by a burst of connects.
                nextReopen = Clock::now() + 100ms;
            }
            fds.clear();
            index.clear();
            for (size_t i = 0; i < m_peers.size(); ++i) {
                const Peer& p = m_peers[i];
                if (p.fd >= 0) {
                    // Write readiness is asked for only until the partial message is out. A
                    // connected socket is nearly always writable, so asking on would make poll
                    // return at once and the loop spin.
                    const short events = static_cast<short>(POLLIN | (p.halfOpen && !p.sent ? POLLOUT : 0));
                    fds.push_back({p.fd, events, 0});
                    // Closed peers are left out of fds, so positions differ from those in m_peers.
                    // If peer 1 is closed, fds[1] belongs to peer 2 and index[1] holds 2.
                    index.push_back(i);
                }
            }
            // Covers time-out and error alike. With no open peer at all, the call simply serves as
            // a 100 ms pause before the next reconnect check.
            if (::poll(fds.data(), fds.size(), 100) <= 0) {
                continue;
            }
            for (size_t k = 0; k < fds.size(); ++k) {
                Peer& p = m_peers[index[k]];
                // Hang-up and error are handled by reading too, since the result of recv tells a
                // close from data still waiting.
                if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                    uint8_t buffer[256];
                    const ssize_t n = ::recv(p.fd, buffer, sizeof(buffer), 0);
                    if (n > 0) {
                        // The only thing a recorder says to these peers is a refusal.
                        uint16_t type = 0;
                        // The message type is taken from bytes 4 and 5. A shorter read leaves it
                        // at 0.
                        if (n >= 8) {
                            std::memcpy(&type, buffer + 4, 2);
                        }
                        m_refusals.fetch_add(type == rsnetwire::MSG_LOGIN_RESULT ? 1 : 0);
                        continue;
                    }
                    // Nothing to read yet, or a signal came between: the connection still stands
                    // and stays in the set.
                    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                        continue;
                    }
                    // An orderly end (0) and a connection error both arrive here. Close sets the
                    // descriptor to -1, which queues the peer for the next reconnect round.
                    m_closedByRecorder.fetch_add(1);
                    Close(p);
                    continue;
                }
                // Writability also tells that the connect has completed. Idle peers never ask for
                // it, so they stay silent.
                if ((fds[k].revents & POLLOUT) && !p.sent) {
                    (void)::send(p.fd, partial.data(), partial.size(), MSG_NOSIGNAL);
                    // Set whatever send returned, so there is one attempt per connection.
                    p.sent = true;
                }
            }
        }
    }

    uint16_t m_port;
    std::vector<Peer> m_peers;
    std::thread m_thread;
    // This flag and the counters below are atomic because main sets or reads them while the thread
    // runs; m_peers is left to the thread alone.
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_opened{0};
    std::atomic<uint64_t> m_closedByRecorder{0};
    std::atomic<uint64_t> m_refusals{0};
    std::atomic<uint64_t> m_connectFailures{0};
    std::atomic<int> m_open{0};
};

// Takes the arguments as pairs of name and value and stops at the first unknown name. Text that is
// not a number becomes 0 through atoi.
bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--port") {
            o.port = static_cast<uint16_t>(value);
        } else if (name == "--pid") {
            o.pid = value;
        } else if (name == "--channels") {
            o.channels = value;
        } else if (name == "--seconds") {
            o.seconds = value;
        } else if (name == "--idle") {
            o.idle = value;
        } else if (name == "--half-open") {
            o.halfOpen = value;
        } else {
            return false;
        }
    }
    // Zero peers are allowed, which gives a run without the flood. At least one second and one
    // channel are required, as the rates are divided by the time and the lowest rate needs a
    // channel.
    return o.port != 0 && o.pid > 0 && o.channels > 0 && o.seconds > 0 && o.idle >= 0 && o.halfOpen >= 0;
}

void PrintSample(const char* what, const ProcessSample& s)
{
    std::printf("  %-28s threads %5ld   RSS %8.1f MB\n", what, s.threads, static_cast<double>(s.rssKb) / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --port P --pid PID [--channels 16] [--seconds 30] [--idle 2000] [--half-open 200]\n",
                     argv[0]);
        // Exit code 2 stands for wrong arguments, 1 for a set-up that failed.
        return 2;
    }
    if (RSNetInit() == 0 || RSPlayInitPlayLib(RSPLAY_DRAW_DDRAW, 0, 0) != RSPLAY_OK) {
        std::fprintf(stderr, "cannot initialise the network or player library\n");
        return 1;
    }
    Client& client = g_client;
    ConnectionStartRecord record{};
    record.address = "127.0.0.1";
    record.port = options.port;
    record.login = "admin";
    record.password = "";
    // OnConnection compares this pointer with the address of g_client; any other value would make
    // it ignore the login.
    record.user = &client;
    record.connectionCallback = &OnConnection;
    RSNetConnHandle connection = RSNetConnectionStartEx(&record);
    // The login is reported through the callback, not by the start call, so main looks at the flag
    // every 10 ms for up to 15 seconds.
    const auto loginDeadline = Clock::now() + 15s;
    while (!client.loggedIn.load() && Clock::now() < loginDeadline) {
        std::this_thread::sleep_for(10ms);
    }
    if (!client.loggedIn.load()) {
        std::fprintf(stderr, "no login at 127.0.0.1:%u\n", options.port);
        return 1;
    }

    // Made at full size and never resized, because the address of each element goes to the
    // callbacks as user data and must stay valid until the teardown.
    std::vector<Channel> channels(static_cast<size_t>(options.channels));
    for (int ch = 0; ch < options.channels; ++ch) {
        Channel& c = channels[static_cast<size_t>(ch)];
        // The player is created and started before the preview, since OnFrame uses c.player as
        // soon as the first frame comes in.
        c.player = RSPlayCreatePlayInstance(RSPLAY_TYPE_LIVE);
        // A distinct number per channel, 1000 for the first and 1015 for the sixteenth; the draw
        // callback is registered with the same one.
        const RsWindow window = static_cast<RsWindow>(1000 + ch);
        RSPlaySetPlayWnd(c.player, window);
        RSPlayRegisterDrawFun_s(c.player, &OnDraw, &c, window);
        RSPlayStartPlay(c.player);
        RSNetPreviewRecord preview{};
        preview.channel = ch;
        preview.one = 1;
        preview.dataCallback = &OnFrame;
        preview.user = &c;
        c.preview = RSNetStartPreview(connection, &preview);
        // A channel without a preview does not end the run; its rates still enter the report and
        // the lowest drawn rate.
        if (c.preview == 0) {
            std::fprintf(stderr, "channel %d: no preview\n", ch + 1);
        }
    }
    // Warm up: every picture of the current second is rendered once.
    std::this_thread::sleep_for(3s);

    // Taken with the streams running but before any peer connects, so the later samples show what
    // the flood adds.
    const ProcessSample start = Sample(options.pid);
    ProcessSample peak = start;
    // The counters have run since the previews started. With 75 pictures drawn by now and 825
    // after 30 seconds, the rate is 750 / 30 = 25 per second.
    std::vector<uint64_t> drawn0;
    std::vector<uint64_t> received0;
    for (const Channel& c : channels) {
        drawn0.push_back(c.drawn.load());
        received0.push_back(c.received.load());
    }
    const auto t0 = Clock::now();
    Flood flood(options.port, options.idle, options.halfOpen);
    flood.Start();
    int maxOpen = 0;
    while (Clock::now() - t0 < std::chrono::seconds(options.seconds)) {
        std::this_thread::sleep_for(250ms);
        // Sampled about four times a second, so a spike that falls between two samples is not in
        // the peak.
        const ProcessSample s = Sample(options.pid);
        peak.threads = std::max(peak.threads, s.threads);
        peak.rssKb = std::max(peak.rssKb, s.rssKb);
        maxOpen = std::max(maxOpen, flood.Open());
    }
    // Measured, not taken from the options: the loop ends only after a whole sleep and sample, so
    // it runs somewhat over.
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    // This sample, the counters, the queue figures and the open count are all taken before the
    // flood stops, so they describe the recorder and client under load.
    const ProcessSample end = Sample(options.pid);
    std::vector<uint64_t> drawn1;
    std::vector<uint64_t> received1;
    for (const Channel& c : channels) {
        drawn1.push_back(c.drawn.load());
        received1.push_back(c.received.load());
    }
    RSNetQueueStats queue{};
    const bool haveQueue = RSNetGetQueueStats(connection, &queue) != 0;
    const int openAtEnd = flood.Open();
    flood.Stop();
    // Gives the recorder time to notice the closed connections, so that the last sample shows
    // whether threads and memory went down again.
    std::this_thread::sleep_for(2s);
    const ProcessSample after = Sample(options.pid);

    std::printf("Soak: %d channels streamed for %.1f s while %d idle and %d half-open peers kept connecting\n",
                options.channels, elapsed, options.idle, options.halfOpen);
    std::printf("Client frame rate per channel (received / drawn by the player, frames per second):\n");
    // Starts above any real rate, so the first channel replaces it.
    double minDrawn = 1e9;
    for (size_t ch = 0; ch < channels.size(); ++ch) {
        const double received = static_cast<double>(received1[ch] - received0[ch]) / elapsed;
        const double drawnRate = static_cast<double>(drawn1[ch] - drawn0[ch]) / elapsed;
        minDrawn = std::min(minDrawn, drawnRate);
        std::printf("  channel %2zu  %6.2f / %6.2f\n", ch + 1, received, drawnRate);
    }
    std::printf("  lowest drawn rate %.2f fps; connection losses %u\n", minDrawn, client.connectionLosses.load());
    if (haveQueue) {
        std::printf("Client delivery queue: dropped %llu live frames, %llu play frames, %llu download pictures, "
                    "%llu alarms, %llu status codes (%.2f MB in all); at most %.2f MB queued\n",
                    static_cast<unsigned long long>(queue.droppedLiveFrames),
                    static_cast<unsigned long long>(queue.droppedPlayFrames),
                    static_cast<unsigned long long>(queue.droppedPictures),
                    static_cast<unsigned long long>(queue.droppedAlarms),
                    static_cast<unsigned long long>(queue.droppedStatus),
                    static_cast<double>(queue.droppedBytes) / 1e6, static_cast<double>(queue.peakQueuedBytes) / 1e6);
    } else {
        std::printf("Client delivery queue: no figures (the connection is not running)\n");
    }
    std::printf("Hostile peers: %llu connections opened, at most %d open at once (%d at the end), %llu closed by the "
                "recorder, %llu refusals read, %llu connects failed\n",
                static_cast<unsigned long long>(flood.Opened()), maxOpen, openAtEnd,
                static_cast<unsigned long long>(flood.ClosedByRecorder()),
                static_cast<unsigned long long>(flood.Refusals()),
                static_cast<unsigned long long>(flood.ConnectFailures()));
    std::printf("Recorder process %d:\n", options.pid);
    PrintSample("start (before the peers)", start);
    PrintSample("peak", peak);
    PrintSample("end (peers still there)", end);
    PrintSample("2 s after the peers left", after);
    // Processor seconds used per second of the run: 60 more in 30 seconds print as 2.00 cores.
    std::printf("  processor time during the soak: %.2f cores\n", (end.cpuSeconds - start.cpuSeconds) / elapsed);

    // Taken down in the reverse order of set-up: the preview that feeds a player goes before the
    // player, the connection after all previews, and the libraries last.
    for (Channel& c : channels) {
        RSNetStopPreview(connection, &c.preview);
        RSPlayDestroyPlayInstance(c.player);
    }
    RSNetConnectionStop(&connection);
    RSPlayDeinitPlayLib();
    RSNetRelease();
    // Success means the soak ran to its end. Low rates or lost connections do not change the exit
    // code; they are only in the printed report.
    return 0;
}
