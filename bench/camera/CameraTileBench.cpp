// Camera tiles live, the whole way a user sees them: simulated recorders in
// their own processes (quorel-recorder-sim), the recorder client, the stream
// service, the player and real CameraPanel tiles painting their VideoWidget in
// one 1920x1080 window (offscreen platform).
//  1. 16, 36 and 64 tiles at 25 fps for 10 s: pictures painted per second,
//     frames lost, the client's processor time per painted picture against a
//     bare decode of the same picture at the size the player decodes it,
//     measured in the same run, and the whole client against bare full-size
//     decodes of every picture; where the time goes, by thread, and in the
//     players' render threads (decoding, the rest of their turns, waking);
//     the same bare decodes timed beside the playing tiles, for the share of
//     the machine's load in a decode's time.
//  2. From assigning a channel to a tile to its first painted picture: median
//     and 95th percentile over 50 assignments.
//
//   bench_camera_tiles [seconds per run (10)] [stream type: -1 auto, 0 main, 1 sub (-1)]

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "RecorderPictureSource.h"
#include "RecorderSimConfig.h"
#include "RsClient.h"
#include "RsClientStreamService.h"
#include "RsJpegDecoder.h"
#include "RsPlayHooks.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"
#include "VideoWidget.h"
#include "../BenchThreads.h"
#include "../SimulatedRecorders.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QThread>
#include <QWidget>

#include <boost/make_shared.hpp>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kLogin = "bench";
const char* const kPassword = "Cb7-tile-bench";
constexpr int kRecorders = 4;
constexpr int kChannelsPerRecorder = 16;
constexpr int kFps = 25;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Processor seconds of this process's threads by name (numbers in names
// folded, so that a pool's threads add up); the main thread is "GUI".
std::map<std::string, double> SecondsByThreadName()
{
    std::map<std::string, double> seconds;
    const std::string main = std::to_string(getpid());
    bench::ForEachThread([&](const std::string& id, std::string name, double spent) {
        // Threads that keep the program's name are told apart from the GUI thread.
        if (id == main) {
            name = "GUI";
        }
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }),
                   name.end());
        seconds[name] += spent;
    });
    return seconds;
}

// Counts the pictures a video widget paints (a paint showing a picture it has
// not shown before).
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(VideoWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    uint64_t painted = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The serial the widget painted last is read as the next paint begins;
        // at most one picture of a run is counted late.
        if (event->type() == QEvent::Paint) {
            const uint64_t serial = m_widget->paintedSerial();
            if (serial != m_last) {
                ++painted;
                m_last = serial;
            }
        }
        return false;
    }

private:
    VideoWidget* m_widget;
    uint64_t m_last = 0;
};

struct DecodeCost {
    QSize full;
    QSize decoded;
    double scaledSeconds = 0;  // per decode at the player's size
    double fullSeconds = 0;    // per decode at full size
    // The same two through the player's own decoder (straight into the painted
    // format): what is left beside it is the cost of delivery and painting.
    double directScaledSeconds = 0;
    double directFullSeconds = 0;
};

// A bare decode of the same picture the recorders send, on this thread, as the
// player decodes it (Qt's JPEG reader, scaled decoding when smaller).
double DecodeSeconds(const QByteArray& jpeg, const QSize& target)
{
    const int rounds = 300;
    QImage picture;
    const double start = ThreadCpuSeconds();
    for (int n = 0; n < rounds; ++n) {
        QBuffer source;
        source.setData(jpeg);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source, "JPG");
        if (reader.size() != target) {
            reader.setScaledSize(target);
        }
        if (!reader.read(&picture)) {
            return 0;
        }
    }
    return (ThreadCpuSeconds() - start) / rounds;
}

double DirectDecodeSeconds(const QByteArray& jpeg, int factor)
{
    const int rounds = 300;
    rsplay::RsJpegDecoder decoder;
    QImage picture;
    const double start = ThreadCpuSeconds();
    for (int n = 0; n < rounds; ++n) {
        if (!decoder.Decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), factor,
                            picture)) {
            return 0;
        }
    }
    return (ThreadCpuSeconds() - start) / rounds;
}

DecodeCost MeasureDecode(const QSize& full, const QSize& decoded)
{
    const recsim::Config config = recsim::Config::Make(1, kLogin, kPassword);
    const std::vector<uint8_t> bytes = recsim::RecorderPictureSource::Render(
        0, config.channels[0].name, static_cast<uint16_t>(full.width()), static_cast<uint16_t>(full.height()),
        static_cast<int64_t>(::time(nullptr)), 60);
    const QByteArray jpeg(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    DecodeCost cost;
    cost.full = full;
    cost.decoded = decoded;
    DecodeSeconds(jpeg, decoded);  // warm
    cost.scaledSeconds = DecodeSeconds(jpeg, decoded);
    cost.fullSeconds = DecodeSeconds(jpeg, full);
    const int factor = decoded.width() > 0 ? std::max(1, full.width() / decoded.width()) : 1;
    cost.directScaledSeconds = DirectDecodeSeconds(jpeg, factor);
    cost.directFullSeconds = DirectDecodeSeconds(jpeg, 1);
    return cost;
}

class Bench
{
public:
    bool Start()
    {
        m_channels = bench::StartRecorders(kRecorders, kChannelsPerRecorder, kFps, kLogin, kPassword, m_recorders,
                                           m_client);
        CameraPanelHost::setClient(m_client.get());
        m_window.resize(kWindowWidth, kWindowHeight);
        m_window.setPalette(QPalette(Qt::black));
        m_window.show();
        return !m_channels.empty();
    }

    void Stop()
    {
        CameraPanelHost::setClient(nullptr);
        m_client.reset();
        m_recorders.clear();
    }

    CameraPanel* MakeTile(const QRect& geometry)
    {
        auto* tile = new CameraPanel(&m_window, nullptr, boost::weak_ptr<CameraPanelHost>(m_host), true);
        tile->setGeometry(geometry);
        tile->show();
        return tile;
    }

    void Tiles(int count, int seconds, int streamType, const char* note = "")
    {
        const int columns = static_cast<int>(std::lround(std::sqrt(count)));
        const int rows = (count + columns - 1) / columns;
        std::vector<CameraPanel*> tiles;
        std::vector<std::unique_ptr<PaintCounter>> counters;
        for (int n = 0; n < count; ++n) {
            const int c = n % columns;
            const int r = n / columns;
            const QRect cell(c * kWindowWidth / columns, r * kWindowHeight / rows,
                             (c + 1) * kWindowWidth / columns - c * kWindowWidth / columns,
                             (r + 1) * kWindowHeight / rows - r * kWindowHeight / rows);
            CameraPanel* tile = MakeTile(cell);
            tile->assignChannel(m_channels[size_t(n)], 0, false);
            counters.emplace_back(new PaintCounter(tile->videoWidget()));
            tiles.push_back(tile);
        }
        if (streamType >= 0) {
            for (CameraPanel* tile : tiles) {
                tile->setStreamType(streamType, std::string());
            }
        }
        const bool playing = bench::WaitFor(
            [&] {
                return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) {
                    return t->isPlaying() && t->videoWidget()->paintedSerial() != 0;
                });
            },
            30000);
        bench::Spin(2000);  // every stream settled
        auto serials = [&] {
            uint64_t sum = 0;
            for (CameraPanel* tile : tiles) {
                rsplay::Surface surface;
                if (rsplay::GetWindowSurface(tile->videoWidget()->windowId(), surface)) {
                    sum += surface.serial;
                }
            }
            return sum;
        };
        auto paints = [&] {
            uint64_t sum = 0;
            for (const auto& counter : counters) {
                sum += counter->painted;
            }
            return sum;
        };
        const uint64_t serialsBefore = serials();
        const uint64_t paintsBefore = paints();
        const std::map<std::string, double> threadsBefore = SecondsByThreadName();
        const rsplay::RenderStats renderBefore = rsplay::GetRenderStats();
        const double cpuBefore = ProcessSeconds();
        QElapsedTimer timer;
        timer.start();
        bench::Spin(seconds * 1000);
        const double elapsed = timer.nsecsElapsed() / 1e9;
        const double cpu = ProcessSeconds() - cpuBefore;
        const std::map<std::string, double> threadsAfter = SecondsByThreadName();
        const rsplay::RenderStats renderAfter = rsplay::GetRenderStats();
        const uint64_t drawnByPlayer = serials() - serialsBefore;
        const uint64_t painted = paints() - paintsBefore;

        rsplay::Surface sample;
        rsplay::GetWindowSurface(tiles[0]->videoWidget()->windowId(), sample);
        const QSize full = sample.shownSize;
        const QSize decoded = sample.picture.size();
        const QSize tileSize = tiles[0]->videoWidget()->size();
        // The bare decodes are timed once the tiles are gone: beside 64 playing
        // tiles they ran slower and flattered the comparison. Timed beside the
        // tiles as well, they show how much slower the machine's load alone
        // makes a decode (the simulated recorders, the client's threads).
        const DecodeCost busy = MeasureDecode(full, decoded);
        for (CameraPanel* tile : tiles) {
            tile->removeChannel();
        }
        counters.clear();
        qDeleteAll(tiles);
        tiles.clear();
        bench::Spin(1000);
        const DecodeCost cost = MeasureDecode(full, decoded);

        const double expected = double(count) * kFps * elapsed;
        const double perPicture = painted > 0 ? cpu / painted : 0;
        std::printf("%2d tiles of %dx%d%s (%s), picture %dx%d decoded at %dx%d, %.1f s:\n", count, tileSize.width(),
                    tileSize.height(), note, playing ? "all playing" : "NOT ALL PLAYING", full.width(), full.height(),
                    decoded.width(), decoded.height(), elapsed);
        std::printf("  painted %.0f pictures/s (%.1f per tile of %d), drawn by the player %.0f/s; frames lost %.0f "
                    "(%.1f%%: %.0f not drawn by the player, %llu drawn but not painted)\n",
                    painted / elapsed, painted / elapsed / count, kFps, drawnByPlayer / elapsed,
                    std::max(0.0, expected - painted), 100 * std::max(0.0, expected - painted) / expected,
                    std::max(0.0, expected - drawnByPlayer),
                    static_cast<unsigned long long>(drawnByPlayer > painted ? drawnByPlayer - painted : 0));
        std::printf("  client CPU %.0f%% of one core; %.3f ms per painted picture, bare decode at %dx%d %.3f ms: "
                    "%.2fx (goal <= 1.10x)\n",
                    100 * cpu / elapsed, 1e3 * perPicture, decoded.width(), decoded.height(),
                    1e3 * cost.scaledSeconds, cost.scaledSeconds > 0 ? perPicture / cost.scaledSeconds : 0);
        std::printf("  the player's own decode at %dx%d %.3f ms: %.2fx of it\n", decoded.width(), decoded.height(),
                    1e3 * cost.directScaledSeconds,
                    cost.directScaledSeconds > 0 ? perPicture / cost.directScaledSeconds : 0);
        std::printf("  beside the playing tiles the same bare decodes took %.3f ms (Qt's reader) and %.3f ms (the "
                    "player's decoder): %.2fx and %.2fx of the above\n",
                    1e3 * busy.scaledSeconds, 1e3 * busy.directScaledSeconds,
                    cost.scaledSeconds > 0 ? busy.scaledSeconds / cost.scaledSeconds : 0,
                    cost.directScaledSeconds > 0 ? busy.directScaledSeconds / cost.directScaledSeconds : 0);
        const double bareFull = double(count) * kFps * cost.fullSeconds;
        std::printf("  whole client %.3f s/s against %d bare full-size %dx%d decodes at %d fps %.3f s/s: %.2fx%s\n",
                    cpu / elapsed, count, full.width(), full.height(), kFps, bareFull,
                    bareFull > 0 ? (cpu / elapsed) / bareFull : 0, count == 64 ? " (goal < 0.6x)" : "");
        const double directFull = double(count) * kFps * cost.directFullSeconds;
        std::printf("  whole client against as many full-size decodes by the player's decoder %.3f s/s: %.2fx\n",
                    directFull, directFull > 0 ? (cpu / elapsed) / directFull : 0);
        std::vector<std::pair<double, std::string>> spent;
        for (const auto& entry : threadsAfter) {
            const auto before = threadsBefore.find(entry.first);
            const double delta = entry.second - (before == threadsBefore.end() ? 0 : before->second);
            if (delta > 0.005 * elapsed) {
                spent.emplace_back(delta, entry.first);
            }
        }
        std::sort(spent.rbegin(), spent.rend());
        // The players' render threads decode and draw; the GUI thread paints.
        const auto delta = [&](const std::string& name) {
            const auto a = threadsAfter.find(name);
            const auto b = threadsBefore.find(name);
            return (a == threadsAfter.end() ? 0 : a->second) - (b == threadsBefore.end() ? 0 : b->second);
        };
        const double player = delta(m_playerThreads);
        const double gui = delta("GUI");
        std::printf("  player threads %.3f ms per picture drawn (%.2fx the bare decode), GUI thread %.3f ms per "
                    "painted picture, the rest %.3f ms\n",
                    drawnByPlayer > 0 ? 1e3 * player / drawnByPlayer : 0,
                    drawnByPlayer > 0 && cost.scaledSeconds > 0 ? player / drawnByPlayer / cost.scaledSeconds : 0,
                    painted > 0 ? 1e3 * gui / painted : 0, painted > 0 ? 1e3 * (cpu - player - gui) / painted : 0);
        const double turns = double(renderAfter.turns - renderBefore.turns);
        const double turnSeconds = (renderAfter.turnNs - renderBefore.turnNs) / 1e9;
        const double decodes = double(renderAfter.decodes - renderBefore.decodes);
        const double decodeSeconds = (renderAfter.decodeNs - renderBefore.decodeNs) / 1e9;
        std::printf("  %d render threads, per picture drawn: %.2f turns, decoding %.3f ms (%.2fx the player's own "
                    "decode in a loop), the rest of the turns %.3f ms, between turns (waking, waiting) %.3f ms\n",
                    renderAfter.threads, drawnByPlayer > 0 ? turns / drawnByPlayer : 0,
                    decodes > 0 ? 1e3 * decodeSeconds / decodes : 0,
                    decodes > 0 && cost.directScaledSeconds > 0 ? decodeSeconds / decodes / cost.directScaledSeconds : 0,
                    drawnByPlayer > 0 ? 1e3 * (turnSeconds - decodeSeconds) / drawnByPlayer : 0,
                    drawnByPlayer > 0 ? 1e3 * (player - turnSeconds) / drawnByPlayer : 0);
        std::printf("  by thread (%% of one core):");
        for (const auto& s : spent) {
            std::printf(" %s %.0f%%;", s.second.c_str(), 100 * s.first / elapsed);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    void AssignToFirstPicture(int assignments)
    {
        std::vector<double> ms;
        for (int n = 0; n < assignments; ++n) {
            CameraPanel* tile = MakeTile(QRect(0, 0, kWindowWidth / 4, kWindowHeight / 4));
            bench::Spin(50);
            QElapsedTimer timer;
            timer.start();
            tile->assignChannel(m_channels[size_t(n) % m_channels.size()], 0, false);
            if (bench::WaitFor([tile] { return tile->videoWidget()->paintedSerial() != 0; }, 10000)) {
                ms.push_back(timer.nsecsElapsed() / 1e6);
            }
            tile->removeChannel();
            delete tile;
            bench::Spin(100);
        }
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            std::printf("assignment to first painted picture: none within 10 s in %d assignments\n", assignments);
            return;
        }
        std::printf("assignment to first painted picture (%zu of %d, tile %dx%d): median %.1f ms, 95th percentile "
                    "%.1f ms (goal: median <= 150 ms)\n",
                    ms.size(), assignments, kWindowWidth / 4, kWindowHeight / 4, ms[ms.size() / 2],
                    ms[std::min(ms.size() - 1, (ms.size() * 95) / 100)]);
        std::fflush(stdout);
    }

private:
    std::vector<std::unique_ptr<bench::SimulatedRecorder>> m_recorders;
    std::unique_ptr<RsClient> m_client;
    boost::shared_ptr<bench::LiveOnlyHost> m_host = boost::make_shared<bench::LiveOnlyHost>();
    std::vector<ChannelInfo> m_channels;
    QWidget m_window;
    // The players' render threads (a pool shared by all players).
    std::string m_playerThreads = "rsplay-render";
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int streamType = argc > 2 ? std::atoi(argv[2]) : -1;
    initSkinPaths(QStringLiteral(QUOREL_BENCH_BINARY_DIR) + QStringLiteral("/gui/app"));
    int status = 0;
    {
        Bench bench;
        if (!bench.Start()) {
            std::printf("the simulated recorders could not be reached\n");
            status = 1;
        } else {
            bench.AssignToFirstPicture(50);
            for (int count : {16, 36, 64}) {
                bench.Tiles(count, seconds, streamType);
            }
            // The user's choice to keep the pictures' proportions: smaller drawn areas.
            CameraPanelHost::streamService()->SetAspectRatioMode(true);
            bench.Tiles(64, seconds, streamType, ", proportions kept");
        }
        bench.Stop();
    }
    return status;
}
