// Camera tiles live, the way an operator sees them: simulated recorders in
// their own processes (quorel-recorder-sim, every channel with its sub and
// mobile stream), the recorder client, the stream service, the player, and a
// logged-in user's main window (1920x1080, offscreen platform unless another is named, all its panels)
// whose camera view shows 2x2, 4x4 and 6x6 live tiles (a view holds no more);
// 8x8 are 64 tiles of the same kind in a grid window of the same size, beside it.
//  1. From assigning a channel to a tile to its first painted picture: median
//     and 95th percentile over 50 assignments.
//  2. The program's own stream choice, with the LAN setting on and off, then
//     the main stream forced on every tile: for each grid, pictures painted per
//     second, frames lost, and the client's processor time (all its threads)
//     per painted picture over a fixed wall-time window, against FFmpeg timed
//     in the same run on one core decoding the same pictures the recorder sends,
//     read at the rate the tile gets them (not flat out), with the same
//     reduction (-lowres, as the player's scaled decode) and
//     scaling them to the size the tile draws them at (aspect kept, bars
//     beside) in the painted pixel format; for 8x8 the
//     whole client against 64 bare full-size decodes of the main stream
//     (libjpeg, in this process, as the player decodes). The backgrounds filled
//     where pictures stand, per painted picture. Where the time goes:
//     by thread, and in the players' render threads.
//
//  3. The GUI thread's lateness (a 5 ms timer's) with a 4x4 view whose
//     channels send 25 pictures a second, and then 250 (a recorder that
//     misbehaves, in a process of its own).
//
//   bench_camera_tiles [seconds per grid (10)] [only grids of this many columns, or "late": only 3.]
//
// Needs the project's PostgreSQL (scripts/db.sh start): the user logs in from
// a database of the benchmark's own, made and dropped here.

#include "CameraLayout.h"
#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "FillsUnderPictures.h"
#include "MainWindow.h"
#include "PasswordHash.h"
#include "RecorderPictureSource.h"
#include "RecorderSimConfig.h"
#include "RsClient.h"
#include "RsClientStreamService.h"
#include "RsJpegDecoder.h"
#include "RsPlayHooks.h"
#include "RsServerProxy.h"
#include "SecretCipher.h"
#include "SkinPaths.h"
#include "TestDbRole.h"
#include "UiController.h"
#include "UserSession.h"
#include "VideoWidget.h"
#include "../BenchThreads.h"
#include "../SimulatedRecorders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kLogin = "bench";
const char* const kPassword = "Cb7-tile-bench";
const QString kUser = QStringLiteral("operator");
const QString kUserPassword = QStringLiteral("tile-bench-operator");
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

// Counts the paint events of every widget by kind (class and object name):
// what else is painted with each picture; and the window's paint passes.
class PaintCensus : public QObject
{
public:
    PaintCensus() { qApp->installEventFilter(this); }
    ~PaintCensus() override { qApp->removeEventFilter(this); }

    std::map<std::string, uint64_t> paints;
    uint64_t passes = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            ++passes;
        } else if (event->type() == QEvent::Paint) {
            ++paints[std::string(object->metaObject()->className()) + " " + object->objectName().toStdString()];
        }
        return false;
    }
};

// Pictures as the simulated recorders send them for a stream of this size:
// several channels, a few seconds apart.
std::vector<QByteArray> RecorderPictures(const QSize& size, int count)
{
    const recsim::Config config = recsim::Config::Make(kChannelsPerRecorder, kLogin, kPassword);
    const int64_t now = static_cast<int64_t>(::time(nullptr));
    std::vector<QByteArray> pictures;
    for (int n = 0; n < count; ++n) {
        const size_t channel = size_t(n) % config.channels.size();
        const std::vector<uint8_t> bytes = recsim::RecorderPictureSource::Render(
            int(channel), config.channels[channel].name, static_cast<uint16_t>(size.width()),
            static_cast<uint16_t>(size.height()), now + n, config.jpegQuality);
        pictures.emplace_back(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    return pictures;
}

// Processor seconds per full-size decode by the player's decoder (libjpeg,
// straight into the painted format) on this thread.
double BareFullDecodeSeconds(const std::vector<QByteArray>& pictures)
{
    rsplay::RsJpegDecoder decoder;
    QImage picture;
    const int rounds = 400;
    for (int warm = 0; warm < 20; ++warm) {
        const QByteArray& jpeg = pictures[size_t(warm) % pictures.size()];
        decoder.Decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), 1, picture);
    }
    const double start = ThreadCpuSeconds();
    for (int n = 0; n < rounds; ++n) {
        const QByteArray& jpeg = pictures[size_t(n) % pictures.size()];
        if (!decoder.Decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), 1, picture)) {
            return 0;
        }
    }
    return (ThreadCpuSeconds() - start) / rounds;
}

// Runs a program to its end; its user plus system seconds, or -1.
double ChildSeconds(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// FFmpeg on one processor: the recorder's pictures as an MJPEG stream read at
// the rate the tile is sent them (as a player paced by the pictures' times
// takes them, not flat out: a paced decoder wakes for each picture with cold
// caches, as the client's threads do), decoded at 1/2^lowres of their size and
// scaled to the size the tile draws them at in the painted pixel format
// (BGRA). `scaler` is swscale's method: "neighbor" as the tiles paint (an
// unsmoothed scaled copy), "fast_bilinear" FFmpeg's cheapest. The processor
// time per picture is the difference between two runs of different lengths,
// which leaves FFmpeg's start-up out.
struct FfmpegCost {
    double seconds = 0;  // per picture; 0 when FFmpeg could not be run
    std::string command;
};

FfmpegCost FfmpegSeconds(const QString& path, int perLoop, int fps, int lowres, const QSize& drawn,
                         const char* scaler)
{
    FfmpegCost cost;
    // The last processor this process may run on.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cpu = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int n = 0; n < CPU_SETSIZE; ++n) {
            if (CPU_ISSET(n, &allowed)) {
                cpu = n;
            }
        }
    }
    const std::string filter = "scale=" + std::to_string(drawn.width()) + ":" + std::to_string(drawn.height()) +
                               ":flags=" + scaler + ",format=bgra";
    // The looped stream's times repeat: passed through, not fixed up.
    const auto run = [&](int loops) {
        return ChildSeconds({"taskset", "-c", std::to_string(cpu), "ffmpeg", "-nostdin", "-hide_banner", "-loglevel",
                             "fatal", "-threads", "1", "-lowres", std::to_string(lowres), "-f", "mjpeg", "-framerate",
                             std::to_string(fps), "-re", "-stream_loop", std::to_string(loops), "-i",
                             path.toStdString(), "-filter_threads", "1", "-vf", filter, "-fps_mode", "passthrough",
                             "-f", "null", "-"});
    };
    // The longer run about six seconds longer, whatever the rate.
    const int shortLoops = 0;
    const int longLoops = shortLoops + std::max(2, (6 * fps + perLoop - 1) / perLoop);
    double shortRun = 1e9;
    double longRun = 1e9;
    // The least of two: other processes only ever add to a run's time.
    for (int n = 0; n < 2; ++n) {
        const double s = run(shortLoops);
        const double l = run(longLoops);
        if (s < 0 || l < 0) {
            return cost;
        }
        shortRun = std::min(shortRun, s);
        longRun = std::min(longRun, l);
    }
    cost.seconds = std::max(0.0, (longRun - shortRun) / double((longLoops - shortLoops) * perLoop));
    cost.command = "taskset -c " + std::to_string(cpu) + " ffmpeg -threads 1 -lowres " + std::to_string(lowres) +
                   " -f mjpeg -framerate " + std::to_string(fps) + " -re -stream_loop N -i <" +
                   std::to_string(perLoop) + " recorder pictures> -filter_threads 1 -vf " + filter +
                   " -fps_mode passthrough -f null -";
    return cost;
}

// Both FFmpeg pipelines for the pictures of a stream.
void FfmpegPeers(const QSize& full, int fps, int lowres, const QSize& drawn, FfmpegCost& matched,
                 FfmpegCost& cheapest)
{
    const std::vector<QByteArray> pictures = RecorderPictures(full, 16);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/pictures.mjpeg");
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        return;
    }
    for (const QByteArray& jpeg : pictures) {
        file.write(jpeg);
    }
    file.close();
    matched = FfmpegSeconds(path, int(pictures.size()), fps, lowres, drawn, "neighbor");
    cheapest = FfmpegSeconds(path, int(pictures.size()), fps, lowres, drawn, "fast_bilinear");
}

// The frame rate of a stream, known by its picture size (the simulated
// recorder's defaults).
int StreamFps(const QSize& size, const char*& name)
{
    const recsim::Channel defaults;
    static const char* const names[] = {"main", "sub", "mobile"};
    for (int s = 0; s < 3; ++s) {
        if (size == QSize(defaults.streams[s].width, defaults.streams[s].height)) {
            name = names[s];
            return s == recsim::STREAM_INDEX_MAIN ? kFps : defaults.streams[s].fps;
        }
    }
    name = "?";
    return kFps;
}

// A camera view holds at most 36 tiles (6x6). 64 cameras at once are tiles
// of the same kind in an 8x8 grid of the same window, telling the stream
// choice they stand in a layout of 64 cells.
class GridTile : public CameraPanel
{
public:
    GridTile(QWidget* parent, boost::weak_ptr<CameraPanelHost> host, int cells)
        : CameraPanel(parent, nullptr, host, true)
        , m_cells(cells)
    {
    }
    int layoutCellsCount() const override { return m_cells; }

private:
    int m_cells;
};

struct Row {
    int columns = 0;
    bool lan = true;
    bool forcedMain = false;
};

class Bench
{
public:
    bool Start()
    {
        m_channels = bench::StartRecorders(kRecorders, kChannelsPerRecorder, kFps, kLogin, kPassword, m_recorders,
                                           m_client, {QStringLiteral("--mobile")});
        if (m_channels.empty()) {
            std::printf("the simulated recorders could not be reached\n");
            return false;
        }
        CameraPanelHost::setClient(m_client.get());
        m_controller = boost::make_shared<UiController>(ConfigSettings());
        // The window the operator sees, with all its panels round the tiles.
        m_window.reset(new MainWindow(m_controller));
        m_controller->setMainWindow(m_window.get());
        m_window->resize(kWindowWidth, kWindowHeight);
        m_window->show();
        if (!m_controller->login(kUser, false, kUserPassword)) {
            std::printf("the user could not log in\n");
            return false;
        }
        // The program hands the user's picture settings to its own client's
        // stream service; the benchmark's client gets them here: pictures keep
        // their proportions, as the operator's do (the setting's default).
        if (const boost::shared_ptr<UserSession> session = m_controller->userSession()) {
            CameraPanelHost::streamService()->SetAspectRatioMode(
                session->setting(QStringLiteral("vs_aspect_ratio_1x1")).toBool());
        }
        m_panel = m_window->centralPanel();
        if (m_panel->currentCamerasView() == nullptr) {
            m_panel->addCamerasView();
        }
        m_mainPictures = RecorderPictures(QSize(704, 576), 16);
        return m_panel->currentCamerasView() != nullptr;
    }

    void Stop()
    {
        m_panel = nullptr;
        if (m_controller) {
            m_controller->setMainWindow(nullptr);
        }
        m_window.reset();
        m_controller.reset();
        CameraPanelHost::setClient(nullptr);
        m_client.reset();
        m_recorders.clear();
    }

    void AssignToFirstPicture(int assignments)
    {
        QWidget window;
        window.resize(kWindowWidth, kWindowHeight);
        window.show();
        const auto host = boost::make_shared<bench::LiveOnlyHost>();
        std::vector<double> ms;
        for (int n = 0; n < assignments; ++n) {
            auto* tile = new CameraPanel(&window, nullptr, boost::weak_ptr<CameraPanelHost>(host), true);
            tile->setGeometry(QRect(0, 0, kWindowWidth / 4, kWindowHeight / 4));
            tile->show();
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

    void Measure(const Row& row, int seconds)
    {
        const int count = row.columns * row.columns;
        CameraPanelHost::streamService()->SetStreamingMode(row.lan ? 1 : 2);
        const bool inView = count <= CamerasView::kMaxTiles;
        std::vector<CameraPanel*> tiles;
        std::vector<std::unique_ptr<PaintCounter>> counters;
        std::unique_ptr<QWidget> grid;
        if (inView) {
            tiles = PlaceInView(row.columns, m_channels);
            if (tiles.empty()) {
                return;
            }
        } else {
            m_window->hide();
            grid.reset(new QWidget);
            grid->resize(kWindowWidth, kWindowHeight);
            grid->setPalette(QPalette(Qt::black));
            grid->show();
            for (int n = 0; n < count; ++n) {
                const int c = n % row.columns;
                const int r = n / row.columns;
                auto* tile = new GridTile(grid.get(), boost::weak_ptr<CameraPanelHost>(m_host), count);
                tile->setGeometry(QRect(c * kWindowWidth / row.columns, r * kWindowHeight / row.columns,
                                        (c + 1) * kWindowWidth / row.columns - c * kWindowWidth / row.columns,
                                        (r + 1) * kWindowHeight / row.columns - r * kWindowHeight / row.columns));
                tile->show();
                tile->assignChannel(m_channels[size_t(n)], 0, false);
                tiles.push_back(tile);
            }
        }
        for (CameraPanel* tile : tiles) {
            counters.emplace_back(new PaintCounter(tile->videoWidget()));
        }
        if (row.forcedMain) {
            for (CameraPanel* tile : tiles) {
                tile->setStreamType(STREAM_MAIN, std::string());
            }
        }
        const bool playing = bench::WaitFor(
            [&] {
                return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) {
                    return t->isPlaying() && t->videoWidget()->paintedSerial() != 0;
                });
            },
            30000);
        bench::Spin(2000);  // every stream settled on its stream type
        const auto serials = [&] {
            uint64_t sum = 0;
            for (CameraPanel* tile : tiles) {
                rsplay::Surface surface;
                if (rsplay::GetWindowSurface(tile->videoWidget()->windowId(), surface)) {
                    sum += surface.serial;
                }
            }
            return sum;
        };
        const auto paints = [&] {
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
        std::unique_ptr<PaintCensus> census(new PaintCensus);
        std::unique_ptr<FillsUnderPictures> fills(new FillsUnderPictures(inView ? m_window.get() : grid.get()));
        QElapsedTimer timer;
        timer.start();
        bench::Spin(seconds * 1000);
        const double elapsed = timer.nsecsElapsed() / 1e9;
        const double cpu = ProcessSeconds() - cpuBefore;
        const std::map<std::string, uint64_t> widgetPaints = census->paints;
        const uint64_t passes = census->passes;
        census.reset();
        const uint64_t filled = fills->fills;
        std::string fillers;
        for (const auto& entry : fills->byWidget) {
            fillers += " " + entry.first + " " + std::to_string(entry.second) + ";";
        }
        fills.reset();
        const std::map<std::string, double> threadsAfter = SecondsByThreadName();
        const rsplay::RenderStats renderAfter = rsplay::GetRenderStats();
        const uint64_t drawnByPlayer = serials() - serialsBefore;
        const uint64_t painted = paints() - paintsBefore;

        rsplay::Surface sample;
        rsplay::GetWindowSurface(tiles[0]->videoWidget()->windowId(), sample);
        const QSize full = sample.shownSize;
        const QSize decoded = sample.picture.size();
        const QSize tileSize = tiles[0]->videoWidget()->size();
        // The picture as the tile draws it: its aspect kept, bars beside it.
        const QSize drawnSize = sample.drawn.size();
        counters.clear();
        if (inView) {
            m_panel->clearCamerasView(m_panel->currentIndex());
        } else {
            for (CameraPanel* tile : tiles) {
                tile->removeChannel();
            }
            grid.reset();
            m_window->show();
        }
        bench::Spin(1000);

        // The peers, timed once the tiles are gone (beside them, the machine's
        // load would slow them and flatter the client).
        const char* stream = "?";
        const int fps = StreamFps(full, stream);
        const int factor = decoded.width() > 0 ? std::max(1, full.width() / decoded.width()) : 1;
        const int lowres = factor >= 8 ? 3 : factor >= 4 ? 2 : factor >= 2 ? 1 : 0;
        FfmpegCost ffmpeg;
        FfmpegCost cheapest;
        if (!full.isEmpty()) {
            FfmpegPeers(full, fps, lowres, drawnSize, ffmpeg, cheapest);
        }
        const double perPicture = painted > 0 ? cpu / painted : 0;
        const double expected = double(count) * fps * elapsed;
        std::printf("%dx%d%s, LAN %s%s: %s stream %dx%d, decoded at %dx%d, tile %dx%d drawn at %dx%d%s, %.1f s, "
                    "load %s\n",
                    row.columns, row.columns, inView ? "" : " (64 tiles beside the view, which holds 36)",
                    row.lan ? "on" : "off", row.forcedMain ? ", main stream forced" : "",
                    stream, full.width(), full.height(), decoded.width(), decoded.height(), tileSize.width(),
                    tileSize.height(), drawnSize.width(), drawnSize.height(), playing ? "" : " (NOT ALL PLAYING)",
                    elapsed, LoadAverage().c_str());
        std::printf("  painted %.0f pictures/s (%.1f per tile of %d), frames lost %.1f%%\n", painted / elapsed,
                    painted / elapsed / count, fps, 100 * std::max(0.0, expected - painted) / expected);
        std::printf("  client CPU %.0f%% of one core, %.3f ms per painted picture; FFmpeg -lowres %d paced at %d/s "
                    "scaled to the picture as drawn %.3f ms: %.2fx (goal <= 1.00x); with its cheapest scaler "
                    "%.3f ms: %.2fx\n",
                    100 * cpu / elapsed, 1e3 * perPicture, lowres, fps, 1e3 * ffmpeg.seconds,
                    ffmpeg.seconds > 0 ? perPicture / ffmpeg.seconds : 0, 1e3 * cheapest.seconds,
                    cheapest.seconds > 0 ? perPicture / cheapest.seconds : 0);
        if (m_firstFfmpeg && !ffmpeg.command.empty()) {
            std::printf("  FFmpeg as run: %s\n", ffmpeg.command.c_str());
            m_firstFfmpeg = false;
        }
        if (count == 64) {
            const double bare = BareFullDecodeSeconds(m_mainPictures);
            const double bareLoad = double(count) * kFps * bare;
            std::printf("  whole client %.3f s/s against 64 bare full-size 704x576 main-stream decodes at %d fps "
                        "(%.3f ms each) %.3f s/s: %.2fx (goal <= 0.50x)\n",
                        cpu / elapsed, kFps, 1e3 * bare, bareLoad, bareLoad > 0 ? (cpu / elapsed) / bareLoad : 0);
        }
        std::vector<std::pair<uint64_t, std::string>> byKind;
        for (const auto& entry : widgetPaints) {
            byKind.emplace_back(entry.second, entry.first);
        }
        std::sort(byKind.rbegin(), byKind.rend());
        std::printf("  paint passes of the window per painted picture %.2f; widgets painted per painted picture:",
                    painted > 0 ? double(passes) / painted : 0);
        for (size_t n = 0; n < byKind.size() && n < 8; ++n) {
            std::printf(" %s %.2f;", byKind[n].second.c_str(), painted > 0 ? double(byKind[n].first) / painted : 0);
        }
        std::printf("\n");
        std::printf("  background fills where pictures stand, per painted picture %.2f (goal 0)%s\n",
                    painted > 0 ? double(filled) / painted : 0, fillers.c_str());
        PrintWhereTimeGoes(threadsBefore, threadsAfter, renderBefore, renderAfter, drawnByPlayer, painted, elapsed,
                           cpu, ffmpeg.seconds);
        std::fflush(stdout);
    }

    // The GUI thread's lateness with a 4x4 view of live tiles, each channel
    // sending 25 pictures a second, and then 250 (a recorder that misbehaves):
    // how late a 5 ms timer fires, as the operator feels it in every click.
    void Lateness(int seconds)
    {
        if (m_floodChannels.empty() && !StartFloodRecorder()) {
            std::printf("the flooding recorder could not be reached\n");
            return;
        }
        CameraPanelHost::streamService()->SetStreamingMode(1);
        for (const int rate : {kFps, kFloodRate}) {
            const std::vector<CameraPanel*> tiles = PlaceInView(4, rate == kFps ? m_channels : m_floodChannels);
            if (tiles.empty()) {
                return;
            }
            const bool playing = bench::WaitFor(
                [&] {
                    return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) {
                        return t->isPlaying() && t->videoWidget()->paintedSerial() != 0;
                    });
                },
                30000);
            bench::Spin(2000);
            std::vector<std::unique_ptr<PaintCounter>> counters;
            for (CameraPanel* tile : tiles) {
                counters.emplace_back(new PaintCounter(tile->videoWidget()));
            }
            uint64_t drawnBefore = 0;
            for (CameraPanel* tile : tiles) {
                rsplay::Surface surface;
                if (rsplay::GetWindowSurface(tile->videoWidget()->windowId(), surface)) {
                    drawnBefore += surface.serial;
                }
            }
            // A 5 ms timer started anew each time it fires: how much later than
            // due each firing came.
            std::vector<double> lateMs;
            QElapsedTimer since;
            QTimer probe;
            probe.setSingleShot(true);
            probe.setTimerType(Qt::PreciseTimer);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                lateMs.push_back(std::max(0.0, since.nsecsElapsed() / 1e6 - 5.0));
                since.start();
                probe.start(5);
            });
            since.start();
            probe.start(5);
            QElapsedTimer timer;
            timer.start();
            bench::Spin(seconds * 1000);
            probe.stop();
            const double elapsed = timer.nsecsElapsed() / 1e9;
            uint64_t drawn = 0;
            for (CameraPanel* tile : tiles) {
                rsplay::Surface surface;
                if (rsplay::GetWindowSurface(tile->videoWidget()->windowId(), surface)) {
                    drawn += surface.serial;
                }
            }
            drawn -= drawnBefore;
            uint64_t painted = 0;
            for (const auto& counter : counters) {
                painted += counter->painted;
            }
            counters.clear();
            std::sort(lateMs.begin(), lateMs.end());
            const auto at = [&](double share) {
                return lateMs.empty() ? 0.0 : lateMs[std::min(lateMs.size() - 1, size_t(share * lateMs.size()))];
            };
            std::printf("4x4, %d pictures a second per channel%s, %.1f s, load %s: drawn by the player %.0f/s, "
                        "painted %.0f/s; the GUI thread's 5 ms timer late: worst %.1f ms, 99th percentile %.1f ms, "
                        "median %.2f ms (%zu firings)\n",
                        rate, playing ? "" : " (NOT ALL PLAYING)", elapsed, LoadAverage().c_str(), drawn / elapsed,
                        painted / elapsed, lateMs.empty() ? 0.0 : lateMs.back(), at(0.99), at(0.5), lateMs.size());
            std::fflush(stdout);
            m_panel->clearCamerasView(m_panel->currentIndex());
            bench::Spin(1000);
        }
    }

private:
    static constexpr int kFloodRate = 250;

    // The first columns x columns channels in the view's grid of that many
    // columns; none when one cannot be placed.
    std::vector<CameraPanel*> PlaceInView(int columns, const std::vector<ChannelInfo>& channels)
    {
        m_panel->changeViewCamerasLayout(CameraLayout(columns, QStringLiteral("%1x%1").arg(columns)), QUuid());
        CamerasView* view = m_panel->currentCamerasView();
        std::vector<CameraPanel*> tiles;
        for (int n = 0; n < columns * columns; ++n) {
            int index = -1;
            CameraPanel* tile = view->addCamera(channels[size_t(n)], &index, false);
            if (tile == nullptr) {
                std::printf("%dx%d: channel %d could not be placed\n", columns, columns, n + 1);
                m_panel->clearCamerasView(m_panel->currentIndex());
                return {};
            }
            tiles.push_back(tile);
        }
        return tiles;
    }

    // One more recorder, whose channels send 250 pictures a second whatever
    // their frame rate says.
    bool StartFloodRecorder()
    {
        m_recorders.emplace_back(new bench::SimulatedRecorder);
        bench::SimulatedRecorder& flood = *m_recorders.back();
        if (!flood.Start(kLogin, kPassword, kChannelsPerRecorder, kFps,
                         {QStringLiteral("--mobile"), QStringLiteral("--send-rate"), QString::number(kFloodRate)})) {
            return false;
        }
        m_client->AddServer(ServerConnectionInfoEx("127.0.0.1", flood.Port(), "", "", "Flood", kLogin, kPassword, 0,
                                                   CONNECTION_METHOD_IP));
        return bench::WaitFor(
            [&] {
                return bench::LiveChannelsInOrder(*m_client, flood.Endpoint(), m_floodChannels) &&
                       m_floodChannels.size() == size_t(kChannelsPerRecorder);
            },
            30000);
    }

    static std::string LoadAverage()
    {
        double load[3] = {0, 0, 0};
        if (getloadavg(load, 3) != 3) {
            return "?";
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.1f/%.1f/%.1f", load[0], load[1], load[2]);
        return text;
    }

    void PrintWhereTimeGoes(const std::map<std::string, double>& threadsBefore,
                            const std::map<std::string, double>& threadsAfter,
                            const rsplay::RenderStats& renderBefore, const rsplay::RenderStats& renderAfter,
                            uint64_t drawnByPlayer, uint64_t painted, double elapsed, double cpu,
                            double ffmpegSeconds)
    {
        const auto delta = [&](const std::string& name) {
            const auto a = threadsAfter.find(name);
            const auto b = threadsBefore.find(name);
            return (a == threadsAfter.end() ? 0 : a->second) - (b == threadsBefore.end() ? 0 : b->second);
        };
        const double player = delta("rsplay-render");
        const double turnSeconds = (renderAfter.turnNs - renderBefore.turnNs) / 1e9;
        const double decodes = double(renderAfter.decodes - renderBefore.decodes);
        const double decodeSeconds = (renderAfter.decodeNs - renderBefore.decodeNs) / 1e9;
        std::printf("  render threads per picture drawn: %.2f turns, decoding %.3f ms, the rest of the turns %.3f ms, "
                    "between turns %.3f ms; GUI thread %.3f ms per painted picture\n",
                    drawnByPlayer > 0 ? double(renderAfter.turns - renderBefore.turns) / drawnByPlayer : 0,
                    decodes > 0 ? 1e3 * decodeSeconds / decodes : 0,
                    drawnByPlayer > 0 ? 1e3 * (turnSeconds - decodeSeconds) / drawnByPlayer : 0,
                    drawnByPlayer > 0 ? 1e3 * (player - turnSeconds) / drawnByPlayer : 0,
                    painted > 0 ? 1e3 * delta("GUI") / painted : 0);
        std::vector<std::pair<double, std::string>> spent;
        for (const auto& entry : threadsAfter) {
            const double d = delta(entry.first);
            if (d > 0.005 * elapsed) {
                spent.emplace_back(d, entry.first);
            }
        }
        std::sort(spent.rbegin(), spent.rend());
        std::printf("  by thread (%% of one core):");
        for (const auto& s : spent) {
            std::printf(" %s %.0f%%;", s.second.c_str(), 100 * s.first / elapsed);
        }
        std::printf("\n");
        // The client's cost per painted picture by the threads' parts, and what
        // it costs beside the GUI thread, against FFmpeg's whole pipeline.
        double connection = 0;
        for (const auto& entry : threadsAfter) {
            if (entry.first.rfind("rsnet-", 0) == 0) {
                connection += delta(entry.first);
            }
        }
        const double gui = delta("GUI");
        const double other = std::max(0.0, cpu - gui - player - connection);
        const auto ms = [&](double seconds) { return painted > 0 ? 1e3 * seconds / painted : 0; };
        std::printf("  per painted picture: GUI %.3f ms, render %.3f ms, connection %.3f ms, other %.3f ms "
                    "(whole %.3f ms); without the GUI thread %.3f ms against FFmpeg's %.3f ms: %.2fx\n",
                    ms(gui), ms(player), ms(connection), ms(other), ms(cpu), ms(cpu - gui), 1e3 * ffmpegSeconds,
                    ffmpegSeconds > 0 && painted > 0 ? (cpu - gui) / painted / ffmpegSeconds : 0);
    }

    std::vector<std::unique_ptr<bench::SimulatedRecorder>> m_recorders;
    std::unique_ptr<RsClient> m_client;
    boost::shared_ptr<UiController> m_controller;
    std::unique_ptr<MainWindow> m_window;
    CentralPanel* m_panel = nullptr;
    boost::shared_ptr<bench::LiveOnlyHost> m_host = boost::make_shared<bench::LiveOnlyHost>();
    std::vector<ChannelInfo> m_channels;
    std::vector<ChannelInfo> m_floodChannels;
    std::vector<QByteArray> m_mainPictures;
    bool m_firstFfmpeg = true;
};

// The benchmark's database: the schema and the operator's account.
bool Populate()
{
    QFile schema(QStringLiteral(QUOREL_SCHEMA_FILE));
    QSqlQuery q;
    if (!schema.open(QIODevice::ReadOnly) || !q.exec(QString::fromUtf8(schema.readAll()))) {
        return false;
    }
    int adminId = -1;
    return DatabaseManager::insertUser(
               UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("a")), QString(), 0), adminId) &&
           DatabaseManager::insertUserRights(adminId) &&
           DatabaseManager::addUser(UserRecord(kUser, UserSession::hashPassword(kUserPassword), QString(), 0), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless a platform is named (xcb under Xvfb: the window's
    // pictures then go to an X server, as the operator's do).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // "late": only the GUI thread's lateness under a flood of pictures.
    const bool onlyLateness = argc > 2 && std::string(argv[2]) == "late";
    const int onlyColumns = argc > 2 && !onlyLateness ? std::atoi(argv[2]) : 0;
    initSkinPaths(QStringLiteral(QUOREL_BENCH_BINARY_DIR) + QStringLiteral("/gui/app"));
    QTemporaryDir keys;
    SecretCipher::setKeyFile(keys.path() + QStringLiteral("/device.key"));
    const DatabaseSettings database = TestDbRole::settings(QStringLiteral("quorel_bench_tiles_%1").arg(::getpid()));
    if (!TestDbRole::dropDatabaseReporting(database.name) ||
        !TestDbRole::execReporting(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8'").arg(database.name))) {
        return 1;
    }
    int status = 0;
    if (!DatabaseManager::open(database) || !Populate()) {
        std::printf("the benchmark's database could not be made\n");
        status = 1;
    } else {
        Bench bench;
        if (!bench.Start()) {
            status = 1;
        } else {
            if (onlyLateness) {
                bench.Lateness(seconds);
            } else {
                if (onlyColumns == 0) {
                    bench.AssignToFirstPicture(50);
                }
                std::printf("\nThe program's own stream choice:\n");
                for (bool lan : {true, false}) {
                    for (int columns : {2, 4, 6, 8}) {
                        if (onlyColumns == 0 || onlyColumns == columns) {
                            bench.Measure(Row{columns, lan, false}, seconds);
                        }
                    }
                }
                std::printf("\nThe main stream forced on every tile:\n");
                for (int columns : {2, 4, 6, 8}) {
                    if (onlyColumns == 0 || onlyColumns == columns) {
                        bench.Measure(Row{columns, true, true}, seconds);
                    }
                }
                if (onlyColumns == 0) {
                    std::printf("\nA flood of pictures:\n");
                    bench.Lateness(seconds);
                }
            }
        }
        bench.Stop();
    }
    DatabaseManager::close();
    TestDbRole::dropDatabaseReporting(database.name);
    return status;
}
