// The built program as the operator starts it: the log's frame, the single-instance
// channel (same path, relative path, link, a third copy, a killed copy's socket) and
// the ending by signals.

#include "ClientProgramSupport.h"
#include "QuorelApplication.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>

#include <unistd.h>

namespace {

const QString PROGRAM = QStringLiteral(QUOREL_CLIENT_PROGRAM);

// Connects to a copy's channel and reads its answer; empty when nobody answered in time.
QByteArray channelAnswer(const QString& programPath)
{
    QLocalSocket socket;
    socket.connectToServer(QuorelApplication::channelName(programPath.toStdString()));
    if (!socket.waitForConnected(1000)) {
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

// Waits (bounded) until the copy started from that path answers on its channel.
bool waitForChannel(const QString& programPath, ClientCopy& copy)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < PROCESS_WAIT_MS) {
        if (channelAnswer(programPath) == QByteArray(1, '\x01')) {
            return true;
        }
        if (copy.process().state() == QProcess::NotRunning) {
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

class ProgramProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        ASSERT_TRUE(m_root.isValid());
    }

    QString root() const { return m_root.path(); }

    QTemporaryDir m_root;
};

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

TEST_F(ProgramProcessTest, LogFrameFromPathLineToTerminateAndSigtermEndsWithZero)
{
    ClientCopy copy(root(), QStringLiteral("a"), TestDatabase::settings());
    copy.start();
    ASSERT_TRUE(waitForChannel(PROGRAM, copy)) << copy.log().toStdString();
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
        copy.start();
        ASSERT_TRUE(waitForChannel(PROGRAM, copy));
        copy.signal(number);
        EXPECT_EQ(0, copy.waitForExit());
        EXPECT_TRUE(lines(copy.log()).last().endsWith(QStringLiteral("----- TERMINATE -----")));
    }
}

TEST_F(ProgramProcessTest, SecondStartBySamePathRelativePathOrLinkEndsWithZeroAndTheFirstAnswersEach)
{
    ClientCopy first(root(), QStringLiteral("first"), TestDatabase::settings());
    first.start();
    ASSERT_TRUE(waitForChannel(PROGRAM, first));

    const QString link = root() + QStringLiteral("/client-link");
    ASSERT_TRUE(QFile::link(PROGRAM, link));
    const QFileInfo program(PROGRAM);
    const struct {
        const char* name;
        QString path;
        QString workingDir;
    } starts[] = {
        {"same path", PROGRAM, QString()},
        {"relative path", QStringLiteral("./") + program.fileName(), program.absolutePath()},
        {"link", link, QString()},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        ClientCopy second(root(), QString::fromLatin1(start.name).replace(' ', '_'), TestDatabase::settings());
        second.start(start.path, start.workingDir);
        EXPECT_EQ(0, second.waitForExit());
        EXPECT_TRUE(second.log().contains(QStringLiteral("[INFO] QuorelApplication: Client application is already started")))
            << second.log().toStdString();
        EXPECT_TRUE(lines(second.log()).last().endsWith(QStringLiteral("----- TERMINATE -----")));
    }
    // Every connection is answered by exactly one byte 0x01.
    EXPECT_EQ(QByteArray(1, '\x01'), channelAnswer(PROGRAM));
    EXPECT_EQ(QByteArray(1, '\x01'), channelAnswer(link));

    first.signal(SIGTERM);
    EXPECT_EQ(0, first.waitForExit());
}

TEST_F(ProgramProcessTest, ThirdCopyIsStoppedByTheCountWithoutHandshake)
{
    // A second copy under another path (a hard link: another channel, the same program
    // name) waits for the first to go, then runs beside it.
    const QString other = root() + QStringLiteral("/other/quorel-client");
    QDir().mkpath(QFileInfo(other).absolutePath());
    ASSERT_EQ(0, ::link(QFile::encodeName(PROGRAM).constData(), QFile::encodeName(other).constData()));

    ClientCopy first(root(), QStringLiteral("first"), TestDatabase::settings());
    first.start();
    ASSERT_TRUE(waitForChannel(PROGRAM, first));
    ClientCopy second(root(), QStringLiteral("second"), TestDatabase::settings());
    second.start(other);
    ASSERT_TRUE(waitForChannel(other, second)) << second.log().toStdString();

    ClientCopy third(root(), QStringLiteral("third"), TestDatabase::settings());
    third.start();
    EXPECT_EQ(0, third.waitForExit());
    const QString log = third.log();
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
        killed.start();
        ASSERT_TRUE(waitForChannel(PROGRAM, killed));
        killed.signal(SIGKILL);
        EXPECT_EQ(-1, killed.waitForExit());
    }
    ClientCopy next(root(), QStringLiteral("next"), TestDatabase::settings());
    next.start();
    ASSERT_TRUE(waitForChannel(PROGRAM, next)) << next.log().toStdString();
    EXPECT_FALSE(next.log().contains(QStringLiteral("[WARN]"))) << next.log().toStdString();
    next.signal(SIGTERM);
    EXPECT_EQ(0, next.waitForExit());
}

TEST_F(ProgramProcessTest, WithoutConsoleLogStandardErrorGoesToItsFileEmptiedAtEachStart)
{
    ClientCopy copy(root(), QStringLiteral("quiet"), TestDatabase::settings(), false);
    QDir().mkpath(copy.folder());
    const QString stderrLog = copy.folder() + QStringLiteral("/quorel-client.stderr.log");
    {
        QFile old(stderrLog);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left from the last run\n");
    }
    copy.start();
    ASSERT_TRUE(waitForChannel(PROGRAM, copy));
    copy.signal(SIGTERM);
    EXPECT_EQ(0, copy.waitForExit());
    EXPECT_TRUE(QFileInfo::exists(stderrLog));
    EXPECT_FALSE(ClientCopy::readAll(stderrLog).contains(QStringLiteral("left from the last run")));
    // No line reached the console, and the log itself is complete.
    EXPECT_FALSE(copy.consoleErrors().contains(QStringLiteral("START")));
    EXPECT_TRUE(lines(copy.log()).last().endsWith(QStringLiteral("----- TERMINATE -----")));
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
