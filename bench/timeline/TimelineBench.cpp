// The playback timeline on the offscreen platform, 64 channels shown four lines at
// a time, over a month:
//  1. Building the scene for each set of four channels and each day of the month,
//     the records handed in as the timeline service hands them: dense days of
//     hundreds of mixed records (normal, motion, alarm) per channel; median, max.
//  2. The same through the real timeline service: two simulated recorders with 32
//     channels each and a month of records (one record per hour and channel, as the
//     simulator keeps them) on loopback; from setChannels to all four lines loaded.
//  3. The timeline view's full repaint at 1920 px on the densest day after each
//     step of the zoom ladder, and after each scroll step (Control + wheel notch)
//     at the middle of the ladder; median, max.
// The goal for each: well under one 200 ms playback period.
//
//   bench_timeline [records per channel on a plain day (300)] [days through the service (31)]

#include "../SimulatedRecorders.h"
#include "TestChannels.h"

#include "Conversions.h"
#include "Logging.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientImpl.h"
#include "RsClientTimelineService.h"
#include "ServerInfo.h"
#include "TimelineControl.h"
#include "TimelineScene.h"
#include "TimelineView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kChannels = 64;
constexpr int kRecorders = 2;
constexpr int kLines = 4;
constexpr int kWidth = 1920;
const char* const kLogin = "bench";
const char* const kPassword = "Tl3-bench-month";
const QDate kFirstDay(2026, 10, 1);
constexpr int kDays = 31;

using bench::WaitFor;

struct Figures {
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(double(ns) / 1e6); }
    void print(const char* what) const
    {
        if (ms.empty()) {
            std::printf("%-62s no samples\n", what);
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-62s n=%4zu  median %8.3f ms  max %8.3f ms\n", what, sorted.size(), sorted[sorted.size() / 2],
                    sorted.back());
    }
};

// A day's records of one channel: `count` records of mixed kinds spread over the
// day, deterministic per channel and day.
RecordsList denseDay(const QDateTime& dayStart, int channel, int day, int count)
{
    static const int kinds[] = {1, 1, 1, 4, 4, 128, 2, 8, 16};
    std::mt19937 random(unsigned(channel * 1000 + day));
    const int slot = 86400 / count;
    RecordsList out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int begin = i * slot + int(random() % unsigned(slot / 4 + 1));
        const int length = slot / 3 + int(random() % unsigned(slot / 2 + 1));
        RecordItem r;
        r.begin = Conversions::dateTimeToSdkTime(dayStart.addSecs(begin));
        r.end = Conversions::dateTimeToSdkTime(dayStart.addSecs(std::min(begin + length, 86399)));
        r.type = uint32_t(kinds[random() % (sizeof(kinds) / sizeof(kinds[0]))]);
        r.reserved1 = 1000 + unsigned(random() % 50000);
        out.push_back(r);
    }
    return out;
}

// Plain days carry `base` records per channel, every fifth day twice as many.
int recordsOnDay(int base, int day)
{
    return base + base * (day % 5) / 4;
}

void answerBias(TimelineScene* scene)
{
    scene->setTimeBiasQuery([](const std::string&, int& bias) {
        bias = 0;
        return true;
    });
}

// Hands a day's records of the four channels to the scene as the service does.
void loadDay(TimelineScene* scene, const QList<ChannelInfo>& lines, int firstChannel, int day, int base)
{
    scene->setChannels(lines, "bench");
    scene->setCurrentDay(kFirstDay.addDays(day), true, "bench");
    const QDateTime dayStart = scene->currentDay();
    for (int i = 0; i < lines.size(); ++i) {
        scene->channelDataAdd(lines[i].GetFullId(), dayStart,
                              denseDay(dayStart, firstChannel + i, day, recordsOnDay(base, day)));
    }
    QCoreApplication::processEvents();
}

void sceneWithHandedRecords(const QList<ChannelInfo>& channels, int base)
{
    TimelineScene scene;
    answerBias(&scene);
    Figures build;
    int most = 0;
    for (int set = 0; set < kChannels / kLines; ++set) {
        const QList<ChannelInfo> lines = channels.mid(set * kLines, kLines);
        for (int day = 0; day < kDays; ++day) {
            QElapsedTimer timer;
            timer.start();
            loadDay(&scene, lines, set * kLines, day, base);
            build.add(timer.nsecsElapsed());
            most = std::max(most, scene.recordsCount());
        }
    }
    std::printf("1. scene, records handed in: %d sets x %d days, up to %d records a day on %d lines\n",
                kChannels / kLines, kDays, most, kLines);
    build.print("   build per set and day");
}

void sceneThroughTheService(int days)
{
    qRegisterMetaType<ChannelFullId>("ChannelFullId");
    qRegisterMetaType<ChannelFullIdList>("ChannelFullIdList");
    qRegisterMetaType<std::vector<ChannelFullId>>("std::vector<ChannelFullId>");
    qRegisterMetaType<RecordsList>("RecordsList");
    // A recorder reports at most 32 channels: two of them.
    std::vector<std::unique_ptr<recsim::RecorderSimulator>> recorders;
    for (int n = 0; n < kRecorders; ++n) {
        recsim::Config config = recsim::Config::Make(kChannels / kRecorders, kLogin, kPassword);
        config.recordDays = kDays;
        recorders.emplace_back(new recsim::RecorderSimulator(config));
        if (!recorders.back()->Start()) {
            std::printf("2. through the service: a simulated recorder did not start\n");
            return;
        }
    }
    recsim::RecorderSimulator& sim = *recorders.front();
    std::unique_ptr<RsClient> client(new RsClient());
    // The channels come in batches; each is counted once.
    auto mutex = std::make_shared<std::mutex>();
    auto logged = std::make_shared<ChannelFullIdList>();
    QObject::connect(client.get(), &RsClient::channelsAddedLogged, [mutex, logged](ChannelFullIdList ids) {
        std::lock_guard<std::mutex> lock(*mutex);
        for (const ChannelFullId& id : ids) {
            if (std::find(logged->begin(), logged->end(), id) == logged->end()) {
                logged->push_back(id);
            }
        }
    });
    for (const auto& recorder : recorders) {
        client->AddServer(ServerConnectionInfoEx("127.0.0.1", recorder->Port(), "", "", "Sim", kLogin, kPassword, 0,
                                                 CONNECTION_METHOD_IP));
    }
    if (!WaitFor([&] {
            std::lock_guard<std::mutex> lock(*mutex);
            return logged->size() == size_t(kChannels);
        }, 30000)) {
        std::lock_guard<std::mutex> lock(*mutex);
        std::printf("2. through the service: %d of %d channels logged in within 30 s\n", int(logged->size()), kChannels);
        return;
    }
    QList<ChannelInfo> channels;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        for (const ChannelFullId& id : *logged) {
            channels.append(client->GetChannelById(id));
        }
    }
    std::sort(channels.begin(), channels.end(), [](const ChannelInfo& a, const ChannelInfo& b) {
        return std::make_pair(a.endpoint, a.chan.index()) < std::make_pair(b.endpoint, b.chan.index());
    });

    TimelineScene scene;
    RsClient* raw = client.get();
    scene.setTimeBiasQuery(
        [raw](const std::string& endpoint, int& bias) { return raw->GetImpl()->GetServerTimeBias(endpoint, bias); });
    RsClientTimelineService* service = client->GetTimelineService().get();
    QObject::connect(&scene, SIGNAL(channelsListChanged(std::vector<ChannelFullId>)), service,
                     SLOT(SetChannels(std::vector<ChannelFullId>)), Qt::QueuedConnection);
    QObject::connect(&scene, SIGNAL(dayRequested(std::vector<ChannelFullId>, QDateTime, QString)), service,
                     SLOT(AddRecordsRequestToQueue(std::vector<ChannelFullId>, QDateTime, QString)),
                     Qt::QueuedConnection);
    QObject::connect(service, SIGNAL(timelineDataAdded(ChannelFullId, QDateTime, RecordsList)), &scene,
                     SLOT(channelDataAdd(ChannelFullId, QDateTime, RecordsList)), Qt::QueuedConnection);
    // Answers for the day asked, counted once the scene has taken them (queued after it).
    QDateTime asked;
    int answered = 0;
    QObject::connect(service, &RsClientTimelineService::timelineDataAdded, &scene,
                     [&](ChannelFullId, QDateTime day, RecordsList) { answered += day == asked ? 1 : 0; },
                     Qt::QueuedConnection);

    const QDate today = QDateTime::fromSecsSinceEpoch(sim.Now(), Qt::UTC).date();
    Figures build;
    int timeouts = 0;
    for (int set = 0; set < kChannels / kLines; ++set) {
        for (int day = days - 1; day >= 0; --day) {
            const QDate date = today.addDays(-day);
            QElapsedTimer timer;
            timer.start();
            asked = QDateTime(date, QTime(0, 0), Qt::UTC);
            answered = 0;
            scene.setChannels(channels.mid(set * kLines, kLines), "bench");
            scene.setCurrentDay(date, true, "bench");
            if (!WaitFor([&] { return answered >= kLines; }, 20000)) {
                ++timeouts;
                continue;
            }
            build.add(timer.nsecsElapsed());
        }
    }
    std::printf("2. scene through the timeline service: %d sets x %d days from two simulated recorders (%d lost)\n",
                kChannels / kLines, days, timeouts);
    build.print("   setChannels to all four lines loaded");
}

void repaintSteps(const QList<ChannelInfo>& channels, int base)
{
    TimelineViewTiming timing;
    TimelineView view(nullptr, timing);
    TimelineControl control;
    view.setControl(&control);
    QObject::connect(&view, &TimelineView::zoomExpected, &control, &TimelineControl::setZoom);
    QObject::connect(&view, &TimelineView::newZoomRangeExpected, &control, &TimelineControl::setZoomRange);
    QObject::connect(&control, &TimelineControl::zoomChanged, &view, &TimelineView::setZoom);
    answerBias(view.timelineScene());
    view.resize(kWidth, 250);
    view.show();
    // The densest day: every fifth day, from the fifth on.
    const int densest = 4;
    loadDay(view.timelineScene(), channels.mid(0, kLines), 0, densest, base);
    WaitFor([&] { return !view.zoomValues().isEmpty(); }, 5000);
    QCoreApplication::processEvents();
    const auto repaint = [&](Figures& figures) {
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        view.viewport()->repaint();
        figures.add(timer.nsecsElapsed());
    };
    Figures zoom;
    const int steps = view.zoomValues().size();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < steps; ++i) {
            view.setZoom(i);
            repaint(zoom);
        }
        for (int i = steps - 1; i >= 0; --i) {
            view.setZoom(i);
            repaint(zoom);
        }
    }
    Figures scroll;
    view.setZoom(steps / 2);
    QScrollBar* bar = view.horizontalScrollBar();
    bar->setValue(bar->minimum());
    int notches = 0;
    for (int round = 0; round < 200 && notches < 400; ++round) {
        const int delta = round % 2 == 0 ? -120 : 120;
        for (int n = 0; n < 60 && bar->value() != (delta < 0 ? bar->maximum() : bar->minimum()); ++n, ++notches) {
            const QPointF local(kWidth / 2, 40);
            QWheelEvent event(local, view.viewport()->mapToGlobal(local.toPoint()), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view.viewport(), &event);
            repaint(scroll);
        }
    }
    std::printf("3. view at %d px, densest day (%d records on %d lines), %d ladder values\n", kWidth,
                view.timelineScene()->recordsCount(), kLines, steps);
    zoom.print("   full repaint after a zoom step");
    scroll.print("   full repaint after a scroll step (middle of the ladder)");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Only warnings and errors: the scene's per-day DEBUG lines would cost more than the work measured.
    SetLogger(std::unique_ptr<Logger>(new Logger(std::string(), LOG_WARN | LOG_ERROR | LOG_FATAL, true)));
    const int base = argc > 1 ? std::max(24, std::atoi(argv[1])) : 300;
    const int days = argc > 2 ? std::max(1, std::min(kDays, std::atoi(argv[2]))) : kDays;
    QList<ChannelInfo> channels;
    for (int i = 0; i < kChannels; ++i) {
        channels.append(makeChannel("tcp://127.0.0.1:7100", "Camera " + std::to_string(i + 1)));
    }
    sceneWithHandedRecords(channels, base);
    repaintSteps(channels, base);
    sceneThroughTheService(days);
    return 0;
}
