// One simulated recorder of sixteen channels raising motion alarms on all of
// them, 10,000 a second (on and off by turns), at the one recorder client of
// the process, while the thread that takes the client's reports (the GUI
// thread in the program, this program's main thread here) is busy for the
// whole flood. Prints the growth of the process's memory (peak resident set
// over the resident set before the flood), the reports that were waiting for
// the busy thread, and the bytes the flood wrote to an INFO log.
//
//   bench_alarm_flood [seconds of flood, default 8] [alarms a second, default 10000]

#include "Logging.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientImpl.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

const int kChannels = 16;
const char* const kLogin = "bench";
const char* const kPassword = "Bench-alarm-pass";

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return -1;
}

// Sets the peak resident set back to the current one.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Takes what waits for this thread, and what that brings, until nothing more comes.
void TakeWaiting(const long long& taken)
{
    for (long long last = -1; last != taken;) {
        last = taken;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const int rate = argc > 2 ? std::max(100, std::atoi(argv[2])) : 10000;

    QTemporaryDir dir;
    const std::string logPath = dir.path().toStdString() + "/client.log";
    SetLogger(std::make_unique<Logger>(logPath, LOG_INFO | LOG_WARN | LOG_ERROR | LOG_FATAL, false));

    recsim::RecorderSimulator sim(recsim::Config::Make(kChannels, kLogin, kPassword));
    sim.SetLogSink([](const std::string&) {});
    if (!sim.Start()) {
        std::fprintf(stderr, "the simulated recorder did not start\n");
        return 1;
    }
    std::unique_ptr<RsClient> client(new RsClient());
    std::atomic<bool> logged{false};
    {
        QEventLoop loop;
        QObject::connect(client.get(), &RsClient::channelsAddedLogged, &loop, [&](ChannelFullIdList) {
            logged = true;
            loop.quit();
        }, Qt::QueuedConnection);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Bench", kLogin, kPassword, 0,
                                                 CONNECTION_METHOD_IP));
        loop.exec();
    }
    if (!logged) {
        std::fprintf(stderr, "no login\n");
        return 1;
    }

    // The GUI's receivers take the reports on this thread, queued.
    QObject receiver;
    long long taken = 0;
    QObject::connect(client.get(), &RsClient::channelUpdated, &receiver, [&](ChannelFullId) { ++taken; },
                     Qt::QueuedConnection);
    QObject::connect(client.get(), &RsClient::channelAlarm, &receiver, [&](ChannelFullId, AlarmType) { ++taken; },
                     Qt::QueuedConnection);
    TakeWaiting(taken);
    taken = 0;

    const long logBefore = static_cast<long>(QFileInfo(QString::fromStdString(logPath)).size());
    const long rssBefore = StatusKb("VmRSS");
    ResetPeak();

    // The flood, paced in steps of a hundredth of a second; this thread sleeps meanwhile.
    const auto start = std::chrono::steady_clock::now();
    std::thread flood([&] {
        const int perStep = std::max(1, rate / 100);
        auto next = start;
        bool on = true;
        for (int step = 0; step < seconds * 100; ++step) {
            for (int n = 0; n < perStep; ++n) {
                sim.RaiseAlarm(RSNetAlarmMotion, 0xFFFFu, on);
                on = !on;
            }
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });
    flood.join();
    // What the library still holds is handed over before the busy thread wakes.
    const boost::shared_ptr<RsClientSession> session = client->GetImpl()->GetSession(sim.Endpoint());
    RSNetQueueStats stats{};
    for (int n = 0; n < 3000; ++n) {
        RSNetGetQueueStats(session->GetConnection(), &stats);
        if (stats.queuedEvents == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double floodSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = StatusKb("VmHWM");
    const long logAfter = static_cast<long>(QFileInfo(QString::fromStdString(logPath)).size());

    // The busy thread is free again: what was waiting for it.
    TakeWaiting(taken);

    std::printf("alarm flood: %d s at %d alarms/s on %d channels (%.1f s with the hand-over)\n", seconds, rate,
                kChannels, floodSeconds);
    std::printf("  alarms dropped by the library's queue: %llu\n", static_cast<unsigned long long>(stats.droppedAlarms));
    std::printf("  resident set before: %.1f MB, peak during the flood: %.1f MB, growth: %.1f MB\n",
                rssBefore / 1024.0, peak / 1024.0, (peak - rssBefore) / 1024.0);
    std::printf("  reports waiting for the busy thread: %lld\n", taken);
    std::printf("  log written during the flood: %.2f MB\n", (logAfter - logBefore) / 1048576.0);
    std::fflush(stdout);
    client.reset();
    SetLogger(nullptr);
    return 0;
}
