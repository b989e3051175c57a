// The export tab over the real recorder client and simulated recorders on loopback:
// a selection over three records of two channels becomes three files named as the
// export service names them, read back by our RIFF walk and by ffprobe, with the
// progress and the file names shown while they are written; a failing download
// with each failure code is shown and the export goes on; Cancel in the middle
// stops the download at the recorder, also after a German translation was loaded.

#include "ExportFileChecks.h"
#include "ExportTestSupport.h"
#include "TimelineClientTestSupport.h"
#include "TimelineViewTestSupport.h"

#include "ExportView.h"
#include "LogCapture.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientExportService.h"
#include "SkinPaths.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <boost/make_shared.hpp>

#include <iostream>
#include <memory>

using namespace exporttest;
using namespace timelinetest;

namespace {

const char* const kLogin = "operator";
const char* const kPassword = "Ex31-end-to-end";

// What the tab showed while it ran, sampled as the event loop turns.
struct Seen
{
    QList<int> totals;
    QStringList names;
    QList<QPair<QString, QString>> statuses;  // text, class
};

class ExportEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareClientRun();
        registerTimelineMetaTypes();
        qRegisterMetaType<ExportStatusType>("ExportStatusType");
        loadSkinOnce();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        delete view;
        delete timeline;
        CameraPanelHost::setClient(nullptr);
        client.reset();
        sims.clear();
        for (const QString& path : mounts) {
            ::umount2(path.toLocal8Bit().constData(), MNT_DETACH);
        }
    }

    recsim::RecorderSimulator& StartRecorder(int channels, uint32_t step)
    {
        recsim::Config config = recsim::Config::Make(channels, kLogin, kPassword);
        config.recordDays = 2;
        config.downloadStepSeconds = step;
        config.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-0" + std::to_string(sims.size() + 1);
        sims.emplace_back(new recsim::RecorderSimulator(config));
        EXPECT_TRUE(sims.back()->Start());
        config.port = sims.back()->Port();
        configs.push_back(config);
        return *sims.back();
    }

    // A small file system of its own at the path, as a stick or a share would be;
    // false when this user may not mount one.
    bool MountSmallDisk(const QString& path, quint64 bytes)
    {
        if (!QDir().mkpath(path)) {
            return false;
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            mountRefused = std::strerror(errno);
            return false;
        }
        mounts.append(path);
        return true;
    }

    // Fills the file system of the folder until it takes no more.
    static void FillDisk(const QString& folder)
    {
        const int fd = ::open((folder + QStringLiteral("/filler")).toLocal8Bit().constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(64 * 1024, 'f');
        // Bounded: a file system of its own is filled within a few thousand blocks.
        for (int i = 0; i < 1 << 16 && ::write(fd, block.data(), block.size()) > 0; ++i) {
        }
        for (int i = 0; i < 1 << 10 && ::write(fd, block.data(), 512) > 0; ++i) {
        }
        ::close(fd);
    }

    // The client, the timeline over it and the tab with the client's export service.
    void MakeTab(const QList<ChannelInfo>& channels)
    {
        CameraPanelHost::setClient(client.get());
        timeline = new TimeLinePanel(nullptr);
        timeline->setClient(client.get());
        timeline->setExportViewQuery([] { return true; });
        timeline->resize(1800, 230);
        timeline->show();
        timeline->toggle(true);
        ExportViewSeams seams;
        const std::shared_ptr<ExportServiceLink> service = ExportServiceLink::of(client.get());
        seams.service = service;
        seams.userMayExport = [] { return true; };
        seams.channelMayExport = [](const ChannelInfo&) { return true; };
        view = new ExportView(boost::weak_ptr<CameraPanelHost>(host), QStringLiteral("Export"), timeline,
                              folder.path() + QStringLiteral("/export"), nullptr, nullptr, seams);
        // Wired as the central panel wires them.
        QObject::connect(view, &ExportView::exportIntervalChanged, timeline,
                         QOverload<const QDateTime&, const QDateTime&>::of(&TimeLinePanel::setSelection));
        QObject::connect(timeline, &TimeLinePanel::selectionChanged, view, &ExportView::setExportInterval);
        view->resize(1400, 600);
        view->show();
        // Each record's name as the tab shows it: a record downloaded between
        // two looks of Watch() would be missed there.
        QObject::connect(child<QLineEdit>("nameEdit"), &QLineEdit::textChanged, view, [this](const QString& name) {
            if (!name.isEmpty() && !seen.names.contains(name)) {
                seen.names.append(name);
            }
        });
        // Each status as the tab shows it right after the tab took it: on a busy
        // machine an error and the end of the export can both come between two
        // looks of Watch(). Queued after the tab's own connection, so it runs next.
        auto* reports = qobject_cast<RsClientExportService*>(service->reports());
        ASSERT_NE(reports, nullptr);
        QObject::connect(
            reports, &RsClientExportService::exportStatus, view,
            [this](ExportStatusType, const QString&) {
                const QPair<QString, QString> shown(status(), statusClass());
                if (seen.statuses.isEmpty() || seen.statuses.last() != shown) {
                    seen.statuses.append(shown);
                }
            },
            Qt::QueuedConnection);
        view->addChannels(channels);
        ASSERT_EQ(channels.size(), view->channels().size());
        timeline->setChannels(view->playbackChannels(), "test");
    }

    // Yesterday on the recorder's clock, wholly recorded, with every line filled.
    QDateTime ShowYesterday(const recsim::RecorderSimulator& sim)
    {
        const QDate day = QDateTime::fromSecsSinceEpoch(sim.Now(), Qt::UTC).date().addDays(-1);
        TimelineScene* scene = timeline->view()->timelineScene();
        scene->setCurrentDay(day, true, "test");
        const int lines = view->channels().size();
        EXPECT_TRUE(waitFor([&] {
            for (int i = 0; i < lines; ++i) {
                if (!scene->lineHasRecords(i)) {
                    return false;
                }
            }
            return true;
        }, 20000));
        QCoreApplication::processEvents();
        return QDateTime(day, QTime(0, 0), Qt::UTC);
    }

    // One camera recording a picture every second, its downloads trickling `trickleMs`
    // a piece, on the tab with yesterday shown; the tab's channels and that day.
    QDateTime ShowYesterdayOfATricklingCamera(int trickleMs, QList<ChannelInfo>& channels)
    {
        recsim::RecorderSimulator& sim = StartRecorder(1, 1);
        recsim::Faults slow;
        slow.downloadTrickleMs = trickleMs;
        sim.SetFaults(slow);
        channels = loggedChannels(client.get(), sim, kLogin, kPassword, 1);
        EXPECT_EQ(1, channels.size());
        if (!channels.isEmpty()) {
            // The recorder's report names the camera after the login, and the export's
            // file names take that name: the tests name the files by it.
            const ChannelFullId id = channels[0].GetFullId();
            EXPECT_TRUE(waitFor([&] { return client->GetChannelById(id).chan.name() == "Camera 01"; }, 30000));
            channels[0] = client->GetChannelById(id);
        }
        MakeTab(channels);
        return ShowYesterday(sim);
    }

    // A selection of yesterday holding `wanted` records (the nearest count above when
    // no hour gives exactly that many); the records it holds.
    std::map<ChannelFullId, RecordsList> Select(const QDateTime& day, int wanted, int seconds)
    {
        std::map<ChannelFullId, RecordsList> best;
        int bestCount = 0;
        for (int h = 1; h < 22; ++h) {
            const QDateTime left = day.addSecs(h * 3600 + 3600 - seconds / 2);
            timeline->setSelection(left, left.addSecs(seconds));
            std::map<ChannelFullId, RecordsList> records;
            quint64 size = 0;
            timeline->collectSelectedRecords(records, size);
            int count = 0;
            for (const auto& entry : records) {
                count += int(entry.second.size());
            }
            if (count == wanted) {
                return records;
            }
            if (count > wanted && (bestCount == 0 || count < bestCount)) {
                best = records;
                bestCount = count;
                selectedLeft = left;
            }
        }
        if (bestCount != 0) {
            timeline->setSelection(selectedLeft, selectedLeft.addSecs(seconds));
        }
        return best;
    }

    // The tab has the records of its interval and the folder's room: what it shows
    // answers the last selection and folder.
    bool Settled() const
    {
        return waitFor([this] { return !view->isCheckingSpace() && !view->isCollectingRecords(); }, 60000);
    }

    template <typename T>
    T* child(const char* name) const
    {
        return view->findChild<T*>(QLatin1String(name));
    }
    QString status() const { return child<QLabel>("statusLabel")->text(); }
    QString statusClass() const { return child<QLabel>("statusLabel")->property("status").toString(); }
    QStringList files() const
    {
        return QDir(folder.path() + QStringLiteral("/export")).entryList({QStringLiteral("*.avi")}, QDir::Files,
                                                                         QDir::Name);
    }

    // Turns the loop until the condition holds, noting what the tab shows meanwhile.
    bool Watch(const std::function<bool()>& until, int timeoutMs = 120000)
    {
        return waitFor([&] {
            const int total = child<QProgressBar>("progressBarTotal")->value();
            if (seen.totals.isEmpty() || seen.totals.last() != total) {
                seen.totals.append(total);
            }
            const QString name = child<QLineEdit>("nameEdit")->text();
            if (!name.isEmpty() && !seen.names.contains(name)) {
                seen.names.append(name);
            }
            const QPair<QString, QString> shown(status(), statusClass());
            if (seen.statuses.isEmpty() || seen.statuses.last() != shown) {
                seen.statuses.append(shown);
            }
            return until();
        }, timeoutMs);
    }

    bool SawStatus(const QString& prefix, const QString& cls) const
    {
        for (const auto& s : seen.statuses) {
            if (s.first.startsWith(prefix) && s.second == cls) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::unique_ptr<recsim::RecorderSimulator>> sims;
    // Each recorder's configuration, on the port it took: one started again comes back there.
    std::vector<recsim::Config> configs;
    QStringList mounts;
    std::string mountRefused;
    std::unique_ptr<RsClient> client = std::make_unique<RsClient>();
    boost::shared_ptr<Host> host = boost::make_shared<Host>();
    TimeLinePanel* timeline = nullptr;
    ExportView* view = nullptr;
    QTemporaryDir folder;
    QDateTime selectedLeft;
    Seen seen;
};

TEST_F(ExportEndToEndTest, ThreeRecordsOfTwoChannelsBecomeThreeFilesThatStandardReadersRead)
{
    constexpr uint32_t kStep = 600;  // six pictures an hour
    recsim::RecorderSimulator& sim = StartRecorder(2, kStep);
    const QList<ChannelInfo> channels = loggedChannels(client.get(), sim, kLogin, kPassword, 2);
    ASSERT_EQ(2, channels.size());
    MakeTab(channels);
    const QDateTime day = ShowYesterday(sim);
    const std::map<ChannelFullId, RecordsList> records = Select(day, 3, 3600);
    int count = 0;
    for (const auto& entry : records) {
        count += int(entry.second.size());
    }
    ASSERT_GE(count, 3);
    ASSERT_TRUE(waitFor([&] { return child<QPushButton>("exportButton")->isEnabled(); }, 30000));
    EXPECT_EQ(QStringLiteral("enough"), child<QLineEdit>("spaceRequiredEdit")->property("status").toString());

    child<QPushButton>("exportButton")->click();
    ASSERT_TRUE(Watch([&] { return !view->isExportRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Export finished: %1 records successful.").arg(count), status());
    EXPECT_EQ(QStringLiteral("success"), statusClass());
    EXPECT_EQ(100, child<QProgressBar>("progressBarTotal")->value());
    EXPECT_EQ(100, child<QProgressBar>("progressBar")->value());
    EXPECT_EQ(QStringLiteral("Start"), child<QPushButton>("exportButton")->text());
    EXPECT_EQ(QStringLiteral("Close"), child<QPushButton>("cancelButton")->text());
    ASSERT_FALSE(seen.totals.isEmpty());
    EXPECT_EQ(0, seen.totals.first());
    EXPECT_EQ(100, seen.totals.last());
    EXPECT_TRUE(std::is_sorted(seen.totals.begin(), seen.totals.end()));

    QStringList expected;
    for (const auto& entry : records) {
        const ChannelInfo info = client->GetChannelById(entry.first);
        ASSERT_FALSE(info.id.is_nil());
        for (const RecordItem& record : entry.second) {
            const QString name = QString::fromStdString(RsClientExportService::MakeFileName(info.chan.name(), record));
            expected.append(name);
            const int seconds = int(Conversions::sdkTimeToDateTime(record.begin).secsTo(
                                    Conversions::sdkTimeToDateTime(record.end))) + 1;
            const int frames = (seconds + int(kStep) - 1) / int(kStep);
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(seen.names.contains(name));
            const QString path = QDir(folder.path() + QStringLiteral("/export")).filePath(name);
            const AviFacts avi = readAvi(path);
            ASSERT_TRUE(avi.valid);
            EXPECT_EQ(uint32_t(frames), avi.headerFrames);
            EXPECT_EQ(frames, avi.moviFrames);
            EXPECT_EQ(frames, avi.indexFrames);
            EXPECT_EQ(frames, avi.decoded);
            const ProbeFacts probe = probeAvi(path);
            if (ffprobePath().isEmpty()) {
                std::cout << "SKIPPED ffprobe reading: ffprobe is not installed (scripts/install-deps installs "
                             "Debian's ffmpeg)"
                          << std::endl;
                continue;
            }
            ASSERT_TRUE(probe.ran) << probe.output.toStdString();
            EXPECT_EQ(1, probe.streams);
            EXPECT_EQ(QStringLiteral("mjpeg"), probe.codec);
            EXPECT_EQ(frames, probe.frames);
            ASSERT_GT(avi.rate, 0u);
            EXPECT_NEAR(double(frames) / avi.rate, probe.duration, 0.01) << probe.output.toStdString();
        }
    }
    expected.sort();
    EXPECT_EQ(expected, files());
}

TEST_F(ExportEndToEndTest, ASelectionWithinARecordBringsThatPartOfItOnly)
{
    constexpr uint32_t kStep = 10;  // a picture for ten seconds
    recsim::RecorderSimulator& sim = StartRecorder(1, kStep);
    QList<ChannelInfo> channels = loggedChannels(client.get(), sim, kLogin, kPassword, 1);
    ASSERT_EQ(1, channels.size());
    // The file is named by the camera's reported name, which comes after the login.
    const ChannelFullId id = channels[0].GetFullId();
    ASSERT_TRUE(waitFor([&] { return client->GetChannelById(id).chan.name() == "Camera 01"; }, 30000));
    channels[0] = client->GetChannelById(id);
    MakeTab(channels);
    const QDateTime day = ShowYesterday(sim);
    // A record of ten minutes at least, whole within the day.
    timeline->setSelection(day.addSecs(3600), day.addSecs(23 * 3600));
    std::map<ChannelFullId, RecordsList> all;
    quint64 size = 0;
    timeline->collectSelectedRecords(all, size);
    ASSERT_EQ(1u, all.size());
    QDateTime begin;
    RecordItem whole;
    for (const RecordItem& record : all.begin()->second) {
        const QDateTime b = Conversions::sdkTimeToDateTime(record.begin);
        const QDateTime e = Conversions::sdkTimeToDateTime(record.end);
        if (b > day.addSecs(3600) && e < day.addSecs(23 * 3600) && b.secsTo(e) >= 600) {
            begin = b;
            whole = record;
            break;
        }
    }
    ASSERT_TRUE(begin.isValid());
    ASSERT_GT(TimelineScene::recordSize(whole), 0u);
    // Two minutes from its third.
    const QDateTime left = begin.addSecs(120);
    const QDateTime right = left.addSecs(119);
    timeline->setSelection(left, right);
    std::map<ChannelFullId, RecordsList> chosen;
    timeline->collectSelectedRecords(chosen, size);
    ASSERT_EQ(1u, chosen.size());
    ASSERT_EQ(1u, chosen.begin()->second.size());
    const RecordItem part = chosen.begin()->second[0];
    EXPECT_EQ(left, Conversions::sdkTimeToDateTime(part.begin));
    EXPECT_EQ(right, Conversions::sdkTimeToDateTime(part.end));
    // "Space needed" is what is asked for: the record's declared size in proportion to
    // the two minutes of it.
    const quint64 wholeSeconds =
        quint64(Conversions::sdkTimeToDateTime(whole.begin).secsTo(Conversions::sdkTimeToDateTime(whole.end)) + 1);
    const quint64 needed = TimelineScene::recordSize(whole) * 120 / wholeSeconds;
    ASSERT_TRUE(waitFor([&] { return view->requiredSpace() == needed; }, 5000))
        << view->requiredSpace() << " instead of " << needed;
    EXPECT_EQ(QStringLiteral("%1 MiB").arg(double(needed) / (1 << 20), 0, 'f', 2),
              child<QLineEdit>("spaceRequiredEdit")->text());

    ASSERT_TRUE(waitFor([&] { return child<QPushButton>("exportButton")->isEnabled(); }, 30000));
    child<QPushButton>("exportButton")->click();
    ASSERT_TRUE(Watch([&] { return !view->isExportRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Export finished: 1 records successful."), status());
    const QString name =
        QString::fromStdString(RsClientExportService::MakeFileName(channels[0].chan.name(), part));
    ASSERT_EQ(QStringList{name}, files());
    const AviFacts avi = readAvi(QDir(folder.path() + QStringLiteral("/export")).filePath(name));
    ASSERT_TRUE(avi.valid);
    EXPECT_EQ(uint32_t(120 / kStep), avi.headerFrames);
    EXPECT_EQ(int(120 / kStep), avi.moviFrames);
}

TEST_F(ExportEndToEndTest, AFailingDownloadIsShownWithEachCodeAndTheExportGoesOn)
{
    recsim::RecorderSimulator& failing = StartRecorder(1, 900);
    recsim::RecorderSimulator& good = StartRecorder(1, 900);
    QList<ChannelInfo> channels = loggedChannels(client.get(), failing, kLogin, kPassword, 1);
    channels += loggedChannels(client.get(), good, kLogin, kPassword, 1);
    ASSERT_EQ(2, channels.size());
    MakeTab(channels);
    const QDateTime day = ShowYesterday(good);
    ASSERT_GE([&] {
        int n = 0;
        for (const auto& e : Select(day, 2, 1200)) {
            n += int(e.second.size());
        }
        return n;
    }(), 2);

    struct Case {
        uint32_t code;
        bool refuse;  // the recorder refuses the download's start
        const char* text;
    };
    const Case cases[] = {
        {RSNetMsgDownloadNoFile, false, "The file does not exist."},
        {RSNetMsgDownloadFailed, false, "The file download failed."},
        {RSNetMsgDownloadStoreFailed, false, "The file store failed: "},
        {0, true, "The file download failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recsim::Faults faults;
        faults.downloadFailCode = c.code;
        faults.refuseDownload = c.refuse;
        failing.SetFaults(faults);
        const int before = files().size();
        seen = Seen();
        ASSERT_TRUE(waitFor([&] { return child<QPushButton>("exportButton")->isEnabled(); }, 30000));
        child<QPushButton>("exportButton")->click();
        ASSERT_TRUE(Watch([&] { return !view->isExportRunning(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(SawStatus(QString::fromLatin1(c.text), QStringLiteral("error")));
        // The good recorder's file was written all the same.
        EXPECT_GT(files().size(), before);
        EXPECT_TRUE(status().startsWith(QStringLiteral("Export finished: ")));
        EXPECT_EQ(QStringLiteral("error"), statusClass());
    }
}

// A folder that is a file system of its own (a stick, a share) is measured itself, not
// by its parent's disk. A record that the disk cannot take then fails, and the result
// says which record and why, and so does the log.
TEST_F(ExportEndToEndTest, AFolderOnASmallDiskOfItsOwnIsMeasuredItselfAndADiskFullIsNamed)
{
    QList<ChannelInfo> channels;
    const QDateTime day = ShowYesterdayOfATricklingCamera(10, channels);
    ASSERT_EQ(1, channels.size());
    int count = 0;
    for (const auto& entry : Select(day, 2, 1800)) {
        count += int(entry.second.size());
    }
    ASSERT_GE(count, 2);
    ASSERT_TRUE(Settled());
    ASSERT_GT(view->requiredSpace(), 0u);
    const quint64 need = view->requiredSpace();

    const QString stick = folder.path() + QStringLiteral("/stick");
    if (!MountSmallDisk(stick, need + (quint64(16) << 20))) {
        GTEST_SKIP() << "SKIPPED: no file system of its own could be mounted for the export folder (" << mountRefused
                     << "); the test runs as root in CI";
    }
    child<QLineEdit>("pathEdit")->setText(stick);
    ASSERT_TRUE(Settled());
    struct statvfs disk;
    ASSERT_EQ(0, ::statvfs(stick.toLocal8Bit().constData(), &disk));
    const double available = double(quint64(disk.f_bavail) * disk.f_frsize);
    EXPECT_EQ(QStringLiteral("Disk %1 space available:").arg(stick), child<QLabel>("spaceAvailableLabel")->text());
    EXPECT_EQ(QStringLiteral("%1 GiB").arg(available / double(quint64(1) << 30), 0, 'f', 2),
              child<QLineEdit>("spaceAvailableEdit")->text());
    EXPECT_EQ(QStringLiteral("enough"), child<QLineEdit>("spaceRequiredEdit")->property("status").toString());
    ASSERT_TRUE(waitFor([&] { return child<QPushButton>("exportButton")->isEnabled(); }, 30000));

    // Something else fills the disk while the first record is written.
    LogCapture log;
    child<QPushButton>("exportButton")->click();
    ASSERT_TRUE(Watch([&] { return child<QProgressBar>("progressBar")->value() > 0; }, 60000));
    FillDisk(stick);
    ASSERT_TRUE(Watch([&] { return !view->isExportRunning(); }));
    QCoreApplication::processEvents();
    // The record written when the disk filled, or the next one should that one have
    // just ended, is named with the reason.
    const QString full = QCoreApplication::translate("RsClientExportService", "The disk is full.");
    QString lost;
    for (const QString& name : seen.names) {
        if (lost.isEmpty() && status().contains(name + QStringLiteral(": ") + full)) {
            lost = name;
        }
    }
    ASSERT_FALSE(lost.isEmpty()) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("Records not written: "))) << status().toStdString();
    EXPECT_EQ(QStringLiteral("error"), statusClass());
    const int line = log.WaitFind("the export of a record failed: " + (stick + QStringLiteral("/") + lost).toStdString() +
                                  ": The disk is full.");
    ASSERT_GE(line, 0) << log.Text();
    EXPECT_NE(log.Lines().at(size_t(line)).find("[WARN]"), std::string::npos) << log.Lines().at(size_t(line));
    EXPECT_LT(child<QProgressBar>("progressBarTotal")->value(), 100);
}

// A recorder lost during an export: no bar claims what was not written, the result
// names each record that failed and why, and it stays when the recorder comes back.
TEST_F(ExportEndToEndTest, ARecorderLostDuringAnExportLeavesAResultThatNamesTheFailedRecordsAndStays)
{
    QList<ChannelInfo> channels;
    const QDateTime day = ShowYesterdayOfATricklingCamera(20, channels);
    ASSERT_EQ(1, channels.size());
    const std::map<ChannelFullId, RecordsList> records = Select(day, 2, 1800);
    QStringList expected;
    for (const auto& entry : records) {
        for (const RecordItem& record : entry.second) {
            expected.append(QString::fromStdString(RsClientExportService::MakeFileName(channels[0].chan.name(), record)));
        }
    }
    ASSERT_GE(expected.size(), 2);
    ASSERT_TRUE(waitFor([&] { return child<QPushButton>("exportButton")->isEnabled(); }, 30000));
    LogCapture log;
    child<QPushButton>("exportButton")->click();
    ASSERT_TRUE(Watch([&] { return child<QProgressBar>("progressBar")->value() > 0; }, 60000));

    sims.clear();  // the recorder is gone
    ASSERT_TRUE(Watch([&] { return !view->isExportRunning(); }));
    QCoreApplication::processEvents();
    // A record that ended just before the recorder went is written; every other is
    // named with the reason, and the bars show only what was written.
    const QString failed = QCoreApplication::translate("RsClientExportService", "The file download failed.");
    const QStringList written = files();
    QStringList notWritten;
    for (const QString& name : expected) {
        if (!written.contains(name)) {
            notWritten.append(name);
        }
    }
    ASSERT_FALSE(notWritten.isEmpty()) << "the recorder went after the export's end";
    const auto checkResult = [&] {
        EXPECT_TRUE(status().startsWith(QStringLiteral("Export finished: %1 records successful.\nRecords not written: %2")
                                            .arg(written.size())
                                            .arg(notWritten.size())))
            << status().toStdString();
        for (const QString& name : notWritten) {
            EXPECT_TRUE(status().contains(name + QStringLiteral(": ") + failed)) << name.toStdString();
        }
        EXPECT_EQ(QStringLiteral("error"), statusClass());
        EXPECT_EQ(int(double(written.size()) / double(expected.size()) * 100),
                  child<QProgressBar>("progressBarTotal")->value());
        EXPECT_EQ(0, child<QProgressBar>("progressBar")->value());
    };
    checkResult();
    for (const QString& name : notWritten) {
        const int line = log.WaitFind(name.toStdString() + ": The file download failed.");
        ASSERT_GE(line, 0) << name.toStdString();
        EXPECT_NE(log.Lines().at(size_t(line)).find("[WARN]"), std::string::npos) << log.Lines().at(size_t(line));
    }

    // The recorder comes back on its port and the client logs in again; the timeline
    // takes the selection's records again, as it does when the tab chooses its
    // channels anew after a login, and the tab measures the space for them.
    QSignalSpy logged(client.get(), &RsClient::serverLogged);
    sims.emplace_back(new recsim::RecorderSimulator(configs.back()));
    ASSERT_TRUE(sims.back()->Start());
    ASSERT_TRUE(Watch([&] { return sims.back()->LoggedInCount() >= 1 && logged.count() >= 1; }, 120000));
    QSignalSpy measured(timeline, &TimeLinePanel::exportRecordsFilesSize);
    TimelineView* line = timeline->view();
    timeline->setSelection(line->selectionLeft(), line->selectionRight());
    ASSERT_TRUE(Watch([&] { return measured.count() >= 1; }, 60000));
    QCoreApplication::processEvents();
    checkResult();
}

TEST_F(ExportEndToEndTest, CancelAfterAGermanTranslationStopsTheDownloadAtTheRecorder)
{
    recsim::RecorderSimulator& sim = StartRecorder(2, 1);  // a picture for every second: slow
    const QList<ChannelInfo> channels = loggedChannels(client.get(), sim, kLogin, kPassword, 2);
    ASSERT_EQ(2, channels.size());
    MakeTab(channels);
    const QDateTime day = ShowYesterday(sim);
    ASSERT_GE(Select(day, 3, 3600).size(), 1u);
    ASSERT_TRUE(waitFor([&] { return child<QPushButton>("exportButton")->isEnabled(); }, 30000));
    child<QPushButton>("exportButton")->click();
    ASSERT_TRUE(Watch([&] { return child<QProgressBar>("progressBar")->value() > 0; }, 60000));

    QTranslator german;
    const QString qm = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) +
                       QStringLiteral("/gui/app/quorelsecurity.client.gui_de.qm");
    ASSERT_TRUE(german.load(qm)) << qm.toStdString();
    QCoreApplication::installTranslator(&german);
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Abbrechen"), child<QPushButton>("cancelButton")->text());
    const int filesAtCancel = files().size();

    child<QPushButton>("cancelButton")->click();
    EXPECT_FALSE(view->isExportRunning());
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(Watch([&] { return child<QProgressBar>("progressBarTotal")->value() == 0 &&
                                   child<QProgressBar>("progressBar")->value() == 0 &&
                                   statusClass() == QStringLiteral("success") && !status().isEmpty(); }, 10000));
    const QString cancelled = QCoreApplication::translate("RsClientExportService", "Export cancelled.");
    EXPECT_EQ(cancelled, status());
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Start"), child<QPushButton>("exportButton")->text());
    EXPECT_EQ(QStringLiteral("Close"), child<QPushButton>("cancelButton")->text());

    // The recorder sends no more of the download once it has taken the stop, and no
    // file follows. (The preview's tile may still stream its own playback.) On a busy
    // machine the stop may reach the recorder late: a pause in the download is no sign.
    ASSERT_TRUE(waitFor([&] { return sim.DownloadStopsTaken() >= 1; }, 20000));
    uint64_t sent = sim.DownloadBytesSent();
    ASSERT_TRUE(waitFor([&] {
        spin(300);
        const uint64_t now = sim.DownloadBytesSent();
        const bool quiet = now == sent;
        sent = now;
        return quiet;
    }, 20000));
    spin(1000);
    EXPECT_EQ(sent, sim.DownloadBytesSent());
    EXPECT_LE(files().size(), filesAtCancel + 1);
    EXPECT_EQ(files().size(), [&] {
        spin(500);
        return files().size();
    }());
}

}  // namespace
