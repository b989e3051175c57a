// An export into a folder slower than the link, in the real window: the admin
// logs in to a simulated recorder of four channels (in this process, so that its
// clock can be read), a live 2x2 tab of its cameras is shown, an export tab of
// them starts an export of ten minutes of their records, and the live tab is
// shown again while the export's file writes are paced to the folder's rate (a
// USB stick, a share).
//
// Printed for each rate, over the paced stretch: the same recorder's day-record
// answer times through the program's recorder client (asked twice a second,
// beside the export, off the GUI thread); the live tiles' pictures drawn as a
// share of what the recorder sends them and how far each drawn picture is behind
// the recorder's clock when the window sees it (looked at every few ms);
// then, the pace lifted, whether the export ended with every record written and
// each file holding every picture of its span; and the process's peak memory
// (the recorder's included).
//
//   bench_export_window_slow_folder [seconds paced (30)]
//
// With --hour-over-link, a long record exported whole over a slow link: the
// recorder has one camera whose main stream gives large pictures (a record
// hour of about 1.8 GB, so that one per cent of it takes longer over the link
// than the silence a download is allowed), everything it sends crosses a link
// of the given rate, the folder is not paced and no live tab is shown. The
// export tab exports the given minutes from the camera's first record on.
// Printed: the picture's size and the record's, the bytes written every
// minute, and at the end the time the export took, whether it was written
// whole, whether any download was failed or started again, and the peak
// memory. The exit status is 0 only when the export was written whole.
//
//   bench_export_window_slow_folder --hour-over-link [bytes a second (419430)] [minutes of record (60)]
//
// (A rate of 0 leaves the link unpaced: a quick look at the sizes.)
//
// Needs the project's PostgreSQL (scripts/db.sh start): the user logs in from a
// database of the benchmark's own, made and dropped here.

#include "CameraLayout.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "Client.h"
#include "ClientMetaTypes.h"
#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "ExportView.h"
#include "Logging.h"
#include "MainWindow.h"
#include "PacedWriteGate.h"
#include "PasswordHash.h"
#include "RecorderPictureSource.h"
#include "QuorelApplication.h"
#include "RecorderRecordDatabase.h"
#include "RecorderSimulator.h"
#include "RsPlayHooks.h"
#include "RsClientExportService.h"
#include "RsClientImpl.h"
#include "RsServerProxy.h"
#include "SecretCipher.h"
#include "SkinPaths.h"
#include "SlowFolderFigures.h"
#include "TabPanel.h"
#include "TestDbRole.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "UiController.h"
#include "UserSession.h"
#include "VideoWidget.h"
#include "../SimulatedRecorders.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <boost/make_shared.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char* const kLogin = "bench";
const char* const kPassword = "Cb7-slow-folder";
const QString kUser = QStringLiteral("admin");
const QString kUserPassword = QStringLiteral("slow-folder-admin");
constexpr int kChannels = 4;
constexpr int kExportSeconds = 600;
// The long record's camera: a picture of about 0.5 MB, one per recorded second
// downloaded, makes an hour of about 1.8 GB.
constexpr uint16_t kHourWidth = 3840;
constexpr uint16_t kHourHeight = 2160;
constexpr int kHourQuality = 100;
constexpr uint32_t kHourDefaultRate = 419430;  // 0.4 MiB/s
constexpr int kHourDefaultMinutes = 60;

// The frame rate of a stream, known by its picture size (the simulated
// recorder's defaults).
int StreamFps(const QSize& size)
{
    const recsim::Channel defaults;
    for (int s = 0; s < 3; ++s) {
        if (size == QSize(defaults.streams[s].width, defaults.streams[s].height)) {
            return defaults.streams[s].fps;
        }
    }
    return 25;
}

// Day-record queries of the recorder's channels through the program's client,
// twice a second on a thread of their own, while `measuring` is set.
class DayQueries
{
public:
    DayQueries(std::vector<ChannelInfo> channels, const QDateTime& day)
        : m_channels(std::move(channels))
        , m_day(day)
        , m_thread([this] { Run(); })
    {
    }
    ~DayQueries()
    {
        m_stop.store(true);
        m_thread.join();
    }
    void Measure(bool on) { m_measuring.store(on); }
    void Take(slowfolder::Figures& figures)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        figures.answers = m_answers;
        figures.failed = m_failed;
        m_answers.clear();
        m_failed = 0;
    }

private:
    void Run()
    {
        size_t n = 0;
        while (!m_stop.load()) {
            const auto asked = std::chrono::steady_clock::now();
            if (m_measuring.load()) {
                RecordsList records;
                const ChannelFullId channel = m_channels[n++ % m_channels.size()].GetFullId();
                const bool ok =
                    QuorelApplication::client()->GetImpl()->QueryDayRecords(channel, m_day, records) && !records.empty();
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_answers.push_back(took);
                m_failed += ok ? 0 : 1;
            }
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(500));
        }
    }

    const std::vector<ChannelInfo> m_channels;
    const QDateTime m_day;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_measuring{false};
    std::mutex m_mutex;
    std::vector<double> m_answers;
    int m_failed = 0;
    std::thread m_thread;
};

// What the export service tells of the downloads of a long export.
struct DownloadReports {
    std::mutex mutex;
    std::map<QString, int> starts;  // the records' names, and how often each was started
    std::vector<std::pair<QString, int>> failures;

    int Restarts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& s : starts) {
            n += s.second - 1;
        }
        return n;
    }
};

// The bytes of the files in the folder, the one being written included (hidden
// until it is whole).
uint64_t FolderBytes(const QDir& dir)
{
    uint64_t bytes = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        bytes += uint64_t(std::max<qint64>(0, file.size()));
    }
    return bytes;
}

// The log lines that contain `what`.
int LogLines(const QString& path, const QByteArray& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    int n = 0;
    while (!file.atEnd()) {
        n += file.readLine().contains(what) ? 1 : 0;
    }
    return n;
}

// What an export tab's export left: the status line's count of records, and the
// new files with the pictures they hold.
struct WrittenExport {
    QString status;
    bool counted = false;  // the status line gives a count, and it is the files'
    int files = 0;
    long pictures = 0;
    bool readable = true;
    uint64_t bytes = 0;

    // Whole: every file readable, and every picture of the span (`expected`) in them.
    bool Whole(long expected) const { return counted && files > 0 && readable && pictures == expected; }
};

WrittenExport ReadWrittenExport(const ExportView& tab, const QDir& dir, const QStringList& before)
{
    WrittenExport out;
    const auto* label = tab.findChild<QLabel*>(QStringLiteral("statusLabel"));
    out.status = label ? label->text() : QString();
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.avi")}, QDir::Files)) {
        if (before.contains(file.fileName())) {
            continue;
        }
        ++out.files;
        out.bytes += uint64_t(file.size());
        const long n = slowfolder::AviPictures(file.filePath().toStdString());
        out.readable = out.readable && n > 0;
        out.pictures += std::max(0L, n);
    }
    const QRegularExpressionMatch said = QRegularExpression(QStringLiteral("(\\d+)")).match(out.status);
    out.counted = said.hasMatch() && said.captured(1).toInt() == out.files;
    return out;
}

class Bench
{
public:
    // One camera of large pictures behind a link of `linkRate` bytes a second,
    // and no live tab, for the long export; else the four cameras of the live tab.
    void SetHourMode(uint32_t linkRate)
    {
        m_hour = true;
        m_channelCount = 1;
        m_linkRate = linkRate;
    }

    bool Start()
    {
        recsim::Config config = recsim::Config::Make(m_channelCount, kLogin, kPassword);
        if (m_hour) {
            config.channels[0].streams[recsim::STREAM_INDEX_MAIN].width = kHourWidth;
            config.channels[0].streams[recsim::STREAM_INDEX_MAIN].height = kHourHeight;
            config.jpegQuality = kHourQuality;
        }
        m_sim.reset(new recsim::RecorderSimulator(config));
        if (!m_sim->Start()) {
            std::printf("the simulated recorder does not start\n");
            return false;
        }
        if (m_hour) {
            recsim::Faults faults = m_sim->GetFaults();
            faults.linkBytesPerSecond = m_linkRate;
            m_sim->SetFaults(faults);
        }
        DeviceRecord device;
        device.name = QStringLiteral("Sim");
        device.address = QStringLiteral("127.0.0.1");
        device.port = m_sim->Port();
        device.login = QLatin1String(kLogin);
        device.pass = QLatin1String(kPassword);
        int deviceId = -1;
        if (!DatabaseManager::insertDeviceRecord(m_userId, device, deviceId)) {
            std::printf("the recorder is not stored\n");
            return false;
        }
        m_endpoint = device.endpoint().toStdString();
        m_controller = boost::make_shared<UiController>(ConfigSettings());
        m_window.reset(new MainWindow(m_controller));
        m_controller->setMainWindow(m_window.get());
        m_window->resize(1280, 800);
        m_window->show();
        if (!m_controller->login(kUser, false, kUserPassword)) {
            std::printf("the user could not log in\n");
            return false;
        }
        m_controller->saveUserSetting(QStringLiteral("cs_export_path"), m_folder.path());
        const bool came = bench::WaitFor(
            [&] {
                return bench::LiveChannelsInOrder(*QuorelApplication::client(), m_endpoint, m_channels) &&
                       m_channels.size() == size_t(m_channelCount) &&
                       QuorelApplication::client()->GetUserRights(m_endpoint).playbackRight;
            },
            60000);
        if (!came) {
            std::printf("the recorder's channels do not come\n");
            return false;
        }
        for (int i = 0; i < m_channelCount; ++i) {
            ChannelRecord record;
            record.uuid = QString::fromStdString(boost::uuids::to_string(m_channels[size_t(i)].id));
            record.name = QString::fromStdString(m_channels[size_t(i)].chan.name());
            record.rightLive = record.rightPlayback = record.rightExport = record.rightAudio = record.rightPtz = true;
            int id = -1;
            if (!DatabaseManager::insertChannel(deviceId, record, id)) {
                std::printf("channel %d is not stored\n", i);
                return false;
            }
        }
        m_controller->userSession()->updateUserDevices(false);
        if (m_hour) {
            return true;
        }
        // The live tab: the recorder's four cameras in 2x2.
        CentralPanel* views = m_window->centralPanel();
        if (views->currentCamerasView() == nullptr) {
            views->addCamerasView();
        }
        views->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), QUuid());
        CamerasView* view = views->currentCamerasView();
        m_liveIndex = views->currentIndex();
        for (int n = 0; n < kChannels; ++n) {
            int index = -1;
            CameraPanel* tile = view->addCamera(m_channels[size_t(n)], &index, false);
            if (tile == nullptr) {
                std::printf("camera %d could not be placed\n", n);
                return false;
            }
            m_tiles.push_back(tile);
        }
        if (!TilesPlaying(60000)) {
            std::printf("the live tiles do not play\n");
            return false;
        }
        const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(m_sim->Now()) - 86400;
        m_queries.reset(new DayQueries(m_channels, QDateTime::fromSecsSinceEpoch(yesterday, Qt::UTC)));
        return true;
    }

    void Stop()
    {
        m_queries.reset();
        m_tiles.clear();
        if (m_controller) {
            if (m_controller->userSession() && m_controller->userSession()->isLogged()) {
                m_controller->logout();
            }
            m_controller->setMainWindow(nullptr);
        }
        m_window.reset();
        m_controller.reset();
        QCoreApplication::processEvents();
        m_sim.reset();
    }

    void Run(uint64_t folderRate, int pacedSeconds)
    {
        CentralPanel* views = m_window->centralPanel();
        TabPanel* tabs = m_window->tabPanel();
        auto folder = PacedWriteGate::Install(folderRate);
        const double rssBefore = slowfolder::PeakRssMiB();
        auto* tab = dynamic_cast<ExportView*>(views->addExportView());
        if (tab == nullptr || tab->channels().isEmpty()) {
            std::printf("folder %.0f KiB/s: the export tab does not open\n", double(folderRate) / 1024);
            PacedWriteGate::Uninstall();
            return;
        }
        // Ten minutes from the first record of the first camera's line on.
        const ChannelFullId first = tab->channels().first().GetFullId();
        TimelineScene* scene = m_window->timeLinePanel()->view()->timelineScene();
        auto* start = tab->findChild<QPushButton*>(QStringLiteral("exportButton"));
        if (!bench::WaitFor([&] { return scene->minDataTime(first).isValid(); }, 30000) || start == nullptr) {
            std::printf("folder %.0f KiB/s: the export tab shows no records\n", double(folderRate) / 1024);
            PacedWriteGate::Uninstall();
            return;
        }
        const QDateTime from = scene->minDataTime(first);
        const QDateTime to = from.addSecs(kExportSeconds);
        m_window->timeLinePanel()->setSelection(from, to);
        if (!bench::WaitFor([&] { return start->isEnabled() && !tab->isCollectingRecords(); }, 60000)) {
            std::printf("folder %.0f KiB/s: Start stays off\n", double(folderRate) / 1024);
            PacedWriteGate::Uninstall();
            return;
        }
        // The span the form shows as Start is pressed: what the export must write.
        auto* fromDate = tab->findChild<QDateEdit*>(QStringLiteral("fromDateEdit"));
        auto* fromTime = tab->findChild<QTimeEdit*>(QStringLiteral("fromTimeEdit"));
        auto* toDate = tab->findChild<QDateEdit*>(QStringLiteral("toDateEdit"));
        auto* toTime = tab->findChild<QTimeEdit*>(QStringLiteral("toTimeEdit"));
        const QDateTime shownFrom = fromDate && fromTime ? QDateTime(fromDate->date(), fromTime->time()) : from;
        const QDateTime shownTo = toDate && toTime ? QDateTime(toDate->date(), toTime->time()) : to;
        const QDir dir(m_folder.path());
        const QStringList before = dir.entryList({QStringLiteral("*.avi")}, QDir::Files);
        start->click();
        bench::WaitFor([&] { return tab->isExportRunning(); }, 30000);
        // The live tab shown again while the export runs on.
        tabs->tabBar()->setCurrentIndex(m_liveIndex);
        TilesPlaying(30000);

        // The paced stretch.
        std::vector<uint64_t> serials(m_tiles.size(), 0);
        std::vector<int> fps(m_tiles.size(), 25);
        slowfolder::Figures figures;
        const auto look = [&](bool count) {
            for (size_t i = 0; i < m_tiles.size(); ++i) {
                rsplay::Surface surface;
                if (!rsplay::GetWindowSurface(m_tiles[i]->videoWidget()->windowId(), surface)) {
                    continue;
                }
                if (surface.serial != serials[i] && count) {
                    figures.liveFrames += double(surface.serial - serials[i]);
                    figures.lateness.push_back(double(m_sim->NowUs() - int64_t(surface.timeUs)) / 1e6);
                }
                serials[i] = surface.serial;
                fps[i] = StreamFps(surface.shownSize);
            }
        };
        look(false);
        m_queries->Measure(true);
        QElapsedTimer paced;
        paced.start();
        const bool runningThrough = bench::WaitFor(
            [&] {
                look(true);
                return paced.elapsed() >= qint64(pacedSeconds) * 1000 || !tab->isExportRunning();
            },
            pacedSeconds * 1000 + 5000) && tab->isExportRunning();
        const double elapsed = paced.nsecsElapsed() / 1e9;
        m_queries->Measure(false);
        m_queries->Take(figures);
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            figures.expectedFrames += fps[i] * elapsed;
        }
        const uint64_t writtenPaced = folder->BytesPassed();

        // The pace lifted: the rest, and is every picture there?
        folder->SetRate(0);
        QElapsedTimer rest;
        rest.start();
        const bool ended = bench::WaitFor([&] { return !tab->isExportRunning(); }, 600000);
        const double restSeconds = rest.nsecsElapsed() / 1e9;
        const WrittenExport written = ReadWrittenExport(*tab, dir, before);
        const long expected = ExpectedPictures(shownFrom, shownTo);
        figures.whole = ended && written.Whole(expected);
        figures.peakRssMiB = slowfolder::PeakRssMiB();
        char extra[512];
        std::snprintf(extra, sizeof extra,
                      " (%.0f MiB before the export); %.1f s paced%s, %.1f MB written meanwhile, the rest in %.1f s; "
                      "%d files, %ld pictures of %ld in the form's %s to %s; \"%s\"",
                      rssBefore, elapsed, runningThrough ? "" : " (the export ended within it)",
                      double(writtenPaced) / 1e6, restSeconds, written.files, written.pictures, expected,
                      shownFrom.toString(Qt::ISODate).toUtf8().constData(),
                      shownTo.toString(Qt::ISODate).toUtf8().constData(), written.status.toUtf8().constData());
        figures.Print("real window", double(folderRate), extra);
        PacedWriteGate::Uninstall();
        // The export tab closed, and the files gone, for the next rate.
        views->removeView(tab);
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile::remove(dir.filePath(name));
        }
        bench::Spin(1000);
    }

    // The long export over the slow link; true when it was written whole.
    bool RunHour(int minutes, const QString& logPath)
    {
        // The camera given to the export tab as its explorer's check would: no live
        // tab shares the link.
        CentralPanel* views = m_window->centralPanel();
        auto* tab = dynamic_cast<ExportView*>(views->addExportView(QList<ChannelInfo>{m_channels[0]}));
        if (tab == nullptr || tab->channels().isEmpty()) {
            std::printf("the export tab does not open\n");
            return false;
        }
        const ChannelFullId firstChannel = tab->channels().first().GetFullId();
        TimelineScene* scene = m_window->timeLinePanel()->view()->timelineScene();
        auto* start = tab->findChild<QPushButton*>(QStringLiteral("exportButton"));
        if (!bench::WaitFor([&] { return scene->minDataTime(firstChannel).isValid(); }, 300000) || start == nullptr) {
            std::printf("the export tab shows no records\n");
            return false;
        }
        // Whole minutes of records from the first one on, both ends included.
        const QDateTime first = scene->minDataTime(firstChannel);
        const QDateTime from = first.addMSecs(-first.time().msec());
        const QDateTime to = from.addSecs(qint64(minutes) * 60 - 1);
        m_window->timeLinePanel()->setSelection(from, to);
        auto* fromDate = tab->findChild<QDateEdit*>(QStringLiteral("fromDateEdit"));
        auto* fromTime = tab->findChild<QTimeEdit*>(QStringLiteral("fromTimeEdit"));
        auto* toDate = tab->findChild<QDateEdit*>(QStringLiteral("toDateEdit"));
        auto* toTime = tab->findChild<QTimeEdit*>(QStringLiteral("toTimeEdit"));
        // The timeline rounds a selection to its scale: the end typed in to the second,
        // so that the span is the minutes asked for and no more.
        const auto ready = [&] { return start->isEnabled() && !tab->isCollectingRecords(); };
        if (toDate != nullptr && toTime != nullptr && bench::WaitFor(ready, 300000)) {
            toDate->setDate(to.date());
            toTime->setTime(QTime(to.time().hour(), to.time().minute(), to.time().second()));
        }
        if (!bench::WaitFor(ready, 300000)) {
            std::printf("Start stays off (collecting: %d; the form: %s %s to %s %s)\n", int(tab->isCollectingRecords()),
                        fromDate ? fromDate->date().toString(Qt::ISODate).toUtf8().constData() : "",
                        fromTime ? fromTime->time().toString(Qt::ISODate).toUtf8().constData() : "",
                        toDate ? toDate->date().toString(Qt::ISODate).toUtf8().constData() : "",
                        toTime ? toTime->time().toString(Qt::ISODate).toUtf8().constData() : "");
            return false;
        }
        const QDateTime shownFrom = fromDate && fromTime ? QDateTime(fromDate->date(), fromTime->time()) : from;
        const QDateTime shownTo = toDate && toTime ? QDateTime(toDate->date(), toTime->time()) : to;
        const long expected = ExpectedPictures(shownFrom, shownTo);
        const int64_t second = QDateTime(shownFrom.date(), shownFrom.time(), Qt::UTC).toSecsSinceEpoch();
        // A recorded picture as the recorder's disk gives it, put together the same way.
        const size_t pictureBytes = recsim::RecorderPictureSource(kHourQuality)
                                        .Recorded(0, m_channels[0].chan.name(), kHourWidth, kHourHeight, second)
                                        ->size();
        const double recordBytes = double(expected) * double(pictureBytes);
        std::printf("link %u B/s (%.2f MiB/s); record of %lld s in the form's %s to %s: %ld pictures of %ux%u at "
                    "quality %d, %zu bytes each, about %.1f MB (%.2f GB an hour)\n",
                    m_linkRate, m_linkRate / 1048576.0, (long long)(shownFrom.secsTo(shownTo) + 1),
                    shownFrom.toString(Qt::ISODate).toUtf8().constData(),
                    shownTo.toString(Qt::ISODate).toUtf8().constData(), expected, kHourWidth, kHourHeight,
                    kHourQuality, pictureBytes, recordBytes / 1e6, double(pictureBytes) * 3600 / 1e9);
        std::fflush(stdout);

        // What the service tells of its downloads, off the GUI thread.
        DownloadReports reports;
        const boost::shared_ptr<RsClientExportService> service = QuorelApplication::client()->GetExportService();
        std::vector<QMetaObject::Connection> links;
        if (service) {
            links.push_back(QObject::connect(service.get(), &RsClientExportService::exportRecordStarted,
                                             [&reports](QString name) {
                                                 std::lock_guard<std::mutex> lock(reports.mutex);
                                                 ++reports.starts[name];
                                             }));
            links.push_back(QObject::connect(service.get(), &RsClientExportService::exportRecordFailed,
                                             [&reports](QString name, int reason) {
                                                 std::lock_guard<std::mutex> lock(reports.mutex);
                                                 reports.failures.emplace_back(name, reason);
                                             }));
        }

        const QDir dir(m_folder.path());
        const QStringList before = dir.entryList({QStringLiteral("*.avi")}, QDir::Files);
        QElapsedTimer took;
        took.start();
        start->click();
        const bool began = bench::WaitFor([&] { return tab->isExportRunning(); }, 120000);
        // Three times what the link needs, and ten minutes more: only a stuck export runs out.
        const double linkSeconds = recordBytes / double(m_linkRate != 0 ? m_linkRate : 20 * 1048576);
        const int deadlineMs = int(std::min(2e9, (3 * linkSeconds + 600) * 1000));
        qint64 nextMinute = 60000;
        const bool ended = began && bench::WaitFor(
                                        [&] {
                                            if (took.elapsed() >= nextMinute) {
                                                const uint64_t bytes = FolderBytes(dir);
                                                std::printf("%3lld min: %.1f MB written (%.0f%%)\n",
                                                            (long long)(nextMinute / 60000), double(bytes) / 1e6,
                                                            recordBytes > 0 ? 100.0 * double(bytes) / recordBytes : 0.0);
                                                std::fflush(stdout);
                                                nextMinute += 60000;
                                            }
                                            return !tab->isExportRunning();
                                        },
                                        deadlineMs);
        const double seconds = took.nsecsElapsed() / 1e9;
        for (const QMetaObject::Connection& link : links) {
            QObject::disconnect(link);
        }
        // Before the file is read back, which holds it whole in memory.
        const double peakRssMiB = slowfolder::PeakRssMiB();
        const WrittenExport written = ReadWrittenExport(*tab, dir, before);
        size_t failed = 0;
        {
            std::lock_guard<std::mutex> lock(reports.mutex);
            failed = reports.failures.size();
        }
        const bool whole = ended && written.Whole(expected) && failed == 0;
        std::printf("export %s in %.1f s (%.2f MiB/s over the link of %.2f MiB/s); written whole: %s; %d files, "
                    "%.1f MB, %ld pictures of %ld; \"%s\"\n",
                    ended ? "ended" : "still running", seconds,
                    double(written.bytes) / 1048576.0 / std::max(seconds, 1e-3), m_linkRate / 1048576.0,
                    whole ? "yes" : "NO", written.files, double(written.bytes) / 1e6, written.pictures, expected,
                    written.status.toUtf8().constData());
        std::printf("downloads failed: %zu (log: %d silent, %d too little progress); started again: %d\n", failed,
                    LogLines(logPath, "download silent"), LogLines(logPath, "made too little progress"),
                    reports.Restarts());
        {
            std::lock_guard<std::mutex> lock(reports.mutex);
            for (const auto& f : reports.failures) {
                std::printf("  failed: %s, reason %d\n", f.first.toUtf8().constData(), f.second);
            }
        }
        std::printf("peak RSS %.0f MiB\n", peakRssMiB);
        std::fflush(stdout);
        if (!ended) {
            tab->stopExport();
        }
        views->removeView(tab);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            QFile::remove(dir.filePath(name));
        }
        return whole;
    }

    int m_userId = -1;

private:
    bool TilesPlaying(int timeoutMs)
    {
        return bench::WaitFor(
            [&] {
                return std::all_of(m_tiles.begin(), m_tiles.end(), [](CameraPanel* t) {
                    return t->isPlaying() && t->videoWidget()->paintedSerial() != 0;
                });
            },
            timeoutMs);
    }

    // The pictures of the recorder's records within the span, on all its
    // channels: one per record second, both ends included.
    long ExpectedPictures(const QDateTime& from, const QDateTime& to) const
    {
        const int64_t a = QDateTime(from.date(), from.time(), Qt::UTC).toSecsSinceEpoch();
        const int64_t b = QDateTime(to.date(), to.time(), Qt::UTC).toSecsSinceEpoch();
        long pictures = 0;
        for (int ch = 0; ch < m_channelCount; ++ch) {
            for (int64_t day = recsim::RecorderRecordDatabase::DayStart(a); day <= b; day += 86400) {
                for (const recsim::RecordSpan& span : m_sim->Records().RecordsOfDay(ch, day, m_sim->Now())) {
                    const int64_t begin = std::max({span.begin, a, day});
                    const int64_t end = std::min({span.end, b, day + 86399});
                    pictures += end >= begin ? long(end - begin + 1) : 0;
                }
            }
        }
        return pictures;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<recsim::RecorderSimulator> m_sim;
    std::string m_endpoint;
    boost::shared_ptr<UiController> m_controller;
    std::unique_ptr<MainWindow> m_window;
    std::vector<ChannelInfo> m_channels;
    std::vector<CameraPanel*> m_tiles;
    int m_liveIndex = 0;
    std::unique_ptr<DayQueries> m_queries;
    bool m_hour = false;
    int m_channelCount = kChannels;
    uint32_t m_linkRate = 0;
};

// The benchmark's database: the schema and the admin's account with every right.
bool Populate(int& userId)
{
    QFile schema(QStringLiteral(QUOREL_SCHEMA_FILE));
    QSqlQuery q;
    if (!schema.open(QIODevice::ReadOnly) || !q.exec(QString::fromUtf8(schema.readAll()))) {
        return false;
    }
    UserRightsRecord rights;
    rights.devices = rights.playback = rights.exportRight = rights.userSetup = rights.guiSetup = true;
    rights.clientSetup = rights.multiMonitor = rights.audio = rights.ptz = rights.tabs = true;
    return DatabaseManager::insertUser(UserRecord(kUser, PasswordHash::make(kUserPassword), QString(), 0), userId) &&
           DatabaseManager::insertUserRights(userId, rights) && DatabaseManager::insertDefaultSettings(userId, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    static QuorelApplication* app = new QuorelApplication(argc, argv);
    (void)app;
    registerClientMetaTypes();
    const bool hour = argc > 1 && std::strcmp(argv[1], "--hour-over-link") == 0;
    const int seconds = !hour && argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    const uint32_t linkRate = hour && argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : kHourDefaultRate;
    const int minutes = hour && argc > 3 ? std::max(1, std::atoi(argv[3])) : kHourDefaultMinutes;
    initSkinPaths(QStringLiteral(QUOREL_BENCH_BINARY_DIR) + QStringLiteral("/gui/app"));
    QTemporaryDir keys;
    SecretCipher::setKeyFile(keys.path() + QStringLiteral("/device.key"));
    const DatabaseSettings database = TestDbRole::settings(QStringLiteral("quorel_bench_slow_folder_%1").arg(::getpid()));
    if (!TestDbRole::dropDatabaseReporting(database.name) ||
        !TestDbRole::execReporting(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8'").arg(database.name))) {
        return 1;
    }
    // The long export's warnings and errors kept, to tell whether a download was failed.
    const QString logPath = keys.path() + QStringLiteral("/hour.log");
    if (hour) {
        SetLogger(std::make_unique<Logger>(logPath.toStdString(), LOG_WARN | LOG_ERROR | LOG_FATAL, true));
    }
    int status = 0;
    Bench bench;
    if (hour) {
        bench.SetHourMode(linkRate);
    }
    if (!DatabaseManager::open(database) || !Populate(bench.m_userId)) {
        std::printf("the benchmark's database could not be made\n");
        status = 1;
    } else if (!bench.Start()) {
        status = 1;
    } else if (hour) {
        status = bench.RunHour(minutes, logPath) ? 0 : 1;
    } else {
        // 256 KiB/s and 1.5 MB/s.
        for (const uint64_t rate : {uint64_t(256 * 1024), uint64_t(1500000)}) {
            bench.Run(rate, seconds);
        }
    }
    bench.Stop();
    DatabaseManager::close();
    TestDbRole::dropDatabaseReporting(database.name);
    QuorelApplication::deleteClient();
    return status;
}
