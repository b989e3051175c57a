// The sweep of what exports ended half-way left, in an export folder of many finished
// exports (200,000 files) and a few part files: what the sweep itself takes on its
// thread, what the login waits for it, which is only the start of that thread, and
// what an export's Start holds its caller (the GUI thread) for the same folder.
// The folder is written once, in the system's temporary folder, and removed at the end.

#include "RsClientExportService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr int kFinished = 200000;
constexpr int kParts = 20;

QTemporaryDir& Folder()
{
    static QTemporaryDir* folder = [] {
        auto* dir = new QTemporaryDir;
        const std::string path = dir->path().toStdString();
        for (int i = 0; i < kFinished; ++i) {
            const std::string name = path + "/Cam " + std::to_string(i % 16) + "_" + std::to_string(i) + ".avi";
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return dir;
    }();
    return *folder;
}

// Part files of this machine whose writer is gone, made again before each sweep.
void MakeParts()
{
    const std::string path = Folder().path().toStdString();
    const std::string host = RsClientExportService::HostTag();
    for (int i = 0; i < kParts; ++i) {
        const std::string name = path + "/" +
            RsClientExportService::PartFileName("Cam_" + std::to_string(i) + ".avi", host,
                                                std::numeric_limits<int32_t>::max() - i);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Whether the sweep has taken every part file (bounded at a minute).
void WaitForSweep()
{
    for (int i = 0; i < 6000 && QDir(Folder().path()).entryList({QStringLiteral(".*.part")},
                                                              QDir::Files | QDir::Hidden).size() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void BM_SweepOnItsThread(benchmark::State& state)
{
    const std::string path = Folder().path().toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        MakeParts();
        state.ResumeTiming();
        RsClientExportService::ClearLeftovers(path);
    }
    state.counters["files"] = kFinished + kParts;
}

// The caller's part: the sweep is held until the call has returned, so what is
// timed is the call alone, whatever the folder holds.
void BM_LoginsWait(benchmark::State& state)
{
    const std::string path = Folder().path().toStdString();
    std::atomic<int> sweeps{0};
    RsClientExportService::SetLeftoversSweepGate([&](const std::string&) { ++sweeps; });
    for (auto _ : state) {
        state.PauseTiming();
        MakeParts();
        const int before = sweeps.load();
        state.ResumeTiming();
        RsClientExportService::ClearLeftoversInBackground(path);
        state.PauseTiming();
        // The next round starts once this sweep is over (bounded).
        for (int i = 0; i < 6000 && sweeps.load() == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        WaitForSweep();
        state.ResumeTiming();
    }
    RsClientExportService::SetLeftoversSweepGate(nullptr);
}

// An export's Start in the same folder, as the export tab calls it on the GUI thread:
// an empty task, so that what is timed is the Start's own work beside the folder.
void BM_ExportStartHolds(benchmark::State& state)
{
    const std::string path = Folder().path().toStdString();
    RsClientExportService service{boost::shared_ptr<RsClientInterface>()};
    for (auto _ : state) {
        state.PauseTiming();
        MakeParts();
        std::map<ChannelFullId, RecordsList> nothing;
        state.ResumeTiming();
        service.StartExport(nothing, path);
        state.PauseTiming();
        WaitForSweep();
        state.ResumeTiming();
    }
    state.counters["files"] = kFinished + kParts;
}

}  // namespace

BENCHMARK(BM_SweepOnItsThread)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoginsWait)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_ExportStartHolds)->Unit(benchmark::kMicrosecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QDir(Folder().path()).removeRecursively();
    return 0;
}
