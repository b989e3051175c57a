// The server-side export path end to end: the manager and its task controllers over the
// management-server session, against a test server on loopback scripted as a management
// server that runs export jobs, with the exported files on a scripted HTTP server.

#include "ClientExportManager.h"
#include "ExportJobsTestSupport.h"
#include "RpcExportJobService.h"
#include "RpcTestPeer.h"
#include "ScriptedHttpServer.h"
#include "TestLog.h"

#include "Session.pb.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zmq.hpp>

#include <boost/make_shared.hpp>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace exportjobs {
namespace {

// Runs the export manager, job service and client session against a scripted RPC peer and a
// scripted HTTP server, then compares the files on disk, the signals and the order of export
// requests with what the script should lead to. The fixture logs in and wires the signals. A test
// then fills the JobScript, adds channels and calls runExport, after which the peer's recorded
// requests are read back. One test covers a complete export of two channels, and a parameterised
// one covers exports that end in an error. GoogleTest takes ownership of the environment
// registered here.
const auto* const QT_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using std::chrono::milliseconds;

const std::string COOKIE("\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F\x40", 16);
const char* const PASSWORD = "export-pa55";
// FROM and TO span 3600 seconds, so FROM + 1800 in the two-channel script cuts the period into two
// equal files.
const time_t FROM = 1700000000;
const time_t TO = 1700003600;

typedef RpcTestPeer::Reply Reply;
typedef RpcTestPeer::Envelope Envelope;

// The server's side of its jobs: each task's answers to the file requests, in order.
class JobScript
{
public:
    // Replies queue up under the first byte of the job id, which is the channel's byte with 0x80
    // set: answers for channel 0x10 go under 0x90, those for 0x20 under 0xA0. A reply added under
    // the channel's own byte would not be handed out.
    void Add(unsigned char task, const google::protobuf::Message& reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[task].push_back(Reply::Of(reply));
    }
    // Takes up a place in the queue like any other reply, so the file request that reaches it gets
    // no answer while those before it are answered normally.
    void AddWithheld(unsigned char task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[task].push_back(Reply::Withhold());
    }
    // The next answer for the task; the end of its period when nothing more is scripted.
    Reply Next(const std::string& task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Indexing creates an empty queue for a job nothing was scripted for, so such a job
        // reports the end of its period at its first request.
        std::deque<Reply>& replies = m_replies[static_cast<unsigned char>(task[0])];
        if (replies.empty())
            return Reply::Of(NotReady(task, rpc::quorel::EXPORT_STATUS_END_REACHED));
        // Copied before the pop, because pop_front destroys the element that front() refers to.
        const Reply reply = replies.front();
        replies.pop_front();
        return reply;
    }

private:
    // Held for the whole of Add, AddWithheld and Next, so that finding a queue and taking its
    // front reply are one step.
    std::mutex m_mutex;
    std::map<unsigned char, std::deque<Reply>> m_replies;
};

class ExportJobsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_http.start());
        // Only the path is made here; the directory itself is not, so a successful export has to
        // create it.
        m_folder = m_dir.filePath(QStringLiteral("export"));
        m_peer.HandleSession(COOKIE);
        // Sizes: a thousand bytes per unit of the channel's first byte.
        m_peer.Handle("rpc.quorel.ExportInfoRequest", [](const Envelope& e) {
            rpc::quorel::ExportInfoRequest request;
            request.ParseFromString(e.data);
            rpc::quorel::ExportInfoResponse reply;
            reply.set_channel(request.channel());
            // Channel 0x10 reports 16000 bytes and channel 0x20 reports 32000; the two-channel
            // test looks for the 16000 again in the start request.
            reply.set_size(1000u * static_cast<unsigned char>(request.channel()[0]));
            reply.set_start_time(request.start_time());
            reply.set_end_time(request.end_time());
            return Reply::Of(reply);
        });
        // A job's id is its channel's with the high bit set.
        m_peer.Handle("rpc.quorel.ExportStartRequest", [](const Envelope& e) {
            rpc::quorel::ExportStartRequest request;
            request.ParseFromString(e.data);
            rpc::quorel::ExportStartResponse reply;
            reply.set_channel(request.channel());
            std::string task = request.channel();
            // Channel 0x10 gets job 0x90 and channel 0x20 gets job 0xA0. The remaining bytes stay
            // the channel's, and the scripts and expectations depend on this mapping.
            task[0] = char(task[0] | 0x80);
            reply.set_export_task(task);
            return Reply::Of(reply);
        });
        m_peer.Handle("rpc.quorel.ExportFileRequest", [this](const Envelope& e) {
            rpc::quorel::ExportFileRequest request;
            request.ParseFromString(e.data);
            return m_script.Next(request.export_task());
        });
        m_peer.Handle("rpc.quorel.ExportFinishRequest", [](const Envelope& e) {
            rpc::quorel::ExportFinishRequest request;
            request.ParseFromString(e.data);
            return Reply::Of(FinishReply(request.export_task()));
        });

        // Created after the handlers are registered, so the login and everything after it already
        // find their answers.
        m_session = boost::make_shared<RpcClientSession>(m_peer.GetAddress(), milliseconds(1000), 0, &m_context,
                                                         nullptr, milliseconds(10000), milliseconds(50));
        m_session->KeepAlive();
        m_session->Login("operator", PASSWORD);
        // The service and manager are built only once login has succeeded; if it fails, SetUp
        // stops here and the test body does not run.
        ASSERT_TRUE(WaitFor([this] { return m_session->IsAuthenticated(); }));

        m_service = boost::make_shared<RpcExportJobService>(m_session, 100, 2500);
        m_manager = std::make_unique<ClientExportManager>(m_service);
        // These connections have no context object, so they last as long as the manager that sends
        // the signals. TearDown destroys the manager while the counters and lists they write to
        // still exist.
        QObject::connect(m_manager.get(), &ClientExportManager::spaceRequiredUpdated, [this] { ++m_spaceReports; });
        QObject::connect(m_manager.get(), &ClientExportManager::finished, [this] { ++m_finished; });
        QObject::connect(m_manager.get(), &ClientExportManager::errorOccurred, [this](const QString& e) { m_errors << e; });
        QObject::connect(m_manager.get(), &ClientExportManager::warningOccurred,
                         [this](const QString& w) { m_warnings << w; });
        QObject::connect(m_manager.get(), &ClientExportManager::dataGenerateProgressUpdated,
                         [this](quint64 bytes, const QDateTime&) { m_generated.push_back(bytes); });
    }

    // Takes things down from the user to the used: manager, then service, then session, with a
    // Settle before the session goes. GoogleTest also calls this after a fatal failure in SetUp,
    // when some pointers are still null, and resetting those does nothing. The password check
    // comes last so that it also covers what was logged while closing down.
    void TearDown() override
    {
        m_manager.reset();
        m_service.reset();
        Settle();
        m_session.reset();
        EXPECT_FALSE(m_log.text().contains(QString::fromLatin1(PASSWORD)));
    }

    ChannelInfo channel(unsigned char first, const char* name) const
    {
        ChannelInfo c;
        c.endpoint = m_peer.GetAddress();
        c.id = Id(first);
        c.chan.set_name(name);
        return c;
    }

    // Sizes first, then the export; returns when it has ended either way.
    void runExport()
    {
        m_manager->requestSpace(FROM, TO);
        ASSERT_TRUE(WaitFor([this] { return m_spaceReports > 0; }));
        m_manager->startExport(m_folder);
        // Waits for either outcome, so an export that ends in an error does not have to run into
        // the timeout. The Settle that follows comes before the tests compare exact counts, where
        // a second end signal or a surplus request would matter.
        ASSERT_TRUE(WaitFor([this] { return m_finished > 0 || !m_errors.isEmpty(); }));
        Settle();
    }

    // Gives the export requests in the order the peer recorded them, repeats included. The prefix
    // "rpc.quorel.Export" is 17 characters long, so "rpc.quorel.ExportStartRequest" becomes
    // "StartRequest"; login and other session traffic drops out.
    std::vector<std::string> exportRequests() const
    {
        std::vector<std::string> names;
        for (const Envelope& e : m_peer.GetRequests()) {
            if (e.name.compare(0, 17, "rpc.quorel.Export") == 0)
                names.push_back(e.name.substr(17));
        }
        return names;
    }

    std::string url(const char* path) const { return m_http.url(QString::fromLatin1(path)).toStdString(); }
    QString out(const char* name) const { return QDir(m_folder).filePath(QString::fromLatin1(name)); }

    // Declared first and so destroyed last: a ZeroMQ context waits on destruction for its sockets
    // to close, and the session is given a pointer to this one.
    zmq::context_t m_context{1};
    RpcTestPeer m_peer;
    JobScript m_script;
    QTemporaryDir m_dir;
    QString m_folder;
    TestLog m_log;
    ScriptedHttpServer m_http;
    RpcClientSessionPtr m_session;
    boost::shared_ptr<RpcExportJobService> m_service;
    std::unique_ptr<ClientExportManager> m_manager;
    int m_spaceReports = 0;
    int m_finished = 0;
    QStringList m_errors;
    QStringList m_warnings;
    std::vector<quint64> m_generated;
};

TEST_F(ExportJobsEndToEndTest, TwoChannelExportFetchesEveryFileAndEndsEachJob)
{
    const QByteArray gate1 = Pattern(6000, 1), gate2 = Pattern(4000, 2), hall = Pattern(9000, 3);
    const QByteArray subtitle = Pattern(250, 4);
    m_http.setHandler([&](const HttpRequest& r) {
        const QByteArray p = r.path();
        // Any path other than the three videos gets the subtitle bytes, so a wrongly requested
        // address shows up as wrong file contents.
        return ServeResource(r, p == "/gate1.avi" ? gate1 : p == "/gate2.avi" ? gate2 : p == "/hall.avi" ? hall : subtitle);
    });
    const std::string gateTask = Bytes(Id(0x90)), hallTask = Bytes(Id(0xA0));
    // Gate has four scripted answers: two progress reports, a video with subtitles and a video
    // without. The fifth file request finds the queue empty and gets the end of the period, which
    // makes the five FileRequests expected below. Hall has three answers and so four requests.
    m_script.Add(0x90, NotReady(gateTask, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 1 << 20, FROM + 600));
    m_script.Add(0x90, NotReady(gateTask, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 2 << 20, FROM + 1200));
    m_script.Add(0x90, FileReply(gateTask, url("/gate1.avi"), url("/gate1.smi"), FROM, FROM + 1800));
    m_script.Add(0x90, FileReply(gateTask, url("/gate2.avi"), "", FROM + 1800, TO));
    m_script.Add(0xA0, NotReady(hallTask, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 3 << 20, FROM + 100));
    m_script.Add(0xA0, NotReady(hallTask, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 4 << 20, FROM + 200));
    m_script.Add(0xA0, FileReply(hallTask, url("/hall.avi"), "", FROM, TO));
    // Hall is added first although its id is the higher one, so the order of the start requests
    // shows sorting by id and not the order of adding.
    ASSERT_TRUE(m_manager->addChannel(channel(0x20, "Hall")));
    ASSERT_TRUE(m_manager->addChannel(channel(0x10, "Gate")));
    m_manager->setFileBaseName(Id(0x10), QStringLiteral("Gate 2026"));

    runExport();

    EXPECT_EQ(1, m_finished);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
    // The sizes reported (16000 and 32000) give way to the bytes fetched for each channel.
    EXPECT_EQ(6000u + 250u + 4000u + 9000u, m_manager->requiredBytes());
    // Gate's files take the base name set above, the subtitle shares its video's name, and the
    // second video gets " (2)". Hall has no base name set and falls back to its channel name.
    EXPECT_EQ(gate1, ReadFile(out("Gate 2026.avi")));
    EXPECT_EQ(subtitle, ReadFile(out("Gate 2026.smi")));
    EXPECT_EQ(gate2, ReadFile(out("Gate 2026 (2).avi")));
    EXPECT_EQ(hall, ReadFile(out("Hall.avi")));
    // One entry per not-ready answer, with the byte count as the server sent it: Hall's first
    // value is 3 << 20, not added to Gate's last 2 << 20. File replies add no entry.
    EXPECT_EQ((std::vector<quint64>{1 << 20, 2 << 20, 3 << 20, 4 << 20}), m_generated);
    // The order matters as well as the counts: both sizes are asked for first, and Gate's job is
    // finished before Hall's is started.
    EXPECT_EQ((std::vector<std::string>{"InfoRequest", "InfoRequest",
                                        "StartRequest", "FileRequest", "FileRequest", "FileRequest", "FileRequest",
                                        "FileRequest", "FinishRequest",
                                        "StartRequest", "FileRequest", "FileRequest", "FileRequest", "FileRequest",
                                        "FinishRequest"}),
              exportRequests());
    for (const Envelope& e : m_peer.GetRequests()) {
        if (e.name != "rpc.quorel.ExportFileRequest")
            continue;
        rpc::quorel::ExportFileRequest request;
        ASSERT_TRUE(request.ParseFromString(e.data));
        EXPECT_TRUE(request.continue_());
        EXPECT_TRUE(request.export_task() == gateTask || request.export_task() == hallTask);
        EXPECT_EQ(COOKIE, e.cookie);
    }
    // Keeps the first start request only. Had none been sent, the message would stay empty and the
    // comparisons below would fail.
    rpc::quorel::ExportStartRequest start;
    for (const Envelope& e : m_peer.GetRequests()) {
        if (e.name == "rpc.quorel.ExportStartRequest") {
            ASSERT_TRUE(start.ParseFromString(e.data));
            break;
        }
    }
    EXPECT_EQ(Bytes(Id(0x10)), start.channel());  // uuid order
    EXPECT_EQ(quint64(FROM), start.start_time());
    EXPECT_EQ(quint64(TO), start.end_time());
    EXPECT_EQ(16000u, start.size());
}

// One channel's export that the server refuses or breaks off, and how it ends.
struct FailureCase
{
    const char* name;
    // Receives the fixture's parts as arguments when the test runs, because the cases are built
    // before any fixture exists.
    std::function<void(ExportJobsEndToEndTest&, RpcTestPeer&, JobScript&, ScriptedHttpServer&)> script;
    // May contain {server}, which the test replaces with the peer's address, known only at run
    // time.
    QString error;
    QStringList warnings;
    std::vector<std::string> requests;
};

class ExportJobsFailureTest : public ExportJobsEndToEndTest, public ::testing::WithParamInterface<FailureCase>
{
public:
    // Public and static because the scripts are lambdas in a free function, which cannot reach the
    // fixture's protected url() and m_http.
    static std::string Url(const ScriptedHttpServer& http, const char* path)
    {
        return http.url(QString::fromLatin1(path)).toStdString();
    }
};

TEST_P(ExportJobsFailureTest, ExportEndsWithTheError)
{
    const FailureCase& c = GetParam();
    // Runs after SetUp, so a case can put its own handler in place of a default one, and before
    // any export request is sent.
    c.script(*this, m_peer, m_script, m_http);
    ASSERT_TRUE(m_manager->addChannel(channel(0x10, "Gate")));
    runExport();

    QString error = c.error;
    error.replace(QStringLiteral("{server}"), QString::fromStdString(m_peer.GetAddress()));
    // Compares whole lists, so a second error fails the test just as a missing one does.
    EXPECT_EQ(QStringList{error}, m_errors);
    EXPECT_EQ(c.warnings, m_warnings);
    EXPECT_EQ(0, m_finished);
    EXPECT_FALSE(m_manager->isRunning());
    EXPECT_EQ(c.requests, exportRequests());
    // Nothing of another place lands in the export folder.
    for (const QFileInfo& file : QDir(m_folder).entryInfoList(QDir::Files))
        EXPECT_FALSE(ReadFile(file.filePath()).contains("root:")) << file.fileName().toStdString();
}

std::vector<FailureCase> FailureCases()
{
    // The job id the default start handler gives to channel 0x10, the one channel these cases
    // export.
    const std::string task = Bytes(Id(0x90));
    return {
        {"no_free_space_at_start",
         [](ExportJobsEndToEndTest&, RpcTestPeer& peer, JobScript&, ScriptedHttpServer&) {
             // Replaces the default start answer with a refusal. No job comes into being, so the
             // expected requests hold neither a FileRequest nor a FinishRequest; the "D:" given
             // here reappears in the error text.
             peer.Handle("rpc.quorel.ExportStartRequest", [](const Envelope& e) {
                 rpc::quorel::ExportStartRequest request;
                 request.ParseFromString(e.data);
                 return Reply::Of(CantStart(request.channel(), rpc::quorel::EXPORT_START_NO_FREE_DATA,
                                            request.start_time(), request.end_time(), "D:"));
             });
         },
         "Export fault: Server {server}: Not enough space on the disk D: to start export", {},
         {"InfoRequest", "StartRequest"}},
        {"unknown_job",
         [task](ExportJobsEndToEndTest&, RpcTestPeer&, JobScript& script, ScriptedHttpServer&) {
             // The first file request already fails, and no FinishRequest is expected for a job
             // the server does not know.
             script.Add(0x90, NotReady(task, rpc::quorel::EXPORT_STATUS_UNKNOWN_ID));
         },
         "Export fault: No export task on server", {}, {"InfoRequest", "StartRequest", "FileRequest"}},
        {"server_stops_answering",
         [task](ExportJobsEndToEndTest&, RpcTestPeer&, JobScript& script, ScriptedHttpServer&) {
             script.Add(0x90, NotReady(task, rpc::quorel::EXPORT_STATUS_FILE_NOT_READY, 1000, FROM));
             // The first request is answered with progress and the second gets nothing. The
             // expected list stops at that second FileRequest: it is not repeated, and no
             // FinishRequest follows.
             script.AddWithheld(0x90);
         },
         "Export fault: Internal server error", {}, {"InfoRequest", "StartRequest", "FileRequest", "FileRequest"}},
        {"file_address_redirects_to_a_local_file",
         [task](ExportJobsEndToEndTest&, RpcTestPeer&, JobScript& script, ScriptedHttpServer& http) {
             http.setHandler([](const HttpRequest&) {
                 HttpAnswer a;
                 a.status = 302;
                 a.header("Location", "file:///etc/passwd");
                 return a;
             });
             // The failed download is expected as a warning first, and the job still goes on: the
             // second FileRequest finds the queue empty and gets the end of the period, then
             // FinishRequest is sent. The export nevertheless ends with the error and not with
             // finished.
             script.Add(0x90, FileReply(task, ExportJobsFailureTest::Url(http, "/gate.avi"), ""));
         },
         "Export fault: Downloading fault", {"Downloading fault"},
         {"InfoRequest", "StartRequest", "FileRequest", "FileRequest", "FinishRequest"}},
    };
}

// The case names become part of the test names, so each has to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, ExportJobsFailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace exportjobs
