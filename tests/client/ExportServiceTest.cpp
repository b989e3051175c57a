// The export service against the simulated recorder: file names, progress, the
// final texts, cancel, each failure code, refusals and silent downloads.

#include "LogCapture.h"
#include "PlaybackTestSupport.h"
#include "RsClientExportService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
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
        recsim::Config config = recsim::Config::Make(2, kLogin, kPassword);
        config.channels[0].name = "Cam 1/North";
        config.channels[0].streams[recsim::STREAM_INDEX_MAIN] = {160, 120, 25, 25};
        sim = std::make_unique<recsim::RecorderSimulator>(config);
        ASSERT_TRUE(sim->Start());
        client = boost::make_shared<TestClient>();
        ASSERT_TRUE(client->AddServer("Simulated", *sim));
        MakeService(30s);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        service.reset();
        client.reset();
        RecorderTest::TearDown();
    }
    void MakeService(std::chrono::milliseconds silenceLimit,
                     std::chrono::milliseconds timePerRecordSecond = RsClientExportService::DEFAULT_TIME_PER_RECORD_SECOND)
    {
        client->onDownload = nullptr;
        service.reset();
        service = std::make_unique<RsClientExportService>(client, silenceLimit, timePerRecordSecond);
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
    std::string Folder() const { return folder.path().toStdString() + "/export"; }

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
    // A record the day's view cut at midnight is named after its own begin:
    // the file holds the whole record.
    RecordItem cut = record;
    cut.cut = true;
    cut.recordBegin = record.begin;
    cut.recordEnd = record.begin;
    cut.begin = Conversions::dateTimeToSdkTime(QDateTime(QDate(2021, 3, 4), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(RsClientExportService::MakeFileName("Cam", cut), "Cam_2021-03-03T14_05_30Z.avi");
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
        // A refusal fails the record at once: the watchdog is far beyond the wait below.
        {"refused start", 0, true, "The file download failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeService(c.refuse ? 3600s : 30s);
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
    }
}

TEST_F(ExportServiceTest, ASilentDownloadAndAnUnknownChannelAreErrors)
{
    MakeService(1500ms);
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
    sim->SetFaults(recsim::Faults());
}

TEST_F(ExportServiceTest, ARecorderThatTricklesFailsTheRecordAtItsDeadline)
{
    // An hour's record may take the silence limit and 2 ms a second: 17.2 s.
    MakeService(10s, 2ms);
    recsim::Faults trickle;
    // Its pictures would take three minutes, with progress every two seconds
    // or so: never silent for long, never done in time.
    trickle.downloadTrickleMs = 50;
    sim->SetFaults(trickle);
    const int64_t hour = recsim::RecorderRecordDatabase::RecordedHourFrom(
        recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400 + 12 * 3600, {0});
    std::map<ChannelFullId, RecordsList> records;
    records[client->Channel(0, 0)] = {RecordAt(hour, 3600)};
    LogCapture log;
    service->StartExport(records, Folder());
    ASSERT_TRUE(emitted->WaitForFinished(1)) << ::testing::PrintToString(emitted->Events());
    EXPECT_EQ(emitted->Count("status 0 The file download failed."), 1u);
    EXPECT_TRUE(emitted->Has("task finished Export finished: 0 records successful."));
    EXPECT_EQ(emitted->Count("record finished"), 0u);
    EXPECT_NE(log.Find("download not over by its deadline"), -1) << log.Text();
    EXPECT_TRUE(Eventually([&] { return sim->DownloadStopsTaken() >= 1; })) << "the recorder is told to stop";
    EXPECT_TRUE(QDir(QString::fromStdString(Folder())).entryList({"*.avi"}, QDir::Files).isEmpty());
    sim->SetFaults(recsim::Faults());
}

}  // namespace
