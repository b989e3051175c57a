// An export into a folder slower than the link, through the recorder network
// library's calls: a download of an hour's record of one channel from a
// simulated recorder in this process, its file's writes paced to the folder's
// rate (a USB stick, a share), while the same recorder's four live pictures
// play and a day's records of its channels are asked for twice a second.
//
// Printed for each rate, over the paced stretch: the day-record queries' answer
// times (the most, the median) and failures; the live pictures' rate as a share
// of the recorder's and their lateness behind the recorder's clock (the median,
// the most); the download's bytes written; then, the pace lifted, whether the
// file holds every picture of the record; and the process's peak memory and the
// library's most queued bytes.

#include "RSNet.h"
#include "RecorderRecordDatabase.h"
#include "RecorderSimulator.h"
#include "RsFrameFormat.h"

#include "../BenchRecorderLogin.h"
#include "PacedWriteGate.h"
#include "RsNetDateTime.h"
#include "SlowFolderFigures.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 4;

struct Live {
    recsim::RecorderSimulator* sim = nullptr;
    std::mutex mutex;
    bool measuring = false;
    uint64_t frames = 0;
    std::vector<double> lateness;  // seconds behind the recorder's clock
};

int64_t OnFrame(const uint8_t* frame, uint32_t length, void* user)
{
    auto* live = static_cast<Live*>(user);
    rsframe::FrameHeader h;
    if (!rsframe::ReadHeader(frame, length, h) || h.kind == rsframe::kKindAudio) {
        return 0;
    }
    const double late = double(live->sim->NowUs() - int64_t(h.timeUs)) / 1e6;
    std::lock_guard<std::mutex> lock(live->mutex);
    if (live->measuring) {
        ++live->frames;
        live->lateness.push_back(late);
    }
    return 0;
}

struct Download {
    std::mutex mutex;
    uint32_t end = 0;  // the last code of an end, 0 while it runs
};
void OnDownload(uint32_t code, int32_t, void* user)
{
    auto* d = static_cast<Download*>(user);
    if (code != RSNetMsgDownloadProgress && code != RSNetMsgDownloadRecordComplete) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->end = code;
    }
}

void OnRecord(const void*, void* user) { ++*static_cast<int*>(user); }

using rsnettest::SdkTime;
using slowfolder::PeakRssMiB;
using slowfolder::Percentile;

void BM_ExportIntoASlowFolder(benchmark::State& state)
{
    const uint64_t folderRate = uint64_t(state.range(0));
    const auto paced = std::chrono::seconds(state.range(1));
    recsim::Config config = recsim::Config::Make(kChannels, "bench", "bench");
    recsim::RecorderSimulator sim(config);
    if (!sim.Start() || RSNetInit() == 0) {
        state.SkipWithError("cannot start");
        return;
    }
    RSNetConnHandle connection = bench::StartRecorderConnection(sim.Port(), std::chrono::seconds(20));

    // The recorder's four tiles, on their sub streams.
    Live live;
    live.sim = &sim;
    std::vector<RSNetPreviewHandle> previews;
    for (int ch = 0; ch < kChannels; ++ch) {
        RSNetPreviewRecord preview{};
        preview.channel = ch;
        preview.streamType = 1;
        preview.one = 1;
        preview.dataCallback = &OnFrame;
        preview.user = &live;
        previews.push_back(RSNetStartPreview(connection, &preview));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(sim.Now()) - 86400;
    const auto spans = sim.Records().RecordsOfDay(0, yesterday, sim.Now());
    const recsim::RecordSpan span = spans.empty() ? recsim::RecordSpan{} : spans.front();
    RSNetRecordItem item{};
    item.begin = SdkTime(span.begin);
    item.end = SdkTime(span.end);
    const std::string path = "/tmp/quorel-bench-slow-folder-" + std::to_string(::getpid()) + ".avi";

    const double rssBefore = PeakRssMiB();
    auto folder = PacedWriteGate::Install(folderRate);
    Download download;
    RSNetDownloadRecord request{};
    request.record = &item;
    std::snprintf(request.pathText, sizeof request.pathText, "%s", path.c_str());
    request.path = request.pathText;
    request.callback = &OnDownload;
    request.user = &download;
    request.two = 2;

    std::vector<double> answers;
    int failed = 0;
    double elapsed = 0;
    bool whole = false;
    double finishSeconds = 0;
    uint64_t writtenPaced = 0;
    for (auto _ : state) {
        RSNetDownloadHandle handle = RSNetStartDownloadRecord(connection, &request);
        {
            std::lock_guard<std::mutex> lock(live.mutex);
            live.measuring = true;
        }
        const auto t0 = Clock::now();
        int n = 0;
        while (Clock::now() - t0 < paced) {
            RSNetRecordQuery query{};
            query.kind = RSNET_QUERY_DAY_RECORDS;
            query.channel = n++ % kChannels;
            query.begin = SdkTime(yesterday);
            query.end = SdkTime(yesterday + 86399);
            query.typeFilter = -1;
            query.recordCallback = &OnRecord;
            int records = 0;
            query.user = &records;
            const auto asked = Clock::now();
            const bool ok = RSNetQueryRecordEx(connection, &query) != 0 && records > 0;
            answers.push_back(std::chrono::duration<double>(Clock::now() - asked).count());
            failed += ok ? 0 : 1;
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(500));
        }
        elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        {
            std::lock_guard<std::mutex> lock(live.mutex);
            live.measuring = false;
        }
        writtenPaced = folder->BytesPassed();
        state.SetIterationTime(elapsed);
        // The pace lifted: the rest of the record, and is every picture there?
        folder->SetRate(0);
        const auto t1 = Clock::now();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(download.mutex);
                if (download.end != 0 || handle == 0) {
                    break;
                }
            }
            if (Clock::now() - t1 > std::chrono::minutes(10)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        finishSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
        whole = download.end == RSNetMsgDownloadFinished &&
                slowfolder::AviPictures(path) == long(span.end - span.begin + 1);
        RSNetStopDownloadRecord(&handle);
    }
    PacedWriteGate::Uninstall();
    std::remove(path.c_str());

    RSNetQueueStats queue{};
    RSNetGetQueueStats(connection, &queue);
    const double expectedFrames = 25.0 * kChannels * elapsed;
    state.counters["folder_KiB_per_s"] = double(folderRate) / 1024;
    state.counters["query_most_ms"] = Percentile(answers, 1.0) * 1000;
    state.counters["query_median_ms"] = Percentile(answers, 0.5) * 1000;
    state.counters["queries"] = double(answers.size());
    state.counters["queries_failed"] = failed;
    state.counters["live_rate_share"] = double(live.frames) / expectedFrames;
    state.counters["live_late_median_ms"] = Percentile(live.lateness, 0.5) * 1000;
    state.counters["live_late_most_ms"] = Percentile(live.lateness, 1.0) * 1000;
    state.counters["written_paced_MB"] = double(writtenPaced) / 1e6;
    state.counters["rest_written_s"] = finishSeconds;
    state.counters["written_whole"] = whole ? 1 : 0;
    state.counters["queue_peak_MB"] = double(queue.peakQueuedBytes) / 1e6;
    state.counters["dropped_pictures"] = double(queue.droppedPictures);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.counters["peak_rss_growth_MiB"] = PeakRssMiB() - rssBefore;
    slowfolder::Figures figures;
    figures.answers = answers;
    figures.failed = failed;
    figures.liveFrames = double(live.frames);
    figures.expectedFrames = expectedFrames;
    figures.lateness = live.lateness;
    figures.whole = whole;
    figures.peakRssMiB = PeakRssMiB();
    char queued[64];
    std::snprintf(queued, sizeof queued, "; queue peak %.1f MB", double(queue.peakQueuedBytes) / 1e6);
    figures.Print("library calls", double(folderRate), queued);

    for (auto& p : previews) {
        RSNetStopPreview(connection, &p);
    }
    RSNetConnectionStop(&connection);
    RSNetRelease();
    sim.Stop();
}
// 256 KiB/s and 1.5 MB/s, each paced for 30 s.
BENCHMARK(BM_ExportIntoASlowFolder)
    ->Args({256 * 1024, 30})
    ->Args({1500000, 30})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
