// An export of four channels, ten minutes of records each, through the whole path:
// the export tab's link (ExportManager) to the recorder client's export service,
// the network library's downloads from a simulated recorder on loopback (one
// picture a recorded second, the main stream's size) and the AVI files written to
// a folder.
//
// The recorder runs in a process of its own (quorel-recorder-sim) and serves
// recorded pictures from its cache, as a recorder reads them from its disk; this
// process is the client alone, so its processor time (getrusage) is the client's.
// A short export first fills the recorder's cache, as it would be warm on disk.
//
// Printed: the export's rate in MB/s of the files' bytes over the time from the
// start to the service's end, against a plain copy of the same files (a read and
// write loop, 1 MiB at a time, from the page cache to new files) in the same run:
// three rounds of at least a second of exports one after another, then at least a
// second of copies, each measurement starting with the file system written back;
// the middle round's ratio counts. Also the client's processor time per exported
// MB, and the recorder's, for comparison.

#include "Conversions.h"
#include "ExportManager.h"
#include "RecorderRecordDatabase.h"
#include "RsClient.h"
#include "RsClientExportService.h"
#include "RsServerProxy.h"
#include "ServerInfo.h"
#include "BenchThreads.h"
#include "SimulatedRecorders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using bench::WaitFor;

namespace {

const char* const kLogin = "bench";
const char* const kPassword = "Bx31-export-bench";
constexpr int kChannels = 4;
constexpr int kRecordSeconds = 600;
constexpr int kWarmSeconds = 20;  // the first export's, which fills the recorder's cache

qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.avi")}, QDir::Files)) {
        bytes += file.size();
    }
    return bytes;
}

double MegabytesPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / 1e6 / (double(ms) / 1000.0) : 0.0;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of this process's children so far, running or not, from /proc.
double ChildrenCpuSeconds()
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) {
        return 0;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') {
            continue;
        }
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 > line.size()) {
            continue;
        }
        int parent = 0;
        unsigned long utime = 0;
        unsigned long stime = 0;
        // Fields after the name: state 3, parent 4, utime 14, stime 15.
        if (std::sscanf(line.c_str() + close + 2, "%*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &parent,
                        &utime, &stime) == 3
            && parent == int(getpid())) {
            seconds += double(utime + stime) / tick;
        }
    }
    closedir(dir);
    return seconds;
}

// Writes back what the folder's file system holds unwritten.
void SyncFolder(const QString& folder)
{
    const int fd = open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        syncfs(fd);
        close(fd);
    }
}

// A plain copy of every file of the folder: read and write, 1 MiB at a time.
bool PlainCopy(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    std::vector<char> buffer(1 << 20);
    for (const QFileInfo& file : QDir(from).entryInfoList({QStringLiteral("*.avi")}, QDir::Files)) {
        const int in = open(file.filePath().toLocal8Bit().constData(), O_RDONLY);
        const int out = open((to + QLatin1Char('/') + file.fileName()).toLocal8Bit().constData(),
                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        bool ok = in >= 0 && out >= 0;
        for (ssize_t n = 0; ok && (n = read(in, buffer.data(), buffer.size())) != 0;) {
            ok = n > 0 && write(out, buffer.data(), size_t(n)) == n;
        }
        ok = (in < 0 || close(in) == 0) && ok;
        ok = (out < 0 || close(out) == 0) && ok;
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    qRegisterMetaType<ExportStatusType>("ExportStatusType");
    RSNetTiming timing = {};
    timing.reconnectIntervalMs = 100;
    timing.connectTimeoutMs = 2000;
    RSNetSetTiming(&timing);

    bench::SimulatedRecorder recorder;
    if (!recorder.Start(kLogin, kPassword, kChannels, 25)) {
        std::fprintf(stderr, "the simulated recorder did not start\n");
        return 1;
    }
    auto client = std::make_unique<RsClient>();
    client->AddServer(ServerConnectionInfoEx("127.0.0.1", recorder.Port(), "", "", "Bench", kLogin, kPassword, 0,
                                             CONNECTION_METHOD_IP));
    std::map<boost::uuids::uuid, ChannelInfo> channels;
    const bool logged = WaitFor([&] {
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        channels.clear();
        const auto proxy = client->GetServerProxy(recorder.Endpoint(), "bench");
        if (proxy && proxy->GetServerInfo().IsLoggedIn()) {
            proxy->GetDevicesAndChannels(devices, channels);
        }
        return int(channels.size()) == kChannels;
    }, 20000);
    if (!logged) {
        std::fprintf(stderr, "the simulated recorder's channels did not arrive\n");
        return 1;
    }

    // The recorder's records are derived from its clock (UTC here): the same
    // derivation finds, on each channel, a whole hour of yesterday. An export of
    // `seconds` from its start, or after the warm-up's seconds.
    const int64_t now = int64_t(std::time(nullptr));
    const recsim::RecorderRecordDatabase records(2, std::vector<bool>(kChannels, true));
    const auto select = [&](int64_t offset, int seconds) {
        std::map<ChannelFullId, RecordsList> selected;
        for (const auto& entry : channels) {
            const int index = int(entry.second.chan.index());
            for (const recsim::RecordSpan& span :
                 records.RecordsOfDay(index, recsim::RecorderRecordDatabase::DayStart(now) - 86400, now)) {
                if (span.end - span.begin == 3599) {
                    RecordItem record;
                    record.begin =
                        Conversions::dateTimeToSdkTime(QDateTime::fromSecsSinceEpoch(span.begin + offset, Qt::UTC));
                    record.end = Conversions::dateTimeToSdkTime(
                        QDateTime::fromSecsSinceEpoch(span.begin + offset + seconds - 1, Qt::UTC));
                    record.type = span.type;
                    selected[entry.second.GetFullId()].push_back(record);
                    break;
                }
            }
        }
        return selected;
    };
    std::map<ChannelFullId, RecordsList> warm = select(0, kWarmSeconds);
    std::map<ChannelFullId, RecordsList> timed = select(kWarmSeconds, kRecordSeconds);
    if (int(timed.size()) != kChannels) {
        std::fprintf(stderr, "not every channel has a whole hour yesterday\n");
        return 1;
    }

    QTemporaryDir work;
    ExportManager manager(ExportServiceLink::of(client.get()), nullptr);
    std::atomic<int> finished{0};
    QString message;
    QObject::connect(client->GetExportService().get(), &RsClientExportService::exportTaskFinished, &app,
                     [&](const QString& text) {
                         message = text;
                         ++finished;
                     }, Qt::QueuedConnection);
    manager.startExport(warm, work.path() + QStringLiteral("/warm"));
    if (!WaitFor([&] { return finished.load() == 1; }, 120000)) {
        std::fprintf(stderr, "the first export did not end\n");
        return 1;
    }

    // When each record's download began and ended, from the service's signals
    // (emitted on its threads, so timed there): the time between downloads is the
    // service's wait for its next step.
    QElapsedTimer clock;
    clock.start();
    std::mutex marksMutex;
    std::vector<std::pair<qint64, qint64>> downloads;  // begin, end in ms on `clock`
    QObject::connect(client->GetExportService().get(), &RsClientExportService::exportRecordStarted, &app,
                     [&](const QString&) {
                         std::lock_guard<std::mutex> lock(marksMutex);
                         downloads.emplace_back(clock.elapsed(), -1);
                     }, Qt::DirectConnection);
    QObject::connect(client->GetExportService().get(), &RsClientExportService::exportRecordFinished, &app,
                     [&] {
                         std::lock_guard<std::mutex> lock(marksMutex);
                         if (!downloads.empty()) {
                             downloads.back().second = clock.elapsed();
                         }
                     }, Qt::DirectConnection);

    // The network library's threads by name: receiving, and delivering to the file.
    const std::string threadNames[] = {"rsnet-read", "rsnet-deliver"};
    // One export of the timed records into a new folder, in the program's own
    // loop, woken by the service's end (a polling loop would count as the
    // client's work); false if it did not end.
    int exportsDone = 1;
    const auto exportOnce = [&](const QString& folder) {
        const int before = finished.load();
        QEventLoop loop;
        QObject::connect(client->GetExportService().get(), &RsClientExportService::exportTaskFinished, &loop,
                         &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(900000, &loop, &QEventLoop::quit);
        manager.startExport(timed, folder);
        loop.exec();
        // The counting slot runs after the loop's quit, both queued from the same signal.
        return WaitFor([&] { return finished.load() > before; }, 10000);
    };
    // A measurement lasts at least this long: a single export or copy ends too
    // soon for its time to say much on a busy machine.
    constexpr qint64 kMeasureNs = 1000000000;
    constexpr int kRounds = 3;
    struct Round {
        qint64 exportNs = 0;
        qint64 exportBytes = 0;
        int exports = 0;
        qint64 copyNs = 0;
        qint64 copyBytes = 0;
        int copies = 0;
    };
    std::vector<Round> rounds;
    double threadCpu[2] = {0, 0};
    double clientCpu = 0;
    double recorderCpu = 0;
    qint64 inDownloads = 0;
    qint64 exportWallMs = 0;
    size_t downloadCount = 0;
    bool exportedAll = true;
    bool copiedAll = true;
    qint64 bytes = 0;  // of one export
    // Export and plain copy take turns, so that both meet the machine's load alike.
    for (int r = 0; r < kRounds && exportedAll && copiedAll; ++r) {
        Round round;
        const QString exported = work.path() + QStringLiteral("/export");
        const QString copied = work.path() + QStringLiteral("/copy");
        QDir(exported).removeRecursively();
        QDir(copied).removeRecursively();
        // Each measurement, as the other, starts with nothing of an earlier one
        // left to write back, which would slow it down at random.
        SyncFolder(work.path());
        {
            std::lock_guard<std::mutex> lock(marksMutex);
            downloads.clear();
        }
        const double threadBefore[2] = {bench::ThreadSeconds(threadNames[0]), bench::ThreadSeconds(threadNames[1])};
        const double clientCpuBefore = ProcessCpuSeconds();
        const double recorderCpuBefore = ChildrenCpuSeconds();
        const qint64 startMark = clock.elapsed();
        QElapsedTimer measure;
        measure.start();
        while (exportedAll && (round.exports == 0 || measure.nsecsElapsed() < kMeasureNs)) {
            const QString folder = exported + QStringLiteral("/%1").arg(round.exports);
            exportedAll = exportOnce(folder);
            ++round.exports;
            ++exportsDone;
            const qint64 folderBytes = FolderBytes(folder);
            bytes = round.exports == 1 ? folderBytes : bytes;
            exportedAll = exportedAll && folderBytes == bytes && bytes > 0;
            round.exportBytes += folderBytes;
            // Removed at once, before the system writes them back: a second of
            // exports, or of copies, writes more than the page cache holds
            // unwritten, and the disk's pace would be measured instead.
            if (round.exports > 1) {
                QDir(folder).removeRecursively();
            }
        }
        round.exportNs = measure.nsecsElapsed();
        exportWallMs += clock.elapsed() - startMark;
        clientCpu += ProcessCpuSeconds() - clientCpuBefore;
        recorderCpu += ChildrenCpuSeconds() - recorderCpuBefore;
        for (int t = 0; t < 2; ++t) {
            threadCpu[t] += bench::ThreadSeconds(threadNames[t]) - threadBefore[t];
        }
        {
            std::lock_guard<std::mutex> lock(marksMutex);
            for (const auto& d : downloads) {
                inDownloads += d.second >= d.first ? d.second - d.first : 0;
            }
            downloadCount += downloads.size();
        }
        if (!exportedAll) {
            break;
        }

        // The same bytes copied plainly, file by file, from the first export's folder.
        SyncFolder(work.path());
        measure.restart();
        while (copiedAll && (round.copies == 0 || measure.nsecsElapsed() < kMeasureNs)) {
            const QString folder = copied + QStringLiteral("/%1").arg(round.copies);
            copiedAll = PlainCopy(exported + QStringLiteral("/0"), folder);
            ++round.copies;
            const qint64 folderBytes = FolderBytes(folder);
            copiedAll = copiedAll && folderBytes == bytes;
            round.copyBytes += folderBytes;
            QDir(folder).removeRecursively();
        }
        round.copyNs = measure.nsecsElapsed();
        rounds.push_back(round);
        QDir(exported).removeRecursively();
        QDir(copied).removeRecursively();
    }
    if (!exportedAll || finished.load() < exportsDone) {
        std::fprintf(stderr, "an export did not end or wrote other bytes than the first\n");
        return 1;
    }
    if (!copiedAll || rounds.empty()) {
        std::fprintf(stderr, "a plain copy failed\n");
        return 1;
    }

    const auto rate = [](qint64 b, qint64 ns) { return ns > 0 ? double(b) / 1e6 / (double(ns) / 1e9) : 0.0; };
    std::vector<double> ratios;
    qint64 exportedBytes = 0;
    qint64 exportNs = 0;
    std::printf("export: %d channels x %d s of records, %lld bytes each, %s\n", kChannels, kRecordSeconds,
                static_cast<long long>(bytes), message.toUtf8().constData());
    for (size_t r = 0; r < rounds.size(); ++r) {
        const Round& round = rounds[r];
        const double exportRate = rate(round.exportBytes, round.exportNs);
        const double copyRate = rate(round.copyBytes, round.copyNs);
        ratios.push_back(copyRate > 0 ? exportRate / copyRate : 0.0);
        exportedBytes += round.exportBytes;
        exportNs += round.exportNs;
        std::printf("round %zu: %d exports in %.0f ms = %.1f MB/s; %d plain copies in %.0f ms = %.1f MB/s; "
                    "%.3fx\n",
                    r + 1, round.exports, double(round.exportNs) / 1e6, exportRate, round.copies,
                    double(round.copyNs) / 1e6, copyRate, ratios.back());
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double ratio = sorted[sorted.size() / 2];
    const double megabytes = double(exportedBytes) / 1e6;
    const double exportMs = double(exportNs) / 1e6;
    std::printf("client CPU: %.0f ms = %.2f ms per exported MB (%.0f%% of one core over the exports)\n",
                clientCpu * 1000.0, megabytes > 0 ? clientCpu * 1000.0 / megabytes : 0.0,
                exportMs > 0 ? clientCpu * 100000.0 / exportMs : 0.0);
    std::printf("client threads: %s %.0f ms, %s %.0f ms (busy %.0f%% and %.0f%% of the exports' time)\n",
                threadNames[0].c_str(), threadCpu[0] * 1000.0, threadNames[1].c_str(), threadCpu[1] * 1000.0,
                exportMs > 0 ? threadCpu[0] * 100000.0 / exportMs : 0.0,
                exportMs > 0 ? threadCpu[1] * 100000.0 / exportMs : 0.0);
    std::printf("recorder CPU (its own process): %.0f ms = %.2f ms per exported MB\n", recorderCpu * 1000.0,
                megabytes > 0 ? recorderCpu * 1000.0 / megabytes : 0.0);
    std::printf("downloads: %zu one after another, %lld ms in them (%.1f MB/s), %lld ms before, between and "
                "after them\n",
                downloadCount, static_cast<long long>(inDownloads), MegabytesPerSecond(exportedBytes, inDownloads),
                static_cast<long long>(exportWallMs - inDownloads));
    std::printf("Note: the export ran at %.3fx of a plain copy's rate of the same bytes (the middle of %zu rounds, "
                "each at least %.0f s of each, taking turns; goal at least 0.5x: %s); the client spent %.2f ms of "
                "processor time per exported MB.\n",
                ratio, rounds.size(), double(kMeasureNs) / 1e9, ratio >= 0.5 ? "holds" : "missed",
                megabytes > 0 ? clientCpu * 1000.0 / megabytes : 0.0);
    client.reset();
    return 0;
}
