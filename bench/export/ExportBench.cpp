// An export of four channels, ten minutes of records each, through the whole path:
// the export tab's link (ExportManager) to the recorder client's export service,
// the network library's downloads from a simulated recorder on loopback (one
// picture a recorded second, the main stream's size) and the AVI files written to
// a folder. The rate in MB/s of the files' bytes over the time from the start to
// the service's end, against a plain copy of the same files in the same run.

#include "Conversions.h"
#include "ExportManager.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientExportService.h"
#include "RsServerProxy.h"
#include "ServerInfo.h"
#include "SimulatedRecorders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

using bench::WaitFor;

namespace {

const char* const kLogin = "bench";
const char* const kPassword = "Bx31-export-bench";
constexpr int kChannels = 4;
constexpr int kRecordSeconds = 600;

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

    recsim::Config config = recsim::Config::Make(kChannels, kLogin, kPassword);
    config.recordDays = 2;
    config.downloadStepSeconds = 1;
    recsim::RecorderSimulator sim(config);
    if (!sim.Start()) {
        std::fprintf(stderr, "the simulated recorder did not start\n");
        return 1;
    }
    auto client = std::make_unique<RsClient>();
    client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Bench", kLogin, kPassword, 0,
                                             CONNECTION_METHOD_IP));
    std::map<boost::uuids::uuid, ChannelInfo> channels;
    const bool logged = WaitFor([&] {
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        channels.clear();
        const auto proxy = client->GetServerProxy(sim.Endpoint(), "bench");
        if (proxy && proxy->GetServerInfo().IsLoggedIn()) {
            proxy->GetDevicesAndChannels(devices, channels);
        }
        return int(channels.size()) == kChannels;
    }, 20000);
    if (!logged) {
        std::fprintf(stderr, "the simulated recorder's channels did not arrive\n");
        return 1;
    }

    // Ten minutes out of a whole hour of yesterday on each channel.
    std::map<ChannelFullId, RecordsList> records;
    const int64_t now = sim.Now();
    for (const auto& entry : channels) {
        const int index = int(entry.second.chan.index());
        for (const recsim::RecordSpan& span :
             sim.Records().RecordsOfDay(index, recsim::RecorderRecordDatabase::DayStart(now) - 86400, now)) {
            if (span.end - span.begin == 3599) {
                RecordItem record;
                record.begin = Conversions::dateTimeToSdkTime(QDateTime::fromSecsSinceEpoch(span.begin, Qt::UTC));
                record.end = Conversions::dateTimeToSdkTime(
                    QDateTime::fromSecsSinceEpoch(span.begin + kRecordSeconds - 1, Qt::UTC));
                record.type = span.type;
                records[entry.second.GetFullId()].push_back(record);
                break;
            }
        }
    }
    if (int(records.size()) != kChannels) {
        std::fprintf(stderr, "not every channel has a whole hour yesterday\n");
        return 1;
    }

    QTemporaryDir work;
    const QString exported = work.path() + QStringLiteral("/export");
    const QString copied = work.path() + QStringLiteral("/copy");
    ExportManager manager(ExportServiceLink::of(client.get()), nullptr);
    std::atomic<bool> finished{false};
    QString message;
    QObject::connect(client->GetExportService().get(), &RsClientExportService::exportTaskFinished, &app,
                     [&](const QString& text) {
                         message = text;
                         finished = true;
                     }, Qt::QueuedConnection);

    QElapsedTimer timer;
    timer.start();
    manager.startExport(records, exported);
    if (!WaitFor([&] { return finished.load(); }, 900000)) {
        std::fprintf(stderr, "the export did not end\n");
        return 1;
    }
    const qint64 exportMs = timer.elapsed();
    const qint64 bytes = FolderBytes(exported);

    // The same bytes copied plainly, file by file, in the same run.
    QDir().mkpath(copied);
    timer.restart();
    for (const QFileInfo& file : QDir(exported).entryInfoList({QStringLiteral("*.avi")}, QDir::Files)) {
        QFile::copy(file.filePath(), copied + QLatin1Char('/') + file.fileName());
    }
    const qint64 copyMs = timer.elapsed();
    const qint64 copiedBytes = FolderBytes(copied);

    const double exportRate = MegabytesPerSecond(bytes, exportMs);
    const double copyRate = MegabytesPerSecond(copiedBytes, copyMs);
    std::printf("export: %d channels x %d s of records, %s\n", kChannels, kRecordSeconds,
                message.toUtf8().constData());
    std::printf("export: %lld bytes in %lld ms = %.2f MB/s\n", static_cast<long long>(bytes),
                static_cast<long long>(exportMs), exportRate);
    std::printf("plain copy: %lld bytes in %lld ms = %.2f MB/s\n", static_cast<long long>(copiedBytes),
                static_cast<long long>(copyMs), copyRate);
    std::printf("Note: the export ran at %.2f MB/s, a plain copy of the same bytes at %.2f MB/s; the export "
                "reaches %.4f of the copy's rate (the copy is %.1f times as fast).\n",
                exportRate, copyRate, copyRate > 0 ? exportRate / copyRate : 0.0,
                exportRate > 0 ? copyRate / exportRate : 0.0);
    client.reset();
    return bytes > 0 && copiedBytes == bytes ? 0 : 1;
}
