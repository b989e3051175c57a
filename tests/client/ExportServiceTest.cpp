// The export service against the simulated recorder: file names, progress, the
// final texts, cancel, each failure code, refusals, silent downloads, the
// progress a download must make, and files that take their names only whole,
// also when the exporting process is killed half-way.

#include "AviFileReader.h"
#include "HeldFolder.h"
#include "LogCapture.h"
#include "PacedWriteGate.h"
#include "PlaybackTestSupport.h"
#include "RecorderPictureSource.h"
#include "RsClientExportService.h"
#include "RsFrameFormat.h"
#include "RsNetStream.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <limits>
#include <mutex>

using namespace playbacktest;

namespace {

// What the service emitted, in order, as text.
struct Signals {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> progress;
    int finished = 0;

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        changed.notify_all();
    }
    void Connect(RsClientExportService& service)
    {
        QObject::connect(&service, &RsClientExportService::exportRecordStarted,
                         [this](QString name) { Add("started " + name.toStdString()); });
        QObject::connect(&service, &RsClientExportService::exportRecordFinished, [this] { Add("record finished"); });
        QObject::connect(&service, &RsClientExportService::exportStatus, [this](ExportStatusType type, QString text) {
            Add("status " + std::to_string(int(type)) + " " + text.toStdString());
        });
        QObject::connect(&service, &RsClientExportService::exportProgress, [this](int total, int record) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.emplace_back(total, record);
        });
        QObject::connect(&service, &RsClientExportService::exportTaskStarted, [this] { Add("task started"); });
        QObject::connect(&service, &RsClientExportService::exportTaskCancelled, [this] { Add("task cancelled"); });
        // Counted with its event under one lock: a waiter woken by an earlier event must
        // not see the count before the event is there to read.
        QObject::connect(&service, &RsClientExportService::exportTaskFinished, [this](QString msg) {
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            events.push_back("task finished " + msg.toStdString());
            changed.notify_all();
        });
    }
    bool WaitForFinished(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return finished >= count; });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    bool Has(const std::string& event)
    {
        const auto all = Events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }
    size_t Count(const std::string& prefix)
    {
        size_t n = 0;
        for (const auto& event : Events()) {
            n += event.compare(0, prefix.size(), prefix) == 0;
        }
        return n;
    }
};

RecordItem RecordAt(int64_t beginSecond, int seconds)
{
    RecordItem record;
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(beginSecond, Qt::UTC);
    record.begin = Conversions::dateTimeToSdkTime(begin);
    record.end = Conversions::dateTimeToSdkTime(begin.addSecs(seconds - 1));
    record.type = 1;
    return record;
}

class ExportServiceTest : public RecorderTest
{
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        UseRecorder(BaseConfig());
        ASSERT_TRUE(folder.isValid());
    }
    static recsim::Config BaseConfig()
    {
        recsim::Config config = recsim::Config::Make(2, kLogin, kPassword);
        config.channels[0].name = "Cam 1/North";
        config.channels[0].streams[recsim::STREAM_INDEX_MAIN] = {160, 120, 25, 25};
        return config;
    }
    // A recorder of this configuration in place of the one before, with a new
    // client and service.
    void UseRecorder(const recsim::Config& config)
    {
        service.reset();
        client.reset();
        sim.reset();
        sim = std::make_unique<recsim::RecorderSimulator>(config);
        ASSERT_TRUE(sim->Start());
        client = boost::make_shared<TestClient>();
        ASSERT_TRUE(client->AddServer("Simulated", *sim));
        MakeService(RsClientExportService::Limits());
    }
    void TearDown() override
    {
        service.reset();
        client.reset();
        RecorderTest::TearDown();
    }
    void MakeService(const RsClientExportService::Limits& limits)
    {
        client->onDownload = nullptr;
        service.reset();
        service = std::make_unique<RsClientExportService>(client, limits);
        emitted = std::make_unique<Signals>();
        emitted->Connect(*service);
        client->onDownload = [this](int code, int value) { service->OnDownloadStatus(code, value); };
    }
    // Two short records of yesterday noon (or the first recorded hour after it) on
    // channel 0, ten seconds apart.
    std::map<ChannelFullId, RecordsList> TwoRecords()
    {
        const int64_t noon = recsim::RecorderRecordDatabase::RecordedHourFrom(
            recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400 + 12 * 3600, {0});
        std::map<ChannelFullId, RecordsList> records;
        records[client->Channel(0, 0)] = {RecordAt(noon, 4), RecordAt(noon + 10, 3)};
        return records;
    }
    // A recorded stretch of yesterday noon (or the first recorded hour after it) on channel 0.
    std::map<ChannelFullId, RecordsList> OneRecord(int seconds)
    {
        const int64_t noon = recsim::RecorderRecordDatabase::RecordedHourFrom(
            recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400 + 12 * 3600, {0});
        std::map<ChannelFullId, RecordsList> records;
        records[client->Channel(0, 0)] = {RecordAt(noon, seconds)};
        return records;
    }
    // The export folder's looks at the path (cleaned) held, as a share that hangs would
    // hold them, until released; `returned` counts those that came back from it.
    static std::unique_ptr<HeldFolder> HoldLooks(const QString& heldPath, std::shared_ptr<std::atomic<int>> returned)
    {
        return std::make_unique<HeldFolder>(
            [heldPath, returned](std::function<void(const QString&)> gate) {
                if (!gate) {
                    RsClientExportService::SetFolderGate(nullptr);
                    return;
                }
                RsClientExportService::SetFolderGate([gate, heldPath, returned](const std::string& looked) {
                    const QString path = QString::fromStdString(looked);
                    gate(path);
                    if (QDir::cleanPath(path) == heldPath) {
                        ++*returned;
                    }
                });
            },
            heldPath);
    }
    std::string Folder() const { return folder.path().toStdString() + "/export"; }
    // Every entry of the export folder, hidden ones too.
    QStringList Entries() const
    {
        return QDir(QString::fromStdString(Folder())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<recsim::RecorderSimulator> sim;
    boost::shared_ptr<TestClient> client;
    std::unique_ptr<RsClientExportService> service;
    std::unique_ptr<Signals> emitted;
    QTemporaryDir folder;
};

TEST(ExportNames, ChannelNameAndBeginTimeMakeTheFileName)
{
    RecordItem record;
    record.begin = Conversions::dateTimeToSdkTime(QDateTime(QDate(2021, 3, 3), QTime(14, 5, 30), Qt::UTC));
    EXPECT_EQ(RsClientExportService::MakeFileName("Cam 1/North", record), "Cam 1_North_2021-03-03T14_05_30Z.avi");
    EXPECT_EQ(RsClientExportService::MakeFileName("a<b>c:d\"e\\f?g*h|i", record),
              "a_b_c_d_e_f_g_h_i_2021-03-03T14_05_30Z.avi");
    // A record the day's view cut at midnight is named after the begin shown:
    // the file holds the part asked for.
    RecordItem cut = record;
    cut.cut = true;
    cut.recordBegin = record.begin;
    cut.recordEnd = record.begin;
    cut.begin = Conversions::dateTimeToSdkTime(QDateTime(QDate(2021, 3, 4), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(RsClientExportService::MakeFileName("Cam", cut), "Cam_2021-03-04T00_00_00Z.avi");
}

TEST_F(ExportServiceTest, RecordsBecomeFilesWithProgressAndAFinalCount)
{
    for (int task = 1; task <= 2; ++task) {
        SCOPED_TRACE(task);
        auto records = TwoRecords();
        service->StartExport(records, Folder());
        ASSERT_TRUE(emitted->WaitForFinished(task));
        EXPECT_TRUE(emitted->Has("task finished Export finished: 2 records successful."))
            << ::testing::PrintToString(emitted->Events());
    }
    // The second task met the first task's files: its own got a counter.
    const QStringList files = QDir(QString::fromStdString(Folder())).entryList({"*.avi"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 4);
    const std::string first = RsClientExportService::MakeFileName("Cam 1/North", TwoRecords().begin()->second[0]);
    EXPECT_TRUE(files.contains(QString::fromStdString(first)));
    EXPECT_TRUE(files.contains(QString::fromStdString(first.substr(0, first.size() - 4) + "_2.avi")));
    for (const QString& name : files) {
        QFile file(QDir(QString::fromStdString(Folder())).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(4), QByteArray("RIFF")) << name.toStdString();
    }
    EXPECT_TRUE(emitted->Has("started " + first));
    EXPECT_TRUE(emitted->Has("status 1 Exporting " + Folder() + "/" + first));
    EXPECT_EQ(emitted->Count("record finished"), 4u);
    // The task's per cent after each record, and 100 at its end.
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(emitted->mutex);
        return emitted->progress.back() == std::make_pair(100, 100);
    }));
    std::lock_guard<std::mutex> lock(emitted->mutex);
    EXPECT_NE(std::find(emitted->progress.begin(), emitted->progress.end(), std::make_pair(50, 100)),
              emitted->progress.end());
}

TEST_F(ExportServiceTest, RecordsThatWouldShareANameGetACounter)
{
    auto records = TwoRecords();
    RecordsList& list = records.begin()->second;
    list[1] = list[0];
    service->StartExport(records, Folder());
    ASSERT_TRUE(emitted->WaitForFinished(1));
    EXPECT_EQ(QDir(QString::fromStdString(Folder())).entryList({"*.avi"}, QDir::Files).size(), 2);
}

TEST_F(ExportServiceTest, EachFailureIsReportedAndTheTaskGoesOn)
{
    struct Case {
        const char* what;
        uint32_t failCode;
        bool refuse;
        const char* text;
    };
    const Case cases[] = {
        {"no file", RSNetMsgDownloadNoFile, false, "The file does not exist."},
        {"download failed", RSNetMsgDownloadFailed, false, "The file download failed."},
        {"store failed", RSNetMsgDownloadStoreFailed, false, "The file store failed: "},
        // Over before the record was written: no file, so no record written.
        {"over without the record", RSNetMsgDownloadFinished, false, "The file download failed."},
        // A refusal fails the record at once: the watchdog is far beyond the wait below.
        {"refused start", 0, true, "The file download failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RsClientExportService::Limits limits;
        limits.silence = c.refuse ? 3600s : 30s;
        MakeService(limits);
        recsim::Faults faults;
        faults.downloadFailCode = c.failCode;
        faults.refuseDownload = c.refuse;
        sim->SetFaults(faults);
        auto records = TwoRecords();
        service->StartExport(records, Folder());
        ASSERT_TRUE(emitted->WaitForFinished(1));
        EXPECT_EQ(emitted->Count(std::string("status 0 ") + c.text), 2u) << "both records fail, one after the other";
        EXPECT_EQ(emitted->Count("started "), 2u);
        EXPECT_TRUE(emitted->Has("task finished Export finished: 0 records successful."));
        EXPECT_EQ(emitted->Count("record finished"), 0u);
        EXPECT_TRUE(Entries().isEmpty()) << Entries().join(' ').toStdString();
    }
}

TEST_F(ExportServiceTest, ASilentDownloadAndAnUnknownChannelAreErrors)
{
    RsClientExportService::Limits limits;
    limits.silence = 1500ms;
    MakeService(limits);
    auto records = TwoRecords();
    records[ChannelFullId(ChannelUuid(0, 7), client->Session(0)->GetEndpoint())] = {records.begin()->second[0]};
    recsim::Faults stall;
    stall.stall = true;
    sim->SetFaults(stall);
    service->StartExport(records, Folder());
    // The unknown channel fails at once; the recorder's records stay silent.
    ASSERT_TRUE(Eventually([&] { return emitted->Count("status 0 The file download failed.") >= 1; }));
    sim->SetFaults(recsim::Faults());
    ASSERT_TRUE(emitted->WaitForFinished(1));
    EXPECT_GE(emitted->Count("status 0 The file download failed."), 2u);
    EXPECT_EQ(emitted->Count("started "), 3u);
}

TEST_F(ExportServiceTest, APathThatDoesNotFitIsAnError)
{
    auto records = TwoRecords();
    records.begin()->second.resize(1);
    const std::string deep = Folder() + "/" + std::string(250, 'd');
    service->StartExport(records, deep);
    ASSERT_TRUE(emitted->WaitForFinished(1));
    EXPECT_EQ(emitted->Count("status 0 The file store failed: " + deep), 1u);
    EXPECT_EQ(client->downloadsStarted.load(), 0);
}

TEST_F(ExportServiceTest, CancelStopsTheTaskAndWorksWhileIdle)
{
    service->CancelExport();
    EXPECT_TRUE(emitted->Has("task cancelled"));
    EXPECT_TRUE(emitted->Has("status 2 Export cancelled."));
    {
        std::lock_guard<std::mutex> lock(emitted->mutex);
        EXPECT_EQ(emitted->progress.back(), std::make_pair(0, 0));
    }
    recsim::Faults stall;
    stall.stall = true;
    sim->SetFaults(stall);
    auto records = TwoRecords();
    service->StartExport(records, Folder());
    ASSERT_TRUE(Eventually([&] { return emitted->Count("started ") == 1; }));
    auto again = TwoRecords();
    service->StartExport(again, Folder());  // ignored while a task runs
    service->CancelExport();
    EXPECT_FALSE(service->IsRunning());
    std::this_thread::sleep_for(400ms);  // a few export steps: nothing more starts
    EXPECT_EQ(emitted->Count("started "), 1u);
    EXPECT_EQ(emitted->Count("task started"), 1u);
    EXPECT_EQ(emitted->Count("task cancelled"), 2u);
    // A start still awaiting the recorder's answer removes its file once it gives up.
    EXPECT_TRUE(Eventually([&] { return Entries().isEmpty(); }, 60s))
        << "a cancelled download leaves nothing: " << Entries().join(' ').toStdString();
    sim->SetFaults(recsim::Faults());
}

// The progress bound in a twentieth of the time: windows of 5 s rather than a
// minute, and a least rate of real time rather than a twentieth of it. A
// picture of the simulated recorder is a second of record.
TEST_F(ExportServiceTest, ADownloadThatKeepsTheLeastRateCompletesAndOneBelowItFails)
{
    RsClientExportService::Limits limits;
    limits.silence = 10s;  // never the bound met here
    limits.progressWindow = 5s;
    limits.leastRate = 1.0;
    struct Case {
        const char* what;
        int seconds;          // the record's
        uint32_t pictureMs;   // the recorder sends a picture each
        bool completes;
    };
    const Case cases[] = {
        // A relay at a third of real time, as in the field: in 6.7 s here, where a
        // deadline of the silence limit and 2 s a second, scaled alike, ended it at 5.5 s.
        {"steady at six times the least rate", 40, 167, true},
        {"steady at twice the least rate", 16, 500, true},
        // Never silent, a per cent step every 2 s, but half the least rate.
        {"a trickle at half the least rate", 100, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeService(limits);
        recsim::Faults faults;
        faults.downloadTrickleMs = c.pictureMs;
        sim->SetFaults(faults);
        const size_t stopsBefore = sim->DownloadStopsTaken();
        const auto records = OneRecord(c.seconds);
        auto asked = records;
        LogCapture log;
        service->StartExport(asked, Folder());
        ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
        const std::string name = RsClientExportService::MakeFileName("Cam 1/North", records.begin()->second[0]);
        const QString path = QString::fromStdString(Folder() + "/" + name);
        if (c.completes) {
            EXPECT_TRUE(emitted->Has("task finished Export finished: 1 records successful."))
                << ::testing::PrintToString(emitted->Events()) << log.Text();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.read(4), QByteArray("RIFF"));
            file.close();
            QFile::remove(path);
        } else {
            EXPECT_EQ(emitted->Count("status 0 The file download failed."), 1u);
            EXPECT_TRUE(emitted->Has("task finished Export finished: 0 records successful."));
            EXPECT_NE(log.Find("download made too little progress"), -1) << log.Text();
            EXPECT_TRUE(Eventually([&] { return sim->DownloadStopsTaken() > stopsBefore; }))
                << "the recorder is told to stop";
        }
        // A stopped download's part file goes on the network library's delivery thread,
        // once a write under way is back.
        EXPECT_TRUE(Eventually([&] { return Entries().isEmpty(); })) << Entries().join(' ').toStdString();
    }
    sim->SetFaults(recsim::Faults());
}

// Bytes that reach the file are progress: a download whose per-cent steps take
// longer than the silence bound, into a slow folder, goes on; one whose folder
// takes nothing is silent and fails. One whose folder stops taking bytes after it
// took some fails the silence after its file last grew, not later: whether the
// stop comes just as a per cent is reported, or between per-cent steps.
TEST_F(ExportServiceTest, BytesWrittenCountAsProgressWhenAPerCentStepTakesLongerThanTheSilence)
{
    recsim::Config config = BaseConfig();
    const recsim::StreamSettings main{1920, 1080, 25, 25};
    config.channels[0].streams[recsim::STREAM_INDEX_MAIN] = main;
    config.jpegQuality = 95;  // large pictures: many of the file's writes to a per cent
    UseRecorder(config);
    // The service looks at the file all through the silence: ten of the folder's
    // writes in it are the room a busy machine has to write and look.
    RsClientExportService::Limits limits;
    limits.silence = 10s;
    const int64_t noon = recsim::RecorderRecordDatabase::RecordedHourFrom(
        recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400 + 12 * 3600, {0});
    recsim::RecorderPictureSource pictures(config.jpegQuality);
    const uint64_t pictureBytes = pictures.Recorded(0, config.channels[0].name, main.width, main.height, noon)->size();
    // The folder takes 1 MiB a second, a write of the file's buffer (1 MiB)
    // every second, a tenth of the silence; one per cent of a four hours'
    // record takes far longer than the silence.
    const uint64_t folderRate = uint64_t(1) << 20;
    const int seconds = 4 * 3600;
    ASSERT_GT(uint64_t(seconds) * pictureBytes / 100 * 1000 / folderRate, uint64_t(limits.silence.count()) * 3 / 2);
    {
        // The recorder encodes a channel's recorded pictures once, on their first
        // download: on a busy machine, seconds in which the first megabyte of a
        // case's file would not come, and no per cent either. Made here, so that
        // the file grows at the folder's pace from the start; a download that
        // the busy machine lost meanwhile is tried again, as the pictures it made
        // stay made.
        const auto loop = OneRecord(recsim::RecorderPictureSource::kRecordedLoop);
        bool made = false;
        for (int attempt = 1; attempt <= 5 && !made; ++attempt) {
            auto asked = loop;
            service->StartExport(asked, Folder());
            ASSERT_TRUE(emitted->WaitForFinished(attempt));
            made = emitted->Has("task finished Export finished: 1 records successful.");
        }
        ASSERT_TRUE(made) << ::testing::PrintToString(emitted->Events());
        for (const QString& entry : Entries()) {
            QFile::remove(QString::fromStdString(Folder()) + "/" + entry);
        }
    }
    enum Stop {
        kNever,         // the folder takes every write, at its pace
        kFromTheStart,  // it takes nothing
        // It takes nothing more from the per cent reported right after a write
        // it took: all the file holds was written before that report.
        kAtAReport,
        // It takes nothing more once a write has passed, between per-cent steps:
        // the file grew after the download's last report.
        kAfterAWrite,
    };
    struct Case {
        const char* what;
        Stop stop;
        int seconds;  // the record's
        // Long enough that a failure a silence after the file's last growth is
        // told from one half a silence later, on a busy machine too.
        std::chrono::milliseconds silence;
    };
    const Case cases[] = {
        {"a folder slower than one per cent in the silence", kNever, seconds, limits.silence},
        {"a folder that takes nothing", kFromTheStart, seconds, limits.silence},
        // A per cent a picture: a report follows each write.
        {"a folder that stops taking bytes as a per cent is reported", kAtAReport, 100, 20s},
        {"a folder that stops taking bytes between per-cent steps", kAfterAWrite, seconds, 20s},
    };
    using Clock = std::chrono::steady_clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RsClientExportService::Limits caseLimits = limits;
        caseLimits.silence = c.silence;
        MakeService(caseLimits);
        auto folderGate = PacedWriteGate::Install(folderRate);
        if (c.stop == kFromTheStart) {
            folderGate->Hold();
        }
        // When the service failed the record, taken on its own thread as it did.
        struct Failures {
            std::mutex mutex;
            std::vector<Clock::time_point> at;
        };
        auto failures = std::make_shared<Failures>();
        QObject::connect(service.get(), &RsClientExportService::exportRecordFailed, [failures](QString, int) {
            std::lock_guard<std::mutex> lock(failures->mutex);
            failures->at.push_back(Clock::now());
        });
        std::atomic<int> percent{0};
        uint64_t writesAtReport = 0;  // the library's thread alone
        client->onDownload = [&](int code, int value) {
            if (code == RSNetMsgDownloadProgress) {
                percent = value;
                const uint64_t writes = folderGate->Writes();
                if (c.stop == kAtAReport && writes > writesAtReport && writesAtReport == 0) {
                    folderGate->Hold();
                }
                writesAtReport = writes;
            }
            service->OnDownloadStatus(code, value);
        };
        // However the case ends: its download no longer reports here, and the
        // cases after it write at the disk's pace.
        struct CaseEnd {
            RsClientExportService& service;
            std::shared_ptr<PacedWriteGate> gate;
            ~CaseEnd()
            {
                service.CancelExport();
                gate->Release();
                PacedWriteGate::Uninstall();
            }
        } caseEnd{*service, folderGate};
        LogCapture log;
        auto records = OneRecord(c.seconds);
        service->StartExport(records, Folder());
        if (c.stop == kAfterAWrite) {
            ASSERT_TRUE(Eventually([&] { return folderGate->Writes() >= 1 || emitted->Count("status 0") != 0; }, 60s));
            folderGate->Hold();
        }
        if (c.stop != kNever) {
            ASSERT_TRUE(Eventually([&] { return emitted->Count("status 0 The file download failed.") == 1; }, 120s))
                << log.Text();
            EXPECT_NE(log.Find("download silent"), -1) << log.Text();
            if (c.stop != kFromTheStart) {
                // Read while the writes are held: the write let go next is the
                // one that waited since the file's last growth.
                const Clock::time_point lastGrowth = folderGate->LastPassed();
                EXPECT_GE(folderGate->Writes(), 1u);
                std::lock_guard<std::mutex> lock(failures->mutex);
                ASSERT_EQ(failures->at.size(), 1u);
                const double after = std::chrono::duration<double>(failures->at.front() - lastGrowth).count();
                const double bound = std::chrono::duration<double>(c.silence).count();
                // The looks at the file and the export thread's steps are all
                // the failure may lag by; half a silence more is a look that
                // dated the bytes written before the stop after it.
                EXPECT_GE(after, 0.9 * bound) << "failed before the file had stopped growing for the silence";
                EXPECT_LE(after, 1.2 * bound) << "failed " << after << " s after the file last grew";
            }
            folderGate->Release();
            ASSERT_TRUE(emitted->WaitForFinished(1));
        } else {
            // Two per cent steps, each longer than the silence, and no failure; a
            // failure ends the wait, as no per cent comes after it.
            EXPECT_TRUE(Eventually([&] { return percent.load() >= 2 || emitted->Count("status 0") != 0; }, 240s));
            EXPECT_GE(percent.load(), 2) << log.Text();
            EXPECT_EQ(emitted->Count("status 0"), 0u) << ::testing::PrintToString(emitted->Events());
            EXPECT_EQ(log.Find("download silent"), -1) << log.Text();
            service->CancelExport();
        }
        EXPECT_TRUE(Eventually([&] { return Entries().isEmpty(); }, 60s)) << Entries().join(' ').toStdString();
    }
}

// A folder that stops answering holds no cancel: the task ends at once, and the
// download's file goes once the folder answers again.
TEST_F(ExportServiceTest, ACancelReturnsWhileTheFolderHoldsAWriteAndTheFileGoesWhenItAnswers)
{
    auto folderGate = PacedWriteGate::Install();
    folderGate->Hold();
    auto records = OneRecord(600);
    service->StartExport(records, Folder());
    ASSERT_TRUE(Eventually([&] { return folderGate->Waiting() == 1; }, 60s));

    // Should the cancel wait for the folder, a watchdog lets the folder answer
    // after a while, so that the test ends.
    std::promise<void> cancelReturned;
    std::future<void> returned = cancelReturned.get_future();
    std::atomic<bool> waited{false};
    std::thread watchdog([&] {
        if (returned.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            waited = true;
            folderGate->Release();
        }
    });
    service->CancelExport();
    cancelReturned.set_value();
    watchdog.join();
    EXPECT_FALSE(waited) << "the cancel waited for the folder";
    EXPECT_FALSE(service->IsRunning());
    EXPECT_EQ(emitted->Count("task cancelled"), 1u);

    folderGate->Release();
    PacedWriteGate::Uninstall();
    EXPECT_TRUE(Eventually([&] { return Entries().isEmpty(); }, 60s)) << Entries().join(' ').toStdString();
}

TEST_F(ExportServiceTest, AFileTakesItsNameOnlyWhenWholeAndNeverOverAFileThatCameMeanwhile)
{
    recsim::Faults slow;
    slow.downloadTrickleMs = 50;
    sim->SetFaults(slow);
    const auto records = OneRecord(40);
    const std::string name = RsClientExportService::MakeFileName("Cam 1/North", records.begin()->second[0]);
    const std::string part = RsClientExportService::PartFileName(
        name, RsClientExportService::HostTag(), QCoreApplication::applicationPid());
    const QString path = QString::fromStdString(Folder() + "/" + name);
    // A file of the final name that comes while the record is downloaded, and then
    // one of the next free name too: the record takes the next name still free,
    // as a new export would, and what came stays as it was.
    const struct {
        const char* what;
        QStringList cameMeanwhile;
        QString keptAs;
    } cases[] = {
        {"the name free", {}, QString::fromStdString(name)},
        {"the name taken meanwhile", {QString::fromStdString(name)}, QString::fromStdString(name).replace(".avi", "_2.avi")},
        {"the name and the next taken meanwhile",
         {QString::fromStdString(name), QString::fromStdString(name).replace(".avi", "_2.avi")},
         QString::fromStdString(name).replace(".avi", "_3.avi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeService(RsClientExportService::Limits());
        auto asked = records;
        service->StartExport(asked, Folder());
        // While it is written, the file is there under its part name only.
        ASSERT_TRUE(Eventually([&] { return Entries().contains(QString::fromStdString(part)); }))
            << Entries().join(' ').toStdString();
        ASSERT_TRUE(Eventually([&] { return emitted->Count("status 1 Exporting ") >= 3; }));
        EXPECT_FALSE(QFile::exists(path));
        for (const QString& other : c.cameMeanwhile) {
            QFile file(QString::fromStdString(Folder()) + "/" + other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the operator's own");
        }
        ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
        EXPECT_TRUE(emitted->Has("task finished Export finished: 1 records successful."))
            << ::testing::PrintToString(emitted->Events());
        EXPECT_EQ(emitted->Count("status 0 "), 0u);
        for (const QString& other : c.cameMeanwhile) {
            QFile file(QString::fromStdString(Folder()) + "/" + other);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("the operator's own")) << other.toStdString();
        }
        QFile kept(QString::fromStdString(Folder()) + "/" + c.keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.keptAs.toStdString();
        EXPECT_EQ(kept.read(4), QByteArray("RIFF"));
        kept.close();
        QStringList expected = c.cameMeanwhile;
        expected.append(c.keptAs);
        expected.sort();
        EXPECT_EQ(Entries(), expected);
        for (const QString& entry : Entries()) {
            QFile::remove(QString::fromStdString(Folder()) + "/" + entry);
        }
    }
    sim->SetFaults(recsim::Faults());
}

// Live pictures of a channel as they reach the client over the session's own
// connection: how many, and how far behind the recorder's clock the last one
// was. The session takes a preview's user data for a player stream: this is one.
class LiveWatch : public RsNetStream
{
public:
    LiveWatch(recsim::RecorderSimulator& sim, RSNetConnHandle connection)
        : RsNetStream(connection, false, 2), m_sim(sim), m_connection(connection)
    {
    }
    ~LiveWatch() override
    {
        if (m_handle != 0) {
            RSNetStopPreview(m_connection, &m_handle);
        }
    }
    std::string GetName() const override { return "live watch"; }
    bool Start(int channel)
    {
        RSNetPreviewRecord preview{};
        preview.channel = channel;
        preview.streamType = 1;
        preview.one = 1;
        preview.dataCallback = &LiveWatch::OnFrame;
        preview.user = static_cast<RsNetStream*>(this);
        m_handle = RSNetStartPreview(m_connection, &preview);
        return m_handle != 0;
    }

    std::atomic<uint64_t> frames{0};
    std::atomic<int64_t> lagMs{std::numeric_limits<int64_t>::max()};

private:
    static int64_t OnFrame(const uint8_t* frame, uint32_t length, void* user)
    {
        auto* self = static_cast<LiveWatch*>(static_cast<RsNetStream*>(user));
        rsframe::FrameHeader header;
        if (rsframe::ReadHeader(frame, length, header)) {
            self->lagMs = (self->m_sim.NowUs() - int64_t(header.timeUs)) / 1000;
            ++self->frames;
        }
        return 0;
    }

    recsim::RecorderSimulator& m_sim;
    const RSNetConnHandle m_connection;
    RSNetPreviewHandle m_handle = 0;
};

// The pictures of each file, or why it is not a whole file.
size_t PicturesInFile(const QString& path, std::string& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + path.toStdString();
        return 0;
    }
    const QByteArray all = file.readAll();
    const rsnettest::AviFile avi = rsnettest::ReadAviFile(std::vector<uint8_t>(all.begin(), all.end()));
    error = avi.error;
    return avi.movi.size();
}

// Records of about a hundred megabytes, as a recorder's main stream makes, come
// over loopback as fast as the recorder sends them while the file falls behind
// (held here until the queue before it is full): each is written whole, one
// after the other, and the live pictures of the same recorder go on.
TEST_F(ExportServiceTest, RecordsOfAHundredMegabytesAtWireSpeedAreWrittenWholeWhileLivePicturesFlow)
{
    recsim::Config config = BaseConfig();
    const recsim::StreamSettings main{1920, 1080, 25, 25};
    config.channels[0].streams[recsim::STREAM_INDEX_MAIN] = main;
    UseRecorder(config);
    const int64_t noon = recsim::RecorderRecordDatabase::RecordedHourFrom(
        recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400 + 12 * 3600, {0});
    recsim::RecorderPictureSource pictures(config.jpegQuality);
    const uint64_t pictureBytes = pictures.Recorded(0, config.channels[0].name, main.width, main.height, noon)->size();
    const int seconds = int(std::min<uint64_t>(1150, (uint64_t(100) << 20) / pictureBytes + 1));
    std::map<ChannelFullId, RecordsList> records;
    records[client->Channel(0, 0)] = {RecordAt(noon, seconds), RecordAt(noon + 1200, seconds),
                                      RecordAt(noon + 2400, seconds)};
    const RecordsList asked = records.begin()->second;

    LiveWatch live(*sim, client->Session(0)->GetConnection());
    ASSERT_TRUE(live.Start(1));
    ASSERT_TRUE(Eventually([&] { return live.frames.load() > 0; }));

    const RSNetConnHandle connection = client->Session(0)->GetConnection();
    std::atomic<bool> holdNext{true};
    std::atomic<int> held{0};
    std::mutex mutex;
    std::vector<uint64_t> liveAtEnds;  // live pictures taken when each record was written
    client->onDownload = [&](int code, int value) {
        if (code == RSNetMsgDownloadProgress && holdNext.exchange(false)) {
            RSNetQueueStats stats{};
            if (Eventually([&] {
                    RSNetGetQueueStats(connection, &stats);
                    return stats.queuedBytes + pictureBytes > RSNET_QUEUE_MAX_DATA_BYTES;
                }, 60s)) {
                ++held;
            }
        }
        if (code == RSNetMsgDownloadRecordComplete) {
            std::lock_guard<std::mutex> lock(mutex);
            liveAtEnds.push_back(live.frames.load());
        }
        if (code != RSNetMsgDownloadProgress && code != RSNetMsgDownloadRecordComplete) {
            holdNext = true;
        }
        service->OnDownloadStatus(code, value);
    };
    LogCapture log;
    service->StartExport(records, Folder());
    {
        std::unique_lock<std::mutex> lock(emitted->mutex);
        ASSERT_TRUE(emitted->changed.wait_for(lock, 200s, [&] { return emitted->finished >= 1; }))
            << log.Text();
    }
    EXPECT_TRUE(emitted->Has("task finished Export finished: 3 records successful."))
        << ::testing::PrintToString(emitted->Events()) << log.Text();
    EXPECT_EQ(held.load(), 3) << "each record met a full queue";
    for (const RecordItem& record : asked) {
        const QString path =
            QString::fromStdString(Folder() + "/" + RsClientExportService::MakeFileName("Cam 1/North", record));
        SCOPED_TRACE(path.toStdString());
        EXPECT_GE(QFileInfo(path).size(), qint64(95) << 20);
        std::string error;
        EXPECT_EQ(PicturesInFile(path, error), size_t(seconds));
        EXPECT_EQ(error, "");
        QFile::remove(path);
    }
    RSNetQueueStats stats{};
    ASSERT_TRUE(RSNetGetQueueStats(connection, &stats));
    EXPECT_EQ(stats.droppedPictures, 0u);
    // Live pictures came while the records were written, and come on after them.
    std::vector<uint64_t> ends;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ends = liveAtEnds;
    }
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_LT(ends[0], ends[1]);
    EXPECT_LT(ends[1], ends[2]);
    const uint64_t after = live.frames.load();
    EXPECT_TRUE(Eventually([&] { return live.frames.load() > after + 10; }));
}

// Over a slow link (200 kB/s behind a megabyte of buffers, which take five
// seconds to empty, where the library's answer time-out is two) an export is
// cancelled and another started: the cancelled download is stopped at the
// recorder, the new one starts once the link has carried what it held, each of
// its records is written, and the live pictures are current again once it ends.
TEST_F(ExportServiceTest, AfterACancelOnASlowLinkTheNextExportIsWrittenAndLivePicturesCatchUp)
{
    recsim::Config config = BaseConfig();
    config.channels[1].streams[recsim::STREAM_INDEX_SUB] = {64, 48, 5, 5};
    UseRecorder(config);
    LiveWatch live(*sim, client->Session(0)->GetConnection());
    ASSERT_TRUE(live.Start(1));
    ASSERT_TRUE(Eventually([&] { return live.frames.load() > 0; }));

    recsim::Faults slow;
    slow.linkBytesPerSecond = 200000;
    slow.linkBufferBytes = 1000000;
    sim->SetFaults(slow);
    const int64_t noon = recsim::RecorderRecordDatabase::RecordedHourFrom(
        recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400 + 12 * 3600, {0});
    const recsim::StreamSettings& main = config.channels[0].streams[recsim::STREAM_INDEX_MAIN];
    recsim::RecorderPictureSource pictures(config.jpegQuality);
    const uint64_t pictureBytes = pictures.Recorded(0, config.channels[0].name, main.width, main.height, noon)->size();
    // The first export's record fills the buffers many times over; each of the
    // second's takes about five seconds of the link.
    const int first = 1200;
    const int each = int(std::min<uint64_t>(1100, std::max<uint64_t>(20, 1000000 / pictureBytes)));
    ASSERT_GT(uint64_t(first) * pictureBytes, 2 * uint64_t(slow.linkBufferBytes));

    std::atomic<int> progress{0};
    client->onDownload = [&](int code, int value) {
        if (code == RSNetMsgDownloadProgress) {
            ++progress;
        }
        service->OnDownloadStatus(code, value);
    };
    std::map<ChannelFullId, RecordsList> cancelled;
    cancelled[client->Channel(0, 0)] = {RecordAt(noon, first)};
    const uint64_t sentBefore = sim->DownloadBytesSent();
    service->StartExport(cancelled, Folder());
    // Cancelled once the buffers are full of its pictures.
    ASSERT_TRUE(Eventually([&] {
        return progress.load() > 0 && sim->DownloadBytesSent() >= sentBefore + slow.linkBufferBytes;
    }));
    const size_t stops = sim->DownloadStopsTaken();
    service->CancelExport();
    ASSERT_TRUE(Eventually([&] { return sim->DownloadStopsTaken() > stops; }));

    std::map<ChannelFullId, RecordsList> records;
    records[client->Channel(0, 0)] = {RecordAt(noon + first + 10, each), RecordAt(noon + first + 20 + each, each)};
    const RecordsList asked = records.begin()->second;
    LogCapture log;
    service->StartExport(records, Folder());
    ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
    const uint64_t liveAtEnd = live.frames.load();
    EXPECT_TRUE(emitted->Has("task finished Export finished: 2 records successful."))
        << ::testing::PrintToString(emitted->Events()) << log.Text();
    for (const RecordItem& record : asked) {
        const QString path =
            QString::fromStdString(Folder() + "/" + RsClientExportService::MakeFileName("Cam 1/North", record));
        SCOPED_TRACE(path.toStdString());
        std::string error;
        EXPECT_EQ(PicturesInFile(path, error), size_t(each));
        EXPECT_EQ(error, "");
    }
    // Nothing of either export is left on the link: a live picture less than a
    // second old comes well within the time a single record takes.
    EXPECT_TRUE(Eventually([&] { return live.frames.load() > liveAtEnd && live.lagMs.load() < 1000; }, 4s))
        << "live pictures still " << live.lagMs.load() << " ms behind";
    sim->SetFaults(recsim::Faults());
}

// A share that stops answering while a download's file is looked at (its size as it
// grows, its naming once whole) holds no cancel: Cancel returns while the look still
// hangs, nothing of the cancelled download is told after the cancel, and once the
// share answers the download's file is removed. Neither the library's thread nor the
// service's waits for the look: the service goes on with the next export.
TEST_F(ExportServiceTest, ACancelNeverWaitsForTheFolderOfTheRunningDownload)
{
    const auto records = OneRecord(4);
    const std::string name = RsClientExportService::MakeFileName("Cam 1/North", records.begin()->second[0]);
    const std::string part = RsClientExportService::PartFileName(
        name, RsClientExportService::HostTag(), QCoreApplication::applicationPid());
    const QString folderPath = QString::fromStdString(Folder());
    const struct {
        const char* what;
        QString held;
    } cases[] = {
        {"its size looked at", folderPath + "/" + QString::fromStdString(part)},
        {"its naming", folderPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeService(RsClientExportService::Limits());
        const QString heldPath = QDir::cleanPath(c.held);
        auto returned = std::make_shared<std::atomic<int>>(0);
        {
            auto held = HoldLooks(heldPath, returned);
            auto asked = records;
            service->StartExport(asked, Folder());
            ASSERT_TRUE(held->waitForLooks(1)) << ::testing::PrintToString(emitted->Events());
            service->CancelExport();
            EXPECT_EQ(0, returned->load()) << "Cancel waited until the folder answered";
            EXPECT_FALSE(service->IsRunning());
            EXPECT_TRUE(emitted->Has("task cancelled"));
            const size_t eventsAtCancel = emitted->Events().size();
            held->release();
            ASSERT_TRUE(Eventually([&] { return returned->load() > 0; }));
            EXPECT_TRUE(Eventually([&] { return Entries().isEmpty(); }))
                << "left in the folder: " << Entries().join(' ').toStdString();
            const auto events = emitted->Events();
            EXPECT_EQ(eventsAtCancel, events.size()) << "told after the cancel: " << ::testing::PrintToString(events);
        }
        auto next = TwoRecords();
        service->StartExport(next, Folder());
        ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
        EXPECT_TRUE(emitted->Has("task finished Export finished: 2 records successful."))
            << ::testing::PrintToString(emitted->Events());
        for (const QString& entry : Entries()) {
            QFile::remove(folderPath + "/" + entry);
        }
    }
}

// A share that stops answering while a silent download's file is looked at (its size
// for the per cent it reported, and for bytes written when it goes silent) holds only
// those looks: the silence still fails the download, the next record starts and fails
// alike, and the task ends, all while the looks hang; once the share answers, nothing
// of the task is left in the folder.
TEST_F(ExportServiceTest, ASilentDownloadFailsAndTheNextRecordStartsWhileItsFileIsLookedAtInAShareThatHangs)
{
    RsClientExportService::Limits limits;
    limits.silence = 5s;
    MakeService(limits);
    auto records = TwoRecords();
    const std::string name = RsClientExportService::MakeFileName("Cam 1/North", records.begin()->second[0]);
    const QString heldPath = QDir::cleanPath(
        QString::fromStdString(Folder() + "/" +
                               RsClientExportService::PartFileName(name, RsClientExportService::HostTag(),
                                                                   QCoreApplication::applicationPid())));
    // The first picture of each download, then nothing for far longer than the silence.
    recsim::Faults trickle;
    trickle.downloadTrickleMs = 600000;
    sim->SetFaults(trickle);
    auto returned = std::make_shared<std::atomic<int>>(0);
    {
        auto held = HoldLooks(heldPath, returned);
        service->StartExport(records, Folder());
        ASSERT_TRUE(held->waitForLooks(2)) << "the silent download's file was looked at outside the folder's looks";
        EXPECT_NE(std::this_thread::get_id(), held->looker());
        ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
        EXPECT_EQ(0, returned->load()) << "the task ended only once the share answered";
        EXPECT_EQ(emitted->Count("started "), 2u) << ::testing::PrintToString(emitted->Events());
        EXPECT_EQ(emitted->Count("status 0 The file download failed."), 2u)
            << ::testing::PrintToString(emitted->Events());
        EXPECT_TRUE(emitted->Has("task finished Export finished: 0 records successful."));
    }
    sim->SetFaults(recsim::Faults());
    EXPECT_TRUE(Eventually([&] { return returned->load() > 0; }));
    EXPECT_TRUE(Eventually([&] { return Entries().isEmpty(); })) << Entries().join(' ').toStdString();
}

// A download whose file stops growing is looked at no more than twice a second while
// its silence runs out: on a share, each look is a request to the server the other
// workstations write to. The silence still fails it, and its file goes.
TEST_F(ExportServiceTest, AFileThatStopsGrowingIsLookedAtNoMoreThanTwiceASecond)
{
    RsClientExportService::Limits limits;
    limits.silence = 10s;
    MakeService(limits);
    auto records = OneRecord(60);
    const std::string name = RsClientExportService::MakeFileName("Cam 1/North", records.begin()->second[0]);
    const QString part = QDir::cleanPath(QString::fromStdString(
        Folder() + "/" +
        RsClientExportService::PartFileName(name, RsClientExportService::HostTag(),
                                            QCoreApplication::applicationPid())));
    using Clock = std::chrono::steady_clock;
    // The times of the looks at the file, taken under the lock, so that none taken
    // before the failure is missing once the failure has been seen.
    struct Times {
        std::mutex mutex;
        std::vector<Clock::time_point> at;
    };
    auto looks = std::make_shared<Times>();
    RsClientExportService::SetFolderGate([looks, part](const std::string& looked) {
        if (QDir::cleanPath(QString::fromStdString(looked)) == part) {
            std::lock_guard<std::mutex> lock(looks->mutex);
            looks->at.push_back(Clock::now());
        }
    });
    struct GateEnd {
        ~GateEnd() { RsClientExportService::SetFolderGate(nullptr); }
    } gateEnd;
    auto failures = std::make_shared<Times>();
    QObject::connect(service.get(), &RsClientExportService::exportRecordFailed, [failures](QString, int) {
        std::lock_guard<std::mutex> lock(failures->mutex);
        failures->at.push_back(Clock::now());
    });
    // The first picture, then nothing for far longer than the silence.
    recsim::Faults trickle;
    trickle.downloadTrickleMs = 600000;
    sim->SetFaults(trickle);
    LogCapture log;
    service->StartExport(records, Folder());
    ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
    sim->SetFaults(recsim::Faults());
    EXPECT_EQ(emitted->Count("status 0 The file download failed."), 1u) << ::testing::PrintToString(emitted->Events());
    EXPECT_NE(log.Find("download silent"), -1) << log.Text();
    EXPECT_TRUE(Eventually([&] { return Entries().isEmpty(); })) << Entries().join(' ').toStdString();
    Clock::time_point failed;
    {
        std::lock_guard<std::mutex> lock(failures->mutex);
        ASSERT_EQ(failures->at.size(), 1u);
        failed = failures->at.front();
    }
    // The file is looked at all through the silence, with nothing reported and
    // nothing grown; the window is most of its second half.
    const auto window = 4s;
    const int most = 2 * int(window.count()) + 1;  // twice a second, and one at the window's edge
    int inWindow = 0;
    {
        std::lock_guard<std::mutex> lock(looks->mutex);
        for (const Clock::time_point at : looks->at) {
            inWindow += at <= failed && at >= failed - window;
        }
    }
    EXPECT_LE(inWindow, most) << "looks at the file in the " << window.count() << " s before its silence failed it";
    EXPECT_GE(inWindow, 2) << "the file was not looked at while its silence ran out";
}

// An export into a folder that does not answer (a share gone mute) is started without
// a wait: the folder is made and the records named by looks of their own, and the
// records are written once the folder answers.
TEST_F(ExportServiceTest, AStartNeverWaitsForTheFolder)
{
    const QString folderPath = QDir::cleanPath(QString::fromStdString(Folder()));
    auto returned = std::make_shared<std::atomic<int>>(0);
    {
        auto held = HoldLooks(folderPath, returned);
        auto records = TwoRecords();
        service->StartExport(records, Folder());
        EXPECT_TRUE(service->IsRunning());
        EXPECT_TRUE(emitted->Has("task started"));
        ASSERT_TRUE(held->waitForLooks(1));
        EXPECT_NE(std::this_thread::get_id(), held->looker());
        EXPECT_EQ(0, returned->load());
        EXPECT_EQ(0u, emitted->Count("started ")) << "a record began before its folder answered";
    }
    ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
    EXPECT_TRUE(emitted->Has("task finished Export finished: 2 records successful."))
        << ::testing::PrintToString(emitted->Events());
    EXPECT_EQ(2, Entries().size()) << Entries().join(' ').toStdString();
}

// The part files of one host are told from those of any other, however alike their
// names: a sweep as one of them leaves the other's dead parts, and every tag is a
// bounded, file-name safe word.
TEST(ExportLeftovers, EachHostClearsOnlyItsOwnPartFiles)
{
    const std::string longPrefix(80, 'w');
    const struct {
        std::string self;
        std::string other;
    } pairs[] = {
        {"cctv-control-room-workstation-01", "cctv-control-room-workstation-02"},
        {"cam-11", "cam1-1"},
        {"cam_1", "cam-1"},
        {"Cam1", "cam1"},
        {longPrefix + "-01", longPrefix + "-02"},
        {"", "_"},
    };
    const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_]+$"));
    const int64_t gone = std::numeric_limits<int32_t>::max();  // above any process number
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.self + " / " + p.other);
        const std::string self = RsClientExportService::HostTag(p.self);
        const std::string other = RsClientExportService::HostTag(p.other);
        EXPECT_NE(self, other);
        for (const std::string& tag : {self, other}) {
            EXPECT_TRUE(safe.match(QString::fromStdString(tag)).hasMatch()) << tag;
            EXPECT_LE(tag.size(), RsClientExportService::kMaxHostTag + 2) << tag;
        }
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString mine = QString::fromStdString(RsClientExportService::PartFileName("Cam_a.avi", self, gone));
        const QString theirs = QString::fromStdString(RsClientExportService::PartFileName("Cam_a.avi", other, gone));
        for (const QString& name : {mine, theirs}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        RsClientExportService::ClearLeftovers(folder.path().toStdString(), p.self);
        EXPECT_FALSE(QFile::exists(folder.filePath(mine)));
        EXPECT_TRUE(QFile::exists(folder.filePath(theirs)));
    }
}

// Run only as the child of the test below, which kills it: a process that
// exports a slow record from a recorder of its own into the folder given.
TEST_F(ExportServiceTest, DISABLED_ChildExportsUntilKilled)
{
    const char* into = std::getenv("QUOREL_EXPORT_CHILD_FOLDER");
    ASSERT_NE(into, nullptr);
    ASSERT_NE(std::getenv("QUOREL_EXPORT_CHILD_MARKER"), nullptr);
    recsim::Faults slow;
    slow.downloadTrickleMs = 5;
    sim->SetFaults(slow);
    std::atomic<int> percent{0};
    client->onDownload = [&](int code, int value) {
        service->OnDownloadStatus(code, value);
        if (code == RSNetMsgDownloadProgress) {
            percent = value;
        }
    };
    auto records = OneRecord(3600);
    service->StartExport(records, into);
    ASSERT_TRUE(Eventually([&] { return percent >= 1; }, 60s));
    std::ofstream(std::getenv("QUOREL_EXPORT_CHILD_MARKER")) << "writing";
    Eventually([] { return false; }, 120s);  // killed long before
}

TEST_F(ExportServiceTest, AnExportKilledHalfWayLeavesNoFileUnderItsNameAndTheNextClearsWhatItLeft)
{
    QDir().mkpath(QString::fromStdString(Folder()));
    // What the next export must leave alone: files not of our pattern, the part
    // of another machine, and one a running process writes.
    const std::string host = RsClientExportService::HostTag();
    const QStringList kept = {
        QStringLiteral("notes.avi.part"),
        QStringLiteral("Cam_earlier.avi"),
        QString::fromStdString(RsClientExportService::PartFileName("Cam_a.avi", "elsewhere" + host, 4000000)),
        QString::fromStdString(RsClientExportService::PartFileName("Cam_b.avi", host, ::getppid())),
    };
    for (const QString& name : kept) {
        QFile file(QString::fromStdString(Folder()) + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    // The child says when it writes through a file beside the folder.
    const std::string marker = folder.path().toStdString() + "/child-writing";
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toStdString();
    std::vector<std::string> arguments = {self, "--gtest_filter=ExportServiceTest.DISABLED_ChildExportsUntilKilled",
                                          "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    ASSERT_EQ(::setenv("QUOREL_EXPORT_CHILD_FOLDER", Folder().c_str(), 1), 0);
    ASSERT_EQ(::setenv("QUOREL_EXPORT_CHILD_MARKER", marker.c_str(), 1), 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ);
    ::unsetenv("QUOREL_EXPORT_CHILD_FOLDER");
    ::unsetenv("QUOREL_EXPORT_CHILD_MARKER");
    ASSERT_EQ(spawned, 0);
    const auto reap = [&] {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    };
    const auto exited = [&] {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == pid;
    };
    if (!Eventually([&] { return QFile::exists(QString::fromStdString(marker)) || exited(); }, 90s) ||
        !QFile::exists(QString::fromStdString(marker))) {
        reap();
        FAIL() << "the child never wrote";
    }
    // What it wrote has reached the disk: more than the writer's buffer.
    const auto written = [&] {
        qint64 most = 0;
        for (const QFileInfo& file : QDir(QString::fromStdString(Folder())).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (!kept.contains(file.fileName())) {
                most = std::max(most, file.size());
            }
        }
        return most;
    };
    const bool wrote = Eventually([&] { return written() > (qint64(1) << 20); }, 60s);
    reap();  // SIGKILL, half-way
    ASSERT_TRUE(wrote) << written();

    QStringList left = Entries();
    for (const QString& name : kept) {
        left.removeAll(name);
    }
    const QString leftover = QString::fromStdString(
        RsClientExportService::PartFileName("", host, pid)).mid(1);  // ".quorel-<host>-<pid>.part"
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith('.') && left[0].endsWith(leftover)) << "only a part file is left: "
                                                                       << left[0].toStdString();
    std::cout << "left by the killed export: " << left[0].toStdString() << ", "
              << QFileInfo(QString::fromStdString(Folder()) + "/" + left[0]).size() << " bytes" << std::endl;

    // The next export in the folder clears it beside its downloads, and only it.
    auto records = TwoRecords();
    service->StartExport(records, Folder());
    ASSERT_TRUE(emitted->WaitForFinished(1));
    EXPECT_TRUE(emitted->Has("task finished Export finished: 2 records successful."));
    EXPECT_TRUE(Eventually([&] { return !Entries().contains(left[0]); }, 60s)) << Entries().join(' ').toStdString();
    QStringList now = Entries();
    for (const QString& name : kept) {
        EXPECT_TRUE(now.removeAll(name) == 1) << name.toStdString() << " is kept";
    }
    ASSERT_EQ(now.size(), 2) << now.join(' ').toStdString();
    for (const QString& name : now) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".avi"))) << name.toStdString();
    }
}

}  // namespace
