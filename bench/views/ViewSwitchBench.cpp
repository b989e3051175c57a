// Two camera views of 6x6 tiles, each restored from its saved records (the rows
// a stored tab becomes and is read back from), 36 live channels each out of the
// 64 of four simulated recorders running in their own processes
// (quorel-recorder-sim), in one stack of a 1920x1080 window (offscreen
// platform), as the central panel holds its tabs:
//  1. Switching views: from making the other view current until every one of
//     its tiles has painted a picture it had not painted before the switch
//     (the hidden view suspends its tiles, the shown one resumes them);
//     median and worst of 10 switches.
//  2. Resident memory per live tile: the process's resident set with a shown
//     view of 36 live tiles against the same view with 36 empty tiles.
//
//   bench_views_switch [switches (10)]

#include "../SimulatedRecorders.h"

#include "CameraPanel.h"
#include "CamerasView.h"
#include "DatabaseManager.h"
#include "SkinPaths.h"
#include "UserSession.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QStackedWidget>

#include <boost/make_shared.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Spin;
using bench::WaitFor;

const char* const kLogin = "bench";
const char* const kPassword = "Vw5-switch-bench";
constexpr int kRecorders = 4;
constexpr int kChannelsPerRecorder = 16;
constexpr int kTiles = 36;
constexpr int kFps = 25;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr int kPictureTimeoutMs = 20000;

// The process's resident set in bytes.
double ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    unsigned long size = 0;
    unsigned long resident = 0;
    in >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The resident set once it has settled: the median of samples over a while.
double SettledResidentBytes(int ms)
{
    std::vector<double> samples;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        Spin(100);
        samples.push_back(ResidentBytes());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

std::vector<uint64_t> PaintedSerials(const CamerasView* view)
{
    std::vector<uint64_t> serials;
    for (int i = 0; i < kTiles; ++i) {
        serials.push_back(view->cameraAt(i)->videoWidget()->paintedSerial());
    }
    return serials;
}

// Every tile has painted a picture other than the one it showed before.
bool AllPaintedAnew(const CamerasView* view, const std::vector<uint64_t>& before)
{
    for (int i = 0; i < kTiles; ++i) {
        const uint64_t serial = view->cameraAt(i)->videoWidget()->paintedSerial();
        if (serial == 0 || serial == before[size_t(i)]) {
            return false;
        }
    }
    return true;
}

class Bench
{
public:
    bool Start()
    {
        m_channels = bench::StartRecorders(kRecorders, kChannelsPerRecorder, kFps, kLogin, kPassword, m_recorders,
                                           m_client);
        CameraPanelHost::setClient(m_client.get());
        m_stack.resize(kWindowWidth, kWindowHeight);
        m_stack.setPalette(QPalette(Qt::black));
        m_stack.show();
        return !m_channels.empty();
    }

    void Stop()
    {
        m_views.clear();
        CameraPanelHost::setClient(nullptr);
        m_client.reset();
        m_recorders.clear();
    }

    // The saved records of a 6x6 view of 36 channels: the first nine of each
    // recorder, or its last nine (the two views share two channels per recorder).
    ViewRecord SavedView(const QString& name, bool lastNine) const
    {
        ViewInfo info;
        info.uuid = QUuid::createUuid();
        info.name = name;
        info.layout = CameraLayout(6, QStringLiteral("6x6")).toViewLayoutInfo();
        int position = 0;
        for (int r = 0; r < kRecorders; ++r) {
            const int first = lastNine ? kChannelsPerRecorder - 9 : 0;
            for (int c = first; c < first + 9; ++c) {
                ViewCameraInfo camera;
                camera.position = position++;
                camera.channel = m_channels[size_t(r * kChannelsPerRecorder + c)];
                info.cameras.append(camera);
            }
        }
        return DatabaseManager::viewRecordFromInfo(info);
    }

    CamerasView* MakeView(const QString& name)
    {
        m_views.emplace_back(new CamerasView(boost::weak_ptr<CameraPanelHost>(m_host), &m_stack, Qt::WindowFlags(),
                                             CamerasView::PANEL_VIEW, false, VIEW_ROLE_LIVE, MONITOR_NONE, nullptr,
                                             CameraLayout(6, QStringLiteral("6x6")), QUuid(), name, false));
        m_stack.addWidget(m_views.back().get());
        return m_views.back().get();
    }

    bool Playing(CamerasView* view, int timeoutMs)
    {
        const std::vector<uint64_t> none(size_t(kTiles), 0);
        return WaitFor([&] { return AllPaintedAnew(view, none); }, timeoutMs);
    }

    // Resident memory of 36 live tiles against 36 empty ones, in the first view.
    bool Memory(CamerasView* view, const ViewRecord& record)
    {
        m_stack.setCurrentWidget(view);
        Spin(1000);
        const double empty = SettledResidentBytes(3000);
        view->restore(UserSession::toViewInfo(record), true);
        if (!Playing(view, kPictureTimeoutMs)) {
            std::printf("memory: not every tile of the restored view painted within %d s\n",
                        kPictureTimeoutMs / 1000);
            return false;
        }
        Spin(3000);  // every stream settled
        const double live = SettledResidentBytes(3000);
        std::printf("resident memory: %.1f MiB with 36 empty tiles shown, %.1f MiB with 36 live tiles: %.0f KiB per "
                    "live tile\n",
                    empty / 1048576.0, live / 1048576.0, (live - empty) / kTiles / 1024.0);
        std::fflush(stdout);
        return true;
    }

    void Switches(CamerasView* first, CamerasView* second, int switches)
    {
        std::vector<double> ms;
        std::string order;
        int timedOut = 0;
        for (int n = 0; n < switches; ++n) {
            CamerasView* target = n % 2 == 0 ? second : first;
            const std::vector<uint64_t> before = PaintedSerials(target);
            QElapsedTimer timer;
            timer.start();
            m_stack.setCurrentWidget(target);
            if (WaitFor([&] { return AllPaintedAnew(target, before); }, kPictureTimeoutMs)) {
                ms.push_back(timer.nsecsElapsed() / 1e6);
                char text[64];
                std::snprintf(text, sizeof text, " %s %.0f;", n % 2 == 0 ? "to second" : "to first", ms.back());
                order += text;
            } else {
                ++timedOut;
            }
            Spin(2000);  // the view plays a while before the user leaves it
        }
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            std::printf("switching views: no switch showed new pictures in every tile within %d s\n",
                        kPictureTimeoutMs / 1000);
            return;
        }
        std::printf("switching views (%zu of %d switches, %d tiles of %dx%d each): every tile shows a new picture "
                    "after median %.0f ms, worst %.0f ms%s\n",
                    ms.size(), switches, kTiles, first->cameraAt(0)->width(), first->cameraAt(0)->height(),
                    ms[ms.size() / 2], ms.back(), timedOut > 0 ? " (some switches timed out)" : "");
        std::printf("  in order (ms):%s\n", order.c_str());
        std::fflush(stdout);
    }

    void Run(int switches)
    {
        const ViewRecord savedFirst = SavedView(QStringLiteral("First"), false);
        const ViewRecord savedSecond = SavedView(QStringLiteral("Second"), true);
        CamerasView* first = MakeView(QStringLiteral("First"));
        CamerasView* second = MakeView(QStringLiteral("Second"));
        if (!Memory(first, savedFirst)) {
            return;
        }
        // The second view restored where it is shown, then left for the first,
        // as the tabs of a session come back.
        m_stack.setCurrentWidget(second);
        second->restore(UserSession::toViewInfo(savedSecond), true);
        if (!Playing(second, kPictureTimeoutMs)) {
            std::printf("not every tile of the second view painted within %d s\n", kPictureTimeoutMs / 1000);
            return;
        }
        m_stack.setCurrentWidget(first);
        Spin(2000);
        Switches(first, second, switches);
    }

private:
    std::vector<std::unique_ptr<bench::SimulatedRecorder>> m_recorders;
    std::unique_ptr<RsClient> m_client;
    boost::shared_ptr<bench::LiveOnlyHost> m_host = boost::make_shared<bench::LiveOnlyHost>();
    std::vector<ChannelInfo> m_channels;
    QStackedWidget m_stack;
    std::vector<std::unique_ptr<CamerasView>> m_views;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    const int switches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    initSkinPaths(QStringLiteral(QUOREL_BENCH_BINARY_DIR) + QStringLiteral("/gui/app"));
    int status = 0;
    {
        Bench bench;
        if (!bench.Start()) {
            std::printf("the simulated recorders could not be reached\n");
            status = 1;
        } else {
            bench.Run(switches);
        }
        bench.Stop();
    }
    return status;
}
