// The built program as the operator starts it: the log's frame, the single-instance
// channel (same path, relative path, link, a third copy, a killed copy's socket, a
// listener of another user, the channel's folder) and the ending by signals.

#include "ClientProgramSupport.h"
#include "Logging.h"
#include "QuorelApplication.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const uid_t NOBODY = 65534;

// Connects to a channel's socket and reads the answer; empty when nobody of this
// user answered in time.
QByteArray answerAt(const QString& socketPath)
{
    QLocalSocket socket;
    if (!QuorelApplication::connectToChannel(socket, socketPath)) {
        return QByteArray();
    }
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0
        || peer.uid != ::geteuid()) {
        return QByteArray();
    }
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (answer.isEmpty() && timer.elapsed() < PROCESS_WAIT_MS && socket.waitForReadyRead(1000)) {
        answer += socket.readAll();
    }
    // Anything more than the one byte would arrive with it.
    socket.waitForReadyRead(200);
    answer += socket.readAll();
    return answer;
}

QByteArray channelAnswer(const QString& programPath)
{
    return answerAt(QuorelApplication::channelName(programPath.toStdString()));
}

// Waits (bounded) until the copy answers at the socket.
bool waitForChannelAt(const QString& socketPath, ClientCopy& copy)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < PROCESS_WAIT_MS) {
        if (answerAt(socketPath) == QByteArray(1, '\x01')) {
            return true;
        }
        if (copy.process().state() == QProcess::NotRunning) {
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

// Waits (bounded) until the copy started from that path answers on its channel.
bool waitForChannel(const QString& programPath, ClientCopy& copy)
{
    return waitForChannelAt(QuorelApplication::channelName(programPath.toStdString()), copy);
}

int fileMode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A process of another user that listens at a socket path and answers every
// connection as a running copy would. It binds as this user (only root can make
// it another one), becomes that user before it listens, and dies with the test.
class ForeignListener
{
public:
    ForeignListener(const QString& socketPath, uid_t uid)
    {
        const QByteArray path = QFile::encodeName(socketPath);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (path.size() >= int(sizeof address.sun_path)) {
            ADD_FAILURE() << "socket path too long: " << path.constData();
            return;
        }
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ::unlink(path.constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "bind: " << std::strerror(errno);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls from here on: the test process has threads.
            if (::setgid(uid) != 0 || ::setuid(uid) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0
                || ::listen(fd, 16) != 0) {
                ::_exit(2);
            }
            while (true) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client >= 0) {
                    const char alive = 0x01;
                    (void)::write(client, &alive, 1);
                    ::close(client);
                }
            }
        }
        ::close(fd);
    }

    ~ForeignListener()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // Waits (bounded) until the listener answers, as any copy would hear it.
    bool waitUntilListening(const QString& socketPath) const
    {
        QElapsedTimer timer;
        timer.start();
        while (m_pid > 0 && timer.elapsed() < PROCESS_WAIT_MS) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(1000) && socket.waitForReadyRead(1000) && socket.readAll() == "\x01") {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

private:
    pid_t m_pid = -1;
};

class ProgramProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        ASSERT_TRUE(m_root.isValid());
        m_program = std::make_unique<TestProgram>(m_root.path());
    }

    QString root() const { return m_root.path(); }
    QString program() const { return m_program->path(); }

    // A second start of the same user beside the running first copy is answered by
    // it; the first runs on until a SIGTERM, which it ends with 0. The second's settings
    // folder lies beside the first's.
    void expectASecondStartAnsweredThenEnd(ClientCopy& first, const QString& secondName)
    {
        ClientCopy second(QFileInfo(first.configHome()).path(), secondName, TestDatabase::settings());
        second.start(program());
        EXPECT_EQ(0, second.waitForExit());
        EXPECT_TRUE(second.consoleErrors().contains(
            QStringLiteral("[INFO] QuorelApplication: Client application is already started")))
            << second.consoleErrors().toStdString();
        EXPECT_EQ(QProcess::Running, first.process().state());
        first.signal(SIGTERM);
        EXPECT_EQ(0, first.waitForExit());
    }

    QTemporaryDir m_root;
    std::unique_ptr<TestProgram> m_program;
};

// A file's lines after the zeros that stand in for its earlier lines (a log of 100 MiB
// is not read whole).
QString tailOf(const QString& path, qint64 from)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) {
        return QString();
    }
    const QByteArray data = file.readAll();
    return QString::fromUtf8(data.mid(data.lastIndexOf('\0') + 1));
}

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

TEST_F(ProgramProcessTest, LogFrameFromPathLineToTerminateAndSigtermEndsWithZero)
{
    ClientCopy copy(root(), QStringLiteral("a"), TestDatabase::settings());
    copy.start(program());
    ASSERT_TRUE(waitForChannel(program(), copy)) << copy.log().toStdString();
    copy.signal(SIGTERM);
    EXPECT_EQ(0, copy.waitForExit());

    const QStringList log = lines(copy.log());
    ASSERT_GE(log.size(), 5) << copy.log().toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("[INFO] MAIN: Config/Log path = ") + copy.folder())) << log[0].toStdString();
    EXPECT_TRUE(log[1].contains(QStringLiteral("MINIDUMPER: INIT: path=") + copy.folder())) << log[1].toStdString();
    EXPECT_TRUE(log[2].contains(QStringLiteral("MiniDumper: Attached to process: path = ") + copy.folder()))
        << log[2].toStdString();
    const QRegularExpression banner(QStringLiteral(
        "\\[INFO\\] Application: ----- START v\\d+\\.\\d+\\.\\d+ @ [A-Z][a-z]{2} [ \\d]\\d \\d{4} \\d{2}:\\d{2}:\\d{2} -----$"));
    EXPECT_TRUE(banner.match(log[3]).hasMatch()) << log[3].toStdString();
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("[INFO] Application: ----- TERMINATE -----"))) << log.last().toStdString();
    EXPECT_TRUE(copy.log().contains(QStringLiteral("Signal 15")));
    // With enable_log on, the lines are copied to the console as well.
    EXPECT_TRUE(copy.consoleErrors().contains(QStringLiteral("----- START v")));
}

TEST_F(ProgramProcessTest, SigintAndSighupEndInOrderToo)
{
    for (int number : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        ClientCopy copy(root(), QStringLiteral("s%1").arg(number), TestDatabase::settings());
        copy.start(program());
        ASSERT_TRUE(waitForChannel(program(), copy));
        copy.signal(number);
        EXPECT_EQ(0, copy.waitForExit());
        EXPECT_TRUE(lines(copy.log()).last().endsWith(QStringLiteral("----- TERMINATE -----")));
    }
}

TEST_F(ProgramProcessTest, SecondStartBySamePathRelativePathOrLinkEndsWithZeroAndTheFirstAnswersEach)
{
    ClientCopy first(root(), QStringLiteral("first"), TestDatabase::settings());
    first.start(program());
    ASSERT_TRUE(waitForChannel(program(), first));

    const QString link = root() + QStringLiteral("/client-link");
    ASSERT_TRUE(QFile::link(program(), link));
    const QFileInfo started(program());
    const struct {
        const char* name;
        QString path;
        QString workingDir;
    } starts[] = {
        {"same path", program(), QString()},
        {"relative path", QStringLiteral("./") + started.fileName(), started.absolutePath()},
        {"link", link, QString()},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        ClientCopy second(root(), QString::fromLatin1(start.name).replace(' ', '_'), TestDatabase::settings());
        second.start(start.path, start.workingDir);
        EXPECT_EQ(0, second.waitForExit());
        // A copy that ends at the check writes no log file: its lines reach its console.
        EXPECT_TRUE(second.consoleErrors().contains(
            QStringLiteral("[INFO] QuorelApplication: Client application is already started")))
            << second.consoleErrors().toStdString();
        EXPECT_TRUE(lines(second.consoleErrors()).last().endsWith(QStringLiteral("----- TERMINATE -----")));
        EXPECT_FALSE(QFileInfo::exists(second.logPath()));
    }
    // Every connection is answered by exactly one byte 0x01.
    EXPECT_EQ(QByteArray(1, '\x01'), channelAnswer(program()));
    EXPECT_EQ(QByteArray(1, '\x01'), channelAnswer(link));

    first.signal(SIGTERM);
    EXPECT_EQ(0, first.waitForExit());
}

TEST_F(ProgramProcessTest, ThirdCopyIsStoppedByTheCountWithoutHandshake)
{
    // A second copy under another path (a hard link: another channel, the same program
    // name) waits for the first to go, then runs beside it.
    const QString other = root() + QStringLiteral("/other/") + QFileInfo(program()).fileName();
    QDir().mkpath(QFileInfo(other).absolutePath());
    ASSERT_EQ(0, ::link(QFile::encodeName(program()).constData(), QFile::encodeName(other).constData()));

    ClientCopy first(root(), QStringLiteral("first"), TestDatabase::settings());
    first.start(program());
    ASSERT_TRUE(waitForChannel(program(), first));
    ClientCopy second(root(), QStringLiteral("second"), TestDatabase::settings());
    second.start(other);
    ASSERT_TRUE(waitForChannel(other, second)) << second.log().toStdString();

    ClientCopy third(root(), QStringLiteral("third"), TestDatabase::settings());
    third.start(program());
    EXPECT_EQ(0, third.waitForExit());
    EXPECT_FALSE(QFileInfo::exists(third.logPath()));
    const QString log = third.consoleErrors();
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] QuorelApplication: 2 instances of Client application is already started")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("QuorelApplication: Client application is already started")));
    EXPECT_FALSE(log.contains(QStringLiteral("Client read error.")));
    EXPECT_TRUE(lines(log).last().endsWith(QStringLiteral("----- TERMINATE -----")));

    second.signal(SIGTERM);
    first.signal(SIGTERM);
    EXPECT_EQ(0, second.waitForExit());
    EXPECT_EQ(0, first.waitForExit());
}

TEST_F(ProgramProcessTest, KilledCopysStaleSocketDoesNotStopTheNextStart)
{
    {
        ClientCopy killed(root(), QStringLiteral("killed"), TestDatabase::settings());
        killed.start(program());
        ASSERT_TRUE(waitForChannel(program(), killed));
        killed.signal(SIGKILL);
        EXPECT_EQ(-1, killed.waitForExit());
    }
    ClientCopy next(root(), QStringLiteral("next"), TestDatabase::settings());
    next.start(program());
    ASSERT_TRUE(waitForChannel(program(), next)) << next.log().toStdString();
    EXPECT_FALSE(next.log().contains(QStringLiteral("[WARN]"))) << next.log().toStdString();
    next.signal(SIGTERM);
    EXPECT_EQ(0, next.waitForExit());
}

TEST_F(ProgramProcessTest, WithoutConsoleLogStandardErrorGoesToItsOwnerOnlyFileEmptiedAtEachStartThatRuns)
{
    ClientCopy copy(root(), QStringLiteral("quiet"), TestDatabase::settings(), false);
    QDir().mkpath(copy.folder());
    const QString stderrLog = copy.folder() + QStringLiteral("/quorel-client.stderr.log");
    {
        QFile old(stderrLog);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left from the last run\n");
        ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    }
    copy.start(program());
    ASSERT_TRUE(waitForChannel(program(), copy));
    // The copy empties the file once it knows it runs, just after it has taken the channel.
    QElapsedTimer emptied;
    emptied.start();
    while (ClientCopy::readAll(stderrLog).contains(QStringLiteral("left from the last run"))
           && emptied.elapsed() < PROCESS_WAIT_MS) {
        QThread::msleep(50);
    }
    ASSERT_FALSE(ClientCopy::readAll(stderrLog).contains(QStringLiteral("left from the last run")));
    // What the running copy has written there so far (it may write more over it).
    {
        QFile running(stderrLog);
        ASSERT_TRUE(running.open(QIODevice::Append));
        running.write("a line of the running copy\n");
    }
    const QByteArray written = ClientCopy::readAll(stderrLog).toUtf8();

    // A second start, answered by the running copy, leaves its file alone.
    ClientCopy second(root(), QStringLiteral("quiet"), TestDatabase::settings(), false);
    second.start(program());
    EXPECT_EQ(0, second.waitForExit());
    // Without a console copy, what it kept goes to its standard error when it ends.
    EXPECT_TRUE(second.consoleErrors().contains(QStringLiteral("Client application is already started")));
    EXPECT_FALSE(copy.log().contains(QStringLiteral("Client application is already started")));
    const QByteArray after = ClientCopy::readAll(stderrLog).toUtf8();
    // Emptied under the running copy, the file would be shorter, or start with the
    // zeros of the gap up to where that copy writes its next line.
    EXPECT_GE(after.size(), written.size()) << "the running copy's lines are kept";
    EXPECT_FALSE(after.startsWith('\0'));

    copy.signal(SIGTERM);
    EXPECT_EQ(0, copy.waitForExit());
    // No line reached the console, and the log itself is complete.
    EXPECT_FALSE(copy.consoleErrors().contains(QStringLiteral("START")));
    EXPECT_TRUE(lines(copy.log()).last().endsWith(QStringLiteral("----- TERMINATE -----")));
    // Both name recorders, addresses and users: the owner's alone.
    EXPECT_EQ(0600, fileMode(stderrLog));
    EXPECT_EQ(0600, fileMode(copy.logPath()));
}

TEST_F(ProgramProcessTest, AListenerOfAnotherUserOnTheChannelIsNotTrustedAndTheCopyTakesTheChannelOver)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can run a listener as another user";
    }
    QString error;
    const QString channel = QuorelApplication::channelName(program().toStdString(), &error);
    ASSERT_FALSE(channel.isEmpty()) << error.toStdString();
    ForeignListener squatter(channel, NOBODY);
    ASSERT_TRUE(squatter.waitUntilListening(channel));

    ClientCopy copy(root(), QStringLiteral("squatted"), TestDatabase::settings());
    copy.start(program());
    EXPECT_TRUE(copy.waitForLog(QStringLiteral("[WARN] QuorelApplication: The single-instance channel ") + channel
                                + QStringLiteral(" is held by a process of another user (uid 65534)")))
        << copy.log().toStdString();
    ASSERT_TRUE(waitForChannel(program(), copy)) << copy.log().toStdString();
    EXPECT_FALSE(copy.log().contains(QStringLiteral("Client application is already started")));

    // The next copy of this user is answered by the first.
    ClientCopy second(root(), QStringLiteral("second"), TestDatabase::settings());
    second.start(program());
    EXPECT_EQ(0, second.waitForExit());
    EXPECT_TRUE(second.consoleErrors().contains(
        QStringLiteral("[INFO] QuorelApplication: Client application is already started")))
        << second.consoleErrors().toStdString();

    copy.signal(SIGTERM);
    EXPECT_EQ(0, copy.waitForExit());
}

TEST_F(ProgramProcessTest, TheChannelFolderIsMadeOwnerOnly)
{
    const QString uid = QString::number(::geteuid());
    // Without a runtime folder the temporary one serves, when its path leaves room.
    QTemporaryDir shortTemp(QStringLiteral("/tmp/qtt-XXXXXX"));
    ASSERT_TRUE(shortTemp.isValid());
    const struct {
        const char* name;
        QString runtime; // null: none set
        QString temp;    // null: as it is
        QString folder;  // the channel's folder
        int mode;        // it has before the start, -1 for none
    } cases[] = {
        {"runtime folder", m_program->runtimeFolder(), QString(),
         m_program->runtimeFolder() + QStringLiteral("/quorel-client-") + uid, -1},
        {"open folder of ours", m_program->runtimeFolder(), QString(),
         m_program->runtimeFolder() + QStringLiteral("/quorel-client-") + uid, 0777},
        {"no runtime folder", QString(), shortTemp.path(), shortTemp.path() + QStringLiteral("/quorel-client-") + uid,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        std::unique_ptr<ScopedEnvironment> temp;
        if (!c.temp.isNull()) {
            temp = std::make_unique<ScopedEnvironment>("TMPDIR", c.temp);
        }
        // The socket's path, known before the copy starts: the folder is then put
        // into the state of the case, and only the copy can make it right again.
        const QString socket = QuorelApplication::channelName(program().toStdString());
        EXPECT_TRUE(socket.startsWith(c.folder + QLatin1Char('/'))) << socket.toStdString();
        if (c.mode >= 0) {
            ASSERT_EQ(0, ::chmod(QFile::encodeName(c.folder).constData(), mode_t(c.mode)));
        } else {
            ASSERT_TRUE(QDir(c.folder).removeRecursively());
        }
        ClientCopy copy(root(), QString::fromLatin1(c.name).replace(' ', '_'), TestDatabase::settings());
        copy.start(program());
        ASSERT_TRUE(waitForChannelAt(socket, copy)) << copy.log().toStdString();
        EXPECT_EQ(0700, fileMode(c.folder));
        EXPECT_FALSE(copy.log().contains(QStringLiteral("single-instance channel"))) << copy.log().toStdString();
        copy.signal(SIGTERM);
        EXPECT_EQ(0, copy.waitForExit());
    }
}

// A runtime folder that another user filled first, or one whose path leaves no room
// for the socket's name, must not let a second copy start: the channel moves to the
// settings folder, and when even that path is too long, to the abstract namespace.
TEST_F(ProgramProcessTest, AChannelPlaceThatIsNotOursOrTooLongIsPassedOverAndTheChannelStillHolds)
{
    const QString folder = m_program->runtimeFolder() + QStringLiteral("/quorel-client-") + QString::number(::geteuid());
    const QString elsewhere = root() + QStringLiteral("/elsewhere");
    const QString longRuntime = root() + QLatin1Char('/') + QString(100, QLatin1Char('r'));
    using Prepare = std::function<void()>;
    const struct {
        const char* name;
        bool needsRoot;
        Prepare prepare;
        QString runtime; // null: none set
        QString temp;    // null: as it is
        QString copyName; // the copies' settings folder under the root
        const char* reason;
    } cases[] = {
        {"another user's folder", true,
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder));
             ASSERT_EQ(0, ::chmod(QFile::encodeName(folder).constData(), 0700));
             ASSERT_EQ(0, ::chown(QFile::encodeName(folder).constData(), NOBODY, NOBODY));
         },
         m_program->runtimeFolder(), QString(), QStringLiteral("a"), "belongs to another user (uid 65534)"},
        {"a link to a folder", false,
         [&] {
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, folder));
         },
         m_program->runtimeFolder(), QString(), QStringLiteral("b"), "is not a folder"},
        {"a runtime path too long", false, [&] { ASSERT_TRUE(QDir().mkpath(longRuntime)); }, longRuntime, QString(),
         QStringLiteral("c"), "bytes a local socket allows"},
        {"no runtime folder and a temporary path too long", false, [&] { ASSERT_TRUE(QDir().mkpath(longRuntime)); },
         QString(), longRuntime, QStringLiteral("d"), "bytes a local socket allows"},
        {"every path too long", false, [&] { ASSERT_TRUE(QDir().mkpath(longRuntime)); }, longRuntime, QString(),
         QString(100, QLatin1Char('e')), "bytes a local socket allows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        c.prepare();
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        std::unique_ptr<ScopedEnvironment> temp;
        if (!c.temp.isNull()) {
            temp = std::make_unique<ScopedEnvironment>("TMPDIR", c.temp);
        }
        ClientCopy first(root(), c.copyName, TestDatabase::settings());
        // The channel as the copies find it with their settings folder.
        QString error;
        QString channel;
        {
            ScopedEnvironment config("XDG_CONFIG_HOME", first.configHome());
            channel = QuorelApplication::channelName(program().toStdString(), &error);
        }
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        const QString ownFolder = first.folder() + QStringLiteral("/quorel-client-") + QString::number(::geteuid());
        if (QFile::encodeName(ownFolder).size() + 29 <= 107) {
            EXPECT_TRUE(channel.startsWith(ownFolder + QLatin1Char('/'))) << channel.toStdString();
        } else {
            EXPECT_TRUE(channel.startsWith(QLatin1Char('@'))) << channel.toStdString();
        }

        first.start(program());
        ASSERT_TRUE(waitForChannelAt(channel, first)) << first.log().toStdString();
        EXPECT_TRUE(first.log().contains(QStringLiteral("[WARN] QuorelApplication: The single-instance channel is ")
                                         + channel + QStringLiteral(": ")))
            << first.log().toStdString();
        EXPECT_FALSE(first.log().contains(QStringLiteral("cannot listen"))) << first.log().toStdString();
        if (!channel.startsWith(QLatin1Char('@'))) {
            EXPECT_EQ(0700, fileMode(ownFolder));
        }
        // Nothing was made in the refused place.
        EXPECT_TRUE(QDir(elsewhere).isEmpty());

        // A second start of the same user is answered by the first.
        expectASecondStartAnsweredThenEnd(first, c.copyName);
    }
}

// A place where the channel's folder is ours and its path fits, but where the listen
// fails (a home folder on a share that refuses local sockets; here a folder where the
// socket would be): the channel goes on to the next place, and a second start finds it.
TEST_F(ProgramProcessTest, APlaceThatRefusesTheListenPassesTheChannelOnAndASecondStartStillFindsIt)
{
    const struct {
        const char* name;
        int refused;  // the first places that refuse the listen
        int listens;  // the place where the channel then is
    } cases[] = {
        {"the runtime place refuses", 1, 1},
        {"both folders refuse", 2, 2},
    };
    // The settings folders under a short path of their own, whatever TMPDIR holds: the
    // second place must leave room for the socket's name (107 bytes).
    QTemporaryDir shortRoot(QStringLiteral("/tmp/qsr-XXXXXX"));
    ASSERT_TRUE(shortRoot.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientCopy first(shortRoot.path(), QStringLiteral("refused-%1").arg(c.refused), TestDatabase::settings());
        QStringList names;
        {
            ScopedEnvironment config("XDG_CONFIG_HOME", first.configHome());
            names = QuorelApplication::channelNames(program().toStdString());
        }
        ASSERT_EQ(3, names.size()) << names.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(names[2].startsWith(QLatin1Char('@')));
        QStringList blockers;
        for (int i = 0; i < c.refused; ++i) {
            QFile::remove(names[i]);
            ASSERT_TRUE(QDir().mkpath(names[i] + QStringLiteral("/in the way")));
            blockers << names[i];
        }

        first.start(program());
        ASSERT_TRUE(waitForChannelAt(names[c.listens], first)) << first.log().toStdString();
        EXPECT_TRUE(first.log().contains(QStringLiteral("[WARN] QuorelApplication: The single-instance channel is ")
                                         + names[c.listens] + QStringLiteral(": ") + names[0]
                                         + QStringLiteral(" cannot listen")))
            << first.log().toStdString();
        EXPECT_FALSE(first.log().contains(QStringLiteral("runs without it"))) << first.log().toStdString();

        // The same user's second start: the same settings folder, so the same places.
        expectASecondStartAnsweredThenEnd(first, QStringLiteral("refused-%1").arg(c.refused));
        for (const QString& blocker : blockers) {
            QDir(blocker).removeRecursively();
        }
    }
}

// A second start beside a running copy whose log is just short of its roll-over: the
// second copy neither writes into that log nor rolls it over (the running copy would
// go on writing into the ".bak" and lose it at its own next roll-over).
TEST_F(ProgramProcessTest, ASecondStartLeavesTheRunningCopysLogAloneEvenAtItsRollOver)
{
    ClientCopy running(root(), QStringLiteral("shared"), TestDatabase::settings());
    running.start(program());
    ASSERT_TRUE(waitForChannel(program(), running));
    ASSERT_TRUE(running.waitForLog(QStringLiteral("----- START v")));
    // The running copy's earlier lines stand in for 100 MiB less a few lines: a sparse
    // tail, which it appends after.
    const QString backup = running.logPath() + QStringLiteral(".bak");
    const qint64 nearLimit = qint64(Logger::MAX_FILE_SIZE) - 200;
    ASSERT_EQ(0, ::truncate(QFile::encodeName(running.logPath()).constData(), off_t(nearLimit)));
    struct stat before {};
    ASSERT_EQ(0, ::stat(QFile::encodeName(running.logPath()).constData(), &before));

    ClientCopy second(root(), QStringLiteral("shared"), TestDatabase::settings());
    second.start(program());
    EXPECT_EQ(0, second.waitForExit());
    EXPECT_TRUE(second.consoleErrors().contains(QStringLiteral("Client application is already started")))
        << second.consoleErrors().toStdString();

    struct stat after {};
    ASSERT_EQ(0, ::stat(QFile::encodeName(running.logPath()).constData(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "the log was not moved away";
    EXPECT_FALSE(QFileInfo::exists(backup)) << "no roll-over";
    const QString tail = tailOf(running.logPath(), nearLimit - 1000);
    EXPECT_FALSE(tail.contains(QStringLiteral("already started"))) << "no line of the second copy";
    EXPECT_FALSE(tail.contains(QStringLiteral("----- START v"))) << "no line of the second copy";

    // The running copy's last lines still reach the file at the log's path.
    running.signal(SIGTERM);
    EXPECT_EQ(0, running.waitForExit());
    const QStringList last = lines(tailOf(running.logPath(), nearLimit - 1000));
    ASSERT_FALSE(last.isEmpty());
    EXPECT_TRUE(last.last().endsWith(QStringLiteral("----- TERMINATE -----"))) << last.last().toStdString();
}

// An exit asked by a signal never waits on a click: with the settings folder gone (a
// file in its place), the final save fails, is logged, and the copy ends at once.
TEST_F(ProgramProcessTest, ASigtermWithTheSettingsFolderGoneEndsWithoutWaitingOnABox)
{
    ClientCopy copy(root(), QStringLiteral("gone"), TestDatabase::settings());
    copy.start(program());
    ASSERT_TRUE(waitForChannel(program(), copy));
    ASSERT_TRUE(copy.waitForLog(QStringLiteral("----- START v")));
    // The window shows and saves its state from its running event loop: a signal read
    // before that, while the window is built, would end every loop before any box.
    // A later save of its showing may fail too and open the one box first: the signal
    // ends the copy all the same.
    ASSERT_TRUE(copy.waitForLog(QStringLiteral("~BACKUP END"))) << copy.log().toStdString();
    const QString movedAway = copy.folder() + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(copy.folder(), movedAway));
    // A save of the copy's between the two steps makes its folder again: that one goes
    // too, until the file stands in its place.
    bool placed = false;
    QElapsedTimer placing;
    placing.start();
    while (!placed && placing.elapsed() < PROCESS_WAIT_MS) {
        QFile inTheWay(copy.folder());
        placed = inTheWay.open(QIODevice::WriteOnly);
        if (!placed) {
            QDir(copy.folder()).removeRecursively();
        }
    }
    ASSERT_TRUE(placed) << "nothing could be put where the settings folder was";
    QElapsedTimer ending;
    ending.start();
    copy.signal(SIGTERM);
    EXPECT_EQ(0, copy.waitForExit()) << "the copy waited on a box";
    std::printf("[ figures ] SIGTERM with the settings folder gone: ended in %lld ms\n",
                static_cast<long long>(ending.elapsed()));
    // The log file stayed open in the folder moved away.
    const QString log = ClientCopy::readAll(movedAway + QStringLiteral("/quorel-client.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR] CONFIG: The settings were not saved"))) << log.toStdString();
    EXPECT_TRUE(lines(log).last().endsWith(QStringLiteral("----- TERMINATE -----")));
    QFile::remove(copy.folder());
    QDir().rename(movedAway, copy.folder());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TestDatabase);
    return RUN_ALL_TESTS();
}
