// The downloader against real HTTP servers on 127.0.0.1: a scripted one on the
// test's event loop that answers each case as it needs, and Python's http.server.

#include "HttpDownloader.h"
#include "ScriptedHttpServer.h"
#include "TestLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr int WAIT_MS = 60000;

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_setup_http_downloader";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);  // lives as long as the process
    }
};
const auto* const QT_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Distinct, position-dependent bytes: a byte written twice or at the wrong place shows.
QByteArray Pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7 + i / 251) & 0xff);
    return data;
}

const QByteArray BODY = Pattern(20000, 1);

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

// What one download reported through its signals.
struct Outcome
{
    bool accepted = false;
    int started = 0;
    QList<QPair<QUrl, bool>> finished;
    QList<QPair<qlonglong, qlonglong>> progress;
};

// Starts a download and collects its signals until it has ended; a second end
// would follow at once, so the loop turns a little longer before returning.
Outcome Download(HttpDownloader& downloader, const QString& url, const QString& directory, const QString& name,
             bool restart, const std::function<void(HttpDownloader&, Outcome&)>& whileRunning = {})
{
    auto run = std::make_shared<Outcome>();
    QObject context;
    QObject::connect(&downloader, &HttpDownloader::started, &context, [run] { ++run->started; });
    QObject::connect(&downloader, &HttpDownloader::finished, &context,
                     [run](const QUrl& u, bool ok) { run->finished.append({u, ok}); });
    QObject::connect(&downloader, &HttpDownloader::downloadProgress, &context,
                     [run](qlonglong read, qlonglong total) { run->progress.append({read, total}); });
    run->accepted = downloader.download(url, directory, name, restart);
    if (whileRunning)
        whileRunning(downloader, *run);
    (void)QTest::qWaitFor([run] { return !run->finished.isEmpty(); }, WAIT_MS);
    QTest::qWait(100);
    return *run;
}

bool WaitForBytes(const Outcome& run)
{
    return QTest::qWaitFor([&run] { return !run.progress.isEmpty() && run.progress.last().first > 0; }, WAIT_MS);
}

class HttpDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.start());
    }

    QString path(const QString& name = QStringLiteral("target.bin")) const { return m_dir.filePath(name); }
    QString resumePath() const { return path() + QStringLiteral(".resume"); }

    // A case of a table starts with an empty log and the target as preset says
    // (null: no file), without a resume record.
    void startCase(const QByteArray& preset)
    {
        m_log.clear();
        QFile::remove(path());
        QFile::remove(resumePath());
        if (!preset.isNull())
            WriteFile(path(), preset);
    }

    // The log and the error text never carry the address's credentials or query.
    void expectNoSecrets(const HttpDownloader& downloader)
    {
        for (const QString& text : {m_log.text(), downloader.errorString()}) {
            EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("hidden"))) << text.toStdString();
        }
        for (const HttpRequest& r : m_server.requests())
            EXPECT_FALSE(r.has("Authorization"));
    }

    QTemporaryDir m_dir;
    TestLog m_log;
    ScriptedHttpServer m_server;
};

// One download against the scripted server. In handler texts and finalUrl, {plain}
// stands for "http://127.0.0.1:<port>" and {auth} for the same with the credentials.
struct Case
{
    const char* name;
    QByteArray preset;  // file content before the download; null: no file
    bool restart;
    std::function<HttpAnswer(const HttpRequest&, const QString& plain)> handler;
    QList<QByteArray> ranges;  // "Range" of each request
    bool success;
    QByteArray result = {};  // file content afterwards; null: the file is gone
    QString finalUrl = {};   // empty: the address asked for
    QString logPart = {};    // a further text the log holds
    qint64 totalBytes = -1;
    qint64 lastProgress = -1;
};

HttpAnswer Redirect(int status, const QString& location)
{
    HttpAnswer a;
    a.status = status;
    a.header("Location", location.toLatin1());
    a.body = "moved";
    return a;
}

HttpAnswer Status(int status)
{
    HttpAnswer a;
    a.status = status;
    a.body = "<html>no</html>";
    return a;
}

const QByteArray JUNK = Pattern(1000, 9);

std::vector<Case> Cases()
{
    auto serve = [](const HttpRequest& r, const QString&) { return ServeResource(r, BODY); };
    auto finalOrMove = [](HttpAnswer move) {
        return [move](const HttpRequest& r, const QString&) {
            return r.path() == "/file" ? move : ServeResource(r, BODY);
        };
    };
    const QList<QByteArray> fromZero{"bytes=0-"};
    QList<QByteArray> loop;
    for (int i = 0; i < 11; ++i)
        loop.append("bytes=0-");
    return {
        {"fresh download truncates an existing file", JUNK, true, serve, fromZero, true, BODY},
        {"continuation appends", BODY.left(1000), false, serve, {"bytes=1000-"}, true, BODY, {}, {}, 19000, 19000},
        {"server ignoring the range starts the file over", BODY.left(1000), false,
         [](const HttpRequest&, const QString&) { HttpAnswer a; a.body = BODY; return a; }, {"bytes=1000-"}, true,
         BODY},
        {"partial answer from another offset restarts", BODY.left(1000), false,
         [](const HttpRequest& r, const QString&) {
             if (r.header("Range") != "bytes=1000-")
                 return ServeResource(r, BODY);
             HttpAnswer a;
             a.status = 206;
             a.header("Content-Range", "bytes 500-19999/20000");
             a.body = BODY.mid(500);
             return a;
         },
         {"bytes=1000-", "bytes=0-"}, true, BODY, {}, "Download restarted from the beginning: {plain}/file"},
        {"416 for a complete file keeps it", BODY, false, serve, {"bytes=20000-"}, true, BODY},
        {"416 for a file longer than the resource restarts", Pattern(25000, 5), false, serve,
         {"bytes=25000-", "bytes=0-"}, true, BODY},
        {"416 that never fits fails", BODY.left(1000), false,
         [](const HttpRequest&, const QString&) {
             HttpAnswer a = Status(416);
             a.header("Content-Range", "bytes */5");
             return a;
         },
         {"bytes=1000-", "bytes=0-"}, false, {}, {}, "range does not fit"},
        {"404 deletes the partial file", BODY.left(1000), false,
         [](const HttpRequest&, const QString&) { return Status(404); }, {"bytes=1000-"}, false, {}},
        {"500 fails", {}, true, [](const HttpRequest&, const QString&) { return Status(500); }, fromZero, false, {}},
        {"401 gets no credentials", {}, true,
         [](const HttpRequest&, const QString&) { return Status(401).header("WWW-Authenticate", "Basic realm=\"x\""); },
         fromZero, false, {}},
        {"relative 301 starts the file over at the target", BODY.left(1000), false,
         finalOrMove(Redirect(301, "/final")), {"bytes=1000-", "bytes=0-"}, true, BODY, "{auth}/final"},
        {"absolute 302", {}, true,
         [](const HttpRequest& r, const QString& plain) {
             return r.path() == "/file" ? Redirect(302, plain + "/final") : ServeResource(r, BODY);
         },
         {"bytes=0-", "bytes=0-"}, true, BODY, "{plain}/final"},
        {"path-relative 307", {}, true, finalOrMove(Redirect(307, "sub/final")), {"bytes=0-", "bytes=0-"}, true,
         BODY, "{auth}/sub/final"},
        {"redirect loop stops at the cap", {}, true,
         [](const HttpRequest&, const QString&) { return Redirect(302, "/file"); }, loop, false, {}, "{auth}/file",
         "Too many redirects"},
        {"redirect to a local file is refused", {}, true,
         [](const HttpRequest&, const QString&) { return Redirect(302, "file:///etc/hostname"); }, fromZero, false,
         {}, {}, "Redirect refused: file:///etc/hostname"},
        {"body without a length ends at the close", {}, true,
         [](const HttpRequest&, const QString&) {
             HttpAnswer a;
             a.body = BODY;
             a.contentLength = false;
             return a;
         },
         fromZero, true, BODY, {}, {}, 0},
        {"connection cut before the announced length keeps the part", {}, true,
         [](const HttpRequest&, const QString&) {
             HttpAnswer a;
             a.body = BODY;
             a.sendOnly = 3000;
             return a;
         },
         fromZero, false, BODY.left(3000), {}, {}, 20000},
        {"headers just within the limit", {}, true,
         [](const HttpRequest& r, const QString&) {
             HttpAnswer a = ServeResource(r, BODY);
             a.header("X-Filler", QByteArray(60 * 1024, 'h'));
             return a;
         },
         fromZero, true, BODY},
    };
}

TEST_F(HttpDownloaderTest, CasesAgainstTheScriptedServer)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        startCase(c.preset);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.start());
        const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        const QString auth = QStringLiteral("http://user:secret@127.0.0.1:%1").arg(server.serverPort());
        server.setHandler([&](const HttpRequest& r) { return c.handler(r, plain); });
        auto expand = [&](QString text) {
            return text.replace(QStringLiteral("{plain}"), plain).replace(QStringLiteral("{auth}"), auth);
        };
        const QString url = server.url(QStringLiteral("/file?token=hidden"), QStringLiteral("user:secret"));

        HttpDownloader downloader;
        const Outcome run = Download(downloader, url, m_dir.path(), QStringLiteral("target.bin"), c.restart);

        EXPECT_TRUE(run.accepted);
        EXPECT_EQ(run.started, 1);
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_EQ(run.finished[0].first, QUrl(c.finalUrl.isEmpty() ? url : expand(c.finalUrl)));
        EXPECT_EQ(run.finished[0].second, c.success);
        EXPECT_FALSE(downloader.isDownloading());
        EXPECT_EQ(server.ranges(), c.ranges);
        for (const HttpRequest& r : server.requests())
            EXPECT_FALSE(r.has("If-Range")) << "no resume record, range only";
        if (c.result.isNull()) {
            EXPECT_FALSE(QFileInfo::exists(path()));
        } else {
            EXPECT_TRUE(ReadFile(path()) == c.result) << ReadFile(path()).size() << " bytes";
        }
        if (c.success || c.result.isNull()) {
            EXPECT_FALSE(QFileInfo::exists(resumePath()));
        }
        if (c.totalBytes >= 0) {
            EXPECT_EQ(downloader.totalBytes(), c.totalBytes);
        }
        if (c.lastProgress >= 0) {
            ASSERT_FALSE(run.progress.isEmpty());
            EXPECT_EQ(run.progress.last().first, c.lastProgress);
        }

        const QString log = m_log.text();
        if (c.success) {
            EXPECT_TRUE(downloader.errorString().isEmpty());
            EXPECT_FALSE(log.contains(QStringLiteral("[WARN]"))) << log.toStdString();
        } else {
            EXPECT_FALSE(downloader.errorString().isEmpty());
            EXPECT_TRUE(log.contains(QStringLiteral("[WARN] HttpDownloader: Download failed: ") +
                                     downloader.errorString() + QStringLiteral(" (") + path() + QStringLiteral(")")))
                << log.toStdString();
        }
        if (!c.logPart.isEmpty()) {
            EXPECT_TRUE(log.contains(expand(c.logPart))) << log.toStdString();
        }
        EXPECT_FALSE(log.contains(QStringLiteral("secret")) || log.contains(QStringLiteral("hidden")))
            << log.toStdString();
        EXPECT_FALSE(downloader.errorString().contains(QStringLiteral("secret")) ||
                     downloader.errorString().contains(QStringLiteral("hidden")))
            << downloader.errorString().toStdString();
        for (const HttpRequest& r : server.requests())
            EXPECT_FALSE(r.has("Authorization"));
    }
}

// A cut transfer continues later where it stopped, proven the same resource by its ETag.
TEST_F(HttpDownloaderTest, CutConnectionContinuesLater)
{
    m_server.setHandler([](const HttpRequest& r) {
        HttpAnswer a = ServeResource(r, BODY, "\"v1\"");
        a.sendOnly = 3000;
        return a;
    });
    const QString url = m_server.url(QStringLiteral("/file"));
    HttpDownloader downloader;
    Outcome run = Download(downloader, url, m_dir.path(), QStringLiteral("target.bin"), true);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_FALSE(run.finished[0].second);
    EXPECT_TRUE(ReadFile(path()) == BODY.left(3000));
    EXPECT_TRUE(QFileInfo::exists(resumePath()));
    EXPECT_EQ(QFileInfo(resumePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    m_server.setHandler([](const HttpRequest& r) { return ServeResource(r, BODY, "\"v1\""); });
    run = Download(downloader, url, m_dir.path(), QStringLiteral("target.bin"), false);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_TRUE(run.finished[0].second) << downloader.errorString().toStdString();
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests()[1].header("Range"), "bytes=3000-");
    EXPECT_EQ(m_server.requests()[1].header("If-Range"), "\"v1\"");
    EXPECT_TRUE(ReadFile(path()) == BODY);
    EXPECT_FALSE(QFileInfo::exists(resumePath()));
    // Progress counts the second request only.
    ASSERT_FALSE(run.progress.isEmpty());
    EXPECT_EQ(run.progress.last(), qMakePair(qlonglong(17000), qlonglong(17000)));
}

// A resource that changed between the two runs is fetched anew, never spliced.
TEST_F(HttpDownloaderTest, ChangedResourceStartsOver)
{
    struct Change
    {
        const char* name;
        QByteArray etag1, etag2;
        QByteArray body2;
        QList<QByteArray> ranges;  // of the second run
        QByteArray ifRange;        // of the second run's first request
    };
    const QByteArray body2 = Pattern(15000, 3);
    const Change changes[] = {
        {"validator answered with a full body", "\"v1\"", "\"v2\"", Pattern(20000, 3), {"bytes=3000-"}, "\"v1\""},
        {"another total", {}, {}, body2, {"bytes=3000-", "bytes=0-"}, {}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        ScriptedHttpServer server([&](const HttpRequest& r) {
            HttpAnswer a = ServeResource(r, BODY, c.etag1);
            a.sendOnly = 3000;
            return a;
        });
        ASSERT_TRUE(server.start());
        const QString url = server.url(QStringLiteral("/file"));
        HttpDownloader downloader;
        Outcome run = Download(downloader, url, m_dir.path(), QStringLiteral("target.bin"), true);
        ASSERT_TRUE(ReadFile(path()) == BODY.left(3000));

        server.setHandler([&](const HttpRequest& r) { return ServeResource(r, c.body2, c.etag2); });
        run = Download(downloader, url, m_dir.path(), QStringLiteral("target.bin"), false);
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_TRUE(run.finished[0].second) << downloader.errorString().toStdString();
        EXPECT_TRUE(ReadFile(path()) == c.body2);
        const QList<QByteArray> ranges = server.ranges().mid(1);
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_EQ(server.requests().value(1).header("If-Range"), c.ifRange);
    }
}

TEST_F(HttpDownloaderTest, SilentServerTimesOutAndKeepsThePart)
{
    m_server.setHandler([](const HttpRequest& r) {
        HttpAnswer a = ServeResource(r, BODY);
        a.sendOnly = 1000;
        a.stall = true;
        return a;
    });
    HttpDownloader downloader;
    downloader.setTransferTimeout(300);
    const Outcome run = Download(downloader, m_server.url(QStringLiteral("/file")), m_dir.path(),
                             QStringLiteral("target.bin"), true);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_FALSE(run.finished[0].second);
    EXPECT_EQ(downloader.errorString(), QStringLiteral("Timed out"));
    EXPECT_TRUE(ReadFile(path()) == BODY.left(1000));
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("Download failed: Timed out")));
}

HttpAnswer Trickled(const HttpRequest& r)
{
    HttpAnswer a = ServeResource(r, BODY);
    a.trickle = 1000;
    return a;
}

TEST_F(HttpDownloaderTest, CancelDuringTransferDeletesThePart)
{
    m_server.setHandler(Trickled);
    const QString url = m_server.url(QStringLiteral("/file?token=hidden"), QStringLiteral("user:secret"));
    HttpDownloader downloader;
    const Outcome run = Download(downloader, url, m_dir.path(), QStringLiteral("target.bin"), true,
                             [](HttpDownloader& d, Outcome& r) {
                                 ASSERT_TRUE(WaitForBytes(r));
                                 d.cancelDownload();
                             });
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_EQ(run.finished[0], qMakePair(QUrl(url), false));
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(QFileInfo::exists(resumePath()));
    EXPECT_TRUE(downloader.errorString().isEmpty());
    const QString line = QStringLiteral("[INFO] HttpDownloader: Download canceled: http://127.0.0.1:%1/file\n")
                             .arg(m_server.serverPort());
    EXPECT_TRUE(m_log.text().contains(line)) << m_log.text().toStdString();
    EXPECT_FALSE(m_log.text().contains(QStringLiteral("[WARN]")));
    expectNoSecrets(downloader);
}

TEST_F(HttpDownloaderTest, CancelWhileIdleDoesNothing)
{
    HttpDownloader downloader;
    int ends = 0;
    QObject::connect(&downloader, &HttpDownloader::finished, [&ends] { ++ends; });
    downloader.cancelDownload();
    QTest::qWait(50);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(m_log.text().isEmpty()) << m_log.text().toStdString();
}

TEST_F(HttpDownloaderTest, MetadataOnlyEndsOnceAtTheHeaders)
{
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with Content-Length" : "without Content-Length");
        m_server.setHandler([withLength](const HttpRequest& r) {
            HttpAnswer a = ServeResource(r, BODY);
            a.contentLength = withLength;
            a.trickle = 1000;
            return a;
        });
        HttpDownloader downloader;
        downloader.setMetadataOnly(true);
        const Outcome run =
            Download(downloader, m_server.url(QStringLiteral("/file")), m_dir.path(), QStringLiteral("target.bin"), true);
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_FALSE(run.finished[0].second);
        EXPECT_TRUE(downloader.errorString().isEmpty());
        EXPECT_EQ(downloader.totalBytes(), withLength ? 20000 : 0);
        EXPECT_FALSE(QFileInfo::exists(path()));
    }
}

TEST_F(HttpDownloaderTest, SecondDownloadWhileBusyIsRefused)
{
    m_server.setHandler(Trickled);
    HttpDownloader downloader;
    bool second = true;
    const Outcome run = Download(downloader, m_server.url(QStringLiteral("/file")), m_dir.path(),
                             QStringLiteral("target.bin"), true, [&](HttpDownloader& d, Outcome& r) {
                                 ASSERT_TRUE(WaitForBytes(r));
                                 second = d.download(m_server.url(QStringLiteral("/other")), m_dir.path(),
                                                     QStringLiteral("other.bin"), true);
                             });
    EXPECT_FALSE(second);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_TRUE(run.finished[0].second);
    EXPECT_TRUE(ReadFile(path()) == BODY);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other.bin"))));
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN] HttpDownloader: Download refused, another one is running")));
}

TEST_F(HttpDownloaderTest, DestroyedMidTransferKeepsThePart)
{
    m_server.setHandler([](const HttpRequest& r) {
        HttpAnswer a = Trickled(r);
        a.header("ETag", "\"v1\"");
        return a;
    });
    auto downloader = std::make_unique<HttpDownloader>();
    int ends = 0;
    QObject::connect(downloader.get(), &HttpDownloader::finished, [&ends] { ++ends; });
    Outcome progress;
    QObject::connect(downloader.get(), &HttpDownloader::downloadProgress,
                     [&progress](qlonglong read, qlonglong total) { progress.progress.append({read, total}); });
    ASSERT_TRUE(downloader->download(m_server.url(QStringLiteral("/file")), m_dir.path(), QStringLiteral("target.bin"),
                                     true));
    ASSERT_TRUE(WaitForBytes(progress));
    downloader.reset();
    QTest::qWait(100);
    EXPECT_EQ(ends, 0);
    const QByteArray part = ReadFile(path());
    EXPECT_GT(part.size(), 0);
    EXPECT_LT(part.size(), BODY.size());
    EXPECT_TRUE(part == BODY.left(part.size()));
    EXPECT_TRUE(QFileInfo::exists(resumePath()));
}

// Answers that announce one thing and send another, or more than a file may hold:
// each fails, keeps at most what the answer proved, and never writes past a bound.
TEST_F(HttpDownloaderTest, HostileAnswersAreCutAndReported)
{
    struct Hostile
    {
        const char* name;
        QByteArray preset;  // null: a fresh download; otherwise it is continued
        std::function<HttpAnswer(const HttpRequest&)> handler;
        QString error;
        QByteArray result;        // null: the file is gone
        qint64 maximumSize = -1;  // -1: the default
    };
    auto length = [](const QByteArray& value, int copies = 1) {
        return [value, copies](const HttpRequest&) {
            HttpAnswer a;
            a.body = BODY;
            a.contentLength = false;
            for (int i = 0; i < copies; ++i)
                a.header("Content-Length", value);
            return a;
        };
    };
    // A partial answer that names 1000 bytes and sends the rest of the resource.
    auto outrun = [](bool withLength) {
        return [withLength](const HttpRequest&) {
            HttpAnswer a;
            a.status = 206;
            a.header("Content-Range", "bytes 1000-1999/20000");
            a.body = BODY.mid(1000);
            a.contentLength = withLength;
            a.chunked = !withLength;
            return a;
        };
    };
    auto unannounced = [](bool chunked) {
        return [chunked](const HttpRequest&) {
            HttpAnswer a;
            a.body = BODY;
            a.contentLength = false;
            a.chunked = chunked;
            return a;
        };
    };
    // Header lines past the limit: many short ones, or one long one.
    auto headers = [](int lines, int valueSize) {
        return [lines, valueSize](const HttpRequest& r) {
            HttpAnswer a = ServeResource(r, BODY);
            for (int i = 0; i < lines; ++i)
                a.header("X-Filler-" + QByteArray::number(i), QByteArray(valueSize, 'h'));
            return a;
        };
    };
    const QString invalid = QStringLiteral("Invalid Content-Length");
    const QString headerFlood = QStringLiteral("The answer's headers exceed the limit of 65536 bytes");
    const QString outran = QStringLiteral("The answer runs past its announced length");
    const QString tooLarge = QStringLiteral("The file exceeds the limit of 5000 bytes");
    const Hostile cases[] = {
        {"letters as the length", {}, length("abc"), invalid, {}},
        {"a negative length", {}, length("-5"), invalid, {}},
        {"a signed length", {}, length("+20000"), invalid, {}},
        {"a hexadecimal length", {}, length("0x4e20"), invalid, {}},
        {"two numbers as the length", {}, length("20000 1"), invalid, {}},
        {"the length twice", {}, length("20000", 2), invalid, {}},
        {"a length beyond any file", {}, length("99999999999999999999"), invalid, {}},
        {"an empty length", {}, length(""), invalid, {}},
        {"a broken length keeps a continued part", BODY.left(1000), length("x"), invalid, BODY.left(1000)},
        {"partial answer past its range", BODY.left(1000), outrun(true), outran, BODY.left(2000)},
        {"chunked partial answer past its range", BODY.left(1000), outrun(false), outran, BODY.left(2000)},
        {"body without a length past the limit", {}, unannounced(false), tooLarge, {}, 5000},
        {"chunked body past the limit", {}, unannounced(true), tooLarge, {}, 5000},
        {"announced length above the limit", {}, [](const HttpRequest& r) { return ServeResource(r, BODY); },
         tooLarge, {}, 5000},
        {"ten thousand header lines", {}, headers(10000, 8), headerFlood, {}},
        {"one header line of a mebibyte", {}, headers(1, 1024 * 1024), headerFlood, {}},
        {"a header flood keeps a continued part", BODY.left(1000), headers(10000, 8), headerFlood, BODY.left(1000)},
        {"continued resource above the limit", BODY.left(1000),
         [](const HttpRequest& r) { return ServeResource(r, BODY); }, tooLarge, {}, 5000},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        startCase(c.preset);
        ScriptedHttpServer server([&c](const HttpRequest& r) { return c.handler(r); });
        ASSERT_TRUE(server.start());
        HttpDownloader downloader;
        if (c.maximumSize >= 0)
            downloader.setMaximumSize(c.maximumSize);
        const Outcome run = Download(downloader, server.url(QStringLiteral("/file")), m_dir.path(),
                                     QStringLiteral("target.bin"), c.preset.isNull());
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_FALSE(run.finished[0].second);
        EXPECT_EQ(downloader.errorString(), c.error);
        EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN] HttpDownloader: Download failed: ") + c.error +
                                          QStringLiteral(" (") + path() + QStringLiteral(")")))
            << m_log.text().toStdString();
        if (c.result.isNull()) {
            EXPECT_FALSE(QFileInfo::exists(path()));
        } else {
            EXPECT_TRUE(ReadFile(path()) == c.result) << ReadFile(path()).size() << " bytes";
        }
    }
}

// A server that keeps the connection busy with a byte now and then never ends the
// idle time-out; the download's own deadline ends it and keeps what came.
TEST_F(HttpDownloaderTest, TrickleEndsAtTheDeadline)
{
    m_server.setHandler([](const HttpRequest& r) {
        HttpAnswer a = ServeResource(r, BODY);
        a.trickle = 1;
        return a;
    });
    HttpDownloader downloader;
    downloader.setTransferTimeout(10000);
    downloader.setDeadline(1500);
    const Outcome run = Download(downloader, m_server.url(QStringLiteral("/file")), m_dir.path(),
                                 QStringLiteral("target.bin"), true);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_FALSE(run.finished[0].second);
    EXPECT_EQ(downloader.errorString(), QStringLiteral("Timed out"));
    EXPECT_FALSE(downloader.isDownloading());
    const QByteArray part = ReadFile(path());
    EXPECT_LT(part.size(), BODY.size());
    EXPECT_TRUE(part == BODY.left(part.size()));
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("Download failed: Timed out")));
}

// What lies at the target's name or at its resume record's name is only ever a
// file of the folder: a symlink is never followed out of it, and a FIFO never
// blocks the thread.
TEST_F(HttpDownloaderTest, SymlinksAndFifosAtTheNamesAreNeverFollowed)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim"));
    const QString absent = outside.filePath(QStringLiteral("absent"));
    enum Kind { LinkToVictim, DanglingLink, Fifo };
    struct Trap
    {
        const char* name;
        bool atRecord;  // the trap lies at "<target>.resume", else at the target
        Kind kind;
        bool restart;
        bool success;  // else refused before any request
    };
    const Trap traps[] = {
        {"symlink at the target, fresh", false, LinkToVictim, true, false},
        {"symlink at the target, continued", false, LinkToVictim, false, false},
        {"dangling symlink at the target", false, DanglingLink, true, false},
        {"FIFO at the target", false, Fifo, true, false},
        {"symlink at the resume record", true, LinkToVictim, false, true},
        {"dangling symlink at the resume record", true, DanglingLink, false, true},
        {"FIFO at the resume record", true, Fifo, false, true},
    };
    m_server.setHandler([](const HttpRequest& r) { return ServeResource(r, BODY, "\"v1\""); });
    for (const Trap& t : traps) {
        SCOPED_TRACE(t.name);
        startCase(t.atRecord ? BODY.left(1000) : QByteArray());
        WriteFile(victim, "precious");
        QFile::remove(absent);
        const QString trap = t.atRecord ? resumePath() : path();
        switch (t.kind) {
        case LinkToVictim:
            ASSERT_TRUE(QFile::link(victim, trap));
            break;
        case DanglingLink:
            ASSERT_TRUE(QFile::link(absent, trap));
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(trap).constData(), 0600), 0) << std::strerror(errno);
            break;
        }
        const int requests = m_server.requests().size();

        HttpDownloader downloader;
        const Outcome run = Download(downloader, m_server.url(QStringLiteral("/file")), m_dir.path(),
                                     QStringLiteral("target.bin"), t.restart);
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_EQ(run.finished[0].second, t.success) << downloader.errorString().toStdString();
        EXPECT_TRUE(ReadFile(victim) == "precious");
        EXPECT_FALSE(QFileInfo::exists(absent));
        if (t.success) {
            EXPECT_TRUE(ReadFile(path()) == BODY);
            EXPECT_EQ(m_server.requests().size(), requests + 1);
            EXPECT_EQ(m_server.requests().last().header("Range"), "bytes=1000-");
            EXPECT_FALSE(m_server.requests().last().has("If-Range"));
        } else {
            EXPECT_EQ(downloader.errorString(), QStringLiteral("Not a regular file(") + path() + QStringLiteral(")"));
            EXPECT_EQ(m_server.requests().size(), requests);
            EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN] HttpDownloader: Can't open file for writing ") +
                                              path()));
            // What was there is left as it was.
            const QFileInfo left(path());
            EXPECT_EQ(left.isSymLink(), t.kind != Fifo);
        }
    }
}

// Targets that cannot be written and requests that are refused before any byte moves.
TEST_F(HttpDownloaderTest, RefusedBeforeAnyRequest)
{
    WriteFile(path(QStringLiteral("regular")), "x");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    struct Refusal
    {
        const char* name;
        QString url, directory, fileName;
        QString logLine;  // the WARN text after the class field
        bool openFailure = false;
    };
    const QString url = m_server.url(QStringLiteral("/file"));
    const QString sub = path(QStringLiteral("sub"));
    const Refusal refusals[] = {
        {"missing folder", url, path(QStringLiteral("missing")), QStringLiteral("x"),
         QStringLiteral("Can't open file for writing ") + path(QStringLiteral("missing/x")), true},
        {"path through a regular file", url, path(QStringLiteral("regular")), QStringLiteral("x"),
         QStringLiteral("Can't open file for writing ") + path(QStringLiteral("regular/x")), true},
        {"a folder as the target", url, m_dir.path(), QStringLiteral("sub"),
         QStringLiteral("Can't open file for writing ") + sub, true},
        {"parent name", url, sub, QStringLiteral("../x"), QStringLiteral("Download failed: Invalid file name (../x)")},
        {"nested name", url, m_dir.path(), QStringLiteral("sub/x"),
         QStringLiteral("Download failed: Invalid file name (sub/x)")},
        {"empty name", url, m_dir.path(), QString(), QStringLiteral("Download failed: Invalid file name ()")},
        {"dot", url, m_dir.path(), QStringLiteral("."), QStringLiteral("Download failed: Invalid file name (.)")},
        {"dot dot", url, sub, QStringLiteral(".."), QStringLiteral("Download failed: Invalid file name (..)")},
        {"local file address", QStringLiteral("file:///etc/hostname"), m_dir.path(), QStringLiteral("x"),
         QStringLiteral("Download failed: Unsupported address file:///etc/hostname")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        m_log.clear();
        HttpDownloader downloader;
        const Outcome run = Download(downloader, r.url, r.directory, r.fileName, true);
        EXPECT_TRUE(run.accepted);
        EXPECT_EQ(run.started, 0);
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_FALSE(run.finished[0].second);
        EXPECT_FALSE(downloader.isDownloading());
        EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN] HttpDownloader: ") + r.logLine))
            << m_log.text().toStdString();
        if (r.openFailure) {
            EXPECT_TRUE(downloader.errorString().endsWith(
                QStringLiteral("(") + QDir(r.directory).filePath(r.fileName) + QStringLiteral(")")))
                << downloader.errorString().toStdString();
        }
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("sub"))).isDir());
    EXPECT_TRUE(ReadFile(path(QStringLiteral("regular"))) == "x");
}

// --- TLS -------------------------------------------------------------------------

class HttpsDownloaderTest : public HttpDownloaderTest
{
protected:
    void SetUp() override
    {
        HttpDownloaderTest::SetUp();
        ASSERT_TRUE(QSslSocket::supportsSsl());
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("/usr/bin/openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem",
                       "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_TRUE(openssl.waitForFinished(WAIT_MS));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path(QStringLiteral("cert.pem")));
        ASSERT_EQ(certificates.size(), 1);
        m_certificate = certificates[0];
        const QSslKey key(ReadFile(path(QStringLiteral("key.pem"))), QSsl::Rsa);
        ASSERT_FALSE(key.isNull());
        m_tls.useTls(m_certificate, key);
        ASSERT_TRUE(m_tls.start());
        m_savedConfiguration = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_savedConfiguration); }

    void trust()
    {
        QSslConfiguration configuration = m_savedConfiguration;
        configuration.setCaCertificates(configuration.caCertificates() << m_certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    QSslCertificate m_certificate;
    ScriptedHttpServer m_tls;
    QSslConfiguration m_savedConfiguration;
};

TEST_F(HttpsDownloaderTest, TrustedCertificateDownloads)
{
    trust();
    m_tls.setHandler([](const HttpRequest& r) { return ServeResource(r, BODY); });
    HttpDownloader downloader;
    const Outcome run =
        Download(downloader, m_tls.url(QStringLiteral("/file")), m_dir.path(), QStringLiteral("target.bin"), true);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_TRUE(run.finished[0].second) << downloader.errorString().toStdString();
    EXPECT_TRUE(ReadFile(path()) == BODY);
}

TEST_F(HttpsDownloaderTest, RedirectDownToHttpIsRefused)
{
    trust();
    const QString target = m_server.url(QStringLiteral("/final"));
    m_server.setHandler([](const HttpRequest& r) { return ServeResource(r, BODY); });
    m_tls.setHandler([target](const HttpRequest&) { return Redirect(302, target); });
    HttpDownloader downloader;
    const Outcome run =
        Download(downloader, m_tls.url(QStringLiteral("/file")), m_dir.path(), QStringLiteral("target.bin"), true);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_FALSE(run.finished[0].second);
    EXPECT_EQ(downloader.errorString(), QStringLiteral("Redirect refused: ") + target);
    EXPECT_EQ(m_tls.requests().size(), 1);
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(HttpsDownloaderTest, UntrustedCertificateFails)
{
    m_tls.setHandler([](const HttpRequest& r) { return ServeResource(r, BODY); });
    HttpDownloader downloader;
    const Outcome run =
        Download(downloader, m_tls.url(QStringLiteral("/file")), m_dir.path(), QStringLiteral("target.bin"), true);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_FALSE(run.finished[0].second);
    EXPECT_FALSE(downloader.errorString().isEmpty());
    EXPECT_TRUE(m_tls.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN] HttpDownloader: Download failed: ")));
}

// --- A full disk ------------------------------------------------------------------

const char FULL_DISK_CHILD[] = "QUOREL_DOWNLOADER_FULL_DISK_CHILD";

// Runs in a child process of its own: the file-size limit cuts a write short.
TEST(HttpDownloaderChild, FullDisk)
{
    if (qEnvironmentVariableIsEmpty(FULL_DISK_CHILD))
        GTEST_SKIP() << "runs only as the child of FullDiskFailsAndDeletes";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestLog log;
    ScriptedHttpServer server([](const HttpRequest& r) { return ServeResource(r, Pattern(256 * 1024, 4)); });
    ASSERT_TRUE(server.start());
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    HttpDownloader downloader;
    const Outcome run = Download(downloader, server.url(QStringLiteral("/file")), dir.path(), QStringLiteral("big.bin"), true);
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_FALSE(run.finished[0].second);
    EXPECT_EQ(downloader.errorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("big.bin"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("big.bin.resume"))));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[WARN] HttpDownloader: Download failed: ") +
                                    downloader.errorString() + QStringLiteral(" (") +
                                    dir.filePath(QStringLiteral("big.bin")) + QStringLiteral(")")))
        << log.text().toStdString();
}

TEST(HttpDownloaderFullDisk, FullDiskFailsAndDeletes)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(FULL_DISK_CHILD), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HttpDownloaderChild.FullDisk")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "child did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
}

// --- Python's http.server -------------------------------------------------------

const char RANGE_SERVER[] = R"PY(
import http.server, os, re, sys
root = sys.argv[1]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        name = os.path.basename(self.path.split("?")[0])
        try:
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
        except OSError:
            self.send_error(404)
            return
        size, start = len(data), 0
        m = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range", ""))
        if m:
            start = int(m.group(1))
            if start >= size:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(size - start))
        self.end_headers()
        self.wfile.write(data[start:])

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

class PythonServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_target.isValid());
        WriteFile(m_root.filePath(QStringLiteral("server.py")), RANGE_SERVER);
        WriteFile(m_root.filePath(QStringLiteral("file.bin")), BODY);
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {m_root.filePath(QStringLiteral("server.py")), m_root.path()});
        ASSERT_TRUE(m_server.waitForStarted(WAIT_MS));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.canReadLine(); }, WAIT_MS))
            << m_server.readAllStandardError().toStdString();
        m_port = m_server.readLine().trimmed().toInt();
        ASSERT_GT(m_port, 0);
    }
    void TearDown() override
    {
        m_server.kill();
        m_server.waitForFinished(WAIT_MS);
    }

    QString path() const { return m_target.filePath(QStringLiteral("file.bin")); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/file.bin").arg(m_port); }

    QTemporaryDir m_root;
    QTemporaryDir m_target;
    QProcess m_server;
    int m_port = 0;
};

TEST_F(PythonServerTest, FreshContinuedAndCompleteFiles)
{
    struct Step
    {
        const char* name;
        QByteArray preset;
        bool restart;
    };
    const Step steps[] = {
        {"fresh", Pattern(1000, 9), true},
        {"continuation", BODY.left(1000), false},
        {"416 on a complete file", BODY, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        WriteFile(path(), s.preset);
        HttpDownloader downloader;
        const Outcome run = Download(downloader, url(), m_target.path(), QStringLiteral("file.bin"), s.restart);
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_TRUE(run.finished[0].second) << downloader.errorString().toStdString();
        EXPECT_TRUE(ReadFile(path()) == BODY);
    }
}

}  // namespace
