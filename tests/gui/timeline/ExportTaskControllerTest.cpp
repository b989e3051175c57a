// The export task controller against a test double of the job service, with its files
// served by a scripted HTTP server on 127.0.0.1.

#include "ExportJobsTestSupport.h"
#include "ExportTaskController.h"
#include "ScriptedHttpServer.h"
#include "TestLog.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QTemporaryDir>

#include <boost/make_shared.hpp>

#include <functional>
#include <memory>

namespace exportjobs {
namespace {

// The variable exists only so that the registration runs during static initialisation, before main
// starts the tests. GoogleTest takes ownership of the environment, so nothing here deletes it, and
// its SetUp has run before the first test body.
const auto* const QT_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Id puts the given number in byte 0, and the service double writes that byte in decimal. In the
// recorded calls the channel is therefore 16, this task is 32 (0x20) and the other task is 33
// (0x21).
const boost::uuids::uuid CHANNEL = Id(0x10);
const boost::uuids::uuid TASK = Id(0x20);
const boost::uuids::uuid OTHER_TASK = Id(0x21);
// Seconds since the epoch, 3600 apart, so the job covers one hour. A refusal is matched against
// exactly these two values.
const quint64 FROM = 1700000000;
const quint64 TO = 1700003600;
const QString ENDPOINT = QStringLiteral("tcp://127.0.0.1:1");

typedef ExportTaskController::ExportTaskState State;

// Everything the controller reported.
struct Reports
{
    // States are kept as int so that whole sequences compare with plain number lists. They hold
    // what stateChanged carried, which can differ from what state() returns at the same moment.
    std::vector<int> states;
    QStringList stateTexts;
    std::vector<bool> finished;
    QStringList warnings;
    // First the bytes fetched so far over all files, then the required size given to the task.
    std::vector<std::pair<quint64, quint64>> readProgress;
    std::vector<std::pair<quint64, QDateTime>> generateProgress;
};

// Drives one controller from both sides: a test emits the service's signals as a server's replies,
// the controller answers through the double's recorded calls and fetches from the local HTTP
// server, and its own signals collect in m_reports. The usual order is make(), start(), then
// offer() for each file. Members are public because the rows of the failure table reach them from
// lambdas outside the class.
class ExportTaskControllerTest : public ::testing::Test
{
public:
    // The export folder is only named here, not created. Creating it is left to the controller, so
    // the tests that read back files also prove that it does so.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.start());
        m_folder = m_dir.filePath(QStringLiteral("export"));
    }

    // The controller must go first. Members are destroyed in reverse order, so m_reports would die
    // before m_task, while the connected lambdas still hold a raw pointer to it. Settle then
    // delivers what is still queued while the service and the server exist.
    void TearDown() override { m_task.reset(); Settle(); }

    // Builds the controller and records its signals. An empty folder argument means the default
    // one below the temporary directory.
    void make(const QString& folder = QString())
    {
        ExportTaskInfo info;
        info.endpoint = ENDPOINT;
        info.channelId = CHANNEL;
        info.channelName = QStringLiteral("Gate");
        info.chunkSize = 526385152;
        info.requiredBytes = 3000;
        info.exportFolder = folder.isEmpty() ? m_folder : folder;
        // The colon is deliberate: it must not reach the disk, so the files are expected under
        // "Gate_ camera".
        info.fileBaseName = QStringLiteral("Gate: camera");
        info.start = ExportJobService::FromSeconds(FROM);
        info.end = ExportJobService::FromSeconds(TO);
        m_task = std::make_unique<ExportTaskController>(m_service, info);
        // The lambdas have no receiver object, so they run directly in the emitting thread and
        // stay connected until the controller is destroyed.
        Reports* r = &m_reports;
        QObject::connect(m_task.get(), &ExportTaskController::stateChanged, [r](State s, const QString& text) {
            r->states.push_back(int(s));
            r->stateTexts.append(text);
        });
        QObject::connect(m_task.get(), &ExportTaskController::finished, [r](bool e) { r->finished.push_back(e); });
        QObject::connect(m_task.get(), &ExportTaskController::warning, [r](const QString& w) { r->warnings.append(w); });
        QObject::connect(m_task.get(), &ExportTaskController::dataReadProgressUpdated,
                         [r](quint64 a, quint64 b) { r->readProgress.push_back({a, b}); });
        QObject::connect(m_task.get(), &ExportTaskController::dataGenerateProgressUpdated,
                         [r](quint64 a, const QDateTime& t) { r->generateProgress.push_back({a, t}); });
        // The connections are made after the constructor, so a signal emitted inside it would be
        // missed. Turning the loop here lets the initial report, state 0, arrive before a test
        // acts.
        Settle();
    }

    // The server names the job; the controller starts and asks for the first file.
    void start()
    {
        // Until this signal the controller knows only its channel. From here on replies are
        // matched by the task id, and the first "file 32" is requested.
        emit m_service->created(CHANNEL, TASK);
        Settle();
    }

    // Offers a file and waits until the controller has asked for the next one.
    void offer(const rpc::quorel::ExportFileResponse& reply)
    {
        // Counted before the signal is emitted, so the next request is noticed however quickly it
        // follows. A failed download also leads to a next request, so this returns for both
        // outcomes. The second condition ends the wait when the task finishes instead; once a
        // finished report exists, the wait no longer holds anything back.
        const std::size_t before = fileRequests();
        emit m_service->ready(reply);
        ASSERT_TRUE(WaitFor([&] { return fileRequests() > before || !m_reports.finished.empty(); }));
    }

    std::size_t fileRequests() const
    {
        // "file 32" is the request for TASK, whose byte 0 is 0x20. A request for any other task
        // would not be counted.
        return std::size_t(std::count(m_service->calls.begin(), m_service->calls.end(), "file 32"));
    }

    std::string url(const char* path) const { return m_server.url(QString::fromLatin1(path)).toStdString(); }
    QString out(const QString& name) const { return QDir(m_folder).filePath(name); }

    QTemporaryDir m_dir;
    QString m_folder;
    TestLog m_log;
    ScriptedHttpServer m_server;
    boost::shared_ptr<FakeExportJobService> m_service = boost::make_shared<FakeExportJobService>();
    std::unique_ptr<ExportTaskController> m_task;
    Reports m_reports;
};

// One row of the failure table: what happens, and what the controller then holds.
struct FailureCase
{
    const char* name;
    // The fixture and the service are passed in because the rows are built before any fixture
    // exists. A failed ASSERT inside such a lambda leaves only the lambda, and the checks after it
    // still run.
    std::function<void(ExportTaskControllerTest&, FakeExportJobService&)> act;
    bool error;
    QString text;  // {folder} and {endpoint} stand for the values of the task
    int state;
    std::vector<bool> finished;
    std::vector<int> states;  // after the first report (0)
};

class ExportTaskFailureTest : public ExportTaskControllerTest, public ::testing::WithParamInterface<FailureCase>
{
};

// Each row gets a fresh controller, lets its action happen, and then compares the error, the state
// and all reports at once.
TEST_P(ExportTaskFailureTest, RowOfTheFailureTable)
{
    const FailureCase& c = GetParam();
    QString folder;
    // The row's name selects the setup: only names beginning with "folder" get the unusable
    // folder. Renaming such a row would silently give it the normal one.
    if (QString::fromLatin1(c.name).startsWith(QLatin1String("folder"))) {
        // Root creates folders anywhere; nobody creates one below a regular file.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        folder = m_dir.filePath(QStringLiteral("blocker/export"));
    }
    make(folder);
    c.act(*this, *m_service);
    Settle();

    QString text = c.text;
    text.replace(QStringLiteral("{folder}"), folder).replace(QStringLiteral("{endpoint}"), ENDPOINT);
    EXPECT_EQ(c.error, m_task->hasError());
    EXPECT_EQ(text, m_task->errorText());
    // The state held and the states reported are checked apart because they diverge: after a fault
    // state() is 4, while the last reported value is still 1.
    EXPECT_EQ(c.state, int(m_task->state()));
    // The flag of finished is not the same as hasError(). The folder row and the row cleared
    // without a file both expect hasError() false and yet finished with true.
    EXPECT_EQ(c.finished, m_reports.finished);
    std::vector<int> states{0};
    states.insert(states.end(), c.states.begin(), c.states.end());
    EXPECT_EQ(states, m_reports.states);
}

std::vector<FailureCase> FailureCases()
{
    using T = ExportTaskControllerTest;
    using S = FakeExportJobService;
    // The ids are captured by value in the rows, since the lambdas run long after this function
    // has returned.
    const std::string task = Bytes(TASK);
    const std::string channel = Bytes(CHANNEL);
    return {
        {"folder_through_a_regular_file", [](T&, S& s) { emit s.created(CHANNEL, TASK); }, false,
         "Creating export folder failed: {folder}", 0, {true}, {1}},
        {"download_fails",
         [task](T& t, S& s) {
             // A 404 does not end the job. The row waits for two calls, the request after created
             // and the one after the failed download, which gives the reports 1, 2, 1.
             t.m_server.setHandler([](const HttpRequest&) { return HttpAnswer{404, {}, "gone"}; });
             emit s.created(CHANNEL, TASK);
             emit s.ready(FileReply(task, t.url("/gone.avi"), ""));
             ASSERT_TRUE(WaitFor([&s] { return s.calls.size() >= 2; }));
         },
         true, "Downloading fault", 0, {}, {1, 2, 1}},
        {"fault", [](T&, S& s) { emit s.created(CHANNEL, TASK); emit s.fault(TASK); }, true, "Internal server error",
         4, {true}, {1}},
        {"fault_before_the_job_is_named", [](T&, S& s) { emit s.fault(CHANNEL); }, true, "Internal server error", 4,
         {true}, {}},
        {"invalid", [](T&, S& s) { emit s.created(CHANNEL, TASK); emit s.invalid(TASK); }, true,
         "No export task on server", 4, {true}, {1}},
        {"no_free_space", [](T&, S& s) { emit s.created(CHANNEL, TASK); emit s.noFreeSpace(TASK, "D:"); }, true,
         "Server {endpoint}: Not enough space on the disk D: to process export", 4, {true}, {1}},
        {"no_data", [channel](T&, S& s) { emit s.noData(CantStart(channel, rpc::quorel::EXPORT_START_NO_DATA, FROM, TO)); },
         false, "", 5, {false}, {5}},
        {"no_free_space_at_start",
         [channel](T&, S& s) {
             // A refused start has no task yet, so the reply carries the channel and the period
             // instead. Without a volume, as in the next row, the message names the disk
             // <UNKNOWN>.
             emit s.noData(CantStart(channel, rpc::quorel::EXPORT_START_NO_FREE_DATA, FROM, TO, "E:"));
         },
         true, "Server {endpoint}: Not enough space on the disk E: to start export", 5, {true}, {5}},
        {"no_free_space_at_start_on_an_unnamed_disk",
         [channel](T&, S& s) { emit s.noData(CantStart(channel, rpc::quorel::EXPORT_START_NO_FREE_DATA, FROM, TO)); },
         true, "Server {endpoint}: Not enough space on the disk <UNKNOWN> to start export", 5, {true}, {5}},
        {"cleared_without_a_file",
         [task](T&, S& s) {
             // Clearing a job that delivered nothing still passes through 3 to 5, but finished
             // carries true, although no error text is set.
             emit s.created(CHANNEL, TASK);
             emit s.cleared(FinishReply(task));
         },
         false, "", 5, {true}, {1, 3, 5}},
    };
}

// The row's name becomes the last part of the test's name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ExportTaskFailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Every reply of the service crosses threads and event queues: each parameter type of
// its signals must be known by the name the signal spells.
TEST(ExportJobServiceTypes, EverySignalParameterIsRegisteredForQueuedSignals)
{
    const QMetaObject& meta = ExportJobService::staticMetaObject;
    int signalCount = 0;
    // Starting at methodOffset leaves out the signals inherited from the base class.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        ++signalCount;
        for (const QByteArray& type : method.parameterTypes())
            EXPECT_NE(int(QMetaType::UnknownType), QMetaType::type(type.constData()))
                << method.methodSignature().toStdString() << ": " << type.toStdString();
    }
    // Guards against a loop that checks nothing, and makes anyone who adds or removes a signal
    // update this number.
    EXPECT_EQ(11, signalCount);
}

// Four endings arrive in a row and only the first counts: the later ones neither replace the text,
// nor repeat the finished report, nor send a second "finish 32".
TEST_F(ExportTaskControllerTest, StoppedTaskKeepsTheFirstErrorAndReportsItsEndOnce)
{
    make();
    start();
    emit m_service->fault(TASK);
    emit m_service->invalid(TASK);
    emit m_service->noFreeSpace(TASK, "D:");
    emit m_service->cleared(FinishReply(Bytes(TASK)));
    Settle();
    EXPECT_EQ("Internal server error", m_task->errorText());
    EXPECT_EQ(std::vector<bool>{true}, m_reports.finished);
    EXPECT_EQ(int(ExportTaskController::Stopped), int(m_task->state()));
    // The job is ended on the server.
    EXPECT_EQ((std::vector<std::string>{"file 32", "finish 32"}), m_service->calls);
}

TEST_F(ExportTaskControllerTest, RepliesOfOtherTasksAndMalformedIdsChangeNothing)
{
    make();
    start();
    const std::string other = Bytes(OTHER_TASK);
    const std::string own = Bytes(TASK);
    // Another task's id, then the own id one byte short, one byte long, and empty. Only an exact
    // 16-byte match may count, so a comparison of prefixes would fail here.
    for (const std::string& id : {other, own.substr(0, 15), own + "x", std::string()}) {
        emit m_service->exportFileProcess(NotReady(id, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 100, FROM));
        emit m_service->ready(FileReply(id, url("/a.avi"), url("/a.smi")));
        emit m_service->cleared(FinishReply(id));
    }
    // CHANNEL is included because a fault carrying the channel id does end a task whose job is not
    // yet named. Once created has arrived, that id must no longer match.
    for (const boost::uuids::uuid& id : {OTHER_TASK, CHANNEL}) {
        emit m_service->fault(id);
        emit m_service->invalid(id);
        emit m_service->noFreeSpace(id, "D:");
        emit m_service->finished(id);
    }
    emit m_service->created(CHANNEL, OTHER_TASK);  // a second job of the channel is not this one
    // A refusal for another period or channel.
    emit m_service->noData(CantStart(Bytes(CHANNEL), rpc::quorel::EXPORT_START_NO_DATA, FROM + 1, TO));
    emit m_service->noData(CantStart(Bytes(CHANNEL), rpc::quorel::EXPORT_START_NO_DATA, FROM, TO - 1));
    emit m_service->noData(CantStart(Bytes(Id(0x11)), rpc::quorel::EXPORT_START_NO_DATA, FROM, TO));
    Settle();

    EXPECT_EQ((std::vector<int>{0, 1}), m_reports.states);
    EXPECT_TRUE(m_reports.finished.empty());
    EXPECT_TRUE(m_reports.generateProgress.empty());
    EXPECT_TRUE(m_task->files().isEmpty());
    EXPECT_FALSE(m_task->hasError());
    EXPECT_EQ(int(ExportTaskController::Created), int(m_task->state()));
    EXPECT_EQ(std::vector<std::string>{"file 32"}, m_service->calls);
    // The foreign replies carried real addresses of this server, so a wrongly accepted one would
    // show as a request.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(ExportTaskControllerTest, FileNamesNeverOverwriteAndAnEmptySubtitleAddressFetchesNoSubtitle)
{
    const QByteArray video = Pattern(3000, 1);
    const QByteArray subtitle = Pattern(200, 2);
    m_server.setHandler([&](const HttpRequest& r) {
        return ServeResource(r, r.path().endsWith(".smi") ? subtitle : video);
    });
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // The sanitized base is "Gate_ camera"; its plain video and the second subtitle exist.
    for (const char* name : {"Gate_ camera.avi", "Gate_ camera (2).smi"}) {
        QFile f(out(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    make();
    start();
    // The query must not affect the handling: the server sees the path "/one.avi", and the local
    // name comes from the task's base name, not from the address.
    offer(FileReply(Bytes(TASK), url("/one.avi?token=x"), url("/one.smi")));
    offer(FileReply(Bytes(TASK), url("/two.avi"), ""));

    ASSERT_EQ(2, m_task->files().size());
    // A video and its subtitle share one number, so both names must be free. The plain name fails
    // on the video, (2) on the subtitle, and (3) is the first free pair. The next file then finds
    // (3) taken and gets (4).
    EXPECT_EQ("Gate_ camera (3).avi", m_task->files()[0].videoFileName);
    EXPECT_EQ("Gate_ camera (3).smi", m_task->files()[0].subtitleFileName);
    EXPECT_EQ("Gate_ camera (4).avi", m_task->files()[1].videoFileName);
    EXPECT_EQ("", m_task->files()[1].subtitleFileName);
    EXPECT_TRUE(m_task->files()[0].downloaded);
    EXPECT_TRUE(m_task->files()[1].downloaded);
    EXPECT_EQ(video, ReadFile(out("Gate_ camera (3).avi")));
    EXPECT_EQ(subtitle, ReadFile(out("Gate_ camera (3).smi")));
    EXPECT_EQ(video, ReadFile(out("Gate_ camera (4).avi")));
    EXPECT_FALSE(QFileInfo::exists(out("Gate_ camera (4).smi")));
    EXPECT_EQ("keep", ReadFile(out("Gate_ camera.avi")));
    EXPECT_EQ("keep", ReadFile(out("Gate_ camera (2).smi")));
    QStringList paths;
    for (const HttpRequest& r : m_server.requests())
        paths << QString::fromLatin1(r.path());
    EXPECT_EQ((QStringList{"/one.avi", "/one.smi", "/two.avi"}), paths);
    // The periods of the server's reply are kept with the files.
    EXPECT_EQ(ExportJobService::FromSeconds(1000), m_task->files()[0].start);
    EXPECT_EQ(ExportJobService::FromSeconds(2000), m_task->files()[0].end);
}

TEST_F(ExportTaskControllerTest, PreparationProgressAndSpeedLines)
{
    make();
    start();
    const std::string task = Bytes(TASK);
    // The byte counts go 2 MiB, 3 MiB, 1 MiB. The drop on the third reply is what marks the start
    // of a new file.
    emit m_service->exportFileProcess(NotReady(task, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 2 << 20, FROM + 60));
    emit m_service->exportFileProcess(NotReady(task, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 3 << 20, FROM + 90));
    emit m_service->exportFileProcess(NotReady(task, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 1 << 20, FROM + 95));
    // Without both progress fields the reply says nothing.
    emit m_service->exportFileProcess(NotReady(task, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 0, 0, false));
    Settle();

    // Four replies were sent but only three are reported, since the last one has no progress
    // fields.
    ASSERT_EQ(3u, m_reports.generateProgress.size());
    EXPECT_EQ(quint64(2 << 20), m_reports.generateProgress[0].first);
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(FROM + 60, Qt::UTC), m_reports.generateProgress[0].second);
    EXPECT_EQ(quint64(1 << 20), m_reports.generateProgress[2].first);
    const QString log = m_log.text();
    EXPECT_EQ(3, log.count(QStringLiteral("Stat: Average speed ")));
    // The growth since the reply before: 1 MiB; after the drop a new file counts from 0.
    EXPECT_TRUE(log.contains(QStringLiteral("Last second speed 1.000000 Mb/s for ")));
    EXPECT_EQ(1, log.count(QStringLiteral("New file is preparing. Clear stats")));
    // The replies come back to back, so the time between them can be close to zero, and a speed
    // divided by zero would print as inf.
    EXPECT_FALSE(log.contains(QStringLiteral("inf Mb/s")));
}

TEST_F(ExportTaskControllerTest, JobOfThreeFilesIsFetchedByteEqual)
{
    const QByteArray bodies[] = {Pattern(5000, 3), Pattern(7000, 4), Pattern(1000, 5)};
    const QByteArray subtitle = Pattern(300, 6);
    m_server.setHandler([&](const HttpRequest& r) {
        const QByteArray p = r.path();
        if (p.endsWith(".smi"))
            return ServeResource(r, subtitle);
        // The digit in the path picks the body: "/1.avi" gives index 1, the 7000 bytes.
        return ServeResource(r, bodies[p.mid(1, 1).toInt()]);
    });
    make();
    start();
    offer(FileReply(Bytes(TASK), url("/0.avi"), url("/0.smi")));
    offer(FileReply(Bytes(TASK), url("/1.avi"), ""));
    offer(FileReply(Bytes(TASK), url("/2.avi"), url("/2.smi")));
    emit m_service->finished(TASK);
    Settle();
    // The server's finished stops the task, but the end is reported only after cleared, which
    // confirms that the job is gone.
    EXPECT_EQ(int(ExportTaskController::Stopped), int(m_task->state()));
    emit m_service->cleared(FinishReply(Bytes(TASK)));
    ASSERT_TRUE(WaitFor([&] { return !m_reports.finished.empty(); }));

    // 0 is the initial report and 1 follows created. Each of the three files adds 2 while it is
    // fetched and 1 when the next is asked for, and 3 and 5 close the job.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 1, 2, 1, 2, 1, 3, 5}), m_reports.states);
    EXPECT_EQ(std::vector<bool>{false}, m_reports.finished);
    EXPECT_EQ(int(ExportTaskController::Finished), int(m_task->state()));
    EXPECT_EQ(url("/0.avi"), m_reports.stateTexts[2].toStdString());
    EXPECT_EQ(bodies[0], ReadFile(out("Gate_ camera.avi")));
    EXPECT_EQ(subtitle, ReadFile(out("Gate_ camera.smi")));
    EXPECT_EQ(bodies[1], ReadFile(out("Gate_ camera (2).avi")));
    EXPECT_EQ(bodies[2], ReadFile(out("Gate_ camera (3).avi")));
    EXPECT_EQ(subtitle, ReadFile(out("Gate_ camera (3).smi")));
    // Three files take four requests: after the last file the controller asks once more, and
    // finished is the answer to that.
    EXPECT_EQ((std::vector<std::string>{"file 32", "file 32", "file 32", "file 32", "finish 32"}), m_service->calls);
    // Read bytes grow by every fetched file.
    ASSERT_EQ(3u, m_reports.readProgress.size());
    // 5000 video bytes plus 300 of subtitle. The second value is requiredBytes from make(), which
    // the bytes read may exceed.
    EXPECT_EQ(std::make_pair(quint64(5300), quint64(3000)), m_reports.readProgress[0]);
    // The count runs over the whole job: 5300, then 12300 with the second file, which has no
    // subtitle, then 13600.
    EXPECT_EQ(quint64(5300 + 7000 + 1300), m_reports.readProgress[2].first);
}

TEST_F(ExportTaskControllerTest, FileCutShortIsADownloadingFaultAndTheJobEndsInError)
{
    // The first file is cut after 3000 of its 8000 bytes, the second arrives whole. One bad file
    // must not stop the others from being fetched, but it still decides the result of the job.
    const QByteArray body = Pattern(8000, 7);
    m_server.setHandler([&](const HttpRequest& r) {
        HttpAnswer a = ServeResource(r, body);
        if (r.path() == "/cut.avi")
            a.sendOnly = 3000;
        return a;
    });
    make();
    start();
    offer(FileReply(Bytes(TASK), url("/cut.avi"), ""));
    EXPECT_EQ(QStringList{"Downloading fault"}, m_reports.warnings);
    EXPECT_FALSE(m_task->files()[0].downloaded);
    offer(FileReply(Bytes(TASK), url("/whole.avi"), ""));
    EXPECT_TRUE(m_task->files()[1].downloaded);
    emit m_service->finished(TASK);
    emit m_service->cleared(FinishReply(Bytes(TASK)));
    ASSERT_TRUE(WaitFor([&] { return !m_reports.finished.empty(); }));
    // True although the last file was complete: the earlier fault is kept to the end.
    EXPECT_EQ(std::vector<bool>{true}, m_reports.finished);
    EXPECT_EQ("Downloading fault", m_task->errorText());
}

TEST_F(ExportTaskControllerTest, DownloadEndWithoutAFileEntryIsLoggedOnly)
{
    make();
    start();
    // No file has been offered, so the list of files is empty when the download reports its end.
    // Both values of the flag must leave states, progress and warnings untouched.
    m_task->fileDownloaded(QUrl(QStringLiteral("http://127.0.0.1:9/x.avi")), true);
    m_task->fileDownloaded(QUrl(QStringLiteral("http://127.0.0.1:9/x.avi")), false);
    Settle();
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("A download ended without a file entry")));
    EXPECT_EQ((std::vector<int>{0, 1}), m_reports.states);
    EXPECT_TRUE(m_reports.readProgress.empty());
    EXPECT_TRUE(m_reports.warnings.isEmpty());
}

}  // namespace
}  // namespace exportjobs
